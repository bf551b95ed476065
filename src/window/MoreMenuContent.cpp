#include "window/MoreMenuContent.h"

namespace wf {

namespace {

using Item = ToolbarItemID;

MoreMenuRow itemRow(Item item, const MoreMenuContent::Facts &facts)
{
    MoreMenuRow row{.kind = MoreMenuRow::Kind::item, .item = item, .title = title(item), .symbol = symbol(item)};
    // The menu acts on the selection wherever it is: the Mail Attachments page's limits are
    // the toolbar buttons' own.
    ToolbarItemLook::Facts look = facts.look;
    look.mailAttachments = false;
    switch (item) {
    case Item::sort:
    case Item::filter:
        row.title = item == Item::sort ? MoreMenuContent::tr("Sort By") : MoreMenuContent::tr("Filter");
        row.submenu = true;
        row.enabled = ToolbarItemLook::of(item, look).enabled;
        break;
    case Item::share:
        break;
    case Item::preview:
        row.title = look.previewShown ? MoreMenuContent::tr("Hide Preview") : MoreMenuContent::tr("Show Preview");
        break;
    case Item::split:
        row.title = MoreMenuContent::tr("Pane Layout");
        row.submenu = true;
        break;
    case Item::compare:
        row.title = look.comparing ? MoreMenuContent::tr("Stop Comparing") : MoreMenuContent::tr("Compare Folders");
        row.enabled = ToolbarItemLook::of(item, look).enabled;
        break;
    case Item::shelf:
        row.title = MoreMenuContent::shelfTitle(facts.shelfCount);
        row.enabled = ToolbarItemLook::of(item, look).enabled;
        break;
    default:
        row.enabled = ToolbarItemLook::of(item, look).enabled;
        break;
    }
    return row;
}

} // namespace

QList<QList<ToolbarItemID>> MoreMenuContent::groups()
{
    return {
        {Item::sort, Item::filter, Item::share},
        {Item::preview, Item::split, Item::compare, Item::shelf},
        {Item::copy, Item::duplicate, Item::moveToTrash, Item::compress, Item::cut, Item::rename, Item::quickLook,
         Item::getInfo, Item::extract, Item::airDrop},
    };
}

QList<MoreMenuRow> MoreMenuContent::rows(const Facts &facts)
{
    QList<MoreMenuRow> rows;
    for (const QList<Item> &group : groups()) {
        bool any = false;
        for (const Item item : group) {
            if (!facts.hidden.contains(item))
                continue;
            // A hidden item still opens its group: Share alone keeps the separator while
            // nothing is selected. AirDrop has no service here and takes no row at all.
            if (!isAvailableOnThisSystem(item))
                continue;
            any = true;
            if (item == Item::share && facts.look.selectionCount == 0)
                continue;
            rows << itemRow(item, facts);
        }
        if (any)
            rows << MoreMenuRow{};
    }
    // The key only shows here: the menu bar's Reload owns Ctrl+R, and a second action on it
    // would make the key ambiguous.
    rows << MoreMenuRow{.kind = MoreMenuRow::Kind::reload, .title = tr("Reload") + QStringLiteral("\tCtrl+R"),
                        .symbol = QStringLiteral("arrow.clockwise")};
    if (facts.offersFileManager) {
        rows << MoreMenuRow{.kind = MoreMenuRow::Kind::showInFileManager, .title = tr("Show in File Manager"),
                            .symbol = QStringLiteral("arrow.up.forward.app")};
    }
    if (facts.offersTerminal)
        rows << MoreMenuRow{.kind = MoreMenuRow::Kind::openTerminal, .title = tr("Open Terminal Here"), .symbol = QStringLiteral("terminal")};
    rows << MoreMenuRow{.kind = MoreMenuRow::Kind::copyPath, .title = tr("Copy Path"), .symbol = QStringLiteral("doc.on.clipboard")};
    return rows;
}

QString MoreMenuContent::shelfTitle(int count)
{
    if (count < 1)
        return tr("Shelf");
    //: More menu row of the hidden Shelf item; %1 is the number of items on the Shelf
    return tr("Shelf (%1)").arg(count);
}

} // namespace wf
