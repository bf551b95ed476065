#include "sidebar/widgets/SidebarKeyboard.h"

#include "app/AppState.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/widgets/CollapsibleSidebarSection.h"
#include "sidebar/widgets/SidebarRow.h"
#include "sidebar/widgets/SidebarSectionView.h"
#include "sidebar/widgets/SidebarTree.h"
#include "sidebar/widgets/SidebarView.h"
#include "ui/ControlColors.h"
#include "views/widgets/PaneKeyboard.h"
#include "window/widgets/KeyboardFocusRing.h"

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

namespace wf {

namespace {

constexpr qreal kRingWidth = 2;
// Outside the row, so that it shows around the active row's accent fill too.
constexpr int kRingOutset = 3;
constexpr qreal kRingRadius = 9;

/// The cursor's ring, over the rows; it takes no clicks.
class CursorRing : public QWidget
{
public:
    explicit CursorRing(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sidebarKeyboardRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ControlColors::accent(), kRingWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = kRingWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRingRadius, kRingRadius);
    }
};

/// The row or section header the cursor of the focused keyboard stop stands on, if any.
const QWidget *cursorRow()
{
    const auto *stop = qobject_cast<const SidebarKeyboard *>(QApplication::focusWidget());
    const std::optional<SidebarKeyboard::Entry> entry = stop ? stop->current() : std::nullopt;
    return entry && entry->kind != SidebarKeyboard::Entry::Kind::line ? entry->widget.data() : nullptr;
}

/// A row or header of the sidebar as assistive technology sees it: focused while the
/// keyboard's cursor stands on it, as a list's current item is.
class CursorStopAccessible : public QAccessibleWidget
{
public:
    CursorStopAccessible(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        state.focused = cursorRow() == widget();
        return state;
    }
};

/// A sidebar row: a list item, selected while active or while the keyboard's cursor stands on
/// it, with its caption as description.
class RowAccessible : public CursorStopAccessible
{
public:
    explicit RowAccessible(QWidget *row)
        : CursorStopAccessible(row, QAccessible::ListItem)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = CursorStopAccessible::state();
        state.selectable = true;
        state.selected = static_cast<const SidebarRow *>(widget())->isActive() || state.focused;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        const auto *row = static_cast<const SidebarRow *>(widget());
        if (kind == QAccessible::Name)
            return row->item().name;
        if (kind == QAccessible::Description)
            return row->caption().value_or(QString());
        return QAccessibleWidget::text(kind);
    }
};

/// A section header: a button that folds its section.
class HeaderAccessible : public CursorStopAccessible
{
public:
    explicit HeaderAccessible(QWidget *header)
        : CursorStopAccessible(header, QAccessible::Button)
    {
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

/// The sidebar's keyboard stop as a list: it has the focus itself only while its cursor
/// stands on no row, so that one object at a time is focused.
class KeyboardAccessible : public QAccessibleWidget
{
public:
    explicit KeyboardAccessible(QWidget *stop)
        : QAccessibleWidget(stop, QAccessible::List)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (state.focused && cursorRow())
            state.focused = false;
        return state;
    }
};

QAccessibleInterface *sidebarAccessible(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("wf::SidebarRow"))
        return new RowAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("wf::SidebarSectionHeader"))
        return new HeaderAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("wf::SidebarKeyboard"))
        return new KeyboardAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

QString rowKey(const QString &section, const SidebarRow *row)
{
    return QStringLiteral("row:") + section + u':' + row->item().id;
}

} // namespace

