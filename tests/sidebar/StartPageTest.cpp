// The start page: its sections and their folded flags, opening items and their menu, the
// server cards' selection, connecting and disconnecting, and how the page looks.

#include "sidebar/widgets/StartPageView.h"

#include "app/AppState.h"
#include "app/SavedServerActions.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "network/VolumesCache.h"
#include "network/widgets/VolumeCard.h"
#include "network/widgets/VolumesBar.h"
#include "support/VolumesCacheSupport.h"
#include "operations/FileOperations.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "remote/RemoteSessionRegistry.h"
#include "support/MemorySecrets.h"
#include "remote/widgets/ServerCard.h"
#include "remote/widgets/ServersBar.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/StartPage.h"
#include "sidebar/StartPageServers.h"
#include "sidebar/widgets/ActivitySection.h"
#include "sidebar/widgets/PinnedGrid.h"
#include "sidebar/widgets/QuickAccessGrid.h"
#include "sidebar/widgets/StartCard.h"
#include "sidebar/widgets/StartCardGrid.h"
#include "ui/widgets/CollapsibleSection.h"
#include "window/widgets/ContextMenuPanel.h"

#include "support/TestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>

#include <QCoro/QCoroTask>

namespace wf::test {
namespace {

RemoteConnection server(RemoteScheme scheme, const char *host, const char *path, std::optional<QString> user = std::nullopt,
                        const char *name = "")
{
    RemoteConnection connection;
    connection.scheme = scheme;
    connection.host = QLatin1String(host);
    connection.path = QLatin1String(path);
    connection.user = std::move(user);
    connection.name = QLatin1String(name);
    return connection;
}

QList<QString> ids(const QList<CollapsibleSection *> &sections)
{
    QList<QString> out;
    for (const CollapsibleSection *section : sections)
        out << section->id() + u'=' + QString::number(section->count());
    return out;
}

TEST(StartPageServers, VisibleServersLeaveOutTheHiddenOnes)
{
    const RemoteConnection a = server(RemoteScheme::smb, "nas", "/Media");
    const RemoteConnection b = server(RemoteScheme::smb, "nas", "/Photos");
    const RemoteConnection c = server(RemoteScheme::sftp, "box", "/");
    EXPECT_EQ(visibleServers({a, b, c}, {}), (QList<RemoteConnection>{a, b, c})) << "two paths are two servers";
    EXPECT_EQ(visibleServers({a, b, c}, {b.id()}), (QList<RemoteConnection>{a, c}));
    EXPECT_TRUE(visibleServers({a, b, c}, {a.id(), b.id(), c.id()}).isEmpty());
}

TEST(StartPageServers, TheShareMountIsFoundByItsSourceAndHoldsOnlyItsOwnTabs)
{
    const QString root = QStringLiteral("/srv/mnt");
    const std::vector<MountEntry> mounts{
        {.mountPoint = root + QStringLiteral("/Media"), .fileSystemType = QStringLiteral("cifs"), .source = QStringLiteral("//nas/Media")},
        {.mountPoint = root + QStringLiteral("/Media 2"), .fileSystemType = QStringLiteral("cifs"), .source = QStringLiteral("//nas/Media 2")},
        {.mountPoint = root + QStringLiteral("/nas"), .fileSystemType = QStringLiteral("cifs"), .source = QStringLiteral("//NAS/nas")},
        // A local drive that happens to carry the share's name is never the share.
        {.mountPoint = QStringLiteral("/media/me/Photos"), .fileSystemType = QStringLiteral("ext4"), .source = QStringLiteral("/dev/sdb1")},
    };
    const RemoteConnection media = server(RemoteScheme::smb, "nas", "/Media");
    const RemoteConnection whole = server(RemoteScheme::smb, "nas", "/");
    const RemoteConnection photos = server(RemoteScheme::smb, "nas", "/Photos");
    ASSERT_TRUE(shareMount(media, mounts));
    EXPECT_EQ(shareMount(media, mounts)->mountPoint, root + QStringLiteral("/Media"));
    ASSERT_TRUE(shareMount(whole, mounts)) << "a server whose path is \"/\" shares its host";
    EXPECT_EQ(shareMount(whole, mounts)->mountPoint, root + QStringLiteral("/nas"));
    EXPECT_FALSE(shareMount(photos, mounts));
    EXPECT_FALSE(shareMount(server(RemoteScheme::sftp, "nas", "/Media"), mounts)) << "in-app servers have no mount";

    const QList<QUrl> tabs{
        local(root + QStringLiteral("/Media")),         local(root + QStringLiteral("/Media/Films")),
        local(root + QStringLiteral("/Media 2/Films")), local(root + QStringLiteral("/MediaX")),
        QUrl(QStringLiteral("sftp://me@nas:22/Media")),
    };
    EXPECT_EQ(tabsLeavingServer(media, tabs, shareMount(media, mounts)), (QList<int>{0, 1}));
    EXPECT_TRUE(tabsLeavingServer(photos, tabs, std::nullopt).isEmpty());
    const QList<QUrl> sessions{
        QUrl(QStringLiteral("sftp://me@nas:22/home")), QUrl(QStringLiteral("sftp://me@nas/srv")),
        QUrl(QStringLiteral("sftp://other@nas/home")), QUrl(QStringLiteral("sftp://me@nas:2222/home")),
        QUrl(QStringLiteral("ftp://me@nas/home")),     local(QStringLiteral("/home")),
    };
    EXPECT_EQ(tabsLeavingServer(server(RemoteScheme::sftp, "nas", "/", QStringLiteral("me")), sessions, std::nullopt),
              (QList<int>{0, 1})) << "same scheme, user, host and port";
}

/// Counts the status reads and the threads they are made on.
class ThreadRecordingCalls : public platform::FileSystemCalls
{
public:
    std::expected<struct statx, int> statx(const QByteArray &path, int flags, unsigned mask) override
    {
        {
            const QMutexLocker lock(&m_lock);
            if (path.startsWith(watched))
                offGuiThread << (QThread::currentThread() != qApp->thread());
        }
        return FileSystemCalls::statx(path, flags, mask);
    }
    QByteArray watched;
    QList<bool> offGuiThread;

private:
    QMutex m_lock;
};

class StartPageTest : public ThemeServiceTest
{
protected:
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        FileOperations::setWorkspaceOpenerForTesting([this](const QUrl &url) { opened << url; });
        FileOperations::setEjectForTesting([this](const QUrl &url) -> std::expected<void, QString> {
            ejected << url;
            return {};
        });
        RecentsCache::setFetchSourceForTesting(
            [this](int, int) { return QtFuture::makeReadyFuture(recentItems); });
        // No list left from an earlier test in this process.
        RecentsCache::shared().refresh();
        EXPECT_TRUE(waitUntil([] { return !RecentsCache::shared().hasRefreshTask(); }));
        PinnedItemsService::shared().setItems({});
        ServerStore::shared().setConnections({});
        ServerStore::shared().setLastConnected({});
        ServerStore::shared().resetShownWorkspaceForTesting();
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        RemoteSessionRegistry::shared().clearDisconnectedKeysForTesting();
        ContextMenuPanel::shared().clearCallsForTesting();
        // The volumes as the machine has them, and the sidebar's drives with them, before the
        // test counts rebuilds.
        ASSERT_TRUE(test::refreshVolumesCache());
        app = std::make_unique<AppState>(local(tree.dir(QStringLiteral("start"))));
    }
    void TearDown() override
    {
        ContextMenuPanel::shared().dismiss();
        pages.clear();
        app.reset();
        second.reset();
        RemoteSessionRegistry::shared().setConnectScriptForTesting({});
        RecentsCache::setFetchSourceForTesting({});
        FileOperations::setWorkspaceOpenerForTesting({});
        FileOperations::setEjectForTesting({});
        MountTable::setShared(nullptr);
        drainPools();
        runQueuedCalls();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ThemeServiceTest::TearDown();
    }
    /// A page on the active tab of `window` (the test's window when none).
    StartPageView &page(AppState *window = nullptr)
    {
        BrowserState *pane = (window ? window : app.get())->activeTab();
        pages.push_back(std::make_unique<StartPageView>(pane));
        return *pages.back();
    }
    static QString collapsed(const char *id)
    {
        return StartPageView::collapsedKey(QLatin1String(id));
    }
    /// Installs a mount table read from these mountinfo lines.
    void mountTable(const QByteArray &lines)
    {
        table = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n" + lines));
        MountTable::setShared(table.get());
    }

