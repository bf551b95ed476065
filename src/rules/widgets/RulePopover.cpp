/*
 * Opens a menu or editor surface in a popup at a rule chip and brings the ways of closing it to
 * one teardown. show() builds the popover, watches its window and places it before it appears.
 * Hiding the window sends a Hide event through eventFilter() to closed(), which returns the focus
 * to the chip, runs the callback and schedules deletion. The chip and the window are held by
 * QPointer, since either can go first.
 */
#include "rules/widgets/RulePopover.h"

#include "rules/widgets/RuleChipLabel.h"
#include "ui/PopupPlacement.h"
#include "window/widgets/ContextMenuRows.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLayout>

namespace wf {

// As a child of the chip, the popover is deleted with it.
RulePopover::RulePopover(RuleChipBase *chip, std::function<void()> onClosed)
    : QObject(chip)
    , m_chip(chip)
    , m_onClosed(std::move(onClosed))
{
}

RulePopover::~RulePopover()
{
    // The filter comes off before the hiding, so the Hide event cannot reach closed() and run the
    // callback during destruction. After closed() m_window is null and there is nothing left to
    // do.
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window->hide();
        m_window->deleteLater();
    }
}

namespace {

/// Keeps a surface of fixed width exactly as high as its content wants at that width, also
/// when the content grows later (an error line under a field): the popup follows its size.
class HeightFollower : public QObject
{
public:
    HeightFollower(QWidget *surface, int width) : QObject(surface), m_surface(surface), m_width(width)
    {
        surface->installEventFilter(this);
        // The first fit gives the surface its height before place() reads its size.
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_surface && event->type() == QEvent::LayoutRequest)
            fit();
        return false;
    }

private:
    void fit()
    {
        QLayout *layout = m_surface->layout();
        // Wrapped text makes the height depend on the width, so such a layout is asked at the
        // fixed width. The surface must have a layout by now.
        const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(m_width) : layout->totalSizeHint().height();
        // Setting the height can request another layout, so an unchanged height is left alone. The
        // minimum is compared too: a surface may have the right height without being fixed to it.
        if (height != m_surface->height() || m_surface->minimumHeight() != height)
            m_surface->setFixedHeight(height);
    }

    QWidget *m_surface;
    int m_width;
};

} // namespace

QWidget *RulePopover::onSurface(QWidget *content, int width, int padding)
{
    auto *surface = new MenuSurface(10);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
    surface->setFixedWidth(width);
    // Comes after the layout and the width, because the constructor measures at once. The surface
    // owns the follower.
    new HeightFollower(surface, width);
    return surface;
}

RulePopover *RulePopover::show(RuleChipBase *chip, QWidget *surface, std::function<void()> onClosed, QWidget *focus)
{
    auto *popover = new RulePopover(chip, std::move(onClosed));
    // Read by the chip's name: "Kind is Images", "Action: Move to…".
    if (surface->accessibleName().isEmpty())
        surface->setAccessibleName(chip->accessibleName().isEmpty() ? chip->text() : chip->accessibleName());
    auto *window = new MenuPopupWindow(surface);
    window->setAttribute(Qt::WA_NoMouseReplay);
    window->onEscape = [popover] { popover->close(); };
    window->setUnder(chip->window());
    window->installEventFilter(popover);
    popover->m_window = window;
    // Needs m_window set, else place() returns without moving anything.
    popover->place();
    const QList<QWidget *> children = surface->findChildren<QWidget *>();
    const auto field = std::ranges::find_if(children, [](const QWidget *child) {
        // The window is not shown yet, so isVisible() would be false for each child; isVisibleTo()
        // tells whether the child will appear with it.
        return (child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(child->window());
    });
    if (focus)
        focus->setFocus(Qt::PopupFocusReason);
    else if (field != children.end())
        (*field)->setFocus(Qt::PopupFocusReason);
    window->show();
    window->activateWindow();
    return popover;
}

MenuPopupWindow *RulePopover::window() const
{
    return static_cast<MenuPopupWindow *>(m_window.data());
}

// A chip of 100 × 28 at (200, 300) counts as a capsule of 96 × 24 at (202, 302), and the gap is
// measured from that.
void RulePopover::place()
{
    if (!m_window || !m_chip)
        return;
    // The capsule, without the room the chip keeps around it for its focus ring.
    const QRect capsule = QRect(m_chip->mapToGlobal(QPoint(0, 0)), m_chip->size()).adjusted(2, 2, -2, -2);
    const QSize size = window()->content()->size();
    const QRect frame = popupFrame(capsule, size, kGap, PopupAlignment::leading, availableScreenArea(capsule, m_chip->screen()));
    window()->moveContentTo(frame.topLeft());
}

void RulePopover::replace(QWidget *surface)
{
    if (!m_window)
        return;
    window()->setContent(surface);
    place();
}

void RulePopover::close()
{
    // A window that is already hidden sends no Hide event, so closed() is then called directly.
    if (m_window && m_window->isVisible())
        m_window->hide(); // closed() follows from the hiding
    else
        closed();
}

bool RulePopover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Hide)
        closed();
    return QObject::eventFilter(watched, event);
}

void RulePopover::closed()
{
    if (m_closed)
        return;
    // Set before anything else, so a close() from within the callback ends at the check above.
    m_closed = true;
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window->deleteLater();
        m_window = nullptr;
    }
    // Back to the chip, with the look its focus had before the popup took the keyboard.
    if (m_chip && m_chip->isVisible()) {
        if (QWidget *top = m_chip->window(); top && !top->isActiveWindow())
            top->activateWindow();
        m_chip->setFocus(Qt::PopupFocusReason);
    }
    if (const std::function<void()> onClosed = m_onClosed)
        onClosed();
    // Deferred, because eventFilter() still uses this object after closed() returns.
    deleteLater();
}

} // namespace wf
