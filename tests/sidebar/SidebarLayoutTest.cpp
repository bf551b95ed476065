// The sidebar's built-in places, its order, visibility and pinned items, and the editing draft
// that copies them and writes back what changed.

#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarLayoutDraft.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarVisibilityStore.h"

#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"
#include "sidebar/LayoutNotices.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace wf::test {
namespace {

QStringList ids(const QList<SidebarItem> &items)
{
    QStringList list;
    for (const SidebarItem &item : items)
        list << item.id;
    return list;
}

/// Puts the shared pinned items back to none after each test.
class SidebarLayoutTest : public ::testing::Test
{
protected:
    void TearDown() override { PinnedItemsService::shared().setItems({}); }
};

TEST_F(SidebarLayoutTest, PlacesAreHomeThenTheUserFoldersWhereUserDirsPutsThem)
{
    TempTree tree;
    const QString home = tree.dir(QStringLiteral("home"));
    const QString config = tree.dir(QStringLiteral("config"));
    tree.file(QStringLiteral("config/user-dirs.dirs"),
              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
              "XDG_DOWNLOAD_DIR=\"" + tree(QStringLiteral("elsewhere/dl")).toUtf8() + "\"\n"
              "XDG_MUSIC_DIR=\"$HOME/\"\n");
    tree.dir(QStringLiteral("home/Pictures"));
    ScopedEnvironment env;
    env.set("HOME", home);
    env.set("XDG_CONFIG_HOME", config);

    struct Row {
        const char *id;
        QStandardPaths::StandardLocation location; ///< whose system name the row has
        QString path;
    };
    // Music is named as the home folder and Videos does not exist: neither has a row, while
    // Desktop, Documents and Downloads always have one.
    const Row rows[] = {
        {"desktop", QStandardPaths::DesktopLocation, home + QStringLiteral("/Schreibtisch")},
        {"documents", QStandardPaths::DocumentsLocation, home + QStringLiteral("/Documents")}, // not named: the default
        {"downloads", QStandardPaths::DownloadLocation, tree(QStringLiteral("elsewhere/dl"))},
        {"pictures", QStandardPaths::PicturesLocation, home + QStringLiteral("/Pictures")},
    };
    const QList<SidebarItem> places = placeItems();
    ASSERT_EQ(places.size(), std::size(rows) + 3);

    // Home comes first, named by the account as `id -un` names it.
    const ProcessResult id = run(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_EQ(id.exitCode, 0);
    EXPECT_EQ(places.at(0).id, QStringLiteral("home"));
    EXPECT_EQ(places.at(0).name, QString::fromLocal8Bit(id.out.trimmed()));
    EXPECT_EQ(places.at(0).url, platform::fileUrl(home));

    QStringList namesButHome;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const SidebarItem &place = places.at(qsizetype(i) + 1);
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(place.id, QLatin1String(rows[i].id));
        EXPECT_EQ(place.name, QStandardPaths::displayName(rows[i].location));
        EXPECT_EQ(place.url, platform::fileUrl(rows[i].path));
        namesButHome << place.name;
    }
    EXPECT_EQ(ids(places.mid(qsizetype(std::size(rows)) + 1)), (QStringList{QStringLiteral("network"), QStringLiteral("trash")}));
    namesButHome << places.at(places.size() - 2).name << places.last().name;
    EXPECT_EQ(placeNamesExceptHome(), namesButHome);

    // The default Places order names every place this desktop may show, whether shown now or not.
    QStringList expectedOrder = ids(places);
    for (const char *more : {"music", "videos", "mailAttachments", "applications"})
        expectedOrder.insert(expectedOrder.size() - 2, QLatin1String(more));
    expectedOrder.move(expectedOrder.indexOf(QStringLiteral("pictures")), expectedOrder.indexOf(QStringLiteral("music")));
    EXPECT_EQ(SidebarVisibilityStore::defaultPlacesOrder(), expectedOrder);
}

TEST_F(SidebarLayoutTest, StoresKeepWhatTheyAreGivenAndAnnounceOnlyChanges)
{
    LayoutNotices notices;
    {
        SCOPED_TRACE("section order");
        SidebarOrderStore order;
        QSignalSpy changed(&order, &SidebarOrderStore::orderChanged);
        EXPECT_EQ(order.order(), SidebarOrderStore::knownSections());
        order.setOrder(SidebarOrderStore::knownSections());
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(notices.count, 0);
        // Unknown ids are dropped; a repeat stays.
        order.setOrder({QStringLiteral("tags"), QStringLiteral("nope"), QStringLiteral("places"), QStringLiteral("tags")});
        EXPECT_EQ(order.order(), (QStringList{QStringLiteral("tags"), QStringLiteral("places"), QStringLiteral("tags")}));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(notices.count, 1);
    }
    notices.count = 0;
    {
        SCOPED_TRACE("pinned items");
        TempTree tree;
        const QString a = tree.dir(QStringLiteral("a")), b = tree.dir(QStringLiteral("b"));
        PinnedItemsService &pinned = PinnedItemsService::shared();
        QSignalSpy paths(&pinned, &PinnedItemsService::pinnedPathsChanged);
        // Canonical forms, in the order given, a repeat dropped.
        pinned.setItems({QUrl::fromLocalFile(b + QStringLiteral("/")), QUrl::fromLocalFile(a + QStringLiteral("/../a")),
                         platform::fileUrl(b)});
        EXPECT_EQ(pinned.items(), (QList<QUrl>{platform::fileUrl(b), platform::fileUrl(a)}));
        EXPECT_EQ(pinned.pinnedPaths(), (QSet<QString>{a, b}));
        EXPECT_EQ(paths.count(), 1);
        EXPECT_EQ(notices.count, 1);
        pinned.setItems({platform::fileUrl(b), platform::fileUrl(a)});
        EXPECT_EQ(notices.count, 1) << "the same items again";
        // Reordered: the same paths, so only the items changed.
        pinned.setItems({platform::fileUrl(a), platform::fileUrl(b)});
        EXPECT_EQ(pinned.items().first(), platform::fileUrl(a));
        EXPECT_EQ(paths.count(), 1);
        EXPECT_EQ(notices.count, 2);
    }
    notices.count = 0;
    {
        SCOPED_TRACE("visibility");
        SidebarVisibilityStore visibility;
        visibility.setHiddenSections({QStringLiteral("tags"), QStringLiteral("cloud")});
        visibility.setHiddenItems({QStringLiteral("downloads"), QStringLiteral("desktop")});
        EXPECT_EQ(notices.count, 0) << "assigning only keeps";
        EXPECT_EQ(visibility.workspaceHiddenKeys(),
                  (QStringList{QStringLiteral("item:desktop"), QStringLiteral("item:downloads"), QStringLiteral("section:cloud"),
                               QStringLiteral("section:tags")}));

        // Only what is given is replaced; keys of another kind are dropped.
        const QStringList places{QStringLiteral("documents"), QStringLiteral("home")};
        visibility.applyWorkspace(std::nullopt, places);
        EXPECT_EQ(visibility.placesOrder(), places);
        EXPECT_EQ(visibility.hiddenItems().size(), 2);
        EXPECT_EQ(notices.count, 1);
        visibility.applyWorkspace(QStringList{QStringLiteral("section:smart"), QStringLiteral("item:music"),
                                              QStringLiteral("other:x"), QStringLiteral("sections:y")},
                                  std::nullopt);
        EXPECT_EQ(visibility.hiddenSections(), QSet<QString>{QStringLiteral("smart")});
        EXPECT_EQ(visibility.hiddenItems(), QSet<QString>{QStringLiteral("music")});
        EXPECT_EQ(visibility.placesOrder(), places);
        EXPECT_EQ(notices.count, 2);
        visibility.applyWorkspace(std::nullopt, std::nullopt);
        EXPECT_EQ(notices.count, 2) << "nothing given, nothing saved";
    }
}

TEST_F(SidebarLayoutTest, DraftCommitsWhatDiffersFromWhereItStarted)
{
    TempTree tree;
    const QUrl a = platform::fileUrl(tree.dir(QStringLiteral("a"))), b = platform::fileUrl(tree.dir(QStringLiteral("b")));
    struct Row {
        const char *name;
        std::function<void(SidebarLayoutDraft &)> edit;
        bool pins, order, visibility;
    };
    const Row rows[] = {
        {"nothing edited", [](SidebarLayoutDraft &) {}, false, false, false},
        {"edited and edited back", [](SidebarLayoutDraft &d) {
             d.hiddenItems << QStringLiteral("music");
             d.hiddenItems.remove(QStringLiteral("music"));
         }, false, false, false},
        {"a row hidden", [](SidebarLayoutDraft &d) { d.hiddenItems << QStringLiteral("music"); }, false, false, true},
        {"a section hidden", [](SidebarLayoutDraft &d) { d.hiddenSections << QStringLiteral("tags"); }, false, false, true},
        {"places reordered", [](SidebarLayoutDraft &d) { d.placesOrder.move(0, 2); }, false, false, true},
        {"tags ordered", [](SidebarLayoutDraft &d) { d.tagsOrder = {QStringLiteral("tag:Red")}; }, false, false, true},
        {"sections reordered", [](SidebarLayoutDraft &d) { d.sectionOrder.move(0, 1); }, false, true, true},
        {"a favourite removed", [](SidebarLayoutDraft &d) { d.pins.removeFirst(); }, true, false, true},
        {"favourites reordered", [](SidebarLayoutDraft &d) { d.pins.move(0, 1); }, true, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SidebarVisibilityStore visibility;
        SidebarOrderStore order;
        PinnedItemsService &pinned = PinnedItemsService::shared();
        visibility.setHiddenItems({QStringLiteral("desktop")});
        pinned.setItems({a, b});

        SidebarLayoutDraft draft(visibility, order, pinned);
        EXPECT_EQ(draft.hiddenItems, QSet<QString>{QStringLiteral("desktop")});
        EXPECT_EQ(draft.sectionOrder, order.order());
        EXPECT_EQ(draft.placesOrder, visibility.placesOrder());
        EXPECT_EQ(draft.pins, (QList<QUrl>{a, b}));
        EXPECT_EQ(draft.original, draft.snapshot());
        row.edit(draft);

        LayoutNotices notices;
        QSignalSpy pinsChanged(&pinned, &PinnedItemsService::itemsChanged);
        QSignalSpy orderChanged(&order, &SidebarOrderStore::orderChanged);
        draft.commit(visibility, order, pinned);
        EXPECT_EQ(pinsChanged.count(), row.pins ? 1 : 0);
        EXPECT_EQ(orderChanged.count(), row.order ? 1 : 0);
        EXPECT_EQ(notices.count, int(row.pins) + int(row.order) + int(row.visibility));
        // Whatever was written, the stores now hold the draft's values.
        if (row.visibility) {
            EXPECT_EQ(visibility.hiddenSections(), draft.hiddenSections);
            EXPECT_EQ(visibility.hiddenItems(), draft.hiddenItems);
            EXPECT_EQ(visibility.placesOrder(), draft.placesOrder);
            EXPECT_EQ(visibility.tagsOrder(), draft.tagsOrder);
        }
        EXPECT_EQ(order.order(), draft.sectionOrder);
        EXPECT_EQ(pinned.items(), draft.pins);
    }
}

TEST_F(SidebarLayoutTest, ALaterCommitOverwritesTheVisibilityAnotherDraftCommitted)
{
    SidebarVisibilityStore visibility;
    SidebarOrderStore order;
    PinnedItemsService &pinned = PinnedItemsService::shared();
    SidebarLayoutDraft first(visibility, order, pinned);
    SidebarLayoutDraft second(visibility, order, pinned);

    second.hiddenItems << QStringLiteral("music");
    second.sectionOrder.move(0, 1);
    second.commit(visibility, order, pinned);
    ASSERT_TRUE(visibility.hiddenItems().contains(QStringLiteral("music")));

    // The first draft only reordered Places: it writes its whole visibility part, which
    // shows the row again, but leaves the section order it did not change.
    first.placesOrder.move(0, 1);
    first.commit(visibility, order, pinned);
    EXPECT_TRUE(visibility.hiddenItems().isEmpty());
    EXPECT_EQ(visibility.placesOrder(), first.placesOrder);
    EXPECT_EQ(order.order(), second.sectionOrder);
}

} // namespace
} // namespace wf::test
