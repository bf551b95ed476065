/*
 * Turns the facts about a pane into the content of the chips bar in two steps. inputs() reads the
 * pane, the header setting and the location once; make() then picks the layout and fills filters,
 * chips and end button from those facts alone. The layout comes first because the later choices
 * depend on it. Content compares by value, so two results can be tested for a change.
 */
#include "window/FilterChipsContent.h"

#include "browser/BrowserState.h"
#include "model/locations/VirtualLocations.h"
#include "model/mail/MailAttachmentsService.h"
#include "window/BrowserHeaderTexts.h"

namespace wf {

FilterChipsContent::Layout FilterChipsContent::layoutFor(PaneChrome chrome, bool compactHeader, bool onDevice)
{
    // All three must hold. With the setting on, medium chrome or a device pane falls through to
    // the test below and gets the regular layout.
    if (compactHeader && chrome == PaneChrome::full && !onDevice)
        return Layout::inlineHeader;
    return chrome == PaneChrome::compact ? Layout::none : Layout::regular;
}

FilterChipsContent FilterChipsContent::make(const Inputs &in)
{
    FilterChipsContent content;
    content.layout = layoutFor(in.chrome, in.compactHeader, in.onDevice);
    // The rest keeps its defaults: no filters, no chips, no end button, but sortGrouping true.
    if (content.layout == Layout::none)
        return content;
    const bool isInline = content.layout == Layout::inlineHeader;
    // A columns view shows its own kinds under the stand-alone header, and none in the
    // inline row, where its columns filter nothing.
    if (in.columnFilters)
        content.offeredFilters = isInline ? QList<KindFilter>{} : *in.columnFilters;
    else
        content.offeredFilters = in.availableFilters;
    content.sortGrouping = !in.columnFilters.has_value();

    // The order of these appends is the order on screen. A server pane with a companion, in full
    // chrome and with large files to offer, gets largeFiles, treeToggle, sortChip, folderGear.
    if (in.largeFilesAllowed && in.hasLargeFiles && !in.localCompanion)
        content.chips << Chip::largeFiles;
    // Medium chrome keeps only the Large files chip.
    if (isInline || in.chrome == PaneChrome::full) {
        if (in.serverSplit)
            content.chips << Chip::treeToggle;
        if (in.mailAttachments)
            content.chips << Chip::mailFilter;
        content.chips << Chip::sortChip;
        if (!in.localCompanion)
            content.chips << Chip::folderGear;
    }
    if (isInline) {
        // The Trash goes before an archive. The regular layout keeps EndButton::none.
        content.endButton = in.trash ? EndButton::emptyTrash : in.insideArchive ? EndButton::extractAll : EndButton::none;
        content.trashStrip = in.trash;
    }
    return content;
}

FilterChipsContent::Inputs FilterChipsContent::inputs(const BrowserState &pane, PaneChrome chrome,
                                                      const std::optional<QList<KindFilter>> &columnFilters)
{
    Inputs in;
    const QUrl &url = pane.currentURL();
    in.chrome = chrome;
    in.compactHeader = BrowserHeaderTexts::compactHeaderSetting();
    in.onDevice = BrowserHeaderTexts::isOnConnectedDevice(url);
    in.columnFilters = columnFilters;
    in.availableFilters = pane.availableFilters();
    in.largeFilesAllowed = pane.allowsLargeFiles();
    in.hasLargeFiles = pane.hasLargeFiles();
    // A pane with an owner is the local side of a server pane.
    BrowserState *owner = pane.serverOwner();
    in.localCompanion = owner != nullptr;
    // The local side asks its owner, so both sides of a split give the same answer.
    in.serverSplit = owner ? owner->serverCompanion() != nullptr : pane.serverCompanion() != nullptr;
    in.mailAttachments = isMailAttachmentsPage(url);
    in.trash = BrowserHeaderTexts::isTrash(url);
    in.insideArchive = !in.trash && BrowserHeaderTexts::isInsideArchive(pane);
    return in;
}

bool FilterChipsContent::isMailAttachmentsPage(const QUrl &url)
{
    // The local-file test keeps a server URL with the same path from matching.
    return url.isLocalFile() && standardizedPath(url) == QLatin1String(MailAttachmentsService::kPagePath);
}

} // namespace wf