    TempTree tree;
    test::MemorySecrets secrets; // no saved password, whatever keyring the session has
    std::unique_ptr<AppState> app;
    std::unique_ptr<AppState> second;
    std::unique_ptr<MountTable> table;
    std::vector<std::unique_ptr<StartPageView>> pages;
    QList<QUrl> opened;
    QList<QUrl> ejected;
    QList<FileItem> recentItems;
};

TEST_F(StartPageTest, SectionsCountsAndFlags)
{
    const RemoteConnection media = server(RemoteScheme::smb, "nas", "/Media");
    const RemoteConnection photos = server(RemoteScheme::smb, "nas", "/Photos");
    ASSERT_TRUE(test::refreshVolumesCache());
    const int volumes = int(VolumesCache::shared().volumes().size());
    ASSERT_GE(volumes, 1) << "the root is always a volume here";
    struct Case {
        const char *name;
        QList<RemoteConnection> servers;
        QSet<QString> hidden;
        QList<QUrl> pins;
        QList<QString> sections;
    };
    const QString v = QStringLiteral("volumes=%1").arg(volumes);
    const QList<QUrl> pins{local(tree.dir(QStringLiteral("p1"))), local(tree.dir(QStringLiteral("p2")))};
    const Case cases[] = {
        {"no server: quick access after the volumes", {}, {}, {}, {v, "quickAccess=6", "pinned=0", "recent=0"}},
        {"two servers", {media, photos}, {}, pins, {v, "servers=2", "quickAccess=6", "pinned=2", "recent=0"}},
        {"one hidden", {media, photos}, {photos.id()}, {}, {v, "servers=1", "quickAccess=6", "pinned=0", "recent=0"}},
        {"every server hidden", {media, photos}, {media.id(), photos.id()}, {}, {v, "quickAccess=6", "pinned=0", "recent=0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerStore::shared().setConnections(c.servers);
        ServerStore::shared().setHiddenIDsForTesting(c.hidden);
        PinnedItemsService::shared().setItems(c.pins);
        StartPageView &shown = page();
        EXPECT_EQ(ids(shown.sections()), c.sections);
        EXPECT_EQ(shown.section(QStringLiteral("quickAccess"))->collapsedKey(), collapsed("quickAccess"));
        pages.clear();
    }

    // The counts follow the models while the page is shown.
    ServerStore::shared().setHiddenIDsForTesting({});
    ServerStore::shared().setConnections({});
    StartPageView &shown = page();
    ServerStore::shared().setConnections({media});
    PinnedItemsService::shared().setItems(pins);
    EXPECT_EQ(ids(shown.sections()), (QList<QString>{v, "servers=1", "quickAccess=6", "pinned=2", "recent=0"}));
}

TEST_F(StartPageTest, FoldedFlagsAreGlobalAndTheRecentFrameKeepsItsHeight)
{
    StartPageView &first = page();
    second = std::make_unique<AppState>(local(tree.dir(QStringLiteral("other"))));
    StartPageView &other = page(second.get());
    first.section(QStringLiteral("pinned"))->toggle();
    EXPECT_EQ(defaults.boolValue(collapsed("pinned")), true);
    EXPECT_TRUE(other.section(QStringLiteral("pinned"))->isCollapsed()) << "another window's page";
    EXPECT_TRUE(page().section(QStringLiteral("pinned"))->isCollapsed()) << "a page made later";
    EXPECT_FALSE(other.section(QStringLiteral("recent"))->isCollapsed());

    // Recent: 280 when folded or short, at most 480 with a long list.
    StartPageView &shown = page();
    shown.resize(900, 900);
    shown.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.recentFrame()->height(), StartPageView::kRecentMinimumHeight) << "no items";
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 40; ++i) {
        FileItem item;
        item.name = QStringLiteral("item %1").arg(i);
        item.url = local(tree(item.name));
        item.lastOpenedDate = now.addSecs(-600 * i);
        recentItems << item;
    }
    RecentsCache::shared().refresh();
    EXPECT_TRUE(waitUntil([&] { return shown.recent()->display() == ActivitySection::Display::list; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.recentFrame()->height(), StartPageView::kRecentMaximumHeight);
    EXPECT_EQ(shown.section(QStringLiteral("recent"))->count(), 40);
    shown.section(QStringLiteral("recent"))->toggle();
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return shown.recentFrame()->height() == StartPageView::kRecentMinimumHeight;
    })) << "folded, it still takes 280";
    EXPECT_EQ(shown.section(QStringLiteral("recent"))->y(), 0) << "its header at the top";
}

