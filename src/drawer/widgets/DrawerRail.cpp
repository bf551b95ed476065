/*
 * Shows the Drawer's button at the screen edge and turns presses, moves, hovers, right-clicks and
 * drops on it into calls on DrawerService and the Shelf. Inside the button's window, a view places
 * the control, the surface behind it and the badge; the control paints itself and handles the
 * mouse. Style, edge, size and the open state live in the service: the control changes them there,
 * and the view lays itself out again on the service's signals. After each layout the view calls
 * regionChanged, through which the window takes on the new shape. The hint is a window of its own
 * that fades in and out and takes no input.
 */
#include "drawer/widgets/DrawerRail.h"

#include "app/AppIconService.h"
#include "drawer/DrawerPlacement.h"
#include "drawer/DrawerService.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/ShelfIsland.h"
#include "operations/ShelfDrop.h"
#include "platform/WindowSystem.h"
#include "settings/ShortcutSettings.h"
#include "ui/ControlColors.h"
#include "ui/widgets/FloatingSurface.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "ui/widgets/ThemedRoot.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtGui/QActionGroup>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace wf {

namespace {

/// The padding around the round button, and the slim tab's frame.
constexpr int kPadding = 20;
constexpr int kTabHeight = 52;
constexpr int kTabClosedWidth = 14;
constexpr int kTabFrame = 170;
constexpr int kTabIcon = 26;
/// The default animation of the button's views.
constexpr int kAnimationMs = 250;
/// Less movement than this is a click.
constexpr int kMoveThreshold = 3;

QFont tabFont()
{
    // 12.5 pixels: whole pixels only through a point size, at Qt's 96 logical dots per inch.
    QFont font;
    // This comes to 9.375 points.
    font.setPointSizeF(12.5 * 72.0 / 96.0);
    font.setWeight(QFont::DemiBold);
    return font;
}

// One source for the title, so that openedTabWidth() measures the same text that paintEvent()
// draws. A free function has no translation context of its own, hence the control's tr().
QString drawerTitle()
{
    return DrawerRailControl::tr("Drawer", "The slim tab of the Drawer's button, opened");
}

/// The binding of "global.drawer" as a person reads it, where the hotkey works; none otherwise.
std::optional<QString> hotkeyText()
{
    if (!DrawerService::hotkeysAvailable())
        return std::nullopt;
    const std::optional<KeyboardShortcutBinding> binding = ShortcutSettings::shared().binding(CommandID::globalDrawer);
    // A binding with no display text counts as none, so that no label ends up with an empty pair
    // of parentheses or a dangling "or".
    if (!binding || binding->displayString().isEmpty())
        return std::nullopt;
    return binding->displayString();
}

bool isSlim(const DrawerService &service)
{
    return service.buttonStyle() == DrawerService::ButtonStyle::slim;
}

bool onLeft(const DrawerService &service)
{
    return service.edge() == DrawerService::Edge::left;
}

/// The opened tab's width: its content and 12 on each side.
int openedTabWidth()
{
    // The same 12, 26 and 8 are used again in paintEvent() and have to change together with these:
    // a title 40 px wide gives 12 + 26 + 8 + 40 + 12 = 98.
    return 12 + kTabIcon + 8 + QFontMetrics(tabFont()).horizontalAdvance(drawerTitle()) + 12;
}

} // namespace

// ---- The control ---------------------------------------------------------------------------------

DrawerRailControl::DrawerRailControl(DrawerService &service, QWidget *parent)
    : QAbstractButton(parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("drawer.edgeButton"));
    setFocusPolicy(Qt::NoFocus); // its window never takes the focus
    setAccessibleName(label());
    setToolTip(label());
    // A screen reader's press, as a click.
    connect(this, &QAbstractButton::clicked, this, &DrawerRailControl::openDrawer);
    // The service can open the Drawer while the mouse button is still down. Ending the move here
    // restores the cursor and forgets the press, so the release that follows does not count as a
    // click.
    connect(&service, &DrawerService::isOpenChanged, this, [this](bool open) {
        // Opened during a move: the move ends.
        if (open && m_grab)
            endMove();
    });
}

