#include "window/widgets/TabPill.h"

#include "app/AppState.h"
#include "archives/ArchiveEntryPromise.h"
#include "browser/BrowserState.h"
#include "browser/PaneDrop.h"
#include "browser/WindowRegistry.h"
#include "model/locations/LocationNames.h"
#include "operations/FileDropOperation.h"
#include "platform/SafeNames.h"
#include "sidebar/SidebarRowDrop.h"
#include "model/TagsService.h"
#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/GlassChip.h"
#include "views/SymbolPixmap.h"
#include "window/TabContextMenuView.h"
#include "window/TabLocationIcon.h"
#include "window/TabReorder.h"
#include "window/TabStripGeometry.h"
#include "window/TabStripSprings.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/TabGroupPopovers.h"

#include <QtCore/QMimeData>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QAccessible>
#include <QtGui/QCursor>
#include <QtGui/QDragEnterEvent>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr qreal kLeading = 12;
constexpr qreal kTrailing = 7;
constexpr qreal kPinnedTrailing = 12;
constexpr qreal kVertical = 8;
constexpr qreal kSpacing = 6;
constexpr qreal kMark = 18;
constexpr qreal kIcon = 16;
constexpr qreal kClose = 16;

QColor tagColorOf(TagsService::Color color)
{
    return ThemeService::tagColor(TagColor(int(color)));
}

const QString &closeActionName()
{
    static const QString name = QStringLiteral("close");
    return name;
}

class TabPillAccessible : public QAccessibleWidget
{
public:
    explicit TabPillAccessible(TabPill *pill)
        : QAccessibleWidget(pill, QAccessible::PageTab)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return pill()->title();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = pill()->isActive();
        return state;
    }

    QStringList actionNames() const override { return {pressAction(), closeActionName()}; }

    QString localizedActionName(const QString &action) const override
    {
        if (action == closeActionName())
            return TabPill::tr("Close Tab", "Screen reader: the action that closes a tab");
        return QAccessibleWidget::localizedActionName(action);
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            pill()->select();
        else if (action == closeActionName())
            pill()->close();
    }

private:
    TabPill *pill() const { return static_cast<TabPill *>(widget()); }
};

QAccessibleInterface *tabPillAccessible(const QString &className, QObject *object)
{
    if (object && className == QLatin1String(TabPill::staticMetaObject.className()))
        return new TabPillAccessible(static_cast<TabPill *>(object));
    return nullptr;
}

} // namespace

TabPill::TabPill(AppState &app, BrowserState &tab, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_tab(tab)
{
    static const bool accessibilityInstalled = [] {
        QAccessible::installFactory(tabPillAccessible);
        return true;
    }();
    Q_UNUSED(accessibilityInstalled);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_closeFade = new QVariantAnimation(this);
    m_closeFade->setDuration(120);
    m_closeFade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_closeFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_closeOpacity = value.toReal();
        update();
    });
    connect(&tab, &BrowserState::currentURLChanged, this, &TabPill::refresh);
    connect(&tab, &BrowserState::isPinnedChanged, this, &TabPill::refresh);
    connect(&tab, &BrowserState::tabColorChanged, this, &TabPill::refresh);
    connect(&app, &PaneHost::tabsChanged, this, &TabPill::updateCloseVisibility);
    m_closeOpacity = showsCloseButton() ? 1 : 0;
    setAcceptDrops(true);
    m_spring = new QTimer(this);
    m_spring->setSingleShot(true);
    connect(m_spring, &QTimer::timeout, this, &TabPill::springLoad);
    // The new-group popover hangs off the pill while the window's editor names this tab.
    m_newGroupPopover = new TabGroupPopoverBinding(app, AppState::TabGroupEditorTarget::forNewGroup(tab.id()), *this,
                                                   [this]() -> QWidget * { return new TabGroupNewPopover(m_app, m_tab); });
}

QWidget *TabPill::newGroupPopover() const
{
    return m_newGroupPopover->popover();
}

void TabPill::refresh()
{
    updateGeometry();
    updateCloseVisibility();
    update();
}

