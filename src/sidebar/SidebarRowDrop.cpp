#include "sidebar/SidebarRowDrop.h"

#include "archives/ArchiveEntryPromise.h"
#include "model/MountTable.h"
#include "model/locations/TrashLocations.h"
#include "platform/Beep.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"

#include <QtCore/QMimeData>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace SidebarRowDrop {

DragKind dragKind(const QMimeData &data)
{
    // Entries and a device's photos are files to be, made only where they are dropped.
    if (ArchiveEntryPromise::carriesEntries(data))
        return DragKind::files;
    const QList<QUrl> carried = data.urls();
    if (std::any_of(carried.cbegin(), carried.cend(), [](const QUrl &url) { return url.isLocalFile(); }))
        return DragKind::files;
    return carried.isEmpty() ? DragKind::section : DragKind::reorder;
}

std::optional<Edge> pinEdge(double y, double height, bool isFolder, bool inFavorites)
{
    if (!inFavorites || height <= 0)
        return std::nullopt;
    if (!isFolder)
        return y < height / 2 ? Edge::top : Edge::bottom;
    const double band = std::max(height * 0.25, 5.0);
    if (y < band)
        return Edge::top;
    if (y > height - band)
        return Edge::bottom;
    return std::nullopt;
}

QList<QUrl> urls(const QMimeData &data)
{
    QList<QUrl> valid;
    for (const QUrl &url : ArchiveEntryPromise::droppedURLs(data)) {
        if (url.isValid())
            valid << url;
    }
    return valid;
}

std::optional<QString> sectionID(const QMimeData &data)
{
    if (!data.hasText())
        return std::nullopt;
    return data.text();
}

bool Delegate::validate(const QMimeData &data) const
{
    switch (dragKind(data)) {
    case DragKind::files: return inFavorites || isFolder;
    case DragKind::reorder: return canReorder;
    case DragKind::section: return sectionDrop.has_value();
    }
    return false;
}

void Delegate::updateTargets(double y)
{
    const std::optional<Edge> edge = pinEdge(y, rowHeight, isFolder, inFavorites);
    targets->dropTargeted = !edge;
    targets->pinEdge = edge;
}

void Delegate::entered(const QMimeData &data, double y)
{
    switch (dragKind(data)) {
    case DragKind::files: updateTargets(y); break;
    case DragKind::reorder: targets->reorderTargeted = true; break;
    case DragKind::section:
        if (sectionDrop && sectionDrop->hover)
            sectionDrop->hover(sectionDrop->edge);
        break;
    }
}

Qt::DropAction Delegate::updated(const QMimeData &data, double y)
{
    if (dragKind(data) != DragKind::files)
        return Qt::MoveAction;
    updateTargets(y);
    return Qt::CopyAction;
}

void Delegate::exited()
{
    *targets = {};
    if (sectionDrop && sectionDrop->hover)
        sectionDrop->hover(std::nullopt);
}

bool Delegate::perform(const QMimeData &data, double y)
{
    const std::optional<Edge> edge = pinEdge(y, rowHeight, isFolder, inFavorites);
    *targets = {};
    if (dragKind(data) == DragKind::section) {
        if (!sectionDrop)
            return false;
        if (sectionDrop->hover)
            sectionDrop->hover(std::nullopt);
        const std::optional<QString> id = sectionID(data);
        if (!id)
            return false;
        if (sectionDrop->perform)
            sectionDrop->perform(*id, sectionDrop->edge == Edge::bottom);
        return true;
    }
    if (ArchiveEntryPromise::carriesEntries(data)) {
        // Entries are copied into a folder row, and pinned nowhere.
        const QList<QUrl> entries = ArchiveEntryPromise::entryURLs(data);
        if (!entries.isEmpty() && !edge && isFolder) {
            if (performFiles)
                performFiles(entries);
            return true;
        }
        platform::beep();
        return false;
    }
    const QList<QUrl> dropped = urls(data);
    if (dropped.isEmpty())
        return false;
    if (const std::optional<QUrl> favorite = PinnedItemsService::pinnedURL(dropped.first())) {
        if (performReorder)
            performReorder(*favorite);
        return true;
    }
    QList<QUrl> files;
    std::copy_if(dropped.cbegin(), dropped.cend(), std::back_inserter(files), [](const QUrl &url) { return url.isLocalFile(); });
    if (files.isEmpty())
        return true;
    if (!edge) {
        if (performFiles)
            performFiles(files);
    } else if (performPin) {
        performPin(files, *edge);
    }
    return true;
}

} // namespace SidebarRowDrop

bool isApplicationsFolder(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return false;
    const QString standardized = platform::canonicalPath(*path);
    const QStringList folders = platform::MimeApplications::applicationFolders();
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&standardized](const QString &folder) { return platform::canonicalPath(folder) == standardized; });
}

bool isDroppableFolder(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return false;
    const QString standardized = platform::canonicalPath(*path);
    if (standardized == platform::canonicalPath(networkPageURL().path())
        || standardized == platform::canonicalPath(RecentsCache::pageURL().path()))
        return false;
    if (isApplicationsFolder(url))
        return false;
    const QUrl fileUrl = platform::fileUrl(standardized);
    if (isInsideTrash(fileUrl) || isTrashFolder(fileUrl))
        return false;
    const std::optional<QByteArray> native = platform::nativePath(standardized);
    struct stat st {};
    if (!native || ::stat(native->constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return ::access(native->constData(), W_OK) == 0;
}

} // namespace wf