QString DrawerRailControl::label()
{
    if (const std::optional<QString> hotkey = hotkeyText())
        //: The Drawer's button at the screen edge; the placeholder is its global shortcut
        return tr("Show the Drawer (%1 in any app)").arg(*hotkey);
    //: The Drawer's button at the screen edge, where no global shortcut opens it
    return tr("Show the Drawer");
}

// Reached in two ways: from mouseReleaseEvent(), and from clicked(). The mouse handlers do not
// call the base class, so a mouse click does not emit clicked() and opens the Drawer once.
void DrawerRailControl::openDrawer()
{
    if (!m_service.isOpen())
        m_service.openOn(m_service.railScreen(), true);
}

void DrawerRailControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    AppIconService &icons = AppIconService::shared();
    // Rendered at 64 and scaled down to the place it is drawn in, which the smooth transform above
    // is for.
    const QImage icon = icons.renderedImage(icons.effectiveChoice(), 64);
    if (!isSlim(m_service)) {
        // The icon keeps a narrow rim of the round surface free: on a 50 px control it is 47 px
        // wide and starts at 1.5.
        const double side = std::min(width(), height()) * 0.94;
        painter.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), icon);
        return;
    }
    // The control does not know whether the tab is opened; its parent view does. Under any other
    // parent the tab is drawn closed.
    const auto *view = qobject_cast<const DrawerRailView *>(parentWidget());
    if (view && view->slimOpened()) {
        painter.drawImage(QRectF(12, (height() - kTabIcon) / 2.0, kTabIcon, kTabIcon), icon);
        painter.setFont(tabFont());
        painter.setPen(ControlColors::primary());
        painter.drawText(QRectF(12 + kTabIcon + 8, 0, width() - (12 + kTabIcon + 8), height()), Qt::AlignVCenter | Qt::AlignLeft,
                         drawerTitle());
        return;
    }
    // Three dots of 3 × 3, 3 apart, in the middle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::secondary());
    // The column is 15 high: three dots and two gaps. On the closed tab of 14 × 52 the dots start
    // at x 5.5 and at y 18.5, 24.5 and 30.5.
    const double x = (width() - 3) / 2.0;
    const double top = (height() - 15) / 2.0;
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QRectF(x, top + i * 6, 3, 3));
}

void DrawerRailControl::mousePressEvent(QMouseEvent *event)
{
    // Without a remembered press, the move and release handlers do nothing, so a press while the
    // Drawer is open neither moves the button nor opens anything.
    if (event->button() != Qt::LeftButton || m_service.isOpen()) {
        event->ignore();
        return;
    }
    // Kept in global coordinates, because the button travels under the pointer during a move and
    // local ones would shift with it.
    m_pressedAt = event->globalPosition().toPoint();
}

void DrawerRailControl::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pointer = event->globalPosition().toPoint();
    // The distance is the sum of both axes: 1 across and 1 down is 2 and still a click, 2 across
    // and 1 down is 3 and starts the move. Once m_grab is set the threshold no longer applies, so
    // coming back to the start does not turn the move into a click again.
    if (!m_grab && (pointer - *m_pressedAt).manhattanLength() < kMoveThreshold)
        return;
    const std::optional<DrawerScreen> screen = m_service.railScreen();
    if (!screen)
        return;
    if (!m_grab) {
        // The frame is read once, at the start of the move. With the button at y 400, 50 high and
        // pressed at 410, m_grab holds 410 for the pointer and 425 for the button's centre.
        const QRect button = m_service.buttonFrame(*screen);
        // Grabbed where it was pressed, so that the 3 px of slack do not lag the button behind.
        m_grab = std::pair(double(m_pressedAt->y()), button.y() + button.height() / 2.0);
        m_service.hideHint();
        // Override cursors are stacked, so this one needs exactly one restore, which endMove()
        // does.
        QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
    }
    // Worked out afresh from the start of the move rather than by adding up steps, so rounding
    // does not pile up. Horizontal movement has no influence.
    const double centre = drawerPlacement::draggedCentre(pointer.y(), m_grab->first, m_grab->second);
    m_service.setButtonPosition(drawerPlacement::buttonPositionFor(centre, screen->visibleFrame));
}

void DrawerRailControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Read before the reset, since the click below still needs to know whether the press began
    // here.
    const bool pressed = m_pressedAt.has_value();
    m_pressedAt.reset();
    if (m_grab) {
        endMove();
        return;
    }
    // Letting go outside the control cancels the click.
    if (pressed && rect().contains(event->position().toPoint()))
        openDrawer();
}

