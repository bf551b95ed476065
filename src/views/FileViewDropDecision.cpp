#include "views/FileViewDropDecision.h"

#include "archives/ArchiveBrowser.h"
#include "browser/LocationRelations.h"
#include "model/locations/LocationNames.h"
#include "operations/PendingDrop.h"
#include "platform/Paths.h"
#include "views/DropSelfCheck.h"

#include <algorithm>

namespace wf {

namespace {

bool isArchiveInside(const QUrl &url)
{
    return url.scheme() == QLatin1StringView(kArchiveEntryScheme);
}

/// A page of the app's own ("/__wrenfold__/Recents"): no folder on the disk to drop into.
bool isVirtualPage(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path && platform::isSameOrInside(*path, QStringLiteral("/__wrenfold__"));
}

} // namespace

FileViewDropDecision decideFileViewDrop(const FileViewDropInput &input, DropSelfCheck &selfCheck)
{
    FileViewDropDecision decision;
    if (isArchiveInside(input.paneURL))
        return decision;
    if (input.rowFolder && !selfCheck.holds(*input.rowFolder, input.urls)) {
        decision.row = input.row;
        decision.destination = *input.rowFolder;
    } else {
        decision.destination = input.paneURL;
        // The pane's own folder is no destination when it is a page of the app's, or is one
        // of the dragged folders or lies inside one.
        if (isVirtualPage(input.paneURL) || selfCheck.holds(input.paneURL, input.urls))
            return decision;
    }
    if (!input.entries.isEmpty()) {
        // Entries are written out where they land: only into real folders, and always copied.
        if (decision.destination.isLocalFile() && !isArchiveInside(decision.destination)) {
            decision.operation = FileDropOperation::copy;
            decision.urls = input.entries;
        }
        return decision;
    }
    // A drag that carries no file is no drop, whatever the rule would answer for it.
    if (input.urls.isEmpty() || PendingDrop::takesNothing(input.urls))
        return decision;
    decision.operation = FileDropOperation::resolve(input.urls, decision.destination, input.keys, input.allowed);
    // Moving items into the folder they lie in would meet each item with itself.
    const bool allHere = std::ranges::all_of(input.urls, [&](const QUrl &url) {
        return parentLocation(url).adjusted(QUrl::StripTrailingSlash) == decision.destination.adjusted(QUrl::StripTrailingSlash);
    });
    if (decision.operation == FileDropOperation::move && allHere)
        decision.operation.reset();
    if (decision.operation)
        decision.urls = input.urls;
    return decision;
}

} // namespace wf
