// What the sidebar editor offers of a draft: the sections, cards and chips, the cards' rows and
// their counts.

#include "sidebar/SidebarEditorModel.h"

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarLayoutDraft.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarVisibilityStore.h"

#include "support/SidebarRecords.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

namespace M = SidebarEditorModel;

QStringList list(std::initializer_list<const char *> ids)
{
    QStringList result;
    for (const char *id : ids)
        result << QLatin1String(id);
    return result;
}

QStringList idsOf(const QList<SidebarItem> &items)
{
    QStringList ids;
    for (const SidebarItem &item : items)
        ids << item.id;
    return ids;
}

SidebarSection section(const char *id, QStringList rows)
{
    SidebarSection s{QLatin1String(id), QLatin1String(id), {}};
    for (const QString &row : rows)
        s.items << sidebarItem(row, row, QUrl::fromLocalFile(QStringLiteral("/") + row));
    return s;
}

class SidebarEditorModelTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        PinnedItemsService::shared().setItems({});
        platform::DefaultsStore::setShared(nullptr);
    }
    platform::MemoryDefaultsStore defaults;
    SidebarVisibilityStore visibility{&defaults, nullptr, [] {}, [] {}};
    SidebarOrderStore order{&defaults};
};

TEST_F(SidebarEditorModelTest, SectionsOfferedShownAndHidden)
{
    const QList<SidebarSection> plain{section("favorites", {"recents"}), section("places", {"home"})};
    QList<SidebarSection> full = plain;
    full << section("smart", {"smart:a"}) << section("projects", {"proj:/p"});
    SidebarLayoutDraft draft(visibility, order, PinnedItemsService::shared());
    EXPECT_EQ(M::sectionIDs(draft, plain), list({"favorites", "places", "cloud", "browse", "shared", "external", "servers", "tags"}))
        << "no saved searches or projects: no cards for them";
    EXPECT_EQ(M::sectionIDs(draft, full), SidebarOrderStore::knownSections());
    draft.setSectionOrder(list({"tags", "favorites"}));
    EXPECT_EQ(M::sectionIDs(draft, plain).mid(0, 3), list({"tags", "favorites", "places"}));

    draft.setSection(QStringLiteral("cloud"), false);
    draft.setSection(QStringLiteral("servers"), false);
    const QStringList ids = M::sectionIDs(draft, full);
    EXPECT_EQ(M::hiddenSectionIDs(ids, draft), list({"cloud", "servers"}));
    EXPECT_FALSE(draft.hiddenSections().contains(QStringLiteral("servers"))) << "a settings entry, not the hidden set";
    EXPECT_EQ(M::visibleSectionIDs(ids, draft).size() + 2, ids.size());
    EXPECT_EQ(M::sectionTitle(QStringLiteral("external")), QStringLiteral("Drives & Devices"));
    EXPECT_EQ(M::sectionTitle(QStringLiteral("browse")), QStringLiteral("Folders"));
    EXPECT_EQ(M::sectionTitle(QStringLiteral("mystery")), QStringLiteral("mystery"));
}

TEST_F(SidebarEditorModelTest, RowsAndCounts)
{
    TempTree tree;
    const QUrl a = platform::fileUrl(tree.dir(QStringLiteral("a"))), b = platform::fileUrl(tree.dir(QStringLiteral("b")));
    PinnedItemsService::shared().setItems({a, b});
    const QList<SidebarSection> cached{
        section("favorites", {"recents", "activity", "pin:x", "pinned"}),
        section("places", {"home", "desktop", "documents", "downloads", "music", "network", "trash"}),
        section("tags", {"tag:red", "tag:blue"}),
    };
    SidebarLayoutDraft draft(visibility, order, PinnedItemsService::shared());
    EXPECT_EQ(idsOf(M::favoritesRows(draft, cached)), (QStringList{"recents", "activity", "pin:" + a.path(), "pin:" + b.path()}));
    EXPECT_EQ(M::pinRow(a).name, QStringLiteral("a"));
    EXPECT_EQ(M::pinRow(platform::fileUrl(platform::homeFolderPath())).name, platform::loginName());
    // The card lists Recents, Activity and the two pins (Pinned is no row of it while pins are): so does its count.
    EXPECT_EQ(M::countText(QStringLiteral("favorites"), draft, cached), QStringLiteral("4"));
    EXPECT_EQ(M::countText(QStringLiteral("places"), draft, cached), QStringLiteral("7"));
    EXPECT_EQ(M::countText(QStringLiteral("tags"), draft, cached), QStringLiteral("2 tags"));
    EXPECT_EQ(M::countText(QStringLiteral("cloud"), draft, cached), std::nullopt);

    draft.setItem(QStringLiteral("music"), false);
    draft.setItem(QStringLiteral("trash"), false);
    draft.setItem(QStringLiteral("tag:blue"), false);
    draft.setItem(QStringLiteral("activity"), false);
    EXPECT_EQ(M::countText(QStringLiteral("places"), draft, cached), QStringLiteral("5 of 7"));
    EXPECT_EQ(M::countText(QStringLiteral("tags"), draft, cached), QStringLiteral("1 tag"));
    EXPECT_EQ(M::countText(QStringLiteral("favorites"), draft, cached), QStringLiteral("3 of 4")) << "Activity hides like any row";
    draft.setItem(QStringLiteral("recents"), false);
    EXPECT_EQ(M::countText(QStringLiteral("favorites"), draft, cached), QStringLiteral("2 of 4")) << "as Places counts a hidden row";
    draft.setItem(QStringLiteral("recents"), true);
    draft.setItem(QStringLiteral("tag:red"), false);
    EXPECT_EQ(M::countText(QStringLiteral("tags"), draft, cached), QStringLiteral("0 tags"));

    draft.removePin(a);
    draft.removePin(b);
    EXPECT_EQ(idsOf(M::favoritesRows(draft, cached)), (QStringList{"recents", "activity", "pinned"})) << "every pin removed";
    EXPECT_EQ(M::countText(QStringLiteral("favorites"), draft, cached), QStringLiteral("2 of 3"));

    draft.setPlacesOrder(list({"trash", "home"}));
    EXPECT_EQ(idsOf(M::placesRows(draft, cached)).mid(0, 3), list({"trash", "home", "desktop"}));
    draft.setTagsOrder(list({"tag:blue"}));
    EXPECT_EQ(idsOf(M::tagsRows(draft, cached)), list({"tag:blue", "tag:red"}));
}

} // namespace
} // namespace wf::test