void TabPill::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    refresh();
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void TabPill::setGroupColor(const std::optional<QColor> &color)
{
    m_groupColor = color;
    update();
}

void TabPill::setDropTargeted(bool targeted)
{
    targeted = targeted && !refusesDrops();
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    update();
    m_spring->stop();
    if (targeted && !m_active && FileDropOperation::springLoadingEnabled())
        m_spring->start(int(FileDropOperation::springLoadingDelay() * 1000));
}

bool TabPill::refusesDrops() const
{
    return TabContextMenuView::isVirtualPage(m_tab.currentURL());
}

void TabPill::springLoad()
{
    if (m_dropTargeted && !m_active)
        m_app.selectTab(m_tab.id());
}

bool TabPill::showsCloseButton() const
{
    return (m_hovered || m_active) && m_app.tabs().size() > 1 && !m_tab.isPinned();
}

double TabPill::chipTint() const
{
    if (m_active)
        return 0.18;
    if (m_hovered)
        return 0.08;
    return m_tab.tabColor() ? 0.055 : 0;
}

void TabPill::updateCloseVisibility()
{
    const qreal target = showsCloseButton() ? 1 : 0;
    if (m_closeFade->endValue().isValid() && m_closeFade->endValue().toReal() == target
        && m_closeFade->state() == QAbstractAnimation::Running)
        return;
    if (m_closeOpacity == target)
        return;
    m_closeFade->stop();
    m_closeFade->setStartValue(m_closeOpacity);
    m_closeFade->setEndValue(target);
    m_closeFade->start();
}

QString TabPill::title() const
{
    return platform::sentenceSafeText(locationTitle(m_tab.currentURL()));
}

QFont TabPill::titleFont() const
{
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(m_active ? QFont::DemiBold : QFont::Medium);
    return font;
}

qreal TabPill::minWidth() const
{
    return m_tab.isPinned() ? kPinnedMinWidth : kMinWidth;
}

qreal TabPill::idealWidth() const
{
    const bool pinned = m_tab.isPinned();
    // The row: [mark] icon title, then a flexible space and (unpinned) the close cross.
    qreal width = kLeading + (pinned ? kMark + kSpacing : 0) + kIcon + kSpacing
        + QFontMetricsF(titleFont()).horizontalAdvance(title()) + kSpacing;
    width += pinned ? kPinnedTrailing : kSpacing + kClose + kTrailing;
    return width;
}

QSize TabPill::sizeHint() const
{
    const qreal row = std::max({kIcon, m_tab.isPinned() ? kMark : 0, QFontMetricsF(titleFont()).height()});
    const HuggingWidth hugging{.min = minWidth(), .max = kMaxWidth};
    return QSize(int(hugging.width(idealWidth())), int(std::ceil(row + 2 * kVertical)));
}

QSize TabPill::minimumSizeHint() const
{
    return QSize(int(minWidth()), sizeHint().height());
}

QRectF TabPill::closeRect() const
{
    if (m_tab.isPinned())
        return {};
    return QRectF(width() - kTrailing - kClose, (height() - kClose) / 2.0, kClose, kClose);
}

void TabPill::close()
{
    m_app.closeTab(m_tab.id());
}

void TabPill::showContextMenu()
{
    // Read at once: the pointer may move on while the menu is built.
    const QPoint at = QCursor::pos();
    // The menu may outlive the pill.
    ContextMenuPanel::shared().show(ContextMenuPanel::TabMenu{m_tab.id(), &m_app,
                                                              [pill = QPointer<TabPill>(this)] { return pill && pill->tearOff(); }},
                                    at);
}

void TabPill::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    updateCloseVisibility();
    update();
    QWidget::enterEvent(event);
}

void TabPill::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_closeHovered = false;
    updateCloseVisibility();
    update();
    QWidget::leaveEvent(event);
}

void TabPill::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        showContextMenu();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_closePressed = showsCloseButton() && closeRect().contains(event->position());
    if (!m_closePressed)
        m_pressedAt = event->scenePosition();
}