// Called on release and when the Drawer opens, whichever comes first. The guard makes the second
// call do nothing, so the cursor is not restored twice.
void DrawerRailControl::endMove()
{
    if (!m_grab)
        return;
    m_grab.reset();
    // With the press forgotten, further movement with the button held down does not start a new
    // move.
    m_pressedAt.reset();
    QGuiApplication::restoreOverrideCursor();
}

// The menu belongs to the parent, and its actions and groups belong to the menu. The check marks
// show the service's state at the moment of building and are not updated later, so each opening
// needs a new menu.
QMenu *DrawerRailControl::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("drawer.edgeButtonMenu"));
    // A QActionGroup is exclusive by default, so one edge is checked at a time.
    auto *edges = new QActionGroup(menu);
    for (const DrawerService::Edge edge : {DrawerService::Edge::right, DrawerService::Edge::left}) {
        QAction *action = menu->addAction(DrawerService::title(edge));
        action->setCheckable(true);
        action->setChecked(m_service.edge() == edge);
        edges->addAction(action);
        // The connections hold the service and the value, not the control, so a choice does not
        // depend on the control still being there.
        connect(action, &QAction::triggered, &m_service, [service = &m_service, edge] { service->setEdge(edge); });
    }
    menu->addSeparator();
    auto *styles = new QActionGroup(menu);
    for (const DrawerService::ButtonStyle style : {DrawerService::ButtonStyle::normal, DrawerService::ButtonStyle::slim}) {
        QAction *action = menu->addAction(DrawerService::title(style));
        action->setCheckable(true);
        action->setChecked(m_service.buttonStyle() == style);
        styles->addAction(action);
        connect(action, &QAction::triggered, &m_service, [service = &m_service, style] { service->setButtonStyle(style); });
    }
    menu->addSeparator();
    //: The menu of the Drawer's button: turns the button off
    QAction *remove = menu->addAction(tr("Remove Drawer"));
    connect(remove, &QAction::triggered, &m_service, [service = &m_service] { service->setShowsRail(false); });
    return menu;
}

void DrawerRailControl::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_service.isOpen())
        return;
    QMenu *menu = makeMenu(this);
    // popup() returns at once, so the menu has to delete itself on closing; otherwise every
    // right-click would leave another one behind as a child of the control.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void DrawerRailControl::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (isSlim(m_service))
        m_service.hoverSlimTab(true);
    else
        m_service.hoverNormalButton(true);
}

void DrawerRailControl::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    if (isSlim(m_service))
        m_service.hoverSlimTab(false);
    else
        m_service.hoverNormalButton(false);
}

// ---- The view ------------------------------------------------------------------------------------

