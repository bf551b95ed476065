// The Network page's model against scripted discovery, listings, probes, mounts and ejects, on
// a manual clock, with the saved servers' passwords in a memory keyring.
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/locations/ServerStore.h"
#include "model/MountTable.h"
#include "network/NetworkPageStatus.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "remote/RemoteError.h"
#include "ui/IslandNoticeService.h"
#include "window/NetworkModel.h"

#include "support/MemorySecrets.h"
#include "support/QtPrinters.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QMutex>
#include <QtCore/QPromise>
#include <QtCore/QSemaphore>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {

// Leaves the port unset, so the URL carries none; without a user the connection is a guest's.
RemoteConnection smbServer(const QString &host, const QString &path, std::optional<QString> user = std::nullopt)
{
    RemoteConnection server;
    server.scheme = RemoteScheme::smb;
    server.host = host;
    server.path = path;
    server.user = std::move(user);
    return server;
}

// Each test fills the fields below with what the network should answer, and the hooks log what the
// model asked. The hooks read those fields when called, so a test can change the answers after the
// model is built.
class NetworkModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store and the status are shared by the whole process, so what an earlier test left
        // there would show up as extra computers or counts.
        ServerStore::shared().setConnections({});
        NetworkPageStatus::shared().setConnected(std::nullopt);
        hooks = NetworkModel::liveHooks(); // the keyring's password, from the memory store
        hooks.hosts = [this] { return hosts; };
        hooks.startBrowsing = [this] { ++browsing; };
        hooks.stopBrowsing = [this] { --browsing; };
        hooks.scan = [this] { ++scans; };
        hooks.resolveHost = [](QString name) -> QCoro::Task<QString> { co_return name; };
        // Logs "host|user|password", so a guest listing of Office reads "Office||". The log is
        // written before the gate, the answer is looked up after it. A host missing from shares
        // answers nullopt, which is a failed listing and not an empty one.
        hooks.listShares = [this](QString host, QString user, QString password) -> QCoro::Task<std::optional<QList<NetworkShare>>> {
            listings << QStringList{host, user, password}.join(u'|');
            // Awaits its own copy of the future, so a test may reset the optional while a listing
            // is still suspended here.
            if (listingGate)
                co_await QFuture<void>(*listingGate);
            co_return shares.value(host);
        };
        // Every host answers unless it is in silent, which is matched by host alone, without the
        // port.
        hooks.answers = [this](QString host, int port) -> QCoro::Task<bool> {
            probes << host + u':' + QString::number(port);
            co_return !silent.contains(host);
        };
        hooks.mountedShares = [this] {
            // exchange takes the flag down, so one read is held and later ones pass. The wait
            // comes before the lock: a read held with the lock would block the eject hook and
            // setMounts.
            if (holdNextRead.exchange(false))
                heldRead.acquire();
            QMutexLocker lock(&mountsLock);
            // Counted after the hold, so a held read is missing from reads until it is released.
            ++reads;
            return mounts;
        };
        // Logs the URL and password before the gate, then fails with connectFailure if that is
        // set. Success shows a folder under mounts/ and returns it, but leaves the mounts list
        // alone, so a later refresh does not report the share as mounted.
        hooks.connect = [this](RemoteConnection connection, QString password,
                               std::function<void(const QUrl &)> show) -> QCoro::Task<std::expected<QUrl, RemoteError>> {
            connects << connection.url().toString() + u'|' + password;
            if (connectGate)
                co_await QFuture<void>(*connectGate);
            if (connectFailure)
                co_return std::unexpected(*connectFailure);
            const QUrl folder = platform::fileUrl(m_tree.dir(QStringLiteral("mounts/") + connection.shareName()));
            show(folder);
            co_return folder;
        };
        // Always succeeds, and takes the volume out of the list that the next mount read returns.
        hooks.eject = [this](QUrl volume) -> QCoro::Task<std::expected<void, QString>> {
            ejects << volume;
            {
                QMutexLocker lock(&mountsLock);
                std::erase_if(mounts, [&](const NetworkDirectory::Mounted &m) { return m.url == volume; });
            }
            co_return std::expected<void, QString>();
        };
    }

    // A model local to the test body is gone by now, so clearing the shared state reaches no model
    // that could publish a count again.
    void TearDown() override
    {
        ServerStore::shared().setConnections({});
        NetworkPageStatus::shared().setConnected(std::nullopt);
    }

    std::unique_ptr<NetworkModel> makeModel(NetworkModel::Source source = NetworkModel::Source::live)
    {
        return std::make_unique<NetworkModel>(source, hooks, clock);
    }

    // The folder follows from the share name alone: two hosts with a share of the same name would
    // get the same URL, and ejecting one would remove both.
    NetworkDirectory::Mounted mountOf(const QString &host, const QString &name)
    {
        return {host, name, platform::fileUrl(m_tree.dir(QStringLiteral("mnt/") + name)), 10, 20};
    }
    void setMounts(std::vector<NetworkDirectory::Mounted> list)
    {
        QMutexLocker lock(&mountsLock);
        mounts = std::move(list);
    }
    TempTree m_tree;
    MemorySecrets secrets;
    // Moves only when a test calls advanceBy, so the limits of 2.5 s and 30 s are tested to the
    // edge without waiting.
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    NetworkModel::Hooks hooks;
    QList<NetworkHost> hosts;
    QHash<QString, std::optional<QList<NetworkShare>>> shares;
    QSet<QString> silent;
    std::optional<RemoteError> connectFailure;
    std::optional<QFuture<void>> listingGate; ///< holds the listings until it finishes
    std::optional<QFuture<void>> connectGate; ///< holds the connects until it finishes
    QStringList listings, probes, connects;
    QList<QUrl> ejects;
    // Starts minus stops, so 1 means a single viewer is running.
    int browsing = 0;
    int scans = 0;
    // Guards mounts, which the mount read may reach from another thread while the test changes it.
    QMutex mountsLock;
    std::vector<NetworkDirectory::Mounted> mounts;
    std::atomic<int> reads{0};
    // Set to hold the next mount read; it falls back to false when a read has taken it, which
    // tells the test that the read has begun.
    std::atomic<bool> holdNextRead{false};
    QSemaphore heldRead;
};