void TabPill::mouseMoveEvent(QMouseEvent *event)
{
    const bool over = showsCloseButton() && closeRect().contains(event->position());
    if (over != m_closeHovered) {
        m_closeHovered = over;
        setToolTip(over ? tr("Close Tab") : QString());
        update();
    }
    if (m_pressedAt && (event->buttons() & Qt::LeftButton)) {
        const QPointF translation = event->scenePosition() - *m_pressedAt;
        if (m_dragging || QLineF(QPointF(), translation).length() >= TabPillDrag::kStartDistance)
            dragChanged(translation);
    }
    QWidget::mouseMoveEvent(event);
}

void TabPill::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_closePressed) {
        m_closePressed = false;
        if (showsCloseButton() && closeRect().contains(event->position()))
            close();
        return;
    }
    const std::optional<QPointF> pressedAt = std::exchange(m_pressedAt, std::nullopt);
    if (m_dragging) {
        dragEnded(pressedAt ? event->scenePosition() - *pressedAt : m_dragOffset);
        return;
    }
    if (pressedAt && m_tap)
        m_tap();
}

bool TabPill::event(QEvent *event)
{
    // Qt holds the pointer for the pressed pill, over other windows too, until the release; a
    // grab broken any other way ends the drag as the release would.
    if ((event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate) && m_dragging) {
        m_pressedAt.reset();
        mouseUpSeen();
    }
    return QWidget::event(event);
}

namespace {

bool carriesFiles(const QMimeData &data)
{
    return ArchiveEntryPromise::carriesEntries(data) ? !ArchiveEntryPromise::entryURLs(data).isEmpty() : data.hasUrls();
}

} // namespace