DrawerRailView::DrawerRailView(DrawerService &service, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
{
    setAcceptDrops(true);
    m_circle = new SolidSurface(AnyInsettableShape::capsule(), false, this);
    m_tab = new SolidSurface(AnyInsettableShape::roundedRectangle(10), false, this);
    // The surfaces are mere backdrops. The mouse passes through them, and through the badge, which
    // lies above the control and would otherwise swallow clicks on its corner.
    for (SolidSurface *surface : {m_circle, m_tab})
        surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_control = new DrawerRailControl(service, this);
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("drawer.edgeButtonBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fade = new QGraphicsOpacityEffect(this);
    // The effect is switched on only while the view is partly or wholly clear, because an enabled
    // effect makes Qt paint the view through an offscreen image.
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);

    for (auto signal : {&DrawerService::buttonStyleChanged, &DrawerService::buttonSizeChanged, &DrawerService::edgeChanged})
        connect(&service, signal, this, &DrawerRailView::relayout);
    connect(&service, &DrawerService::isOpenChanged, this, [this](bool open) {
        // Away while the Drawer is open, back when it closes.
        animateTo(open ? 0.5 : (m_dropTargeted && !isSlim(m_service) ? 1.15 : 1.0), open ? 0 : 1);
        // The region depends on isOpen(), which has changed already. Reporting it now gives up or
        // takes back the mouse without waiting for the animation.
        if (regionChanged)
            regionChanged();
    });
    connect(&ShelfService::shared(), &ShelfService::itemsChanged, this, &DrawerRailView::updateBadge);
    // The badge's colours are the theme's.
    followTheme(this, [this] { updateBadge(); });
    // m_scale is the scale being aimed at, m_drawnScale the one on screen now; they differ while
    // an animation runs.
    m_scale = m_drawnScale = service.isOpen() ? 0.5 : 1;
    m_opacity = service.isOpen() ? 0 : 1;
    // Needs all the children above, since it ends in relayout(). regionChanged is still empty
    // here, as the window sets it after construction, which is why it is tested before each call.
    updateBadge();
    relayout();
}

// Follows the drop state, not the hover: the tab is wide while a drag is aimed at it.
bool DrawerRailView::slimOpened() const
{
    return isSlim(m_service) && m_dropTargeted;
}

// The control's place in the view, scaled about its centre and rounded outwards to whole pixels. A
// round button of 50 sits at 20, 20 with its centre at 45; at 0.5 it spans 32.5 to 57.5, which
// becomes 32 to 58. At 1.15 it grows by 3.75 on each side, which the padding of 20 leaves room
// for.
QRect DrawerRailView::controlRect(double scale) const
{
    QRectF rect;
    if (isSlim(m_service)) {
        const int w = slimOpened() ? openedTabWidth() : kTabClosedWidth;
        const int x = onLeft(m_service) ? 0 : width() - w;
        rect = QRectF(x, (height() - kTabHeight) / 2.0, w, kTabHeight);
    } else {
        const double side = std::round(m_service.buttonSize());
        rect = QRectF(kPadding, kPadding, side, side);
    }
    const QPointF centre = rect.center();
    const QSizeF size = rect.size() * scale;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size).toAlignedRect();
}

void DrawerRailView::relayout()
{
    const bool slim = isSlim(m_service);
    // The drawn scale, so that each step of an animation moves the control, its surface and the
    // badge together.
    const QRect control = controlRect(m_drawnScale);
    m_control->setGeometry(control);
    m_circle->setVisible(!slim);
    m_tab->setVisible(slim);
    if (slim) {
        // Rounded away from the edge only: the surface reaches past the edge, which cuts its
        // corners there square.
        const int radius = 10;
        // The radius has to equal the one given to m_tab in the constructor. The closed tab of 14
        // gets a surface 24 wide, of which 10 lie outside the view.
        m_tab->setGeometry(onLeft(m_service) ? control.adjusted(-radius, 0, 0, 0) : control.adjusted(0, 0, radius, 0));
    } else {
        m_circle->setGeometry(control);
    }
    m_control->raise();

    // isHidden() rather than isVisible(): the latter is also false while the window itself is not
    // shown, and the badge would then miss its place.
    if (!m_badge->isHidden()) {
        const QSize size = m_badge->sizeHint().expandedTo(QSize(15, 15));
        // On the round button the badge juts 3 px past the top right corner: with the control at
        // 20, 50 wide, and a badge of 15, x is 20 + 50 + 3 - 15 = 58 and y is 17. On the tab it
        // juts 6 px past the side facing away from the screen edge, where there is room for it.
        QPoint corner;
        if (!slim)
            corner = QPoint(control.x() + control.width() + 3 - size.width(), control.y() - 3);
        else if (onLeft(m_service))
            corner = QPoint(control.x() + control.width() + 6 - size.width(), control.y() - 6);
        else
            corner = QPoint(control.x() - 6, control.y() - 6);
        m_badge->setGeometry(QRect(corner, size));
        m_badge->raise();
    }
    m_control->update();
    if (regionChanged)
        regionChanged();
}

void DrawerRailView::updateBadge()
{
    const qsizetype count = ShelfService::shared().items().size();
    // Visibility and text are set before the relayout() at the end, which skips a hidden badge and
    // takes its size from the new text.
    m_badge->setVisible(count > 0);
    m_badge->setText(QString::number(count));
    //: The Drawer's button: how many files the Shelf holds
    m_badge->setAccessibleName(tr("%n on the Shelf", nullptr, int(count)));
    // name() leaves out the alpha, so the border's colour is written out by its components to keep
    // the 0.6.
    const QColor border = ControlColors::withOpacity(ControlColors::onAccent(), 0.6);
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid rgba(%3,%4,%5,%6);"
                                          " border-radius: 7px; padding: 0 4px; font-size: 9px; font-weight: bold; }")
                               .arg(ControlColors::selection().name(), ControlColors::onAccent().name())
                               .arg(border.red())
                               .arg(border.green())
                               .arg(border.blue())
                               .arg(border.alphaF()));
    relayout();
}