void SidebarKeyboard::installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(sidebarAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

SidebarKeyboard::SidebarKeyboard(SidebarView &sidebar, AppState &app, QWidget *parent)
    : QWidget(parent)
    , m_sidebar(sidebar)
    , m_app(app)
    // Over the viewport, not inside the scrolled content: the content's fade would keep a
    // stale picture of it while scrolling.
    , m_ring(new CursorRing(sidebar.scrollArea()->viewport()))
{
    installAccessibility();
    setObjectName(QStringLiteral("sidebarKeyboard"));
    //: The sidebar as assistive technology names it
    setAccessibleName(tr("Sidebar"));
    // Reached with Tab and F6; a click on a row leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    // A pane that loads keeps its hands off the keyboard while the person is here.
    setProperty(kHoldsKeyboardProperty, true);
    setProperty(KeyboardFocusRing::kDrawsOwnFocusProperty, true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The rows move under the ring as sections fold, rebuild and scroll.
    sidebar.scrollArea()->widget()->installEventFilter(this);
    connect(sidebar.scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, &SidebarKeyboard::placeRing);
}

QList<SidebarKeyboard::Entry> SidebarKeyboard::entries() const
{
    QList<Entry> list;
    const auto addHeader = [&](CollapsibleSidebarSection *frame) {
        if (frame->header() && frame->header()->isVisibleTo(&m_sidebar))
            list.append({Entry::Kind::header, QStringLiteral("header:") + frame->id(), frame->header(), {}});
    };
    for (QWidget *widget : m_sidebar.sectionWidgets()) {
        if (auto *section = qobject_cast<SidebarSectionView *>(widget)) {
            addHeader(section->frame());
            if (section->frame()->isCollapsed())
                continue;
            for (SidebarRow *row : section->rows()) {
                if (row->isVisibleTo(&m_sidebar))
                    list.append({Entry::Kind::row, rowKey(section->section().id, row), row, {}});
            }
        } else if (auto *frame = qobject_cast<CollapsibleSidebarSection *>(widget)) {
            addHeader(frame);
            SidebarTree *tree = m_sidebar.tree();
            if (frame->isCollapsed() || !tree || !frame->isAncestorOf(tree))
                continue;
            const FolderTreeModel &model = tree->folderModel();
            for (QModelIndex line = model.index(0, 0); line.isValid(); line = tree->indexBelow(line)) {
                if (!model.isLoadingRow(line))
                    list.append({Entry::Kind::line, QStringLiteral("line:") + model.url(line).toString(), tree, line});
            }
        }
    }
    return list;
}

std::optional<SidebarKeyboard::Entry> SidebarKeyboard::current() const
{
    if (m_key.isEmpty())
        return std::nullopt;
    for (const Entry &entry : entries()) {
        if (entry.key == m_key)
            return entry;
    }
    return std::nullopt;
}

std::optional<SidebarKeyboard::Entry> SidebarKeyboard::resolved() const
{
    if (std::optional<Entry> entry = current())
        return entry;
    const QList<Entry> list = entries();
    for (const Entry &entry : list) {
        if (entry.kind == Entry::Kind::row && static_cast<SidebarRow *>(entry.widget.data())->isActive())
            return entry;
    }
    for (const Entry &entry : list) {
        if (entry.kind != Entry::Kind::header)
            return entry;
    }
    return list.isEmpty() ? std::nullopt : std::optional(list.front());
}

void SidebarKeyboard::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (const std::optional<Entry> entry = resolved())
        moveTo(*entry);
}

void SidebarKeyboard::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_ring->hide();
}