QList<NetworkShare> named(std::initializer_list<const char *> names)
{
    QList<NetworkShare> list;
    for (const char *name : names)
        list.append({QString::fromUtf8(name)});
    return list;
}

// Keeps the model's order, so comparing the result checks the sorting as well.
QStringList shareNames(const NetworkComputer &computer)
{
    QStringList names;
    for (const NetworkShareEntry &share : computer.shares)
        names << share.name;
    return names;
}

} // namespace

// The first model finds nobody and ends its search by the clock, at 2499 + 1 = 2500 ms. The second
// gets a computer while its clock stands still, so the computer alone must end the search.
TEST_F(NetworkModelTest, LookingForComputersEndsAfterTwoAndAHalfSecondsOrAtTheFirstComputer)
{
    const std::unique_ptr<NetworkModel> model = makeModel();
    QSignalSpy ended(model.get(), &NetworkModel::isFirstSearchChanged);
    model->start();
    model->start();
    EXPECT_EQ(browsing, 1) << "one viewer however often it starts";
    clock->advanceBy(2499ms);
    EXPECT_TRUE(model->isFirstSearch());
    clock->advanceBy(1ms);
    EXPECT_FALSE(model->isFirstSearch());
    EXPECT_EQ(ended.count(), 1);

    const std::unique_ptr<NetworkModel> other = makeModel();
    other->start();
    hosts = {{QStringLiteral("Office"), true, false, std::nullopt, std::nullopt}};
    other->rebuild();
    EXPECT_FALSE(other->isFirstSearch()) << "a computer ends it at once";
}

