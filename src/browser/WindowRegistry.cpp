#include "browser/WindowRegistry.h"

namespace wf {

QList<QPointer<PaneHost>> &WindowRegistry::list()
{
    static QList<QPointer<PaneHost>> hosts;
    return hosts;
}

QList<PaneHost *> WindowRegistry::windows()
{
    QList<PaneHost *> live;
    for (const QPointer<PaneHost> &host : list()) {
        if (host)
            live.append(host.data());
    }
    return live;
}

void WindowRegistry::bringToFront(PaneHost *host)
{
    remove(host);
    if (host)
        list().prepend(host);
}

void WindowRegistry::remove(PaneHost *host)
{
    list().removeIf([host](const QPointer<PaneHost> &entry) { return !entry || entry.data() == host; });
}

namespace {
std::optional<QUrl> &revealSlot()
{
    static std::optional<QUrl> slot;
    return slot;
}
} // namespace

const std::optional<QUrl> &WindowOpenerBridge::pendingReveal()
{
    return revealSlot();
}

void WindowOpenerBridge::setPendingReveal(const std::optional<QUrl> &url)
{
    revealSlot() = url;
}

} // namespace wf