void TabPill::dragEnterEvent(QDragEnterEvent *event)
{
    if (refusesDrops() || !event->mimeData() || !carriesFiles(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void TabPill::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_dropTargeted) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TabPill::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void TabPill::dropEvent(QDropEvent *event)
{
    setDropTargeted(false);
    if (refusesDrops() || !event->mimeData()) {
        event->ignore();
        return;
    }
    const QMimeData &data = *event->mimeData();
    // Archive entries come as entries, never as the files their drag would make for asking.
    const bool entries = ArchiveEntryPromise::carriesEntries(data);
    QList<QUrl> urls;
    if (entries) {
        urls = ArchiveEntryPromise::entryURLs(data);
    } else {
        for (const QUrl &url : SidebarRowDrop::urls(data)) {
            if (url.isLocalFile())
                urls << url;
        }
    }
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    // The keys held now choose; a source that allows no move gets a copy, and entries are
    // always copied. The drop goes into the tab's folder whether or not it is active, and does
    // not activate it.
    const QUrl folder = m_tab.currentURL();
    const bool moveAllowed = event->possibleActions() & Qt::MoveAction;
    const bool copy = entries || FileDropOperation::resolve(urls, folder) == FileDropOperation::copy || !moveAllowed;
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    startDrop(&m_tab, urls, folder, copy);
}

void TabPill::setReorderActions(std::function<void(std::optional<qreal>)> changed, std::function<void()> ended)
{
    m_reorderChanged = std::move(changed);
    m_reorderEnded = std::move(ended);
}

void TabPill::dragChanged(QPointF translation)
{
    if (!m_dragging) {
        m_dragging = true;
        m_restPosition = pos();
    }
    const qreal w = translation.x();
    const qreal h = translation.y();
    if (TabPillDrag::isVertical(w, h)) {
        if (m_reorderChanged)
            m_reorderChanged(std::nullopt);
        // Lifted: the pill follows the pointer both ways.
        m_lifted = true;
        m_dragOffset = translation;
        raise();
        showLiftedImage();
        slideTo(m_restPosition + translation.toPoint(), false);
        return;
    }
    if (m_lifted) {
        m_lifted = false;
        m_dragOffset = {};
        slideTo(m_restPosition, false);
        dropLiftedImage();
    }
    if (m_reorderChanged)
        m_reorderChanged(w);
}

void TabPill::dragEnded(QPointF translation)
{
    m_dragging = false;
    if (TabPillDrag::tearsOff(translation.y()) && tearOff()) {
        if (m_reorderChanged)
            m_reorderChanged(std::nullopt);
        return;
    }
    settle();
}

void TabPill::mouseUpSeen()
{
    m_dragging = false;
    settle();
}

void TabPill::settle()
{
    if (m_lifted) {
        m_lifted = false;
        m_dragOffset = {};
        slideTo(m_restPosition, true);
    }
    if (m_reorderEnded)
        m_reorderEnded();
}

TabPill::~TabPill()
{
    delete m_liftedImage.data();
}

QWidget *TabPill::liftedImage() const
{
    return m_liftedImage.data();
}

void TabPill::showLiftedImage()
{
    QWidget *top = window();
    if (m_liftedImage || !top || top == this)
        return;
    const QPixmap image = grab();
    m_liftedImage = new QLabel(top);
    m_liftedImage->setObjectName(QStringLiteral("tabPill.lifted"));
    m_liftedImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_liftedImage->setPixmap(image);
    m_liftedImage->resize(size());
    placeLiftedImage();
    m_liftedImage->show();
    m_liftedImage->raise();
    update();
}

void TabPill::placeLiftedImage()
{
    if (m_liftedImage && parentWidget())
        m_liftedImage->move(parentWidget()->mapTo(window(), pos()));
}

void TabPill::dropLiftedImage()
{
    if (!m_liftedImage)
        return;
    delete m_liftedImage.data();
    update();
}

void TabPill::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeLiftedImage();
}

void TabPill::slideTo(QPoint position, bool animated)
{
    if (!m_slide) {
        m_slide = new QPropertyAnimation(this, "pos", this);
        m_slide->setDuration(TabStripSprings::kMilliseconds);
        m_slide->setEasingCurve(TabStripSprings::reorder());
        // Back in the strip: the pill draws itself again.
        connect(m_slide, &QAbstractAnimation::finished, this, [this] {
            if (!m_lifted && !m_tearingOff)
                dropLiftedImage();
        });
    }
    m_slide->stop();
    if (!animated || pos() == position) {
        move(position);
        if (!m_lifted && !m_tearingOff)
            dropLiftedImage();
        return;
    }
    m_slide->setStartValue(pos());
    m_slide->setEndValue(position);
    m_slide->start();
}

bool TabPill::tearOff()
{
    if (m_app.tabs().size() < 2 || m_tab.isPinned())
        return false;
    const WindowOpenerBridge::OpenWindowAction &open = WindowOpenerBridge::shared().openWindow();
    if (!open)
        return false;
    // Only the folder travels: the new window builds its own state for it.
    if (!open(m_tab.currentURL()))
        return false;
    m_tearingOff = true;
    if (m_liftedImage) {
        auto *fading = new QGraphicsOpacityEffect(m_liftedImage);
        fading->setOpacity(0.4);
        m_liftedImage->setGraphicsEffect(fading);
    }
    update();
    const QPointer<AppState> app = &m_app;
    const QUuid id = m_tab.id();
    QTimer::singleShot(50, &m_app, [app, id] {
        if (app)
            app->closeTab(id);
    });
    return true;
}

void TabPill::paintSeparators(QPainter &painter, const QWidget &container)
{
    const QColor color = ControlColors::withOpacity(ControlColors::secondary(), 0.4);
    for (const QObject *child : container.children()) {
        const auto *pill = qobject_cast<const TabPill *>(child);
        if (!pill || !pill->isVisible() || !pill->showsSeparator() || pill->isDragging())
            continue;
        const QRect frame = pill->geometry();
        painter.fillRect(QRectF(frame.right() + 1 + 2.5, frame.center().y() + 0.5 - 8, 1, 16), color);
    }
}

void TabPill::paintOutline(QPainter &painter, const QRectF &chip) const
{
    qreal lineWidth = 0;
    QBrush brush;
    if (m_dropTargeted) {
        lineWidth = 1.5;
        brush = ControlColors::accent();
    } else if (m_active) {
        lineWidth = TabPillOutline::width(devicePixelRatioF());
        const QList<QColor> stops = TabPillOutline::stops(ControlColors::accent(),
                                                          ControlColors::scheme() == ColorScheme::dark);
        QLinearGradient gradient(chip.topLeft(), chip.topRight());
        for (qsizetype i = 0; i < stops.size(); ++i)
            gradient.setColorAt(stops.size() > 1 ? qreal(i) / qreal(stops.size() - 1) : 0, stops[i]);
        brush = gradient;
    } else {
        return;
    }
    // A border inside the capsule's edge.
    const QRectF inner = chip.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    painter.setPen(QPen(brush, lineWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal radius = inner.height() / 2;
    painter.drawRoundedRect(inner, radius, radius);
}

void TabPill::paintEvent(QPaintEvent *)
{
    if (m_liftedImage)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_tearingOff)
        painter.setOpacity(0.4);
    const QRectF chip = rect();
    const bool pinned = m_tab.isPinned();
    const std::optional<QColor> tabColor = m_tab.tabColor()
        ? std::optional<QColor>(ThemeService::tagColor(*m_tab.tabColor())) : std::nullopt;
    GlassChip{.tint = chipTint(), .color = tabColor, .glass = !m_active}.paint(painter, chip);
    paintOutline(painter, chip);

    const qreal ratio = devicePixelRatioF();
    const qreal midY = height() / 2.0;
    qreal x = kLeading;
    if (pinned) {
        const QRectF mark(x, midY - kMark / 2, kMark, kMark);
        const QColor fill = tabColor ? ControlColors::withOpacity(*tabColor, 0.3)
                                     : ControlColors::withOpacity(ControlColors::primary(), 0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(mark);
        const QColor glyph = tabColor ? *tabColor : ControlColors::secondary();
        const QPixmap pin = symbolPixmap(QStringLiteral("pin.fill"), 9, glyph, ratio);
        painter.drawPixmap(QPointF(mark.center().x() - 4.5 + 0.25, mark.center().y() - 4.5 + 0.5), pin);
        x += kMark + kSpacing;
    }

    const TabLocationIcon icon = TabLocationIcon::forUrl(m_tab.currentURL());
    const QRectF iconFrame(x, midY - kIcon / 2, kIcon, kIcon);
    if (icon.tagName) {
        const TagsService::Tag tag(*icon.tagName);
        const QColor color = tag.color ? tagColorOf(*tag.color) : ControlColors::secondary();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(iconFrame.center().x() - icon.points / 2.0,
                                   iconFrame.center().y() - icon.points / 2.0, icon.points, icon.points));
    } else {
        const QColor glyph = m_groupColor ? *m_groupColor : ControlColors::accent();
        const QPixmap pixmap = symbolPixmap(icon.symbol, icon.points, glyph, ratio);
        painter.drawPixmap(QPointF(iconFrame.center().x() - icon.points / 2.0,
                                   iconFrame.center().y() - icon.points / 2.0), pixmap);
    }
    x += kIcon + kSpacing;

    const QColor text = m_active ? ControlColors::primary() : ControlColors::secondary();
    const qreal titleEnd = pinned ? width() - kPinnedTrailing : closeRect().left() - kSpacing;
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(text);
    const QString elided = QFontMetricsF(font).elidedText(title(), Qt::ElideRight, std::max<qreal>(0, titleEnd - x - kSpacing));
    painter.drawText(QRectF(x, 0, std::max<qreal>(0, titleEnd - x), height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);

    if (!pinned && m_closeOpacity > 0) {
        const QRectF frame = closeRect();
        painter.setOpacity(m_closeOpacity * (m_tearingOff ? 0.4 : 1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(text, m_closeHovered ? 0.22 : 0.12));
        painter.drawEllipse(frame);
        QPen pen(ControlColors::withOpacity(text, m_closeHovered ? 1 : 0.8), 1.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(CloseCross::path(frame));
    }
}

} // namespace wf