TEST_F(NetworkModelTest, SharesAreListedOnceAndAnEmptyListingOfAComputerWithSharesAsksNoSignIn)
{
    hosts = {{QStringLiteral("Office"), true, false, std::nullopt, std::nullopt}};
    ServerStore::shared().setConnections({smbServer(QStringLiteral("nas"), QStringLiteral("/photos"))});
    shares.insert(QStringLiteral("Office"), named({"Music", "docs"}));
    shares.insert(QStringLiteral("nas"), QList<NetworkShare>());
    const std::unique_ptr<NetworkModel> model = makeModel();
    // The ID is the name in lower case, while the listing below goes to "Office" as it was
    // announced.
    const NetworkComputer office = *model->computerWithID(QStringLiteral("office"));
    QPromise<void> gate;
    gate.start();
    // Holds the first listing open, so the second loadShares surely arrives while one is running.
    listingGate = gate.future();
    model->loadShares(office);
    EXPECT_TRUE(model->loading().contains(QStringLiteral("office")));
    model->loadShares(office);
    gate.finish();
    // The held listing has its own copy of the future; without the reset, later listings would go
    // through this gate too.
    listingGate.reset();
    ASSERT_TRUE(waitUntil([&] { return model->loading().isEmpty(); }));
    // The server named Music first; the model sorts without regard to case, so docs leads.
    EXPECT_EQ(shareNames(*model->computerWithID(QStringLiteral("office"))), (QStringList{"docs", "Music"}));
    EXPECT_EQ(listings, QStringList{"Office||"}) << "one guest listing while one runs";

    // clearProbed forgets the probes, not the listings, so the computer is not asked again.
    model->clearProbed();
    model->loadShares(office);
    EXPECT_EQ(listings.size(), 1) << "listed once for the page's life, also after a reload";

    // The saved computer lists nothing: it shows its saved share, so no sign-in is asked.
    model->loadShares(*model->computerWithID(QStringLiteral("nas")));
    // loading() alone could be empty because nothing had started; the second log entry proves that
    // nas was asked.
    ASSERT_TRUE(waitUntil([&] { return model->loading().isEmpty() && listings.size() == 2; }));
    EXPECT_TRUE(model->needsSignIn().isEmpty());

    // A computer with nothing to show needs one.
    hosts.append({QStringLiteral("Empty"), true, false, std::nullopt, std::nullopt});
    model->rebuild();
    model->loadShares(*model->computerWithID(QStringLiteral("empty")));
    ASSERT_TRUE(waitUntil([&] { return model->needsSignIn().contains(QStringLiteral("empty")); }));
}

// The clock stands still except for the two advances, so the age of the last probe of nas is
// exact: 0 s and 29 s ask nothing, 30 s asks again.
TEST_F(NetworkModelTest, AMountedComputerIsNeverProbedAndOthersOnlyAfterThirtySeconds)
{
    ServerStore::shared().setConnections({smbServer(QStringLiteral("nas"), QStringLiteral("/photos")),
                                          smbServer(QStringLiteral("box"), QStringLiteral("/media"))});
    setMounts({mountOf(QStringLiteral("box"), QStringLiteral("media"))});
    silent.insert(QStringLiteral("nas"));
    const std::unique_ptr<NetworkModel> model = makeModel();
    finish(model->refresh());
    // The probe's answer may arrive after the refresh has finished, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return model->unreachable().contains(QStringLiteral("nas")); }));
    // The saved server has no port, so the probe goes to 445, the standard SMB port.
    EXPECT_EQ(probes, QStringList{"nas:445"}) << "box has a mount";
    EXPECT_EQ(model->computerWithID(QStringLiteral("nas"))->status, NetworkComputer::Status::unavailable());

    finish(model->refresh());
    clock->advanceBy(29s);
    finish(model->refresh());
    EXPECT_EQ(probes.size(), 1);
    clock->advanceBy(1s);
    finish(model->refresh());
    ASSERT_TRUE(waitUntil([&] { return probes.size() == 2; }));
    silent.clear();
    // Forgetting the probes makes nas due at once, with the clock not moved; its answer then takes
    // it off the unreachable list.
    model->clearProbed();
    finish(model->refresh());
    ASSERT_TRUE(waitUntil([&] { return probes.size() == 3 && model->unreachable().isEmpty(); })) << "the page's reload";
}

