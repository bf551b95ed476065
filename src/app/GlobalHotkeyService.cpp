/*
 * Turns key chords pressed anywhere on the desktop into commands of the app, by way of a
 * replaceable grabber. registerAll() compares the shortcuts in the settings with m_installed and
 * grabs or releases the difference; a press comes back as an id, which m_handlers leads to
 * perform(). The two maps change together, so a live registration has an entry in both. Ids only
 * count upwards, so a late press of a released chord finds no handler rather than a wrong one.
 */
#include "app/GlobalHotkeyService.h"

#include "app/X11HotkeyGrabber.h"
#include "browser/WindowRegistry.h"
#include "drawer/DrawerService.h"
#include "operations/Downloads.h"
#include "platform/Log.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "settings/ReservedShortcuts.h"
#include "settings/ShortcutSettings.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

WF_DEFINE_LOG(lcHotkeys, "hotkeys")

} // namespace

GlobalHotkeyService &GlobalHotkeyService::shared()
{
    static GlobalHotkeyService *service = new GlobalHotkeyService(X11HotkeyGrabber::makeIfAvailable());
    return *service;
}

GlobalHotkeyService::GlobalHotkeyService(std::unique_ptr<HotkeyGrabber> grabber)
    : m_grabber(std::move(grabber))
{
    connectGrabber();
}

void GlobalHotkeyService::connectGrabber()
{
    // The callbacks belong to the grabber, not to the service, so each new grabber needs them set
    // again.
    if (!m_grabber)
        return;
    m_grabber->pressed = [this](std::uint32_t id) { firePressed(id); };
    m_grabber->layoutChanged = [this] { regrabAll(); };
}

void GlobalHotkeyService::regrabAll()
{
    if (!m_grabber)
        return;
    // The keyboard is announced anew also when nothing moved (a switch between input devices
    // does it), so only a key that now sits elsewhere is grabbed again; the others keep their
    // ids, and a press already queued still finds its action.
    for (auto it = m_installed.begin(); it != m_installed.end();) {
        // A key the new layout lacks yields no keycode, which never equals the stored one, so its
        // grab is dropped too.
        if (m_grabber->keycode(it->second.key) == it->second.keycode) {
            ++it;
            continue;
        }
        // Released by the old keycode, where the grab still sits. All moved keys are let go before
        // registerAll() grabs anything: if two keys swap 24 and 38, neither meets the other's old
        // grab.
        m_grabber->ungrab(it->second.keycode, it->second.modifiers);
        m_handlers.erase(it->second.handle.id);
        it = m_installed.erase(it);
    }
    registerAll();
}

GlobalHotkeyService::~GlobalHotkeyService() = default;

void GlobalHotkeyService::replaceGrabberForTesting(std::unique_ptr<HotkeyGrabber> grabber)
{
    // The new grabber knows none of the old ids. Nothing is grabbed through it until registerAll()
    // is called.
    m_installed.clear();
    m_handlers.clear();
    m_grabber = std::move(grabber);
    connectGrabber();
}

QString GlobalHotkeyService::unavailableText()
{
    return QStringLiteral("Global shortcuts aren\u2019t available on this desktop. Bind \u201cwrenfold --command "
                          "global.newWindow\u201d (and the others) in your desktop\u2019s keyboard settings instead.");
}

std::optional<GlobalHotkeyService::Handle> GlobalHotkeyService::installedHandle(CommandID command) const
{
    const auto found = m_installed.find(command);
    if (found == m_installed.end())
        return std::nullopt;
    return found->second.handle;
}

void GlobalHotkeyService::registerAll()
{
    if (!m_grabber)
        return;
    for (const CommandID command : globalCommands()) {
        std::optional<KeyboardShortcutBinding> wanted;
        // While suspended, `wanted` stays empty for each command, so the steps below release
        // whatever is held.
        if (!isSuspended) {
            wanted = ShortcutSettings::shared().binding(command);
            // A chord unfit for a system-wide grab counts as no shortcut, which also releases the
            // one grabbed before it.
            if (wanted && !isGrabbableSystemWide(*wanted))
                wanted.reset();
        }
        const auto found = m_installed.find(command);
        const bool has = found != m_installed.end();
        if (!has && !wanted)
            continue;
        // Compares the key and not its keycode; a key that moved on the keyboard is the business
        // of regrabAll().
        if (has && wanted && found->second.key == wanted->key && found->second.modifiers == wanted->modifiers)
            continue;
        if (has) {
            // The old chord goes before the new one is tried, so a command whose new chord is
            // refused is left without a hotkey.
            m_grabber->ungrab(found->second.keycode, found->second.modifiers);
            m_handlers.erase(found->second.handle.id);
            m_installed.erase(found);
        }
        if (!wanted)
            continue;
        const std::optional<std::uint32_t> keycode = m_grabber->keycode(wanted->key);
        if (!keycode)
            continue;
        // The id is used up even when the grab is refused.
        const std::uint32_t id = m_nextID++;
        if (!m_grabber->grab(*keycode, wanted->modifiers, id))
            continue;
        // Recorded only after the grab succeeded; a command missing from m_installed is what makes
        // the next call try again.
        m_handlers[id] = [this, command] { perform(command); };
        m_installed[command] = Installed{wanted->key, wanted->modifiers, *keycode, Handle{id}};
    }
}

