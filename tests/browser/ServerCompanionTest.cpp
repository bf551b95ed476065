#include "LoadTestSupport.h"

#include "model/locations/VolumeRoot.h"
#include "model/MountSizes.h"
#include "network/VolumesCache.h"
#include "support/VolumesCacheSupport.h"
#include "operations/TrashFolders.h"
#include "platform/UserFolders.h"
#include "remote/ServerViewMemory.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"
#include "sidebar/TreeStore.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

using namespace wf;
using namespace wf::test;

namespace {

const QUrl kServer(QStringLiteral("sftp://me@host/srv"));
const QString kServerKey = QStringLiteral("sftp://me@host:22");

QUrl sftp(const char *path)
{
    QUrl url = kServer;
    url.setPath(QString::fromUtf8(path));
    return url;
}

QUrl home()
{
    return local(platform::homeFolderPath());
}

class ServerCompanion : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        folder = tree.dir(QStringLiteral("work/project"));
        other = tree.dir(QStringLiteral("other"));
        // Every server folder lists one entry, but the ones a test declares unreadable.
        fakes.answerRemote = [this](const QUrl &url) {
            if (unreadable.contains(url.path()))
                return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(
                    std::unexpected(RemoteError::sftpStatus(2, QStringLiteral("No such file")))));
            return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(QList<FileItem>{itemAt(QStringLiteral("/srv/entry"))}));
        };
    }

    /// Remembers a spot as an earlier visit left it.
    static void seedSpot(const QUrl &server, const QUrl &localFolder)
    {
        ServerViewMemory::shared().remember(server, localFolder);
    }
    QJsonObject storedSpots() const
    {
        return QJsonDocument::fromJson(defaults.dataValue(QLatin1String(ServerViewMemory::kKey)).value_or(QByteArray())).object();
    }
    /// The spot of kServer as stored: (server, local).
    std::pair<QString, QString> storedSpot() const
    {
        const QJsonObject spot = storedSpots().value(kServerKey).toObject();
        return {spot.value("server").toString(), spot.value("local").toString()};
    }

    static bool settled(BrowserState &pane)
    {
        return waitUntil([&] { return !pane.isLoading(); });
    }

    TempTree tree;
    QString folder;
    QString other;
    QSet<QString> unreadable;
};

} // namespace

