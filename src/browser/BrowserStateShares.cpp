/*
 * Gives the share reconnection code three callbacks over the open panes: list their local
 * locations, move them from one mount path to another, and reload those under given mount points.
 * Each callback looks up the panes when it runs, so it holds no pane pointers between calls. Panes
 * without a local path are skipped.
 */
#include "browser/BrowserState.h"

#include "model/MountTable.h"
#include "network/ShareReconnect.h"
#include "platform/Paths.h"

namespace wf {

namespace {

// The part of `path` below `folder` ("" for the folder itself), or nothing when it lies outside.
std::optional<QString> below(const QString &path, const QString &folder)
{
    if (path == folder)
        return QString();
    // The added slash keeps /mnt/ab from counting as inside /mnt/a. The result keeps its leading
    // slash: /mnt/a/b below /mnt/a gives /b.
    if (path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/'))
        return path.mid(folder.endsWith(u'/') ? folder.size() - 1 : folder.size());
    return std::nullopt;
}

std::optional<QString> paneLocation(const BrowserState *pane)
{
    const std::optional<QString> path = platform::localPath(pane->currentURL());
    return path ? std::optional<QString>(MountTable::normalizedPath(*path)) : std::nullopt;
}

} // namespace

void BrowserState::installShareReconnectHooks()
{
    ShareReconnect::PaneHooks hooks;
    hooks.openLocations = [] {
        QStringList locations;
        for (const BrowserState *pane : allPanes()) {
            if (const std::optional<QString> location = paneLocation(pane))
                locations << *location;
        }
        return locations;
    };
    // The subfolder is kept: moving /mnt/a to /mnt/c takes a pane from /mnt/a/b to /mnt/c/b. A
    // pane at the mount itself has an empty rest and goes to the new mount.
    hooks.movePanes = [](const QString &from, const QString &to) {
        for (BrowserState *pane : allPanes()) {
            const std::optional<QString> location = paneLocation(pane);
            if (const std::optional<QString> rest = location ? below(*location, from) : std::nullopt)
                pane->navigate(platform::fileUrl(MountTable::normalizedPath(to) + *rest), false, false);
        }
    };
    hooks.reloadPanes = [](const QStringList &mountPoints) {
        for (BrowserState *pane : allPanes()) {
            const std::optional<QString> location = paneLocation(pane);
            if (location && std::ranges::any_of(mountPoints, [&](const QString &mountPoint) { return below(*location, mountPoint).has_value(); }))
                pane->reload();
        }
    };
    ShareReconnect::shared().setPaneHooks(std::move(hooks));
}

} // namespace wf
