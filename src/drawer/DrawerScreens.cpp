/*
 * Answers the Drawer's questions about screens, pointer and focus from Qt's application-wide
 * state. The object keeps nothing between calls, so each answer is current and one instance can
 * serve every caller.
 */
#include "drawer/DrawerScreens.h"

#include "platform/PointerButtons.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

namespace wf {

namespace {

DrawerScreen screenValue(const QScreen *screen)
{
    return {screen->name(), screen->geometry(), screen->availableGeometry()};
}

class SystemDrawerScreens final : public DrawerScreens
{
public:
    QList<DrawerScreen> screens() const override
    {
        QList<DrawerScreen> list;
        const QScreen *primary = QGuiApplication::primaryScreen();
        // The primary screen goes in first and the loop then skips it, because
        // DrawerService::screenUnderPointer() falls back to the first entry. Without any screen
        // the pointer is null and the list stays empty.
        if (primary)
            list.append(screenValue(primary));
        for (const QScreen *screen : QGuiApplication::screens()) {
            if (screen != primary)
                list.append(screenValue(screen));
        }
        return list;
    }
    QPoint pointer() const override { return QCursor::pos(); }
    bool isButtonDown() const override { return platform::pointerButtonsDown(); }
    std::optional<QString> focusWindowScreen() const override
    {
        const QWindow *window = QGuiApplication::focusWindow();
        if (!window || !window->screen())
            return std::nullopt;
        return window->screen()->name();
    }
};

} // namespace

std::shared_ptr<DrawerScreens> DrawerScreens::system()
{
    // Made on the first call and then shared; a static local is initialised once even when threads
    // race for it.
    static const std::shared_ptr<DrawerScreens> screens = std::make_shared<SystemDrawerScreens>();
    return screens;
}

} // namespace wf