// Takes the view to a scale and an opacity from wherever it is now. A call during a running
// animation replaces it without a jump: closing again when the opening has shrunk the button to
// 0.75 starts from 0.75.
void DrawerRailView::animateTo(double scale, double opacity)
{
    if (m_animation)
        m_animation->stop();
    const double fromScale = m_drawnScale;
    // A disabled effect means fully opaque, whatever opacity it last held.
    const double fromOpacity = m_fade->isEnabled() ? m_fade->opacity() : 1.0;
    // The targets hold from the start, so interactiveRegion() answers for where the button is
    // going, not for where it is.
    m_scale = scale;
    m_opacity = opacity;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kAnimationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant &value) {
        const double t = value.toDouble();
        // Going from 1 to 0.5, the scale is 0.75 at t 0.5.
        m_drawnScale = fromScale + (scale - fromScale) * t;
        const double shown = fromOpacity + (opacity - fromOpacity) * t;
        m_fade->setOpacity(shown);
        m_fade->setEnabled(shown < 1);
        relayout();
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The slim tab changes its width in one step, the round button grows to 1.15 over the animation.
// While the Drawer is open the round button is left alone; the handler of isOpenChanged looks at
// m_dropTargeted when it closes.
void DrawerRailView::setDropTargeted(bool targeted)
{
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    if (isSlim(m_service))
        relayout();
    else if (!m_service.isOpen())
        animateTo(targeted ? 1.15 : 1.0, 1);
}

QRegion DrawerRailView::interactiveRegion() const
{
    // Nothing to press while the Drawer is open, even though the button may still be fading out.
    if (m_service.isOpen())
        return {};
    // At least full size: a button growing back from 0.5 takes clicks over its whole area at once,
    // and one growing to 1.15 over the larger area.
    const QRect control = controlRect(isSlim(m_service) ? 1.0 : std::max(m_scale, 1.0));
    QRegion region = isSlim(m_service) ? QRegion(control) : QRegion(control, QRegion::Ellipse);
    // The badge juts out of the control. Without a compositor this region is also what the window
    // shows, so the badge would be cut off if left out.
    if (!m_badge->isHidden())
        region += m_badge->geometry();
    return region;
}

void DrawerRailView::dragEnterEvent(QDragEnterEvent *event)
{
    // While the Drawer is open, acceptShelfDrag() is not even asked and the button does not react.
    setDropTargeted(!m_service.isOpen() && acceptShelfDrag(event));
}

void DrawerRailView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_service.isOpen())
        acceptShelfDrag(event);
}

void DrawerRailView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTargeted(false);
    event->accept();
}

void DrawerRailView::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight has to be taken back here.
    setDropTargeted(false);
    // On the Shelf, and the Drawer stays closed.
    if (!m_service.isOpen() && acceptShelfDrag(event))
        ShelfDrop::receive(*event->mimeData());
}

void DrawerRailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// ---- The button's window -------------------------------------------------------------------------

