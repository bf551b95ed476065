#include "drawer/widgets/DrawerPanel.h"

#include "drawer/DrawerService.h"
#include "inspect/QuickLookCoordinator.h"
#include "platform/WindowSystem.h"
#include "settings/KeyboardShortcutBinding.h"
#include "settings/ShortcutSettings.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ThemedRoot.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

#include <cmath>
#include <optional>

namespace wf {

namespace {

DrawerPanel::ContentFactory &contentFactory()
{
    static DrawerPanel::ContentFactory factory;
    return factory;
}

std::function<void(QWindow *)> &activation()
{
    static std::function<void(QWindow *)> activate;
    return activate;
}

std::optional<DrawerKey> drawerKey(int key)
{
    switch (key) {
    case Qt::Key_Up: return DrawerKey::up;
    case Qt::Key_Down: return DrawerKey::down;
    case Qt::Key_Left: return DrawerKey::left;
    case Qt::Key_Right: return DrawerKey::right;
    case Qt::Key_Return:
    case Qt::Key_Enter: return DrawerKey::return_;
    case Qt::Key_Space: return DrawerKey::space;
    default: return std::nullopt;
    }
}

Qt::WindowFlags panelFlags()
{
    // Where the compositor places every window, the panel is an ordinary one, not kept above.
    if (!platform::canPlaceWindows())
        return Qt::Window | Qt::FramelessWindowHint;
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

} // namespace

void DrawerPanel::setContentFactory(ContentFactory factory)
{
    contentFactory() = std::move(factory);
}

void DrawerPanel::setActivation(std::function<void(QWindow *)> activate)
{
    activation() = std::move(activate);
}

bool DrawerPanel::isTextEntry(const QWidget *widget)
{
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(widget);
    return combo && combo->isEditable();
}

DrawerPanel::DrawerPanel(DrawerService &service, QWidget *parent)
    : QWidget(parent, panelFlags())
    , m_service(service)
    , m_composited(platform::compositorRunning())
{
    setObjectName(QStringLiteral("drawer.panel"));
    setWindowTitle(tr("Drawer"));
    setAccessibleName(tr("Drawer"));
    if (m_composited)
        setAttribute(Qt::WA_TranslucentBackground);

    if (const ContentFactory &factory = contentFactory())
        m_content = factory(service);
    if (!m_content.widget) {
        // An opaque surface rather than the theme's clear window colour, which shows black
        // where nothing composites.
        m_content.widget = new QWidget;
        QPalette palette = m_content.widget->palette();
        palette.setColor(QPalette::Window, ControlColors::solidFill());
        m_content.widget->setPalette(palette);
        m_content.widget->setAutoFillBackground(true);
    }
    m_root = new ThemedRoot(m_content.widget, true, this);
    if (m_composited) {
        // Only while the content is not fully opaque: an effect renders the whole content
        // offscreen on every paint.
        m_opacity = new QGraphicsOpacityEffect(m_root);
        m_opacity->setEnabled(false);
        m_root->setGraphicsEffect(m_opacity);
    }
    if (m_content.followRegion)
        m_content.followRegion([self = QPointer(this)] {
            if (self)
                self->updateShape();
        });
    resize(400, 600);

    winId(); // the native window, to mark before it is first mapped
    platform::skipTaskbar(windowHandle());
    platform::showOnAllDesktops(windowHandle());
    // The window sees key presses before the focused control does.
    windowHandle()->installEventFilter(this);
}

DrawerPanel::~DrawerPanel() = default;

// ---- Showing --------------------------------------------------------------------------------------

void DrawerPanel::showAt(const QRect &frame, bool leftEdge, bool takesKeyboard)
{
    if (m_moveAnimation)
        m_moveAnimation->stop();
    setGeometry(frame);
    m_faded = false;
    m_takesMouse = true;
    m_reclaimedFocus = false;
    // Mapped with the content where the slide starts, so that no frame shows it in place first.
    runSlideStep(true, leftEdge ? -kTravel : kTravel, 0);
    setAttribute(Qt::WA_ShowWithoutActivating, !takesKeyboard);
    show();
    raise();
    if (takesKeyboard)
        makeKey();
    slide(true, leftEdge);
}

void DrawerPanel::makeKey()
{
    raise();
    if (const std::function<void(QWindow *)> &activate = activation())
        activate(windowHandle());
    else
        activateWindow();
}

void DrawerPanel::slide(bool slidesIn, bool leftEdge, std::function<void()> completion)
{
    const qint64 token = ++m_slideCount;
    if (m_slideAnimation)
        m_slideAnimation->stop();
    const int travel = leftEdge ? -kTravel : kTravel;
    runSlideStep(slidesIn, travel, 0);

    QPointer<DrawerPanel> self(this);
    auto step = [self, token, slidesIn, travel](double progress) {
        if (self && self->m_slideCount == token)
            self->runSlideStep(slidesIn, travel, progress);
    };
    auto finished = [self, token, slidesIn, travel, completion = std::move(completion)] {
        // A newer slide took over: this one's end changes nothing.
        if (!self || self->m_slideCount != token)
            return;
        self->runSlideStep(slidesIn, travel, 1);
        if (completion)
            completion();
    };
    if (m_animator) {
        m_animator(slidesIn, std::move(step), std::move(finished));
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(slidesIn ? kSlideInMs : kSlideOutMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [step](const QVariant &value) { step(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, finished);
    m_slideAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DrawerPanel::runSlideStep(bool slidesIn, int travel, double progress)
{
    const double offset = slidesIn ? travel * (1 - progress) : travel * progress;
    // Without a compositor nothing can be translucent: the content only slides.
    // A panel faded for a drag that took its files stays invisible as it goes.
    const double opacity = !m_composited ? 1.0 : m_faded ? 0.0 : slidesIn ? progress : 1 - progress;
    setContentPlace(int(std::lround(offset)), opacity);
}

void DrawerPanel::setContentPlace(int offset, double opacity)
{
    // Only moved, never resized: the content is not laid out again while it slides.
    m_root->move(offset, 0);
    if (m_opacity) {
        m_opacity->setOpacity(opacity);
        m_opacity->setEnabled(opacity < 1);
    }
    updateShape();
}

int DrawerPanel::contentOffset() const
{
    return m_root->x();
}

double DrawerPanel::contentOpacity() const
{
    return m_opacity && m_opacity->isEnabled() ? m_opacity->opacity() : 1.0;
}

void DrawerPanel::orderOutIfClosed()
{
    if (m_service.isOpen())
        return;
    hide();
    if (m_slideAnimation)
        m_slideAnimation->stop();
    setContentPlace(0, 1);
}

void DrawerPanel::animateTo(const QRect &frame, std::function<void()> completion)
{
    if (m_moveAnimation)
        m_moveAnimation->stop();
    if (geometry() == frame) {
        if (completion)
            completion();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(geometry());
    animation->setEndValue(frame);
    animation->setDuration(kDockMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setGeometry(value.toRect()); });
    connect(animation, &QVariantAnimation::finished, this, [completion = std::move(completion)] {
        if (completion)
            completion();
    });
    m_moveAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- Drags out ------------------------------------------------------------------------------------

void DrawerPanel::fadeOut()
{
    m_faded = true;
    m_takesMouse = false;
    updateShape();
    if (!m_opacity)
        return;
    if (m_fadeAnimation)
        m_fadeAnimation->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(contentOpacity());
    animation->setEndValue(0.0);
    animation->setDuration(kDockMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setContentPlace(m_root->x(), value.toDouble()); });
    m_fadeAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DrawerPanel::takeMouse()
{
    m_takesMouse = true;
    updateShape();
}

void DrawerPanel::restoreAfterDrag(bool makeKey)
{
    m_faded = false;
    m_takesMouse = true;
    if (m_fadeAnimation)
        m_fadeAnimation->stop();
    if (m_opacity) {
        auto *animation = new QVariantAnimation(this);
        animation->setStartValue(contentOpacity());
        animation->setEndValue(1.0);
        animation->setDuration(kDockMs);
        connect(animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { setContentPlace(m_root->x(), value.toDouble()); });
        m_fadeAnimation = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    updateShape();
    if (makeKey)
        this->makeKey();
}

// ---- Where clicks land ------------------------------------------------------------------------------

QRegion DrawerPanel::inputRegion() const
{
    if (!m_takesMouse)
        return {};
    QRegion region = m_content.interactiveRegion ? m_content.interactiveRegion() : QRegion(m_content.widget->rect());
    region.translate(m_content.widget->mapTo(this, QPoint()));
    // Where nothing composites the frame shows whole: a click on it is the Drawer's, never
    // the window's hidden beneath.
    if (!m_composited)
        region += opaqueFrame();
    return region;
}

QRect DrawerPanel::opaqueFrame() const
{
    const QRect frame = m_content.frame ? m_content.frame()
                        : m_content.interactiveRegion ? m_content.interactiveRegion().boundingRect()
                                                      : m_content.widget->rect();
    return frame.translated(m_content.widget->mapTo(this, QPoint()));
}

QColor DrawerPanel::frameFill()
{
    QColor fill = ThemeService::windowStyle();
    fill.setAlpha(255);
    return fill;
}

void DrawerPanel::paintEvent(QPaintEvent *)
{
    if (m_composited || m_paintedFrame.isEmpty())
        return;
    // The cards' rounded corners and shadows fall on this, not on the black of a window that
    // nothing composites.
    QPainter painter(this);
    painter.fillRect(m_paintedFrame, frameFill());
    painter.setPen(ControlColors::separator());
    painter.drawRect(m_paintedFrame.adjusted(0, 0, -1, -1));
}

void DrawerPanel::updateShape()
{
    QWindow *window = windowHandle();
    if (!window)
        return;
    platform::setInputShape(window, inputRegion());
    if (m_composited)
        return;
    if (m_faded) {
        platform::setBoundingShape(window, QRegion());
        return;
    }
    // Square-cornered: a shape cut round the cards' corners shows their unblended edges.
    const QRect frame = opaqueFrame();
    if (frame != m_paintedFrame) {
        m_paintedFrame = frame;
        update();
    }
    platform::setBoundingShape(window, frame);
}

// ---- Events -----------------------------------------------------------------------------------------

bool DrawerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle()) {
        if (event->type() == QEvent::KeyPress && handleKeyPress(static_cast<QKeyEvent *>(event)))
            return true;
        // The first click into a panel shown without the keyboard makes it key, and acts.
        if (event->type() == QEvent::MouseButtonPress && !isActiveWindow())
            makeKey();
    }
    return QWidget::eventFilter(watched, event);
}

bool DrawerPanel::handleKeyPress(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() != this)
        focus = nullptr;
    if (event->key() == Qt::Key_Escape) {
        // Also in the search field: Escape first leaves search, then closes.
        if (m_service.isSearching())
            m_service.setIsSearching(false);
        else
            m_service.close();
        return true;
    }
    if (isTextEntry(focus))
        return false;
    if (const std::optional<KeyboardShortcutBinding> pressed = KeyboardShortcutBinding::fromEvent(*event)) {
        const ShortcutSettings &shortcuts = ShortcutSettings::shared();
        if (pressed == shortcuts.binding(CommandID::undo)) {
            if (m_undo.canUndo())
                m_undo.undo();
            return true;
        }
        if (pressed == shortcuts.binding(CommandID::redo)) {
            if (m_undo.canRedo())
                m_undo.redo();
            return true;
        }
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const std::optional<DrawerKey> key = drawerKey(event->key());
    return key && m_service.handleKey(*key);
}

void DrawerPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        closeOnDeactivation();
}

void DrawerPanel::closeOnDeactivation()
{
    // Not while files are dragged out of it, while it is pinned, or while Quick Look previews
    // one of its files.
    if (m_service.isDragging() || m_service.isPinned() || QuickLookCoordinator::shared().isVisible())
        return;
    // The focus went to no window at all: a window manager passing the focus on while the click
    // that opened the Drawer settles. The panel takes it back, once a showing; a click into
    // another window still closes.
    if (!platform::focusIsWithAnotherWindow(windowHandle())) {
        if (!std::exchange(m_reclaimedFocus, true))
            makeKey();
        return;
    }
    m_service.close();
}

void DrawerPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_service.isPinned())
        m_service.pinnedFrame = QRectF(geometry());
}

void DrawerPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_root->resize(size());
    updateShape();
}

} // namespace wf
