#include "drawer/widgets/DrawerPlacesTree.h"

#include "drawer/DrawerDrag.h"
#include "drawer/DrawerService.h"
#include "drawer/DrawerTree.h"
#include "drawer/widgets/DrawerControls.h"
#include "drawer/widgets/DrawerPathBar.h"
#include "model/icons/IconImage.h"
#include "platform/Paths.h"
#include "sidebar/RecentsCache.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QBoxLayout>

namespace wf {

namespace {

/// A row reads as one button: pressing chooses it, "Unfold" folds or unfolds it.
class TreeRowAccessible : public QAccessibleWidget
{
public:
    explicit TreeRowAccessible(DrawerTreeRow *row)
        : QAccessibleWidget(row, QAccessible::Button)
    {
    }
    DrawerTreeRow *row() const { return static_cast<DrawerTreeRow *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? row()->look().name : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row()->look().selected;
        return state;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {pressAction(), DrawerTreeRow::unfoldActionName()}; }
    QString localizedActionName(const QString &name) const override { return name; }
    QString localizedActionDescription(const QString &name) const override { return name; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            row()->choose();
        else if (name == DrawerTreeRow::unfoldActionName())
            row()->toggle();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *treeRowFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("wf::DrawerTreeRow") && object && object->isWidgetType())
        return new TreeRowAccessible(static_cast<DrawerTreeRow *>(object));
    return nullptr;
}

/// The 16 px icon of a folder, from the icon cache, else made and kept where allowed.
QPixmap folderIcon(const QUrl &url, double ratio)
{
    return drawerFileIcon(url).toIcon().pixmap(QSize(16, 16), ratio);
}

} // namespace

// ---- Row ------------------------------------------------------------------------------------------

QString DrawerTreeRow::unfoldActionName()
{
    //: Drawer: VoiceOver action that opens or closes a folder in the tree
    return tr("Unfold");
}

DrawerTreeRow::DrawerTreeRow(const QUrl &url, QWidget *parent)
    : QWidget(parent)
    , m_url(url)
{
    static const bool installed = [] {
        QAccessible::installFactory(treeRowFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("drawer.treeRow"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_Hover);
}

void DrawerTreeRow::setLook(const Look &look)
{
    const bool selectionChanged = look.selected != m_look.selected;
    m_look = look;
    setAccessibleName(look.name);
    if (selectionChanged) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void DrawerTreeRow::setKeyed(bool keyed)
{
    if (m_look.keyed == keyed)
        return;
    m_look.keyed = keyed;
    update();
    if (keyed) {
        QAccessibleEvent event(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void DrawerTreeRow::setActions(std::function<void()> toggle, std::function<void()> choose)
{
    m_toggle = std::move(toggle);
    m_choose = std::move(choose);
}

void DrawerTreeRow::toggle()
{
    // The action may rebuild the tree and so delete this row: run a copy.
    if (const std::function<void()> action = m_toggle)
        action();
}

void DrawerTreeRow::choose()
{
    if (const std::function<void()> action = m_choose)
        action();
}

QRect DrawerTreeRow::disclosureRect() const
{
    return {leadingPadding(), (kHeight - 22) / 2, 16, 22};
}

QColor DrawerTreeRow::ringColor() const
{
    if (!m_look.keyed)
        return Qt::transparent;
    return m_look.selected ? ControlColors::withOpacity(ControlColors::onAccent(), 0.7) : ControlColors::accent();
}

void DrawerTreeRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void DrawerTreeRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void DrawerTreeRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressedOnDisclosure = m_look.unfolds.has_value() && disclosureRect().contains(event->position().toPoint());
    event->accept();
}

void DrawerTreeRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (m_pressedOnDisclosure)
        toggle();
    else
        choose();
}

void DrawerTreeRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF shape = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(Qt::NoPen);
    if (m_look.selected) {
        painter.setBrush(ControlColors::selection());
        painter.drawRoundedRect(shape, 7, 7);
    } else if (m_hovered) {
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.07));
        painter.drawRoundedRect(shape, 7, 7);
    }
    if (m_look.keyed) {
        painter.setPen(QPen(ringColor(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape, 7, 7);
    }
    const QRect disclosure = disclosureRect();
    if (m_look.unfolds) {
        const QColor color = m_look.selected ? ControlColors::onAccent() : ControlColors::secondary();
        const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), 9, color, devicePixelRatioF(), true);
        const QSizeF size = chevron.deviceIndependentSize();
        painter.save();
        painter.translate(QRectF(disclosure).center());
        if (*m_look.unfolds)
            painter.rotate(90);
        painter.drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), chevron);
        painter.restore();
    }
    double x = disclosure.right() + 1 + 6;
    if (!m_look.icon.isNull()) {
        painter.drawPixmap(QRectF(x, (kHeight - 16) / 2.0, 16, 16), m_look.icon, QRectF(QPointF(0, 0), m_look.icon.size()));
        x += 16 + 6;
    }
    const QFont font = drawerFont(this, 12.5, m_look.selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(m_look.selected ? ControlColors::onAccent() : ControlColors::primary());
    const double available = std::max(0.0, width() - 6 - x);
    painter.drawText(QRectF(x, 0, available, kHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(m_look.name, Qt::ElideMiddle, available));
}

// ---- Module ---------------------------------------------------------------------------------------

DrawerTreeModule::DrawerTreeModule(DrawerService &drawer, QWidget *parent)
    : SolidSurface(AnyInsettableShape::roundedRectangle(24), false, parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.places"));
    //: Drawer: what a screen reader calls the card of places
    setAccessibleName(tr("Places"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    m_stack = new QVBoxLayout(m_content);
    m_stack->setContentsMargins(8, 8, 8, 8);
    m_stack->setSpacing(1);
    m_stack->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_scroll = new HuggingScroll(m_content, std::nullopt, this);
    outer->addWidget(m_scroll);
    outer->addStretch();
    connect(&drawer, &DrawerService::treeChanged, this, &DrawerTreeModule::watchTree);
    connect(&drawer, &DrawerService::folderChanged, this, &DrawerTreeModule::rebuild);
    connect(&drawer, &DrawerService::treeHighlightedChanged, this, &DrawerTreeModule::followHighlight);
    watchTree();
}

DrawerTreeRow *DrawerTreeModule::row(const QUrl &url) const
{
    for (DrawerTreeRow *row : m_rows) {
        if (row->url() == url)
            return row;
    }
    return nullptr;
}

void DrawerTreeModule::watchTree()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_treeConnections))
        disconnect(connection);
    m_treeConnections.clear();
    if (DrawerTree *tree = m_drawer.tree()) {
        m_treeConnections << connect(tree, &DrawerTree::childrenChanged, this, &DrawerTreeModule::rebuild);
        m_treeConnections << connect(tree, &DrawerTree::expandedChanged, this, &DrawerTreeModule::rebuild);
    }
    rebuild();
}

void DrawerTreeModule::rebuild()
{
    // A row may be running its click now: the old rows leave the layout at once and go later.
    for (DrawerTreeRow *row : std::as_const(m_rows)) {
        m_stack->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    DrawerTree *tree = m_drawer.tree();
    if (tree) {
        const QUrl recents = RecentsCache::pageURL();
        auto *row = new DrawerTreeRow(recents, m_content);
        const QPointer<DrawerService> service(&m_drawer);
        row->setLook({DrawerPathBar::recentsText(), symbolPixmap(QStringLiteral("clock"), 16, !m_drawer.folder() ? ControlColors::onAccent() : ControlColors::primary(), devicePixelRatioF()), 0,
                      std::nullopt, !m_drawer.folder(), m_drawer.treeHighlighted() == recents});
        row->setActions([] {}, [service] {
            if (service)
                service->showRecents(true);
        });
        m_stack->addWidget(row);
        m_rows.append(row);
        for (const QUrl &place : tree->places())
            appendGroup(place, 0);
    }
    m_scroll->refit();
}

void DrawerTreeModule::appendGroup(const QUrl &url, int depth)
{
    DrawerTree *tree = m_drawer.tree();
    const bool expanded = tree->expanded().contains(url);
    const auto listed = tree->children().constFind(url);
    std::optional<bool> unfolds = expanded;
    if (listed != tree->children().cend() && listed->isEmpty())
        unfolds = std::nullopt;
    const std::optional<QUrl> &folder = m_drawer.folder();
    const bool selected = folder && platform::canonicalUrl(*folder) == url;
    const std::optional<QUrl> &keyed = m_drawer.treeHighlighted();
    auto *row = new DrawerTreeRow(url, m_content);
    row->setLook({DrawerTree::displayName(url), folderIcon(url, devicePixelRatioF()), depth, unfolds, selected,
                  keyed && keyed->path() == url.path()});
    const QPointer<DrawerService> service(&m_drawer);
    row->setActions(
        [service, url] {
            if (service && service->tree())
                service->tree()->toggle(url);
        },
        [service, url] {
            if (service)
                service->showFolder(url);
        });
    m_stack->addWidget(row);
    m_rows.append(row);
    if (expanded && listed != tree->children().cend()) {
        for (const QUrl &child : *listed)
            appendGroup(child, depth + 1);
    }
}

void DrawerTreeModule::followHighlight()
{
    const std::optional<QUrl> &keyed = m_drawer.treeHighlighted();
    for (DrawerTreeRow *row : std::as_const(m_rows)) {
        const bool lit = keyed && keyed->path() == row->url().path();
        row->setKeyed(lit);
        if (lit) {
            m_content->layout()->activate();
            m_scroll->reveal(row->geometry());
        }
    }
}

} // namespace wf
