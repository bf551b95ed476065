// Which toolbar items are enabled, active, shown and how they read, for each kind of place.

#include "activity/ActivityLog.h"
#include "diskspace/DiskSpaceService.h"
#include "platform/Paths.h"
#include "share/ShareLinkService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"
#include "window/ToolbarItemLook.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

using Item = ToolbarItemID;

ToolbarItemLook::Facts at(const QUrl &url, int selected)
{
    ToolbarItemLook::Facts facts;
    facts.specialPage = ToolbarItemLook::isSpecialPage(url);
    facts.mailAttachments = url.path() == u"/__wrenfold__/Mail Attachments";
    facts.selectionCount = selected;
    return facts;
}

TEST(ToolbarItemLook, SpecialPages)
{
    const QUrl activity = QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity"));
    const std::pair<QUrl, bool> cases[] = {
        {StartPage::pageURL(), true},
        {ShareLinkService::pageURL(), true},
        {DiskSpaceService::pageURL(), true},
        {activity, true},
        {ActivityLog::activityURL(QUrl::fromLocalFile(QStringLiteral("/home/ann/Documents"))), true},
        {RecentsCache::pageURL(), false},
        {QUrl::fromLocalFile(QStringLiteral("/home/ann")), false},
        {QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/shared")), false}, // exact, case-sensitive
    };
    for (const auto &[url, special] : cases)
        EXPECT_EQ(ToolbarItemLook::isSpecialPage(url), special) << qPrintable(url.toString());
}

TEST(ToolbarItemLook, EnabledStateByPlace)
{
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/ann/Documents"));
    const QUrl mail = QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments"));
    const QList<Item> selectionItems = {Item::copy, Item::duplicate, Item::moveToTrash, Item::compress, Item::cut,
                                        Item::rename, Item::quickLook, Item::getInfo, Item::extract, Item::airDrop};
    const QList<Item> folderItems = {Item::paste, Item::newFolder, Item::newFile};
    struct Case {
        const char *name;
        QUrl url;
        int selected;
        QList<Item> enabled; ///< of sort, filter, share, openTerminal and the thirteen commands
    };
    const QList<Item> asked = QList<Item>{Item::sort, Item::filter, Item::share, Item::openTerminal} + selectionItems + folderItems;
    const QList<Item> always = {Item::sort, Item::filter, Item::openTerminal};
    const Case cases[] = {
        {"a folder, nothing selected", folder, 0, always + folderItems},
        {"a folder with a selection", folder, 2, asked},
        {"Home with a selection", StartPage::pageURL(), 1, {Item::share}},
        {"Shared", ShareLinkService::pageURL(), 1, {Item::share}},
        {"Free Up Space", DiskSpaceService::pageURL(), 0, {}},
        {"under Activity", ActivityLog::activityURL(folder), 1, {Item::share}},
        {"Mail Attachments with a selection", mail, 2,
         {Item::sort, Item::filter, Item::share, Item::openTerminal, Item::copy, Item::quickLook, Item::airDrop}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const Item item : asked)
            EXPECT_EQ(ToolbarItemLook::of(item, at(c.url, c.selected)).enabled, c.enabled.contains(item)) << qPrintable(rawValue(item));
    }
}

TEST(ToolbarItemLook, ActiveStatesTooltipsAndVisibility)
{
    ToolbarItemLook::Facts facts;
    EXPECT_EQ(ToolbarItemLook::of(Item::preview, facts).toolTip, QStringLiteral("Show Preview"));
    facts.previewShown = true;
    EXPECT_TRUE(ToolbarItemLook::of(Item::preview, facts).active);
    EXPECT_EQ(ToolbarItemLook::of(Item::preview, facts).toolTip, QStringLiteral("Hide Preview"));

    EXPECT_FALSE(ToolbarItemLook::of(Item::compare, facts).enabled) << "a single pane";
    facts.singlePane = false;
    EXPECT_FALSE(ToolbarItemLook::of(Item::compare, facts).enabled) << "nothing to compare";
    facts.canTransferBetweenPanes = true;
    facts.comparing = true;
    EXPECT_TRUE(ToolbarItemLook::of(Item::compare, facts).enabled);
    EXPECT_TRUE(ToolbarItemLook::of(Item::compare, facts).active);

    EXPECT_FALSE(ToolbarItemLook::of(Item::shelf, facts).active);
    facts.shelfExpanded = true;
    EXPECT_TRUE(ToolbarItemLook::of(Item::shelf, facts).active);
    EXPECT_EQ(ToolbarItemLook::of(Item::shelf, facts).toolTip, QStringLiteral("Shelf"));

    EXPECT_EQ(ToolbarItemLook::of(Item::organize, facts).toolTip, QStringLiteral("Organize This Folder…"));
    facts.ruleCount = 3;
    EXPECT_EQ(ToolbarItemLook::of(Item::organize, facts).toolTip, QStringLiteral("This folder keeps itself tidy. See its rules."));
    facts.virtualOrCloud = true;
    EXPECT_FALSE(ToolbarItemLook::of(Item::organize, facts).enabled);

    EXPECT_TRUE(ToolbarItemLook::of(Item::openTerminal, facts).visible);
    facts.remoteOrNetworkMount = true;
    EXPECT_FALSE(ToolbarItemLook::of(Item::openTerminal, facts).visible) << "no room at all";
    EXPECT_FALSE(ToolbarItemLook::of(Item::airDrop, facts).visible) << "no AirDrop on this system";
    EXPECT_EQ(ToolbarItemLook::of(Item::moveToTrash, facts).toolTip, QStringLiteral("Move to Trash"));
}

} // namespace
} // namespace wf