void SidebarKeyboard::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const std::optional<Entry> here = resolved();
    const QList<Entry> list = entries();
    if (!here || list.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    qsizetype at = 0;
    while (at < list.size() && list.at(at).key != here->key)
        ++at;
    const int key = event->key();
    if (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        showMenu(*here);
        return;
    }
    if (modifiers != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_Up:
        moveTo(list.at(std::max<qsizetype>(0, at - 1)));
        return;
    case Qt::Key_Down:
        moveTo(list.at(std::min(list.size() - 1, at + 1)));
        return;
    case Qt::Key_Home:
        moveTo(list.front());
        return;
    case Qt::Key_End:
        moveTo(list.back());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate(*here);
        return;
    case Qt::Key_Menu:
        // Where the platform makes a context menu event of the key, the menu is open by now
        // and the key went to it.
        showMenu(*here);
        return;
    case Qt::Key_Right:
    case Qt::Key_Left:
        if (expand(*here, key == Qt::Key_Right))
            return;
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void SidebarKeyboard::contextMenuEvent(QContextMenuEvent *event)
{
    if (const std::optional<Entry> here = resolved())
        showMenu(*here);
    event->accept();
}

void SidebarKeyboard::moveTo(const Entry &entry)
{
    m_key = entry.key;
    const QRect rect = rectOf(entry);
    // Clear of the bands where the content fades under the title row and the gear.
    if (!rect.isEmpty())
        m_sidebar.scrollArea()->ensureVisible(rect.center().x(), rect.center().y(), 0,
                                              rect.height() / 2 + std::max(m_sidebar.topBar(), SidebarView::kFoot) + 8);
    placeRing();
    // The scroll may lay the rows out again; the ring follows once that is done.
    scheduleRing();
    // The content's fade keeps a picture of it, which a scroll alone leaves stale.
    m_sidebar.scrollArea()->widget()->update();
    announce(entry);
}

void SidebarKeyboard::activate(const Entry &entry)
{
    switch (entry.kind) {
    case Entry::Kind::header:
        if (auto *header = qobject_cast<SidebarSectionHeader *>(entry.widget.data()))
            header->click();
        break;
    case Entry::Kind::row:
        if (auto *row = qobject_cast<SidebarRow *>(entry.widget.data()); row)
            row->item().open(m_app);
        break;
    case Entry::Kind::line:
        if (auto *tree = qobject_cast<SidebarTree *>(entry.widget.data()))
            tree->openLine(entry.line);
        break;
    }
    scheduleRing();
}

bool SidebarKeyboard::expand(const Entry &entry, bool open)
{
    if (entry.kind == Entry::Kind::header) {
        auto *header = qobject_cast<SidebarSectionHeader *>(entry.widget.data());
        if (!header || header->isCollapsed() != open)
            return false;
        header->click();
        scheduleRing();
        return true;
    }
    auto *tree = qobject_cast<SidebarTree *>(entry.widget.data());
    if (entry.kind != Entry::Kind::line || !tree || !entry.line.isValid())
        return false;
    const FolderTreeModel &model = tree->folderModel();
    const bool expanded = tree->isLineExpanded(entry.line);
    if (open && !expanded && entry.line.data(FolderTreeModel::HasSubfoldersRole).toBool()) {
        tree->setLineExpanded(entry.line, true);
    } else if (open && expanded && model.rowCount(entry.line) > 0 && !model.isLoadingRow(model.index(0, 0, entry.line))) {
        const QModelIndex child = model.index(0, 0, entry.line);
        moveTo({Entry::Kind::line, QStringLiteral("line:") + model.url(child).toString(), tree, child});
    } else if (!open && expanded) {
        tree->setLineExpanded(entry.line, false);
    } else if (!open && entry.line.parent().isValid()) {
        const QModelIndex parent = entry.line.parent();
        moveTo({Entry::Kind::line, QStringLiteral("line:") + model.url(parent).toString(), tree, parent});
    } else {
        return false;
    }
    scheduleRing();
    return true;
}

void SidebarKeyboard::showMenu(const Entry &entry)
{
    // The rows' and lines' own menus, asked for as the Menu key asks: at the row.
    QWidget *target = entry.widget;
    QPoint at;
    if (entry.kind == Entry::Kind::row) {
        at = QPoint(8, target->height());
    } else if (entry.kind == Entry::Kind::line) {
        auto *tree = static_cast<SidebarTree *>(target);
        target = tree->viewport();
        at = tree->visualRect(entry.line).bottomLeft() + QPoint(8, 0);
    } else {
        return;
    }
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
    QCoreApplication::sendEvent(target, &request);
}

QRect SidebarKeyboard::rectOf(const Entry &entry) const
{
    QWidget *content = m_sidebar.scrollArea()->widget();
    if (!entry.widget || !content->isAncestorOf(entry.widget))
        return {};
    if (entry.kind == Entry::Kind::line) {
        auto *tree = static_cast<SidebarTree *>(entry.widget.data());
        const QRect line = tree->visualRect(entry.line);
        return QRect(tree->viewport()->mapTo(content, line.topLeft()), line.size());
    }
    return QRect(entry.widget->mapTo(content, QPoint()), entry.widget->size());
}

QRect SidebarKeyboard::ringRect() const
{
    if (!m_ring->isVisibleTo(m_ring->parentWidget()))
        return {};
    QWidget *content = m_sidebar.scrollArea()->widget();
    return QRect(content->mapFrom(m_ring->parentWidget(), m_ring->pos()), m_ring->size());
}

void SidebarKeyboard::scheduleRing()
{
    if (m_ringQueued)
        return;
    m_ringQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_ringQueued = false;
        placeRing();
    });
}

void SidebarKeyboard::placeRing()
{
    const std::optional<Entry> entry = hasFocus() ? current() : std::nullopt;
    const QRect rect = entry ? rectOf(*entry) : QRect();
    if (rect.isEmpty()) {
        m_ring->hide();
        return;
    }
    QWidget *content = m_sidebar.scrollArea()->widget();
    const QRect shown(content->mapTo(m_ring->parentWidget(), rect.topLeft()), rect.size());
    m_ring->setGeometry(shown.adjusted(-kRingOutset, -kRingOutset, kRingOutset, kRingOutset));
    m_ring->raise();
    m_ring->show();
    m_ring->update();
}

void SidebarKeyboard::announce(const Entry &entry)
{
    if (!QAccessible::isActive() || !entry.widget)
        return;
    if (entry.kind != Entry::Kind::line) {
        QAccessibleEvent focus(entry.widget.data(), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        return;
    }
    auto *tree = static_cast<SidebarTree *>(entry.widget.data());
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(tree);
    QAccessibleTableInterface *table = view ? view->tableInterface() : nullptr;
    if (!table)
        return;
    int row = 0;
    for (QModelIndex line = tree->folderModel().index(0, 0); line.isValid() && line != entry.line; line = tree->indexBelow(line))
        ++row;
    if (QAccessibleInterface *cell = table->cellAt(row, 0)) {
        QAccessibleEvent focus(tree, QAccessible::Focus);
        focus.setChild(view->indexOfChild(cell));
        QAccessible::updateAccessibility(&focus);
    }
}

bool SidebarKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sidebar.scrollArea()->widget()
        && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        scheduleRing();
    return QWidget::eventFilter(watched, event);
}

} // namespace wf