// One computer carries both cases: Films is mounted and opens without a connect, Media is merely
// saved and has to connect first.
TEST_F(NetworkModelTest, OpeningAndConnectingShares)
{
    AppState app(platform::fileUrl(m_tree.dir(QStringLiteral("home"))));
    BrowserState *pane = app.activeBrowser();
    ASSERT_NE(pane, nullptr);
    const RemoteConnection saved = smbServer(QStringLiteral("nas"), QStringLiteral("/Media"), QStringLiteral("ann"));
    // Filed under the connection's ID, the key by which the live password hook has to find it
    // again.
    secrets.setServerPassword(saved.id(), QStringLiteral("stored"));
    ServerStore::shared().setConnections({saved});
    setMounts({mountOf(QStringLiteral("nas"), QStringLiteral("Films"))});
    const std::unique_ptr<NetworkModel> model = makeModel();
    finish(model->refresh());
    NetworkComputer nas = *model->computerWithID(QStringLiteral("nas"));
    ASSERT_EQ(shareNames(nas), (QStringList{"Films", "Media"}));

    // A mounted share opens in the active pane, with history.
    const qsizetype history = pane->backStack().size();
    model->openOrConnect(nas.shares.at(0), nas, app);
    EXPECT_EQ(pane->currentURL(), *nas.shares.at(0).mountURL);
    EXPECT_EQ(pane->backStack().size(), history + 1);
    EXPECT_TRUE(connects.isEmpty());

    // A saved one connects with its stored password; a second ask while it runs does nothing.
    QPromise<void> gate;
    gate.start();
    // Keeps the first connect running, so that the second ask and the connecting status can be
    // seen.
    connectGate = gate.future();
    model->openOrConnect(nas.shares.at(1), nas, app);
    NetworkShareEntry otherCase = nas.shares.at(1);
    // Share names are compared without regard to case, so MEDIA counts as the Media already being
    // connected.
    otherCase.name = QStringLiteral("MEDIA");
    model->openOrConnect(otherCase, nas, app);
    EXPECT_EQ(model->computerWithID(QStringLiteral("nas"))->status, NetworkComputer::Status::connecting());
    ASSERT_TRUE(waitUntil([&] { return connects.size() == 1; }));
    gate.finish();
    connectGate.reset();
    ASSERT_TRUE(waitUntil([&] { return model->busy().isEmpty(); }));
    // A single entry also shows that the second ask never reached the hook, even after the gate
    // opened.
    EXPECT_EQ(connects, QStringList{"smb://ann@nas/Media|stored"});
    // The pane went to the folder the connect hook passed to show; the mount list was not read
    // again for this.
    EXPECT_EQ(pane->currentURL(), platform::fileUrl(m_tree(QStringLiteral("mounts/Media"))));
    EXPECT_FALSE(model->signIn());
}

