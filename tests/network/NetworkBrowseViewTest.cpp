// The Network page offscreen: its sections and widths, the selection in the pane's location,
// the empty page, reload and connect, the detail, and the tiles and rows of shares, with a
// demo model or a live one on scripted hooks.
#include "app/AppState.h"
#include "app/ServerStoreHooks.h"
#include "browser/BrowserState.h"
#include "model/MountTable.h"
#include "model/ViewMode.h"
#include "model/locations/ServerStore.h"
#include "network/NetworkPageLocation.h"
#include "network/widgets/NetworkBrowseView.h"
#include "network/widgets/NetworkComputerDetail.h"
#include "network/widgets/NetworkComputerRow.h"
#include "network/widgets/NetworkShareButtons.h"
#include "network/widgets/NetworkShareTile.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/ShareMounter.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerConnectRequest.h"
#include "operations/widgets/TransferGauges.h"
#include "window/NetworkModel.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>

#include "network/widgets/NetworkConnectSheet.h"
#include "platform/GvfsMounts.h"
#include "support/MemorySecrets.h"
#include "support/SambaChild.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {

NetworkComputer computer(const QString &name, bool yours, QList<NetworkShareEntry> shares = {},
                         NetworkComputer::Status status = NetworkComputer::Status::idle())
{
    return {NetworkDirectory::hostKey(name), name, name, NetworkComputer::Kind::desktop, yours, std::move(shares), status};
}

NetworkShareEntry share(const QString &name, std::optional<QUrl> mounted = {}, std::optional<QString> savedID = {},
                        std::optional<qint64> free = {}, std::optional<qint64> total = {})
{
    return {name, std::move(mounted), free, total, std::move(savedID)};
}

/// A window whose pane is on the Network page, and that page with its model.
struct Page {
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    AppState app{networkPageURL()};
    NetworkModel *model = nullptr;
    std::unique_ptr<NetworkBrowseView> view;
    int scans = 0;
    int reads = 0;
    int browsing = 0;

    explicit Page(NetworkModel::Source source, QList<NetworkComputer> demo = {}, int width = 1000,
                  std::function<void(NetworkModel::Hooks &)> adjust = {})
    {
        NetworkModel::Hooks hooks = NetworkModel::liveHooks();
        hooks.hosts = [] { return QList<NetworkHost>(); };
        hooks.startBrowsing = [this] { ++browsing; };
        hooks.stopBrowsing = [this] { --browsing; };
        hooks.scan = [this] { ++scans; };
        hooks.discoveryRunning = [] { return true; };
        hooks.mountedShares = [this] {
            ++reads;
            return std::vector<NetworkDirectory::Mounted>();
        };
        hooks.answers = [](QString, int) -> QCoro::Task<bool> { co_return true; };
        hooks.resolveHost = [](QString name) -> QCoro::Task<QString> { co_return name; };
        hooks.listShares = [](QString, QString, QString) -> QCoro::Task<std::optional<QList<NetworkShare>>> { co_return std::nullopt; };
        if (adjust)
            adjust(hooks);
        auto made = std::make_unique<NetworkModel>(source, hooks, clock);
        model = made.get();
        if (source == NetworkModel::Source::demo)
            model->setDemoComputers(demo);
        view = std::make_unique<NetworkBrowseView>(app.activeBrowser(), std::move(made));
        view->resize(width, 600);
        view->show();
        settle();
    }

    BrowserState &pane() const { return *app.activeBrowser(); }
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return view->findChild<T *>(name);
    }
    /// Waits until the page has drawn its newest content (rebuilds are queued).
    void settle() const
    {
        EXPECT_TRUE(waitUntil([&] { return view->findChild<QWidget *>(QStringLiteral("network.empty")) || find(QStringLiteral("network.list")); }));
        QWidget *content = find(QStringLiteral("network.list")) ? find(QStringLiteral("network.list")) : find(QStringLiteral("network.empty"));
        EXPECT_TRUE(waitUntil([&] { return content->isVisible(); }));
        ManualTimeSourceDeliver();
    }
    static void ManualTimeSourceDeliver() { platform::ManualTimeSource::deliverQueuedCalls(); }
};

