#include "app/GlobalHotkeyService.h"

#include "browser/WindowRegistry.h"
#include "platform/StandInCalls.h"

namespace wf {

GlobalHotkeyService &GlobalHotkeyService::shared()
{
    static GlobalHotkeyService service;
    return service;
}

void GlobalHotkeyService::perform(CommandID command)
{
    switch (command) {
    case CommandID::globalNewWindow:
        // A copy: the window it opens hands its own action over to the bridge.
        if (const WindowOpenerBridge::OpenWindowAction open = WindowOpenerBridge::shared().openWindow())
            open(std::nullopt);
        break;
    // TODO(stand-in): revealing the newest download and toggling the Drawer (global hotkeys and
    // the status-bar item)
    case CommandID::globalRevealDownload:
    case CommandID::globalDrawer:
    default:
        break;
    }
}

void GlobalHotkeyService::registerAll()
{
    platform::StandInCalls::record(QStringLiteral("GlobalHotkeyService::registerAll()"));
}

} // namespace wf