/// The Favorites grid keeps its drop ring in a margin of its own; its cards still sit where
/// Quick Access puts its own: as far in, as close under the header, and 22 above the next section.
TEST_F(StartPageTest, FavoritesCardsLineUpWithTheOtherSections)
{
    PinnedItemsService::shared().setItems({local(tree.dir(QStringLiteral("a"))), local(tree.dir(QStringLiteral("b")))});
    StartPageView &shown = page();
    shown.resize(900, 1100);
    shown.show();
    QCoreApplication::processEvents();
    const auto box = [&](const QWidget *widget) { return QRect(widget->mapTo(&shown, QPoint(0, 0)), widget->size()); };
    ASSERT_FALSE(shown.quickAccess()->cards().isEmpty());
    ASSERT_EQ(shown.pinnedGrid()->grid()->cards().size(), 2);
    const QRect quickCard = box(shown.quickAccess()->cards().constFirst());
    const QRect quickLast = box(shown.quickAccess()->cards().constLast());
    const QRect pinCard = box(shown.pinnedGrid()->grid()->cards().constFirst());
    const QRect quickHeader = box(shown.section(QStringLiteral("quickAccess"))->header());
    const QRect pinHeader = box(shown.section(QStringLiteral("pinned"))->header());
    const QRect recentHeader = box(shown.section(QStringLiteral("recent"))->header());
    EXPECT_EQ(pinCard.left(), quickCard.left());
    EXPECT_EQ(pinCard.top() - pinHeader.bottom(), quickCard.top() - quickHeader.bottom());
    EXPECT_EQ(pinHeader.top() - quickLast.bottom() - 1, StartPageView::kSpacing);
    EXPECT_EQ(recentHeader.top() - pinCard.bottom() - 1, StartPageView::kSpacing);

    // Folded, the header alone stands 22 above Recent; unfolded again, the cards do.
    CollapsibleSection *favorites = shown.section(QStringLiteral("pinned"));
    favorites->toggle();
    EXPECT_TRUE(waitUntil([&] { return !shown.pinnedGrid()->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(box(shown.section(QStringLiteral("recent"))->header()).top() - box(favorites->header()).bottom() - 1,
              StartPageView::kSpacing);
    favorites->toggle();
    QCoreApplication::processEvents();
    EXPECT_EQ(box(shown.section(QStringLiteral("recent"))->header()).top() - box(shown.pinnedGrid()->grid()->cards().constFirst()).bottom() - 1,
              StartPageView::kSpacing);
}

TEST_F(StartPageTest, OpeningFoldersFilesAndItemsOnAShare)
{
    const QString folder = tree.dir(QStringLiteral("Projects"));
    const QString file = tree.file(QStringLiteral("notes.txt"), "n");
    const QString share = tree.dir(QStringLiteral("share"));
    const QString onShare = tree.dir(QStringLiteral("share/Films"));
    QByteArray escaped = share.toUtf8();
    mountTable("2 1 0:50 / " + escaped + " rw - cifs //nas/share rw\n");
    ThreadRecordingCalls calls;
    calls.watched = escaped;
    platform::FileSystemCalls::setShared(&calls);

    BrowserState *pane = app->activeTab();
    StartPageView &shown = page();
    pane->navigate(StartPage::pageURL(), true, false);
    runQueuedCalls();
    struct Case {
        const char *name;
        QString path;
        bool navigates;
    };
    const Case cases[] = {
        {"a folder", folder, true},
        {"a file", file, false},
        {"an item that cannot be read", tree(QStringLiteral("gone")), false},
        {"a folder on a share", onShare, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        shown.open(local(c.path));
        if (c.navigates) {
            EXPECT_TRUE(waitUntil([&] { return pane->currentURL() == local(c.path); }));
            EXPECT_TRUE(opened.isEmpty());
            pane->goBack();
            EXPECT_EQ(pane->currentURL(), StartPage::pageURL()) << "Back returns to the page";
        } else {
            EXPECT_EQ(opened, QList<QUrl>{local(c.path)});
            EXPECT_EQ(pane->currentURL(), StartPage::pageURL());
        }
    }
    platform::FileSystemCalls::setShared(nullptr);
    ASSERT_FALSE(calls.offGuiThread.isEmpty());
    EXPECT_FALSE(calls.offGuiThread.contains(false)) << "the share is read on the pool only";
}

TEST_F(StartPageTest, ContextMenuAndServerSelection)
{
    const QString file = tree.file(QStringLiteral("report.txt"), "r");
    const QString other = tree.file(QStringLiteral("other.txt"), "o");
    const RemoteConnection media = server(RemoteScheme::smb, "nas", "/Media");
    ServerStore::shared().setConnections({media});
    BrowserState *pane = app->activeTab();
    StartPageView &shown = page();
    pane->setSelection({local(other)});

    shown.showContextMenu(local(file));
    runQueuedCalls();
    EXPECT_EQ(pane->selection(), QSet<QUrl>{local(file)}) << "the only selection";
    ASSERT_FALSE(ContextMenuPanel::shared().calls().empty());
    EXPECT_EQ(ContextMenuPanel::shared().calls().back().kind, ContextMenuPanel::Call::Kind::fileMenu);
    ASSERT_TRUE(ContextMenuPanel::shared().lastFileMenu());
    EXPECT_EQ(ContextMenuPanel::shared().lastFileMenu()->selection.url, local(file));
    ContextMenuPanel::shared().dismiss();

    ContextMenuPanel::shared().clearCallsForTesting();
    shown.showContextMenu(local(tree(QStringLiteral("vanished.txt"))));
    runQueuedCalls();
    EXPECT_TRUE(ContextMenuPanel::shared().calls().empty()) << "nothing for an item that is gone";
    EXPECT_EQ(pane->selection(), QSet<QUrl>{local(file)}) << "the selection stays";

    // A server card's selection empties the file selection; a right click keeps the card
    // selected; a click on a file clears it.
    ASSERT_EQ(shown.serversBar()->cards().size(), 1);
    ServerCard *card = shown.serversBar()->cards().constFirst();
    card->resize(ServerCard::kWidth, card->sizeHint().height());
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, card->height() / 2));
    EXPECT_EQ(shown.selectedServerID(), media.id());
    EXPECT_TRUE(card->isSelected());
    EXPECT_TRUE(pane->selection().isEmpty());
    shown.showContextMenu(local(file));
    runQueuedCalls();
    EXPECT_EQ(shown.selectedServerID(), media.id());
    EXPECT_EQ(pane->selection(), QSet<QUrl>{local(file)});
    ContextMenuPanel::shared().dismiss();
    shown.select(local(other));
    EXPECT_FALSE(shown.selectedServerID());
    EXPECT_FALSE(card->isSelected());
    EXPECT_EQ(pane->selection(), QSet<QUrl>{local(other)});
}

TEST_F(StartPageTest, ConnectingNotesSuccessAndAsksAgainAfterAFailure)
{
    const RemoteConnection box = server(RemoteScheme::sftp, "box", "/home", QStringLiteral("me"));
    ServerStore::shared().setConnections({box});
    bool succeed = true;
    QStringList passwords;
    RemoteSessionRegistry::shared().setConnectScriptForTesting(
        [&](const RemoteConnection &, const QString &password) -> QFuture<RemoteSessionRegistry::Connected> {
            passwords << password;
            if (succeed)
                return QtFuture::makeReadyFuture(RemoteSessionRegistry::Connected());
            return QtFuture::makeReadyFuture(
                RemoteSessionRegistry::Connected(std::unexpected(RemoteError::network(61))));
        });
    second = std::make_unique<AppState>(local(tree.dir(QStringLiteral("other"))));
    StartPageView &shown = page();

    // A double click on the card connects, with the spinner until it is settled.
    ServerCard *card = shown.serversBar()->cards().constFirst();
    QSignalSpy settled(card, &ServerCard::connectFinished);
    card->performAction();
    EXPECT_TRUE(waitUntil([&] { return settled.size() == 1; }));
    EXPECT_EQ(ServerStore::shared().lastConnected().keys(), QList<QString>{box.id()});
    const QDateTime connectedAt = ServerStore::shared().lastConnected().value(box.id());
    EXPECT_EQ(passwords, QStringList{QString()}) << "no password stored";
    EXPECT_TRUE(waitUntil([&] { return app->activeTab()->currentURL() == box.url(); })) << "the pane shows the server";
    EXPECT_FALSE(app->pendingServerConnect());

    succeed = false;
    RemoteSessionRegistry::shared().closeSessionsForTesting();
    QCoro::Task<> attempt = shown.connectServer(box);
    EXPECT_TRUE(waitUntil([&] { return app->pendingServerConnect().has_value(); }));
    const ServerConnectRequest request = *app->pendingServerConnect();
    EXPECT_EQ(request.connection, box);
    EXPECT_EQ(request.password, QString());
    EXPECT_EQ(request.mode, ServerSheetMode::reconnect);
    EXPECT_FALSE(request.focusName);
    ASSERT_TRUE(request.failure);
    EXPECT_EQ(request.failure->title, QStringLiteral("box refused the connection on port 22."));
    EXPECT_EQ(request.failure->code, QStringLiteral("WF-NET-61"));
    EXPECT_FALSE(request.id.isNull());
    EXPECT_FALSE(second->pendingServerConnect()) << "only this window asks";
    EXPECT_EQ(ServerStore::shared().lastConnected(), (QHash<QString, QDateTime>{{box.id(), connectedAt}})) << "a failure notes nothing";
}

TEST_F(StartPageTest, DisconnectingMovesOnlyThisWindowsTabsOnTheServer)
{
    const QString media = tree.dir(QStringLiteral("mnt/Media"));
    const QString media2 = tree.dir(QStringLiteral("mnt/Media 2"));
    const QString whole = tree.dir(QStringLiteral("mnt/nas"));
    tree.dir(QStringLiteral("mnt/Media/Films"));
    tree.dir(QStringLiteral("mnt/Media 2/Films"));
    const QString plain = tree.dir(QStringLiteral("plain"));
    const QByteArray mnt = tree(QStringLiteral("mnt")).toUtf8();
    mountTable("2 1 0:50 / " + mnt + "/Media rw - cifs //nas/Media rw\n"
               "3 1 0:51 / " + mnt + "/Media\\0402 rw - cifs //nas/Media\\0402 rw\n"
               "4 1 0:52 / " + mnt + "/nas rw - cifs //nas/nas rw\n");
    const RemoteConnection sftp = server(RemoteScheme::sftp, "nas", "/home", QStringLiteral("me"));
    const RemoteConnection share = server(RemoteScheme::smb, "nas", "/Media");
    const RemoteConnection host = server(RemoteScheme::smb, "nas", "/");
    const RemoteConnection unmounted = server(RemoteScheme::smb, "nas", "/Photos");
    const QList<QUrl> locations{
        QUrl(QStringLiteral("sftp://me@nas:22/home")), local(media + QStringLiteral("/Films")),
        local(media2 + QStringLiteral("/Films")),       QUrl(QStringLiteral("sftp://me@nas/srv")),
        local(whole),
    };
    struct Case {
        const char *name;
        RemoteConnection server;
        QList<int> moved;
        QStringList disconnectedKeys;
        QList<QUrl> ejected;
    };
    const Case cases[] = {
        {"sftp: the two tabs on its session", sftp, {0, 3}, {sftp.sessionKey()}, {}},
        {"smb Media: not the tab in Media 2", share, {1}, {}, {local(media)}},
        {"a server whose path is /: the share named by its host", host, {4}, {}, {local(whole)}},
        {"a share not mounted: nothing moves, nothing is ejected", unmounted, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app = std::make_unique<AppState>(locations.constFirst());
        for (qsizetype i = 1; i < locations.size(); ++i)
            app->addTab(locations.at(i));
        second = std::make_unique<AppState>(locations.constFirst());
        second->addTab(local(media + QStringLiteral("/Films")));
        app->addTab(local(plain));
        RemoteSessionRegistry::shared().clearDisconnectedKeysForTesting();
        ejected.clear();
        StartPageView &shown = page();
        // The volumes list reads the table on the pool; a reading still on its way would
        // rebuild the sidebar a second time.
        ASSERT_TRUE(refreshVolumesCache());
        runQueuedCalls();
        QSignalSpy rebuilt(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged);
        shown.disconnectServer(c.server);
        runQueuedCalls();
        QList<int> moved;
        for (int i = 0; i < int(app->tabs().size()); ++i) {
            if (app->tabs().at(i)->currentURL() == StartPage::pageURL())
                moved << i;
        }
        EXPECT_EQ(moved, c.moved);
        for (const int i : c.moved)
            EXPECT_FALSE(app->tabs().at(i)->backStack().isEmpty()) << "with history";
        EXPECT_EQ(RemoteSessionRegistry::shared().disconnectedKeysForTesting(), c.disconnectedKeys);
        EXPECT_EQ(ejected, c.ejected);
        EXPECT_EQ(rebuilt.size(), 1) << "the sidebar rebuilt once";
        for (const BrowserState *tab : second->tabs())
            EXPECT_NE(tab->currentURL(), StartPage::pageURL()) << "another window's tabs stay";
        pages.clear();
    }
}

TEST_F(StartPageTest, VolumeCardsShowCapacityAndOfferEject)
{
    VolumesCache::Volume root;
    root.url = local(QStringLiteral("/"));
    root.name = QStringLiteral("File System");
    root.isRoot = true;
    root.totalBytes = 500'000'000'000;
    root.availableBytes = 120'500'000'000;
    VolumesCache::Volume stick = root;
    stick.url = local(QStringLiteral("/media/me/STICK"));
    stick.name = QStringLiteral("STICK");
    stick.isRoot = false;
    stick.isRemovable = stick.isEjectable = true;
    stick.totalBytes = 16'000'000'000;
    stick.availableBytes = 4'000'000'000;
    EXPECT_EQ(VolumeCard::capacityText(stick), QStringLiteral("4 GB free of 16 GB"));
    VolumeCard card(stick, false, {}, {});
    QMenu menu;
    card.fillMenu(menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().constFirst()->text(), QStringLiteral("Eject “STICK”"));
    menu.actions().constFirst()->trigger();
    EXPECT_TRUE(waitUntil([&] { return ejected == QList<QUrl>{stick.url}; }));
    QMenu none;
    VolumeCard(root, false, {}, {}).fillMenu(none);
    EXPECT_TRUE(none.isEmpty()) << "the root is not ejected";

    // The page shows the shared cache's list, the root first, each with its capacity.
    ASSERT_TRUE(test::refreshVolumesCache());
    StartPageView &shown = page();
    ASSERT_FALSE(shown.volumesBar()->cards().isEmpty());
    EXPECT_TRUE(shown.volumesBar()->cards().constFirst()->volume().isRoot);
    EXPECT_TRUE(shown.volumesBar()->cards().constFirst()->subtitle().contains(QStringLiteral(" free of ")));
}

TEST_F(StartPageTest, Look)
{
    const QString out = qEnvironmentVariable("WF_LOOK_DIR");
    const QString home = platform::homeFolderPath();
    for (const char *name : {"Documents", "Pictures", "Projects"})
        QDir().mkpath(home + u'/' + QLatin1String(name));
    const RemoteConnection nas = server(RemoteScheme::smb, "nas.local", "/Media", std::nullopt, "Media Library");
    const RemoteConnection box = server(RemoteScheme::sftp, "build-box", "/", QStringLiteral("me"));
    const QDateTime now = QDateTime::currentDateTime();
    const auto item = [&](const QString &path, qint64 secondsAgo) {
        FileItem made;
        made.url = local(path);
        made.name = platform::lastPathComponent(path);
        made.lastOpenedDate = now.addSecs(-secondsAgo);
        return made;
    };
    recentItems = {item(home + QStringLiteral("/Documents/Budget.ods"), 300), item(home + QStringLiteral("/Notes.txt"), 5000),
                   item(home + QStringLiteral("/Pictures/Harbour.jpg"), 90'000),
                   item(home + QStringLiteral("/Projects/site/index.html"), 20 * 86'400)};
    for (const auto &[look, themeID, side] : {std::tuple{"light", std::optional<const char *>(), ColorScheme::light},
                                              std::tuple{"palette", std::optional<const char *>("nightshade"), ColorScheme::dark}}) {
        SCOPED_TRACE(look);
        use(themeID, side);
        ServerStore::shared().setConnections({nas, box});
        PinnedItemsService::shared().setItems({local(home + QStringLiteral("/Documents")), local(home + QStringLiteral("/Projects")),
                                               local(QStringLiteral("/usr"))});
        RecentsCache::shared().refresh();
        StartPageView &shown = page();
        // Watched before the page shows: the pins may load while Recent is still being waited for.
        QSignalSpy pinsLoaded(shown.pinnedGrid(), &PinnedGrid::loaded);
        shown.resize(900, 1180);
        shown.show();
        shown.selectServer(nas);
        EXPECT_TRUE(waitUntil([&] { return shown.recent()->display() == ActivitySection::Display::list; }));
        EXPECT_TRUE(waitUntil([&] { return !pinsLoaded.isEmpty(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_EQ(ids(shown.sections()).size(), 5);
        EXPECT_TRUE(shown.serversBar()->cards().constFirst()->isSelected());
        if (!out.isEmpty())
            shown.grab().save(QStringLiteral("%1/start-page-%2.png").arg(out, QLatin1String(look)));
        pages.clear();
    }
}

// The page takes the keyboard onto its first control, a named one, never onto its scroller:
// a screen reader would land on a nameless filler.
TEST_F(StartPageTest, TheKeyboardLandsOnANamedControlNotOnTheScroller)
{
    StartPageView &shown = page();
    for (const QScrollArea *area : shown.findChildren<QScrollArea *>())
        EXPECT_NE(area->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << area->objectName().toStdString();
    QWidget *first = nullptr;
    for (QWidget *widget = shown.nextInFocusChain(); widget && widget != &shown && !first; widget = widget->nextInFocusChain()) {
        if (shown.isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisibleTo(&shown)
            && widget->isEnabled())
            first = widget;
    }
    ASSERT_TRUE(first);
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(first);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->text(QAccessible::Name).isEmpty()) << first->metaObject()->className();
}

} // namespace
} // namespace wf::test