QStringList menuTexts(QMenu &menu)
{
    QStringList texts;
    for (QAction *action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

TEST(NetworkBrowseView, SectionsShowWhatIsYoursAndWhatIsNearby)
{
    {
        SCOPED_TRACE("only nearby");
        Page page(NetworkModel::Source::demo, {computer(QStringLiteral("Office"), false)});
        EXPECT_FALSE(page.find(QStringLiteral("network.yours")));
        QWidget *nearby = page.find(QStringLiteral("network.nearby"));
        ASSERT_TRUE(nearby);
        EXPECT_EQ(nearby->y(), 10) << "no space above, below the list's inset";
        EXPECT_EQ(nearby->height(), 22);
    }
    {
        SCOPED_TRACE("one of one's own");
        Page page(NetworkModel::Source::live);
        ServerStore::shared().setConnections({});
        page.model->setDemoComputers({});
        RemoteConnection saved;
        saved.scheme = RemoteScheme::smb;
        saved.host = QStringLiteral("nas");
        saved.path = QStringLiteral("/photos");
        ServerStore::shared().setConnections({saved});
        ASSERT_TRUE(waitUntil([&] { return page.find(QStringLiteral("network.yours")) && page.find(QStringLiteral("network.nearby")); }));
        QWidget *yours = page.find(QStringLiteral("network.yours"));
        QWidget *nearby = page.find(QStringLiteral("network.nearby"));
        QWidget *row = page.find(QStringLiteral("network.computer.nas"));
        ASSERT_TRUE(row);
        EXPECT_EQ(nearby->y(), row->geometry().bottom() + 1 + 2 + 10) << "10 px lower, after the rows' 2 px";
        EXPECT_LT(yours->y(), row->y());
        EXPECT_EQ(page.view->findChildren<NetworkComputerRow *>().size(), 1) << "no nearby rows";
        ServerStore::shared().setConnections({});
    }
    {
        SCOPED_TRACE("a demo model with one of one's own hides an empty Nearby");
        Page page(NetworkModel::Source::demo, {computer(QStringLiteral("nas"), true)});
        EXPECT_TRUE(page.find(QStringLiteral("network.yours")));
        EXPECT_FALSE(page.find(QStringLiteral("network.nearby")));
    }
}

TEST(NetworkBrowseView, TheListIsNarrowBelowSevenHundredSixtyPixels)
{
    Page page(NetworkModel::Source::demo, {computer(QStringLiteral("Office"), false)}, 759);
    EXPECT_EQ(page.find<QScrollArea>(QStringLiteral("network.list"))->width(), 200);
    page.view->resize(760, 600);
    ASSERT_TRUE(waitUntil([&] {
        QScrollArea *list = page.find<QScrollArea>(QStringLiteral("network.list"));
        return list && list->isVisible() && list->width() == 260;
    }));
}

TEST(NetworkBrowseView, TheSelectionLivesInThePanesLocation)
{
    const QList<NetworkComputer> computers = {computer(QStringLiteral("Alpha"), false), computer(QStringLiteral("Beta"), true),
                                              computer(QStringLiteral("Gamma"), true)};
    Page page(NetworkModel::Source::demo, computers);
    const auto selectedRow = [&] {
        QStringList selected;
        for (NetworkComputerRow *row : page.view->findChildren<NetworkComputerRow *>()) {
            if (row->isVisible() && row->isSelected())
                selected << row->computer().name;
        }
        return selected;
    };
    EXPECT_EQ(selectedRow(), QStringList{"Beta"}) << "the first of one's own";
    NetworkComputerRow *beta = page.find<NetworkComputerRow>(QStringLiteral("network.computer.beta"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(beta);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("selected"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Beta"));
    EXPECT_EQ(accessible->role(), QAccessible::Button);

    page.pane().navigate(networkComputerURL(QStringLiteral("Nobody")), false, false);
    ASSERT_TRUE(waitUntil([&] { return selectedRow() == QStringList{"Beta"}; })) << "a name of nobody: the fallback";

    const qsizetype history = page.pane().backStack().size();
    QTest::mouseClick(page.find<NetworkComputerRow>(QStringLiteral("network.computer.gamma")), Qt::LeftButton);
    EXPECT_EQ(page.pane().currentURL(), networkComputerURL(QStringLiteral("Gamma")));
    EXPECT_EQ(page.pane().backStack().size(), history + 1);
    ASSERT_TRUE(waitUntil([&] { return selectedRow() == QStringList{"Gamma"}; }));
    page.pane().goBack();
    ASSERT_TRUE(waitUntil([&] { return selectedRow() == QStringList{"Beta"}; })) << "Back returns to the previous computer";
}

TEST(NetworkBrowseView, TheEmptyPageSearchesFirstThenOffersReload)
{
    Page page(NetworkModel::Source::live);
    EXPECT_EQ(page.find<QLabel>(QStringLiteral("network.emptyTitle"))->text(), QStringLiteral("Looking for computers…"));
    EXPECT_TRUE(page.find(QStringLiteral("network.connectToServer")));
    EXPECT_FALSE(page.find(QStringLiteral("network.reload")));
    page.clock->advanceBy(2500ms);
    ASSERT_TRUE(waitUntil([&] {
        QLabel *title = page.find<QLabel>(QStringLiteral("network.emptyTitle"));
        return title && title->isVisible() && title->text() == QStringLiteral("No computers found");
    }));
    EXPECT_TRUE(page.find(QStringLiteral("network.connectToServer")));
    ASSERT_TRUE(page.find(QStringLiteral("network.reload")));

    // Reload scans, forgets the probes and reads the mounts once more.
    ASSERT_TRUE(waitUntil([&] { return page.reads == 1; })) << "the start's refresh";
    QTest::mouseClick(page.find<QAbstractButton>(QStringLiteral("network.reload")), Qt::LeftButton);
    EXPECT_EQ(page.scans, 1);
    EXPECT_TRUE(page.model->probed().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return page.reads == 2; }));
    EXPECT_EQ(page.browsing, 1);
    page.view->hide();
    EXPECT_EQ(page.browsing, 0) << "discovery stops while nobody looks";
    EXPECT_FALSE(page.model->started());
    page.view->show();
    EXPECT_EQ(page.browsing, 1);

    Page demo(NetworkModel::Source::demo);
    demo.view->reload();
    EXPECT_EQ(demo.scans, 0);
    EXPECT_EQ(demo.reads, 0);
}

TEST(NetworkBrowseView, WithoutDiscoveryTheEmptyPageSaysSoAndOffersConnectToServer)
{
    bool running = false;
    Page page(NetworkModel::Source::live, {}, 1000, [&](NetworkModel::Hooks &hooks) { hooks.discoveryRunning = [&] { return running; }; });
    EXPECT_EQ(page.find<QLabel>(QStringLiteral("network.emptyTitle"))->text(), QStringLiteral("Looking for computers…"));
    EXPECT_FALSE(page.find(QStringLiteral("network.emptyDetail"))) << "nothing is said before the first search ends";
    page.clock->advanceBy(2500ms);
    ASSERT_TRUE(waitUntil([&] {
        QLabel *title = page.find<QLabel>(QStringLiteral("network.emptyTitle"));
        return title && title->isVisible() && title->text() == QStringLiteral("Network discovery isn\u2019t running");
    }));
    QLabel *detail = page.find<QLabel>(QStringLiteral("network.emptyDetail"));
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_TRUE(detail->text().contains(QStringLiteral("Connect to Server"))) << detail->text().toStdString();
    EXPECT_GE(detail->height(), detail->heightForWidth(detail->width())) << "every wrapped line shows";
    QAbstractButton *connectButton = page.find<QAbstractButton>(QStringLiteral("network.connectToServer"));
    ASSERT_TRUE(connectButton);
    EXPECT_TRUE(connectButton->isVisible());
    EXPECT_NE(connectButton->focusPolicy(), Qt::NoFocus);

    // The daemon back: the page tells the plain empty result again.
    running = true;
    Q_EMIT BonjourBrowser::shared().discoveryRunningChanged();
    ASSERT_TRUE(waitUntil([&] {
        QLabel *title = page.find<QLabel>(QStringLiteral("network.emptyTitle"));
        return title && title->isVisible() && title->text() == QStringLiteral("No computers found");
    }));
    EXPECT_FALSE(page.find(QStringLiteral("network.emptyDetail")));
}

TEST(NetworkBrowseView, ConnectToServerAsksForANewServerOfTheLastScheme)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    defaults.setString(QStringLiteral("Wrenfold.settings.servers.lastScheme"), QStringLiteral("davs"));
    {
        Page page(NetworkModel::Source::demo);
        QTest::mouseClick(page.find<QAbstractButton>(QStringLiteral("network.connectToServer")), Qt::LeftButton);
        const std::optional<ServerConnectRequest> request = page.app.pendingServerConnect();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->connection.scheme, RemoteScheme::davs);
        EXPECT_TRUE(request->connection.host.isEmpty());
        EXPECT_EQ(request->connection.path, QStringLiteral("/"));
        EXPECT_EQ(request->mode, ServerSheetMode::connect);
        EXPECT_FALSE(request->focusName);
    }
    platform::DefaultsStore::setShared(nullptr);
}

TEST(NetworkBrowseView, TheDetailSaysHowMuchIsConnected)
{
    using Status = NetworkComputer::Status;
    const QUrl mounted = platform::fileUrl(QStringLiteral("/run/user/1000/gvfs/smb-share:server=nas,share=a"));
    const struct {
        Status status;
        QList<NetworkShareEntry> shares;
        QString line;
    } cases[] = {
        {Status::connecting(), {}, QStringLiteral("Connecting…")},
        {Status::unavailable(), {}, QStringLiteral("Unavailable")},
        {Status::idle(), {}, QStringLiteral("Not connected")},
        {Status::connected(1), {share(QStringLiteral("a"), mounted), share(QStringLiteral("b"))}, QStringLiteral("1 of 2 shares connected")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        Page page(NetworkModel::Source::demo, {computer(QStringLiteral("nas"), true, c.shares, c.status)});
        EXPECT_EQ(page.find<QLabel>(QStringLiteral("network.status"))->text(), c.line);
        EXPECT_EQ(page.find(QStringLiteral("network.ejectAll")) != nullptr, c.status.kind == Status::Kind::connected);
        EXPECT_TRUE(page.find(QStringLiteral("network.more")));
    }
}

TEST(NetworkBrowseView, AComputerWithoutSharesSaysWhy)
{
    Page page(NetworkModel::Source::demo, {computer(QStringLiteral("nas"), true, {}, NetworkComputer::Status::unavailable())});
    EXPECT_TRUE(page.find(QStringLiteral("network.tryAgain")));
    Page other(NetworkModel::Source::demo, {computer(QStringLiteral("nas"), true)});
    QAbstractButton *connect = other.find<QAbstractButton>(QStringLiteral("network.connect"));
    ASSERT_TRUE(connect);
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_TRUE(other.model->signIn());
    EXPECT_EQ(other.model->signIn()->id, QStringLiteral("nas"));
}

TEST(NetworkBrowseView, SharesAreRowsInListViewAndTilesOtherwise)
{
    const QUrl mounted = platform::fileUrl(QStringLiteral("/run/user/1000/gvfs/smb-share:server=nas,share=media"));
    Page page(NetworkModel::Source::demo,
              {computer(QStringLiteral("nas"), true,
                        {share(QStringLiteral("Media"), mounted, {}, 1'000'000'000, 2'000'000'000), share(QStringLiteral("Photos"))},
                        NetworkComputer::Status::connected(1))});
    ASSERT_EQ(page.view->findChildren<NetworkShareTile *>().size(), 2);
    EXPECT_TRUE(page.find(QStringLiteral("network.eject.media")));
    EXPECT_FALSE(page.find(QStringLiteral("network.eject.photos"))) << "a blank in its place";
    page.pane().setViewMode(ViewMode::list);
    ASSERT_TRUE(waitUntil([&] { return page.view->findChildren<NetworkShareRow *>().size() == 2; }));
    NetworkShareRow *row = page.find<NetworkShareRow>(QStringLiteral("network.share.photos"));
    ASSERT_TRUE(row && row->isVisible());
    EXPECT_EQ(row->height(), NetworkShareRow::kHeight);
    EXPECT_EQ(row->menuButton()->drawnOpacity(), 0.0) << "invisible until hovered";
    EXPECT_TRUE(row->menuButton()->isVisible()) << "yet in its place";
    EXPECT_EQ(page.find<NetworkComputerRow>(QStringLiteral("network.computer.nas"))->isSelected(), true) << "the selection stays";
}

TEST(NetworkBrowseView, SizeTextsAndShareMenus)
{
    const QUrl mounted = platform::fileUrl(QStringLiteral("/mnt/media"));
    const QString gigabyte = platform::formattedByteCount(1'000'000'000);
    const QString two = platform::formattedByteCount(2'000'000'000);
    EXPECT_EQ(share(QStringLiteral("m"), mounted, {}, 1'000'000'000, 2'000'000'000).sizeText(true), gigabyte + " free / " + two);
    EXPECT_EQ(share(QStringLiteral("m"), mounted, {}, 1'000'000'000, 2'000'000'000).sizeText(false), gigabyte + " free of " + two);
    EXPECT_EQ(share(QStringLiteral("m"), mounted, {}, 0, 0).sizeText(true), QString());
    EXPECT_EQ(share(QStringLiteral("m")).sizeText(true), QStringLiteral("Not connected"));

    RemoteConnection saved;
    saved.scheme = RemoteScheme::smb;
    saved.host = QStringLiteral("nas");
    saved.path = QStringLiteral("/photos");
    ServerStore::shared().setConnections({saved});
    const struct {
        const char *name;
        NetworkShareEntry entry;
        QStringList menu;
    } cases[] = {
        {"not mounted, saved", share(QStringLiteral("photos"), {}, saved.id()), {"Connect", "-", "Edit…", "Remove from Saved"}},
        {"saved, its server gone", share(QStringLiteral("photos"), {}, QStringLiteral("smb://gone/x")), {"Connect", "-", "Remove from Saved"}},
        {"mounted, not saved", share(QStringLiteral("media"), mounted), {"Open", "Eject"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMenu menu;
        NetworkShareParts{c.entry, computer(QStringLiteral("nas"), true), nullptr, nullptr}.fillMenu(menu);
        EXPECT_EQ(menuTexts(menu), c.menu);
    }
    ServerStore::shared().setConnections({});
}

TEST(NetworkBrowseView, AMountedTileOpensTheShare)
{
    TempTree tree;
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("media")));
    Page page(NetworkModel::Source::demo,
              {computer(QStringLiteral("nas"), true, {share(QStringLiteral("Media"), folder)}, NetworkComputer::Status::connected(1))});
    NetworkShareTile *tile = page.find<NetworkShareTile>(QStringLiteral("network.share.media"));
    ASSERT_TRUE(tile);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, 60));
    EXPECT_EQ(page.pane().currentURL(), folder);
}

TEST(NetworkBrowseView, NamesFromTheNetworkShowAsPlainElidedText)
{
    const QString longName(1000, u'x');
    Page page(NetworkModel::Source::demo, {computer(QStringLiteral("<b>x</b>"), true, {share(longName)})});
    QLabel *name = page.find<QLabel>(QStringLiteral("network.computerName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), QStringLiteral("<b>x</b>"));
    NetworkShareTile *tile = page.view->findChildren<NetworkShareTile *>().value(0);
    ASSERT_TRUE(tile);
    EXPECT_LE(tile->width(), NetworkComputerDetail::kTileMax);
    EXPECT_EQ(tile->accessibleName(), longName);
}

TEST(NetworkBrowseView, AShareThatConnectsSpinsAndTakesNoSecondClick)
{
    RemoteConnection saved;
    saved.scheme = RemoteScheme::smb;
    saved.host = QStringLiteral("nas");
    saved.path = QStringLiteral("/photos");
    ServerStore::shared().setConnections({saved});
    QPromise<void> gate;
    gate.start();
    const QFuture<void> held = gate.future();
    int connects = 0;
    Page page(NetworkModel::Source::live, {}, 1000, [&](NetworkModel::Hooks &hooks) {
        hooks.password = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        hooks.connect = [&, held](RemoteConnection, QString, std::function<void(const QUrl &)>) -> QCoro::Task<std::expected<QUrl, RemoteError>> {
            ++connects;
            co_await QFuture<void>(held);
            co_return std::unexpected(RemoteError::mountFailed(61));
        };
    });
    ASSERT_TRUE(waitUntil([&] { return page.find(QStringLiteral("network.share.photos")); }));
    QTest::mouseClick(page.find<QAbstractButton>(QStringLiteral("network.share.photos")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        NetworkShareTile *tile = page.find<NetworkShareTile>(QStringLiteral("network.share.photos"));
        return tile && tile->isVisible() && tile->findChild<SmallSpinner *>();
    })) << "a spinner while it connects";
    QTest::mouseClick(page.find<QAbstractButton>(QStringLiteral("network.share.photos")), Qt::LeftButton);
    EXPECT_EQ(connects, 1) << "a click while busy does nothing";
    gate.finish();
    ASSERT_TRUE(waitUntil([&] { return page.model->busy().isEmpty(); }));
    EXPECT_TRUE(page.model->signIn()) << "the failed connect asks for a sign-in";
    ServerStore::shared().setConnections({});
}

TEST(NetworkBrowseView, AnAddressWithoutAShareShowsThatComputersShares)
{
    runChildBesideSamba(QStringLiteral("NetworkBrowseView.DISABLED_AddressWithoutAShareChild"));
}

TEST(NetworkBrowseView, DISABLED_AddressWithoutAShareChild)
{
    AppState app(platform::fileUrl(QDir::homePath()));
    BrowserState *pane = app.activeBrowser();
    const qsizetype history = pane->backStack().size();
    const int mountCalls = platform::ShareMounter::shared().counts().mountCalls;
    RemoteConnection typed;
    typed.scheme = RemoteScheme::smb;
    typed.host = QStringLiteral("127.0.0.1");
    typed.port = qEnvironmentVariableIntValue(kSambaPortVariable);
    typed.path = QStringLiteral("/");
    const QString host = QStringLiteral("127.0.0.1:") + QString::number(*typed.port);
    const RemoteSessionRegistry::ShownLocation shown = finish(RemoteSessionRegistry::shared().connect(
        typed, QString(), [pane](const QUrl &location) { showServerLocation(location, *pane); }));
    ASSERT_TRUE(shown) << shown.error().debugDescription().toStdString();
    EXPECT_EQ(*shown, networkComputerURL(host));
    EXPECT_EQ(pane->currentURL(), networkComputerURL(host));
    EXPECT_EQ(pane->backStack().size(), history + 1);

    NetworkModel::Hooks hooks = NetworkModel::liveHooks();
    hooks.hosts = [] { return QList<NetworkHost>(); };
    hooks.startBrowsing = [] {};
    hooks.stopBrowsing = [] {};
    hooks.mountedShares = [] { return std::vector<NetworkDirectory::Mounted>(); }; // this machine's own mounts play no part
    auto model = std::make_unique<NetworkModel>(NetworkModel::Source::live, hooks, platform::TimeSource::system());
    NetworkModel *observed = model.get();
    NetworkBrowseView view(pane, std::move(model));
    view.resize(1000, 600);
    view.show();
    const QString id = NetworkDirectory::hostKey(host);
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<NetworkComputer> computer = observed->computerWithID(id);
        return computer && computer->shares.size() == 3;
    }, 60000)) << "listed while its page shows";
    QStringList names;
    const NetworkComputer listed = *observed->computerWithID(id);
    for (const NetworkShareEntry &entry : listed.shares)
        names << entry.name;
    EXPECT_EQ(names, (QStringList{"public", "team", "Team Files"}));
    ASSERT_TRUE(waitUntil([&] { return view.findChild<NetworkShareTile *>(QStringLiteral("network.share.team files")) != nullptr; }));
    EXPECT_EQ(platform::ShareMounter::shared().counts().mountCalls, mountCalls) << "no mount was asked for";

    pane->navigate(platform::fileUrl(QDir::homePath()), true, false);
    EXPECT_FALSE(observed->computerWithID(id)) << "gone once the pane leaves its page";
}