TEST_F(ServerCompanion, AFirstOpenStartsTheCompanionAtTheFolderShownOrAtHome)
{
    struct Case {
        const char *name;
        QUrl start;
        QUrl companionAt;
    };
    const Case cases[] = {
        {"ordinary folder", local(folder), local(folder)},
        {"the Trash", homeTrashURL(), home()},
        {"Recents", RecentsCache::pageURL(), home()},
        {"a page", StartPage::pageURL(), home()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerViewMemory::shared().forget(kServer);
        LoadingPane pane(c.start);
        pane.setShowPreview(true);
        pane.openServer(kServer);
        ASSERT_TRUE(settled(pane));

        EXPECT_EQ(pane.currentURL(), kServer);
        EXPECT_EQ(pane.items().size(), 1);
        EXPECT_EQ(pane.viewMode(), ViewMode::list);
        EXPECT_FALSE(pane.showPreview());
        EXPECT_EQ(pane.serverSide(), BrowserState::ServerSide::server);
        EXPECT_EQ(pane.serverTreeRoot(), TreeStore::canonicalURL(kServer));
        ASSERT_TRUE(pane.serverCompanion());
        BrowserState &companion = *pane.serverCompanion();
        EXPECT_EQ(companion.currentURL(), c.companionAt);
        EXPECT_EQ(companion.serverOwner(), &pane);
        EXPECT_EQ(companion.viewMode(), ViewMode::list);
        EXPECT_FALSE(companion.showPreview());
        EXPECT_TRUE(companion.tree() && pane.tree() && companion.tree() != pane.tree());
        EXPECT_EQ(storedSpot(), std::pair(kServer.toString(), c.companionAt.toString()));
    }
}

TEST_F(ServerCompanion, ARememberedSpotIsResumedWhereItStillFits)
{
    tree.dir(QStringLiteral("remembered"));
    struct Case {
        const char *name;
        QUrl spotServer;
        QUrl spotLocal;
        bool serverUnreadable;
        QUrl serverAt;
        QUrl companionAt; ///< once the companion has loaded
    };
    const Case cases[] = {
        {"server folder under the one asked for", sftp("/srv/deep"), local(tree("remembered")), false, sftp("/srv/deep"),
         local(tree("remembered"))},
        {"server folder outside it", sftp("/elsewhere"), local(tree("remembered")), false, kServer, local(tree("remembered"))},
        {"server folder gone", sftp("/srv/gone"), local(tree("remembered")), true, kServer, local(tree("remembered"))},
        {"local folder gone", sftp("/srv/deep"), local(tree("vanished")), false, sftp("/srv/deep"), local(folder)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seedSpot(c.spotServer, c.spotLocal);
        unreadable.clear();
        if (c.serverUnreadable)
            unreadable.insert(c.spotServer.path());
        LoadingPane pane(local(folder));
        pane.openServer(kServer);
        ASSERT_TRUE(settled(pane));
        EXPECT_EQ(pane.currentURL(), c.serverAt);
        EXPECT_EQ(pane.loadError(), std::nullopt);
        ASSERT_TRUE(pane.serverCompanion());
        BrowserState &companion = *pane.serverCompanion();
        EXPECT_EQ(companion.currentURL(), c.spotLocal);
        companion.loadIfNeeded();
        ASSERT_TRUE(settled(companion));
        EXPECT_EQ(companion.currentURL(), c.companionAt);
        EXPECT_EQ(companion.loadError(), std::nullopt);
        EXPECT_EQ(storedSpot(), std::pair(c.serverAt.toString(), c.companionAt.toString()));
    }
}

TEST_F(ServerCompanion, TheSameServerKeepsItsTreeAndCompanionAnotherBringsItsOwn)
{
    LoadingPane pane(local(folder));
    pane.openServer(kServer);
    ASSERT_TRUE(settled(pane));
    const std::shared_ptr<BrowserState> companion = pane.serverCompanion();
    const std::shared_ptr<TreeStore> tree1 = pane.tree();
    tree1->loadChildren(TreeStore::canonicalURL(kServer));
    ASSERT_TRUE(waitUntil([&] { return tree1->children().contains(TreeStore::canonicalURL(kServer)); }));

    pane.openServer(sftp("/srv/sub"));
    ASSERT_TRUE(settled(pane));
    EXPECT_EQ(pane.currentURL(), sftp("/srv/sub"));
    EXPECT_EQ(pane.serverCompanion(), companion);
    EXPECT_EQ(pane.tree(), tree1);
    EXPECT_EQ(pane.serverTreeRoot(), TreeStore::canonicalURL(kServer));
    EXPECT_EQ(companion->currentURL(), local(folder));

    // Another server: a clean tree, its own root, and its remembered local folder beside it.
    const QUrl ftp(QStringLiteral("ftp://files.example/pub"));
    seedSpot(QUrl(QStringLiteral("ftp://files.example/pub/x")), local(other));
    pane.openServer(ftp);
    companion->setSelection({local(folder + QStringLiteral("/a"))});
    QSignalSpy selection(companion.get(), &BrowserState::selectionChanged);
    ASSERT_TRUE(settled(pane));
    EXPECT_EQ(pane.serverCompanion(), companion);
    EXPECT_NE(pane.tree(), tree1);
    EXPECT_TRUE(pane.tree()->children().isEmpty());
    EXPECT_EQ(pane.serverTreeRoot(), TreeStore::canonicalURL(ftp));
    EXPECT_EQ(pane.currentURL(), QUrl(QStringLiteral("ftp://files.example/pub/x")));
    EXPECT_EQ(companion->currentURL(), local(other));
    ASSERT_TRUE(settled(*companion));
    EXPECT_EQ(companion->listedURL(), local(other));
}

TEST_F(ServerCompanion, LoadingAServerLocationMakesTheCompanionAndMovesAreRemembered)
{
    tree.dir(QStringLiteral("work/project/sub"));
    LoadingPane pane(local(folder));
    ASSERT_TRUE(navigateAndWait(pane, QUrl(QStringLiteral("wrenfold-device://phone-1/DCIM"))));
    EXPECT_FALSE(pane.serverCompanion()) << "a device gets no companion";

    ASSERT_TRUE(navigateAndWait(pane, kServer));
    ASSERT_TRUE(pane.serverCompanion());
    BrowserState &companion = *pane.serverCompanion();
    EXPECT_EQ(companion.currentURL(), home());
    EXPECT_EQ(storedSpot(), std::pair(kServer.toString(), home().toString()));

    // Every move of either side updates the spot.
    companion.navigate(local(folder));
    EXPECT_EQ(storedSpot(), std::pair(kServer.toString(), local(folder).toString()));
    companion.navigate(local(folder + QStringLiteral("/sub")));
    EXPECT_EQ(storedSpot(), std::pair(kServer.toString(), local(folder + QStringLiteral("/sub")).toString()));
    pane.navigate(sftp("/srv/deeper"));
    EXPECT_EQ(storedSpot(), std::pair(sftp("/srv/deeper").toString(), local(folder + QStringLiteral("/sub")).toString()));
    ASSERT_TRUE(settled(pane));
    ASSERT_TRUE(settled(companion));

    // A later pane loading the same server starts its companion there.
    LoadingPane later(local(other));
    ASSERT_TRUE(navigateAndWait(later, sftp("/srv")));
    ASSERT_TRUE(later.serverCompanion());
    EXPECT_EQ(later.serverCompanion()->currentURL(), local(folder + QStringLiteral("/sub")));
}

TEST_F(ServerCompanion, AServerReachedFromAFolderKeepsThatFolderBesideIt)
{
    tree.dir(QStringLiteral("work/project"));
    LoadingPane pane(local(folder));
    ASSERT_TRUE(navigateAndWait(pane, kServer)) << "a typed address, without a remembered spot";
    ASSERT_TRUE(pane.serverCompanion());
    EXPECT_EQ(pane.serverCompanion()->currentURL(), local(folder));
    EXPECT_EQ(storedSpot(), std::pair(kServer.toString(), local(folder).toString()));
}

TEST_F(ServerCompanion, LeavingTheServerGivesBackTheViewAndThePreview)
{
    struct Case {
        const char *name;
        bool keepsPreviewState;
        bool previewSetting;
        bool folderViewInForce;
        ViewMode modeAfter;
        bool previewAfter;
    };
    const Case cases[] = {
        {"saved preview state", true, false, false, ViewMode::grid, true},
        {"no saved state: the setting decides", false, true, false, ViewMode::grid, true},
        {"no saved state, setting off", false, false, false, ViewMode::grid, false},
        {"a folder's view in force: the pane's own mode", true, false, true, ViewMode::gallery, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setBool(QStringLiteral("Wrenfold.settings.showPreviewPanel"), c.previewSetting);
        LoadingPane pane(local(folder));
        pane.setViewMode(ViewMode::grid);
        pane.setShowPreview(true);
        if (c.folderViewInForce) {
            BrowserState::ViewSettings own;
            own.view = ViewMode::gallery;
            pane.setAmbientView(own);
            pane.setShowsFolderView(true);
        }
        ASSERT_TRUE(navigateAndWait(pane, kServer));
        ASSERT_TRUE(pane.serverCompanion());
        QPointer<BrowserState> companion = pane.serverCompanion().get();
        if (!c.keepsPreviewState)
            pane.setShowPreviewBeforeServer(std::nullopt);

        pane.navigate(local(other));
        EXPECT_FALSE(pane.serverCompanion());
        EXPECT_FALSE(pane.tree());
        EXPECT_FALSE(pane.showsTree());
        EXPECT_EQ(pane.serverTreeRoot(), std::nullopt);
        EXPECT_EQ(pane.viewMode(), c.modeAfter);
        EXPECT_EQ(pane.showPreview(), c.previewAfter);
        EXPECT_EQ(pane.viewModeBeforeServer(), std::nullopt);
        EXPECT_EQ(pane.showPreviewBeforeServer(), std::nullopt);
        ASSERT_TRUE(settled(pane));
        runQueuedCalls();
        EXPECT_TRUE(companion.isNull()) << "the companion is freed once it was dropped";
    }
}

TEST_F(ServerCompanion, TreesFollowTheirSettingsAndTheToggleWritesItsSide)
{
    defaults.setBool(QStringLiteral("Wrenfold.settings.serverTree.local"), true);
    defaults.setDouble(QStringLiteral("Wrenfold.settings.serverTree.local.width"), 310.5);
    defaults.setInt(QStringLiteral("Wrenfold.settings.serverTree.server.width"), 250);
    defaults.setString(QStringLiteral("Wrenfold.settings.serverTree.server"), QStringLiteral("yes"));
    LoadingPane pane(local(folder));
    ASSERT_TRUE(navigateAndWait(pane, kServer));
    BrowserState &companion = *pane.serverCompanion();
    EXPECT_TRUE(companion.showsTree());
    EXPECT_EQ(companion.treeWidth(), 310.5);
    EXPECT_FALSE(pane.showsTree()) << "a value of the wrong type counts as missing";
    EXPECT_EQ(pane.treeWidth(), 250);

    struct Case {
        const char *name;
        BrowserState *side;
        const char *key;
        bool stored;
    };
    LoadingPane plain(local(other));
    const Case cases[] = {
        {"server side", &pane, "Wrenfold.settings.serverTree.server", true},
        {"local side", &companion, "Wrenfold.settings.serverTree.local", false},
    };
    for (const Case &c : cases) {
        const bool before = c.side->showsTree();
        c.side->toggleServerTree();
        EXPECT_EQ(c.side->showsTree(), !before) << c.name;
        EXPECT_EQ(defaults.boolValue(QString::fromUtf8(c.key)), c.stored) << c.name;
    }
    defaults.remove(QStringLiteral("Wrenfold.settings.serverTree.server"));
    defaults.remove(QStringLiteral("Wrenfold.settings.serverTree.local"));
    plain.toggleServerTree();
    EXPECT_FALSE(plain.showsTree()) << "outside a split nothing happens";
    EXPECT_FALSE(defaults.contains(QStringLiteral("Wrenfold.settings.serverTree.server")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("Wrenfold.settings.serverTree.local")));
}

TEST_F(ServerCompanion, ARestoredPreviewFlagWaitsUntilTheServerIsLeft)
{
    LoadingPane pane(local(folder));
    ASSERT_TRUE(navigateAndWait(pane, kServer));
    BrowserState &companion = *pane.serverCompanion();
    pane.applySavedShowPreview(true);
    companion.applySavedShowPreview(true);
    EXPECT_FALSE(pane.showPreview());
    EXPECT_FALSE(companion.showPreview());
    pane.navigate(local(other));
    EXPECT_TRUE(pane.showPreview());

    LoadingPane plain(local(other));
    plain.applySavedShowPreview(true);
    EXPECT_TRUE(plain.showPreview());
}

class ServerTreeTops : public ServerCompanion
{
protected:
    void SetUp() override
    {
        ServerCompanion::SetUp();
        setMediaRoots(QStringList{QStringLiteral("/media/tester")});
        const QByteArray mounts = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                  "2 1 8:2 / /boot rw - ext4 /dev/sda2 rw\n"
                                  "3 1 8:17 / /media/tester/USB rw - vfat /dev/sdb1 rw\n"
                                  "4 1 0:50 / /media/tester/Share rw - cifs //nas/share rw\n"
                                  "5 1 0:51 / /srv/nfs rw - nfs4 server:/x rw\n"
                                  "6 1 0:52 / /media/tester/ram rw - tmpfs tmpfs rw\n";
        // A clock that stands still: the stick's size, set here, never needs measuring again.
        table = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), mounts), [] { return std::chrono::nanoseconds(1); });
        table->sizes().setReadingForTesting(QStringLiteral("/media/tester/USB"), {16'000'000'000, 8'000'000'000});
        MountTable::setShared(table.get());
        ASSERT_TRUE(wf::test::refreshVolumesCache());
    }
    void TearDown() override
    {
        MountTable::setShared(nullptr);
        ASSERT_TRUE(wf::test::refreshVolumesCache());
        setMediaRoots(std::nullopt);
        ServerCompanion::TearDown();
    }

    std::unique_ptr<MountTable> table;
};

