#include "window/widgets/MenuPopupWindow.h"

#include "platform/WindowSystem.h"
#include "ui/widgets/FloatingSurface.h"
#include "ui/widgets/ThemedRoot.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainterPath>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// Keeps a window cut to its surface's shape wherever the surface is laid out in it, since its
/// final size is known only once the layouts have run.
class SurfaceShapedMask : public QObject
{
public:
    SurfaceShapedMask(FloatingSurface *surface, QWidget *window)
        : QObject(surface)
        , m_surface(surface)
        , m_window(window)
    {
        surface->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            apply();
        return false;
    }

private:
    void apply()
    {
        const QRectF frame(m_surface->mapTo(m_window, QPoint(0, 0)), QSizeF(m_surface->size()));
        m_window->setMask(QRegion(m_surface->shape().path(frame).toFillPolygon().toPolygon()));
    }

    FloatingSurface *m_surface;
    QWidget *m_window;
};

FloatingSurface *surfaceOf(QWidget *content)
{
    if (auto *surface = qobject_cast<FloatingSurface *>(content))
        return surface;
    return content->findChild<FloatingSurface *>();
}

} // namespace

MenuPopupWindow::MenuPopupWindow(QWidget *content, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_keyboard(this)
    , m_composited(platform::compositorRunning())
{
    setObjectName(QStringLiteral("contextMenuPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (m_composited) {
        setAttribute(Qt::WA_TranslucentBackground);
        const int reach = FloatingSurface::kShadowReach;
        // The shadow falls 4 px down, so there is less of it above than below.
        m_margins = QMargins(reach, reach - 4, reach, reach + 4);
    }
    host(content);
}

void MenuPopupWindow::host(QWidget *content)
{
    m_content = content;
    if (!content)
        return;
    setAccessibleName(content->accessibleName());
    auto *root = new ThemedRoot(content, false, this);
    root->layout()->setContentsMargins(m_margins);
    layout()->addWidget(root);
    m_root = root;
    if (FloatingSurface *surface = surfaceOf(content)) {
        if (m_composited) {
            surface->setCastsShadow(true);
        } else {
            // Nowhere for a shadow to fall: it would only darken the edge pixels of the cut.
            surface->setCastsShadow(false);
            new SurfaceShapedMask(surface, this);
        }
    }
    adjustSize();
}

void MenuPopupWindow::setContent(QWidget *content)
{
    if (m_root)
        delete m_root.data();
    clearMask();
    host(content);
}

void MenuPopupWindow::moveContentTo(const QPoint &globalTopLeft)
{
    move(globalTopLeft - QPoint(m_margins.left(), m_margins.top()));
}

QRect MenuPopupWindow::contentFrame() const
{
    const QRect frame = geometry();
    return frame.marginsRemoved(m_margins);
}

void MenuPopupWindow::setUnder(QWidget *window)
{
    m_under = window;
    if (!window)
        return;
    winId();
    if (QWindow *parent = window->window()->windowHandle())
        windowHandle()->setTransientParent(parent);
}

QWidget *MenuPopupWindow::windowUnder(const QPoint &globalPoint)
{
    const auto usable = [](QWidget *window) { return window && !qobject_cast<MenuPopupWindow *>(window) ? window : nullptr; };
    if (QWidget *window = usable(QApplication::topLevelAt(globalPoint)))
        return window;
    return usable(QApplication::activeWindow());
}

void MenuPopupWindow::setVisible(bool visible)
{
    const bool wasVisible = isVisible();
    // The focus widget of a popup takes the keyboard when it opens: its content's, else itself.
    if (visible && !focusWidget())
        setFocus(Qt::PopupFocusReason);
    QWidget::setVisible(visible);
    if (visible && !wasVisible && isVisible())
        m_keyboard.announceShown();
    else if (!visible && wasVisible)
        m_keyboard.announceHidden();
}

void MenuPopupWindow::keyPressEvent(QKeyEvent *event)
{
    // Whatever the menu does not use goes nowhere: the window under it has no keyboard now.
    event->accept();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Escape) {
        // A copy: closing may delete this window's owner's state.
        if (const std::function<void()> escape = onEscape)
            escape();
        return;
    }
    if (event->key() == Qt::Key_Left && plain) {
        if (const std::function<void()> left = onLeft)
            left();
        return;
    }
    m_keyboard.handleKey(event);
}

void MenuPopupWindow::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

} // namespace wf