TEST(NetworkBrowseView, ConnectInTheSignInSheetMountsAndOpensTheClickedShare)
{
    runChildBesideSamba(QStringLiteral("NetworkBrowseView.DISABLED_SignInSheetMountsChild"));
}

TEST(NetworkBrowseView, DISABLED_SignInSheetMountsChild)
{
    qunsetenv("GIO_USE_VFS");
    GvfsSession session;
    if (!session.skipReason.isEmpty())
        GTEST_SKIP() << session.skipReason.toStdString();
    platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
    ASSERT_TRUE(gvfs && waitUntil([&] { return gvfs->hasDaemon(); }, 20000)) << "GVfs is not seen on the bus";
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    MemorySecrets secrets;
    installServerStoreHooks();
    ServerStore::shared().setConnections({});
    const auto cleanUp = qScopeGuard([&] {
        for (const platform::GvfsMounts::Mount &mount : gvfs->mounts())
            platform::ShareMounter::shared().unmount(mount).waitForFinished();
        ServerStore::shared().setConnections({});
        platform::DefaultsStore::setShared(nullptr);
    });

    const QString host = QStringLiteral("127.0.0.1:") + QString::number(qEnvironmentVariableIntValue(kSambaPortVariable));
    AppState app(networkComputerURL(host));
    BrowserState *pane = app.activeBrowser();
    NetworkModel::Hooks hooks = NetworkModel::liveHooks();
    hooks.hosts = [] { return QList<NetworkHost>(); };
    hooks.startBrowsing = [] {};
    hooks.stopBrowsing = [] {};
    auto made = std::make_unique<NetworkModel>(NetworkModel::Source::live, hooks, platform::TimeSource::system());
    NetworkModel *model = made.get();
    model->requestComputer(host);
    NetworkBrowseView view(pane, std::move(made));
    view.resize(1000, 600);
    view.show();
    const QString id = NetworkDirectory::hostKey(host);
    ASSERT_TRUE(waitUntil([&] { return view.findChild<QAbstractButton *>(QStringLiteral("network.share.team")) != nullptr; }, 60000));

    // The guest may list but not mount "team": the click asks for a sign-in.
    QTest::mouseClick(view.findChild<QAbstractButton *>(QStringLiteral("network.share.team")), Qt::LeftButton);
    NetworkConnectSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = view.signInSheet()) != nullptr && sheet->isVisible(); }, 60000));
    QPointer<NetworkConnectSheet> open(sheet);
    sheet->findChild<QRadioButton *>(QStringLiteral("network.registered"))->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->findChild<QCheckBox *>(QStringLiteral("network.remember"))->isEnabled(); }))
        << "the memory keyring answers";
    sheet->findChild<QCheckBox *>(QStringLiteral("network.remember"))->setChecked(true);
    sheet->findChild<QLineEdit *>(QStringLiteral("network.signInName"))->setText(qEnvironmentVariable(kSambaUserVariable));

    struct Attempt {
        const char *name;
        QString password;
        bool mounts;
    };
    const Attempt attempts[] = {{"a wrong password", QStringLiteral("not-the-password"), false},
                                {"the right password", SambaServer::password(), true}};
    for (const Attempt &attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        ASSERT_TRUE(open);
        QLineEdit *password = sheet->findChild<QLineEdit *>(QStringLiteral("network.signInPassword"));
        password->setText(attempt.password);
        QTest::keyClick(password, Qt::Key_Return);
        if (!attempt.mounts) {
            ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy() && !sheet->error().isEmpty(); }, 60000));
            EXPECT_TRUE(sheet->isVisible()) << "the sheet stays";
            EXPECT_EQ(sheet->error(), QStringLiteral("That name or password did not work."));
            EXPECT_EQ(secrets.store.count(), 0) << "nothing kept after a failure";
            EXPECT_TRUE(ServerStore::shared().connections().isEmpty());
            EXPECT_EQ(pane->currentURL(), networkComputerURL(host));
            continue;
        }
        // One step: mounted, opened in the pane, and the sheet gone.
        ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }, 60000)) << (open ? open->error().toStdString() : "");
        ASSERT_TRUE(waitUntil([&] { return pane->currentURL().isLocalFile(); }, 60000));
        EXPECT_TRUE(platform::isSameOrInside(pane->currentURL().toLocalFile(), session.root())) << pane->currentURL().toString().toStdString();
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<NetworkComputer> computer = model->computerWithID(id);
            return computer && computer->connectedCount() == 1;
        }, 60000));
        ASSERT_EQ(ServerStore::shared().connections().size(), 1);
        const QString saved = ServerStore::shared().connections().first().id();
        EXPECT_TRUE(waitUntil([&] { return secrets.serverPassword(saved) == SambaServer::password(); }, 20000))
            << "kept, as Remember was on";
    }
}