TEST_F(ServerTreeTops, TopsAndRootsOfEachSide)
{
    const QUrl root = local(QStringLiteral("/"));
    const QUrl usb = local(QStringLiteral("/media/tester/USB"));
    struct Case {
        const char *name;
        QUrl location;
        std::optional<QUrl> treeRoot;
        QUrl top;
        QList<QUrl> roots;
    };
    const Case cases[] = {
        {"server folder under the tree root", sftp("/srv/a/b/"), sftp("/srv"), sftp("/srv"), {sftp("/srv")}},
        {"server folder outside the tree root", sftp("/other/x"), sftp("/srv"), sftp("/"), {sftp("/")}},
        {"server folder without a root", sftp("/srv"), std::nullopt, sftp("/"), {sftp("/")}},
        {"inside the home folder", local(folder), std::nullopt, home(), {home(), usb}},
        {"on a volume", local(QStringLiteral("/media/tester/USB/photos")), std::nullopt, usb, {home(), usb}},
        {"elsewhere", local(QStringLiteral("/usr/share")), std::nullopt, root, {home(), usb, root}},
    };
    for (const Case &c : cases) {
        LoadingPane pane(c.location);
        pane.setServerTreeRoot(c.treeRoot);
        EXPECT_EQ(pane.serverTreeTop(), c.top) << c.name;
        EXPECT_EQ(pane.serverTreeRoots(), c.roots) << c.name;
    }
}