DrawerRailPanel::DrawerRailPanel(DrawerService &service, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_service(service)
    , m_composited(platform::compositorRunning())
{
    setObjectName(QStringLiteral("drawer.rail"));
    setWindowTitle(tr("Drawer Button"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (m_composited)
        setAttribute(Qt::WA_TranslucentBackground);
    m_view = new DrawerRailView(service, nullptr);
    auto *root = new ThemedRoot(m_view, true, this);
    root->setGeometry(rect());
    // From here on each layout of the view reshapes the window.
    m_view->regionChanged = [this] { updateShape(); };
    resize(drawerPlacement::buttonWindowSize(isSlim(service), service.buttonSize()));

    winId(); // the native window, to mark before it is first mapped
    platform::setDockWindowType(windowHandle());
    platform::skipTaskbar(windowHandle());
    platform::showOnAllDesktops(windowHandle());
    // The first shape that takes effect: until winId() there was no native window, and
    // updateShape() returned early.
    updateShape();
}

void DrawerRailPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The root is sized first, because updateShape() maps the view's region through its present
    // place in the window.
    if (auto *root = findChild<ThemedRoot *>(QString(), Qt::FindDirectChildrenOnly))
        root->setGeometry(rect());
    updateShape();
}

void DrawerRailPanel::updateShape()
{
    QWindow *window = windowHandle();
    if (!window || !m_view)
        return;
    // The view gives its region in its own coordinates, while the window's shape counts from the
    // window's corner.
    const QRegion region = m_view->interactiveRegion().translated(m_view->mapTo(this, QPoint()));
    platform::setInputShape(window, region);
    // Without a compositor nothing can be clear: the window is cut to what it shows. While the
    // Drawer is open the button is gone, but the window keeps a pixel so that it stays mapped.
    if (!m_composited)
        platform::setBoundingShape(window, region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
}

// ---- The hint ------------------------------------------------------------------------------------

DrawerRailHint::DrawerRailHint(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    , m_composited(platform::compositorRunning())
{
    setObjectName(QStringLiteral("drawer.hint"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (m_composited)
        setAttribute(Qt::WA_TranslucentBackground);

    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    // Room around the surface for its shadow. showBeside() cuts the same 16, and the radius of 12
    // below, out of the window when there is no compositor; the numbers have to match.
    outer->setContentsMargins(16, 16, 16, 16);
    auto *surface = new SolidSurface(AnyInsettableShape::roundedRectangle(12), false);
    surface->setCastsShadow(m_composited);
    outer->addWidget(surface);
    auto *grid = new QGridLayout(surface);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);
    QFont font;
    font.setPixelSize(12);
    const auto cell = [&](const QString &text, bool secondary, int row, int column) {
        auto *label = new QLabel(text, surface);
        label->setFont(font);
        if (secondary) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ControlColors::secondary());
            label->setPalette(palette);
        }
        grid->addWidget(label, row, column, Qt::AlignLeft);
        return label;
    };
    //: The hint beside the Drawer's button: what a click does
    cell(tr("Open the Drawer"), false, 0, 0);
    // Kept, since its text names the shortcut and is set again at each showing.
    m_click = cell(clickText(), true, 0, 1);
    //: The hint beside the Drawer's button: what the right button offers
    cell(tr("Remove Drawer"), false, 1, 0);
    //: The hint beside the Drawer's button: how to remove it
    cell(tr("Right-click"), true, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ThemedRoot(content, true));
}

QString DrawerRailHint::clickText()
{
    if (const std::optional<QString> hotkey = hotkeyText())
        //: The hint beside the Drawer's button; the placeholder is its global shortcut
        return tr("Click or %1").arg(*hotkey);
    //: The hint beside the Drawer's button, where no global shortcut opens it
    return tr("Click");
}

void DrawerRailHint::showBeside(const QRect &beside, bool leftEdge)
{
    // The order matters: the text decides the size, and the size goes into the origin.
    m_click->setText(clickText());
    adjustSize();
    const QPoint origin =
        drawerPlacement::hintOrigin(beside, size(), leftEdge ? drawerPlacement::Side::left : drawerPlacement::Side::right);
    move(origin);
    if (!m_composited) {
        // Nothing can be clear: the window is cut to its rounded surface.
        QPainterPath path = AnyInsettableShape::roundedRectangle(12).path(QRectF(rect().adjusted(16, 16, -16, -16)));
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    // A hint still on screen, perhaps fading out, keeps its present opacity and brightens from
    // there; a hidden one starts clear, so that it does not flash up at full strength.
    if (!isVisible()) {
        setWindowOpacity(0);
        show();
    }
    raise();
    fadeTo(1, {});
}

void DrawerRailHint::fadeAway()
{
    if (!isVisible())
        return;
    fadeTo(0, [this] {
        // Shown again meanwhile: it stays.
        if (windowOpacity() == 0)
            hide();
    });
}

// Fades from the present opacity and calls done at the end. Stopping an animation early does not
// emit finished(), so the done of a fade replaced by another one does not run: a hint shown again
// during fadeAway() is not hidden by it.
void DrawerRailHint::fadeTo(double opacity, std::function<void()> done)
{
    if (m_fade)
        m_fade->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(windowOpacity());
    animation->setEndValue(opacity);
    animation->setDuration(kAnimationMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setWindowOpacity(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [done = std::move(done)] {
        if (done)
            done();
    });
    m_fade = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace wf