// Each case types credentials, connects one share and compares the URL, the password and the
// store. Remembering is not enough to save: the guest asks for it, but has no user name, and
// nothing is stored.
TEST_F(NetworkModelTest, AnUnsavedShareConnectsWithWhatWasTypedAndIsSavedOnlyWhenRemembered)
{
    AppState app(platform::fileUrl(m_tree.dir(QStringLiteral("home"))));
    hosts = {{QStringLiteral("Office"), true, false, QStringLiteral("office.local:4450"), std::nullopt}};
    shares.insert(QStringLiteral("office.local:4450"), named({"team"}));
    const std::unique_ptr<NetworkModel> model = makeModel();
    // Gives the model the share names directly, with no listing. They are sorted, so guest is
    // index 0 and team index 1, which shareIndex relies on.
    model->setListed(QStringLiteral("office"), {QStringLiteral("team"), QStringLiteral("guest")});
    model->rebuild();
    const NetworkComputer office = *model->computerWithID(QStringLiteral("office"));
    ASSERT_EQ(office.shares.size(), 2);

    struct Case {
        const char *name;
        std::optional<NetworkModel::Credentials> typed;
        int shareIndex;
        QString connect;
        bool saved;
    };
    const Case cases[] = {
        {"remembered, with a user", NetworkModel::Credentials{QStringLiteral("ann"), QStringLiteral("pw"), true}, 1,
         QStringLiteral("smb://ann@office.local:4450/team|pw"), true},
        {"not remembered", NetworkModel::Credentials{QStringLiteral("ann"), QStringLiteral("pw"), false}, 1,
         QStringLiteral("smb://ann@office.local:4450/team|pw"), false},
        {"a guest", NetworkModel::Credentials{std::nullopt, std::nullopt, true}, 0, QStringLiteral("smb://office.local:4450/guest|"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, or the server saved by the first would still be there when the
        // second expects none.
        ServerStore::shared().setConnections({});
        connects.clear();
        model->setCredentials(office.id, *c.typed);
        model->openOrConnect(office.shares.at(c.shareIndex), office, app);
        // The share is busy from the moment openOrConnect returns, so an empty set means that this
        // connect has ended.
        ASSERT_TRUE(waitUntil([&] { return model->busy().isEmpty(); }));
        EXPECT_EQ(connects, QStringList{c.connect});
        const QList<RemoteConnection> saved = ServerStore::shared().connections();
        ASSERT_EQ(saved.size(), c.saved ? 1 : 0);
        if (c.saved) {
            EXPECT_EQ(saved.first().url().toString(), QStringLiteral("smb://ann@office.local:4450/team"));
        }
    }
}

// The same share fails twice. A failed mount may be down to the name or password, so the sign-in
// opens; a missing mount service is not, so a warning notice appears instead.
TEST_F(NetworkModelTest, AFailedConnectAsksForASignInUnlessTheMountServiceIsMissing)
{
    AppState app(platform::fileUrl(m_tree.dir(QStringLiteral("home"))));
    hosts = {{QStringLiteral("Office"), true, false, std::nullopt, std::nullopt}};
    const std::unique_ptr<NetworkModel> model = makeModel();
    model->setListed(QStringLiteral("office"), {QStringLiteral("team")});
    model->rebuild();
    const NetworkComputer office = *model->computerWithID(QStringLiteral("office"));

    connectFailure = RemoteError::mountFailed(80);
    model->openOrConnect(office.shares.first(), office, app);
    ASSERT_TRUE(waitUntil([&] { return model->busy().isEmpty(); }));
    ASSERT_TRUE(model->signIn());
    EXPECT_EQ(model->signIn()->id, QStringLiteral("office"));

    // Clears what the first failure left, so that the checks below can be met by the second alone.
    model->setSignIn(std::nullopt);
    IslandNoticeService::shared().dismissNotice();
    connectFailure = RemoteError::mountServiceMissing(RemoteError::MountServicePart::backends);
    model->openOrConnect(office.shares.first(), office, app);
    ASSERT_TRUE(waitUntil([&] { return model->busy().isEmpty(); }));
    EXPECT_FALSE(model->signIn()) << "no name or password helps";
    // A reference into the shared service, so the notice is dismissed after the last check that
    // reads it.
    const std::optional<IslandNoticeService::Notice> &notice = IslandNoticeService::shared().notice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->tone, IslandNoticeService::Tone::warning);
    EXPECT_EQ(notice->symbol, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(notice->title, connectFailure->description());
    EXPECT_EQ(notice->autoDismiss, 12);
    // The service outlives the test, and the notice would otherwise still be showing in the next
    // one.
    IslandNoticeService::shared().dismissNotice();
}

TEST_F(NetworkModelTest, AConnectWhosePageWentAwayStillSavesTheServer)
{
    AppState app(platform::fileUrl(m_tree.dir(QStringLiteral("home"))));
    hosts = {{QStringLiteral("Office"), true, false, std::nullopt, std::nullopt}};
    QPromise<void> held;
    held.start();
    const QFuture<void> gate = held.future();
    // Copied before hooks.connect is replaced; the new hook calls this one, and calling through
    // hooks would lead back to itself.
    const auto connect = hooks.connect;
    hooks.connect = [gate, connect](RemoteConnection connection, QString password,
                                    std::function<void(const QUrl &)> show) -> QCoro::Task<std::expected<QUrl, RemoteError>> {
        co_await QFuture<void>(gate);
        co_return co_await connect(std::move(connection), std::move(password), std::move(show));
    };
    std::unique_ptr<NetworkModel> model = makeModel();
    model->setListed(QStringLiteral("office"), {QStringLiteral("team")});
    model->setCredentials(QStringLiteral("office"), {QStringLiteral("ann"), QStringLiteral("pw"), true});
    model->rebuild();
    const NetworkComputer office = *model->computerWithID(QStringLiteral("office"));
    model->openOrConnect(office.shares.first(), office, app);
    // The model goes while its connect is still held, so everything after the gate, saving the
    // server included, has to work without it.
    model.reset();
    held.finish();
    // With no model left to ask for busy(), the store itself is watched.
    ASSERT_TRUE(waitUntil([&] { return ServerStore::shared().connections().size() == 1; }));
    EXPECT_EQ(ServerStore::shared().connections().first().url().toString(), QStringLiteral("smb://ann@office/team"));
}

TEST_F(NetworkModelTest, EjectMovesOnlyTheTabsOnTheShareAndAnOlderRefreshCannotBringItBack)
{
    // "Media" is the start of "Media 2", so matching tabs by the bare beginning of a path would
    // move both of them.
    setMounts({mountOf(QStringLiteral("nas"), QStringLiteral("Media")), mountOf(QStringLiteral("nas"), QStringLiteral("Media 2"))});
    const QUrl media = platform::fileUrl(m_tree(QStringLiteral("mnt/Media")));
    const QUrl media2 = platform::fileUrl(m_tree(QStringLiteral("mnt/Media 2")));
    m_tree.dir(QStringLiteral("mnt/Media/sub"));
    // The first tab is in a folder below the share, not at its top, and still has to leave when
    // the share is ejected.
    AppState app(platform::fileUrl(m_tree(QStringLiteral("mnt/Media/sub"))));
    app.addTab(media2);
    ASSERT_EQ(app.tabs().size(), 2);
    const std::unique_ptr<NetworkModel> model = makeModel();
    finish(model->refresh());
    ASSERT_EQ(model->mountedShareCount(), 2);

    // A refresh reads the mounts before the eject and is held until after it.
    holdNextRead = true;
    QCoro::Task<> stale = model->refresh();
    // The eject may start once the flag is down: until then its own refresh could take the hold
    // instead of the older one.
    ASSERT_TRUE(waitUntil([&] { return !holdNextRead.load(); }));
    NetworkComputer nas = *model->computerWithID(QStringLiteral("nas"));
    finish(model->eject(nas.shares.first(), &app));
    EXPECT_EQ(ejects, QList<QUrl>{media});
    EXPECT_EQ(app.tabs().at(0)->currentURL(), networkPageURL());
    EXPECT_EQ(app.tabs().at(1)->currentURL(), media2) << "\"Media 2\" is another share";
    EXPECT_EQ(model->mountedShareCount(), 1);
    // The first refresh made read 1 and the eject's refresh read 2; the held read is not counted
    // yet.
    ASSERT_TRUE(waitUntil([&] { return reads.load() >= 2; })) << "the eject's own refresh";

    {
        // The held read answers what it saw before the eject.
        QMutexLocker lock(&mountsLock);
        // The hook copies mounts after it is released, so the list from before the eject is put
        // back by hand for it to return.
        mounts.insert(mounts.begin(), mountOf(QStringLiteral("nas"), QStringLiteral("Media")));
    }
    heldRead.release();
    finish(std::move(stale));
    // The held read reported two mounts, so a count of 1 shows that its result was dropped.
    EXPECT_EQ(model->mountedShareCount(), 1) << "the older refresh applies nothing";
    ASSERT_TRUE(waitUntil([&] { return NetworkPageStatus::shared().connected() == 1; }));
}

// The count tells nullopt, no computer listed, from 0, computers listed but none connected.
TEST_F(NetworkModelTest, TheStatusBarCountsConnectedSharesOverTheListedComputers)
{
    const std::unique_ptr<NetworkModel> model = makeModel();
    EXPECT_EQ(NetworkPageStatus::shared().connected(), std::nullopt) << "no computer listed";
    hosts = {{QStringLiteral("Office"), true, false, std::nullopt, std::nullopt}};
    model->rebuild();
    ASSERT_TRUE(waitUntil([&] { return NetworkPageStatus::shared().connected() == 0; }));
    // Neither nas nor box is announced or saved; their mounts alone put them on the list, with one
    // share each.
    setMounts({mountOf(QStringLiteral("nas"), QStringLiteral("a")), mountOf(QStringLiteral("box"), QStringLiteral("b"))});
    finish(model->refresh());
    ASSERT_TRUE(waitUntil([&] { return NetworkPageStatus::shared().connected() == 2; }));
}

TEST_F(NetworkModelTest, ForgettingASavedShareAsksFirst)
{
    const RemoteConnection saved = smbServer(QStringLiteral("nas"), QStringLiteral("/photos"));
    ServerStore::shared().setConnections({saved});
    const std::unique_ptr<NetworkModel> model = makeModel();
    const NetworkShareEntry photos = model->computerWithID(QStringLiteral("nas"))->shares.first();
    // No question has been set yet, and that has to count as a refusal.
    finish(model->forgetSaved(photos));
    EXPECT_EQ(ServerStore::shared().connections().size(), 1) << "Cancel until the view answers";

    QList<RemoteConnection> asked;
    bool answer = false;
    // Captures by reference, so setting answer to true below changes the reply of the function
    // already installed.
    model->setConfirmForget([&](RemoteConnection server) -> QCoro::Task<bool> {
        asked << server;
        co_return answer;
    });
    finish(model->forgetSaved(photos));
    EXPECT_EQ(ServerStore::shared().connections().size(), 1);
    answer = true;
    finish(model->forgetSaved(photos));
    EXPECT_TRUE(ServerStore::shared().connections().isEmpty());
    // nas was listed for its saved share alone, so the computer goes along with it.
    EXPECT_TRUE(model->computers().isEmpty());
    finish(model->forgetSaved(NetworkShareEntry{QStringLiteral("loose"), {}, {}, {}, {}}));
    // Two questions are the refusal and the consent; the loose share added none.
    EXPECT_EQ(asked.size(), 2) << "a share without a saved server asks nothing";
}

// start, refresh and loadShares would browse, read mounts and list shares in a live model. Here
// the hook logs must stay empty and the given computers unchanged.
TEST_F(NetworkModelTest, ADemoModelShowsItsComputersAndRunsNothing)
{
    const std::unique_ptr<NetworkModel> model = makeModel(NetworkModel::Source::demo);
    NetworkComputer demo{QStringLiteral("d"), QStringLiteral("Demo"), QStringLiteral("d"), NetworkComputer::Kind::server, true, {}, {}};
    model->setDemoComputers({demo});
    model->start();
    finish(model->refresh());
    model->loadShares(demo);
    EXPECT_EQ(model->computers(), QList<NetworkComputer>{demo});
    EXPECT_EQ(browsing, 0);
    EXPECT_EQ(reads.load(), 0);
    EXPECT_TRUE(listings.isEmpty());
    EXPECT_TRUE(probes.isEmpty());
}