bool GlobalHotkeyService::isFreeSystemWide(const KeyboardShortcutBinding &binding)
{
    if (!m_grabber)
        return true;
    const std::optional<std::uint32_t> keycode = m_grabber->keycode(binding.key);
    if (!keycode)
        return true;
    // A throw-away id: a press arriving in between finds no handler.
    const std::uint32_t id = m_nextID++;
    // Trying is the only test used here: a refusal means the chord is taken, and a success has to
    // be undone at once.
    if (!m_grabber->grab(*keycode, binding.modifiers, id))
        return false;
    m_grabber->ungrab(*keycode, binding.modifiers);
    return true;
}

void GlobalHotkeyService::firePressed(std::uint32_t id)
{
    const auto found = m_handlers.find(id);
    // Happens for a press that was queued before its chord was released.
    if (found == m_handlers.end())
        return;
    // A copy: the action may re-register and so replace the map's entry.
    const std::function<void()> action = found->second;
    action();
}

std::optional<QString> GlobalHotkeyService::commandArgument(const QStringList &arguments)
{
    // Only a separate argument counts: "--command", "global.newWindow" gives "global.newWindow",
    // while "--command=global.newWindow" gives none. value() turns a missing successor into an
    // empty string instead of reading past the end.
    const qsizetype at = arguments.indexOf(QStringLiteral("--command"));
    if (at < 0)
        return std::nullopt;
    return arguments.value(at + 1);
}

std::optional<CommandID> GlobalHotkeyService::globalCommandNamed(const QString &id)
{
    // Searches the global commands alone, so the identifier of an ordinary command gives none.
    for (const CommandID command : globalCommands()) {
        if (rawValue(command) == id)
            return command;
    }
    return std::nullopt;
}

void GlobalHotkeyService::perform(CommandID command)
{
    // Other commands fall through to the default below, so logging them as run would mislead.
    if (isGlobal(command))
        qCInfo(lcHotkeys).noquote() << "running global command" << rawValue(command);
    WindowOpenerBridge &bridge = WindowOpenerBridge::shared();
    switch (command) {
    case CommandID::globalNewWindow:
        // A copy: the window it opens hands its own action over to the bridge.
        if (const WindowOpenerBridge::OpenWindowAction open = bridge.openWindow())
            WindowRegistry::raiseAndActivate(open(std::nullopt));
        break;
    case CommandID::globalRevealDownload: {
        // The Downloads folder is listed and dated on the pool; the window opens back here.
        QFuture<std::pair<std::optional<QUrl>, std::optional<QUrl>>> looking =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                       [] { return std::pair(latestDownload(), downloadsFolderURL()); });
        platform::whenFinished(looking, QCoreApplication::instance(), [](const std::pair<std::optional<QUrl>, std::optional<QUrl>> &found) {
            WindowOpenerBridge &opener = WindowOpenerBridge::shared();
            // The newest download is preferred; with none found the folder itself opens, and with
            // no folder either nothing happens.
            if (found.first) {
                opener.reveal(*found.first);
            } else if (found.second) {
                if (const WindowOpenerBridge::OpenWindowAction open = opener.openWindow())
                    WindowRegistry::raiseAndActivate(open(*found.second));
            }
        });
        break;
    }
    // One hotkey both opens and closes it, depending on its state at the press.
    case CommandID::globalDrawer:
        // The Drawer slides in over whatever is in front, so the app is not activated.
        if (DrawerService::shared().isOpen())
            DrawerService::shared().close();
        else
            DrawerService::shared().open(nullptr);
        break;
    default:
        break;
    }
}

} // namespace wf
