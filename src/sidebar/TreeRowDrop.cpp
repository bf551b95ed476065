/*
 * Sorts a drag over a tree line into section drag, archive entries or files, and routes it to a
 * callback. validate() decides whether the line takes it, entered(), updated() and exited() drive
 * the line's tint or the section's hover edge, and performDrop() clears that feedback and hands
 * over the payload. The tint pointer and the callbacks may be unset and are tested before use.
 */
#include "sidebar/TreeRowDrop.h"

#include "archives/ArchiveEntryPromise.h"

#include <QtCore/QMimeData>

namespace wf {

bool TreeRowDrop::isSectionDrag(const QMimeData &data)
{
    // Archive entries are ruled out separately, because a drag of them may come without URLs.
    return !data.hasUrls() && !ArchiveEntryPromise::carriesEntries(data);
}

TreeRowDrop::Edge TreeRowDrop::sectionEdge(double y) const
{
    const double height = sectionDrop && sectionDrop->height ? sectionDrop->height() : 0;
    // In a section 100 high, a line at 40 hit at y 10 gives 50, which is the bottom edge; y 9
    // gives the top.
    return y + topInSection >= height / 2 ? Edge::bottom : Edge::top;
}

bool TreeRowDrop::validate(const QMimeData &data) const
{
    if (isSectionDrag(data))
        return sectionDrop.has_value();
    if (ArchiveEntryPromise::carriesEntries(data))
        return !ArchiveEntryPromise::entryURLs(data).isEmpty();
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
}

void TreeRowDrop::entered(const QMimeData &data, double y)
{
    if (!isSectionDrag(data)) {
        if (targeted)
            *targeted = true;
        return;
    }
    if (sectionDrop && sectionDrop->hover)
        sectionDrop->hover(sectionEdge(y));
}

Qt::DropAction TreeRowDrop::updated(const QMimeData &data, double y)
{
    if (isSectionDrag(data) && sectionDrop && sectionDrop->hover)
        sectionDrop->hover(sectionEdge(y));
    return Qt::MoveAction;
}

void TreeRowDrop::exited()
{
    if (targeted)
        *targeted = false;
    if (sectionDrop && sectionDrop->hover)
        sectionDrop->hover(std::nullopt);
}

bool TreeRowDrop::performDrop(const QMimeData &data, double y)
{
    if (targeted)
        *targeted = false;
    if (isSectionDrag(data)) {
        if (!sectionDrop)
            return false;
        // Cleared before the id is read, so the mark goes away even when the drag holds no section
        // id.
        if (sectionDrop->hover)
            sectionDrop->hover(std::nullopt);
        const std::optional<QString> id = SidebarRowDrop::sectionID(data);
        if (!id)
            return false;
        if (sectionDrop->perform)
            sectionDrop->perform(*id, sectionEdge(y) == Edge::bottom);
        return true;
    }
    if (ArchiveEntryPromise::carriesEntries(data)) {
        const QList<QUrl> entries = ArchiveEntryPromise::entryURLs(data);
        if (entries.isEmpty())
            return false;
        if (performFiles)
            performFiles(entries);
        return true;
    }
    if (!data.hasUrls())
        return false;
    QList<QUrl> files;
    // Remote URLs are left out of a mixed drag; the local ones go on.
    for (const QUrl &url : SidebarRowDrop::urls(data)) {
        if (url.isLocalFile())
            files << url;
    }
    if (!files.isEmpty() && performFiles)
        performFiles(files);
    return true;
}

} // namespace wf