TEST(LocalStart, UsableLocalStarts)
{
    struct Case {
        QUrl url;
        bool usable;
    };
    const Case cases[] = {
        {local(QStringLiteral("/home/me/work")), true},
        {local(QStringLiteral("/")), true},
        {homeTrashURL(), false},
        {RecentsCache::pageURL(), false},
        {local(QStringLiteral("/__wrenfold__/Recents/")), false},
        {StartPage::pageURL(), false},
        {local(QStringLiteral("/__wrenfold__/Tags/Red")), false},
        {kServer, false},
        {QUrl(QStringLiteral("wrenfold-archive:///home/me/a.zip/x")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BrowserState::isUsableLocalStart(c.url), c.usable) << c.url.toString().toStdString();
}

TEST_F(ServerCompanion, AConnectedServerOpensOnTheServerSideOfTheSplit)
{
    PaneHost host;
    LoadingPane pane{local(folder)};
    pane.setHost(&host);
    showServerLocation(kServer, pane);
    ASSERT_TRUE(settled(pane));
    EXPECT_EQ(pane.currentURL(), kServer);
    ASSERT_TRUE(pane.serverCompanion());
    BrowserState &companion = *pane.serverCompanion();
    ASSERT_TRUE(waitUntil([&] { return !companion.isLoading(); }));
    const QUrl companionAt = companion.currentURL();

    // From the local side: the server side moves, the local side stays.
    showServerLocation(sftp("/srv/other"), companion);
    ASSERT_TRUE(settled(pane));
    EXPECT_EQ(pane.currentURL(), sftp("/srv/other"));
    EXPECT_EQ(companion.currentURL(), companionAt);
    EXPECT_EQ(pane.serverSide(), BrowserState::ServerSide::server);
}

TEST_F(ServerCompanion, AShareAlreadyShownIsReloadedWithoutAHistoryEntry)
{
    LoadingPane pane{local(folder)};
    ASSERT_TRUE(settled(pane));
    const QList<QUrl> back = pane.backStack();
    const int token = pane.refreshToken();
    showServerLocation(local(folder), pane);
    EXPECT_EQ(pane.refreshToken(), token + 1) << "reloaded";
    EXPECT_EQ(pane.backStack(), back);
    ASSERT_TRUE(settled(pane));

    showServerLocation(local(other), pane);
    EXPECT_EQ(pane.currentURL(), local(other));
    EXPECT_EQ(pane.backStack(), back + QList<QUrl>{local(folder)}) << "a new place goes with history";

    // A server location in a pane of no window is navigated to, with history.
    showServerLocation(kServer, pane);
    EXPECT_EQ(pane.currentURL(), kServer);
    EXPECT_EQ(pane.backStack(), (back + QList<QUrl>{local(folder), local(other)}));
}
