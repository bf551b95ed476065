/*
 * Tests name resolution, server browsing and share listing against a scripted daemon on a private
 * bus, and once against a real avahi-daemon in its own network namespace. The fixture points the
 * system bus address at the private bus; a test then fills the fake's services and answers, calls
 * publish(), and starts a browser, whose calls come back to handleMessage(). Later changes are
 * sent with emitItem(). Since signals and replies cross the bus asynchronously, a test waits for a
 * visible result before checking what depends on it. Scans come from a callback and their age from
 * a manual clock, so no real network is searched.
 */
#include "network/BonjourBrowser.h"
#include "network/BonjourResolver.h"
#include "network/SmbShareListing.h"
#include "platform/Delay.h"
#include "platform/NotificationCenter.h"
#include "platform/TimeSource.h"

#include "support/ChildTest.h"
#include "support/PrivateBus.h"
#include "support/SambaServer.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#include <map>

#include <unistd.h>
#include <memory>

using namespace wf;
using namespace std::chrono_literals;

namespace {

constexpr char kBrowserInterface[] = "org.freedesktop.Avahi.ServiceBrowser";

// A discovery daemon on a private bus that speaks the daemon's D-Bus interface: browsers that
// report scripted services when started, and resolutions answered per script.
class FakeAvahi : public QDBusVirtualObject
{
public:
    // One announcement. The same name on another interface or protocol is a separate one: {2, 0,
    // nas} and {3, 1, nas} have to be removed one by one.
    struct Item
    {
        int interface = 2;
        int protocol = 0;
        QString name;
    };
    // What a resolution gives back. The default address lets a test name only the host and still
    // expect 192.168.77.1.
    struct Answer
    {
        QString host;
        QString address = QStringLiteral("192.168.77.1");
        QByteArrayList txt{};
    };

    // When false, ServiceBrowserPrepare is refused as an unknown method and only ServiceBrowserNew
    // makes browsers.
    bool hasServer2 = true;
    // Services per browse type, reported at Start (or, without Server2, before the reply).
    std::map<QString, QList<Item>> services;
    // The answer per service name; a name without one is never answered.
    std::map<QString, Answer> answers;
    // Paths handed out so far. Nothing is taken out on Free, so the size also numbers the next
    // browser without reusing a path.
    QStringList browserPaths;
    QStringList freed;
    int resolveCalls = 0;
    // Resolutions accepted but not yet replied to. Names without a scripted answer are not
    // counted, as handleMessage() returns before the increment; otherwise this would never fall
    // back to 0.
    int resolvesOut = 0;
    int mostResolvesOut = 0;

    // Uses a connection of its own, so calls and signals really travel over the bus. The list type
    // is registered because the resolve reply carries the TXT records in it. Clients cannot find
    // the fake by name until publish().
    explicit FakeAvahi(const test::PrivateBus &bus) : m_bus(bus.connect(QStringLiteral("fake-avahi")))
    {
        qDBusRegisterMetaType<QByteArrayList>();
    }
    // Gives up the name before the objects, so no client finds the name with nothing behind it.
    // Dropping the named connection lets the next test open "fake-avahi" afresh.
    ~FakeAvahi() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Avahi"));
        m_bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-avahi"));
    }

    // Registers the object before the name, since a client may call as soon as it sees the name
    // appear. SubPath routes calls on "/" and on each browser path below it to this one object.
    bool publish()
    {
        return m_bus.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath)
            && m_bus.registerService(QStringLiteral("org.freedesktop.Avahi"));
    }

    // Sends ItemNew or ItemRemove as the browser at `path` would. The service type is looked up
    // from the path, so the path must be one that handleMessage() has handed out.
    void emitItem(const QString &path, const char *member, const Item &item)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, QString::fromLatin1(kBrowserInterface), QString::fromLatin1(member));
        signal << item.interface << item.protocol << item.name << m_types.value(path) << QStringLiteral("local") << 0u;
        m_bus.send(signal);
    }
    // Empty until a client has asked for a browser of this type, so the tests first wait for a
    // host of that type to be listed.
    QString pathFor(const QString &type) const { return m_types.key(type); }

    QString introspect(const QString &) const override { return {}; }

    // Returns true on every branch: each call is either replied to here or marked as a delayed
    // reply. Returning false would make QtDBus send an error of its own.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (member == u"ServiceBrowserPrepare" || member == u"ServiceBrowserNew") {
            // The error reply is what sends the client on to ServiceBrowserNew.
            if (member == u"ServiceBrowserPrepare" && !hasServer2) {
                m_bus.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
                return true;
            }
            const QString path = QStringLiteral("/Client1/ServiceBrowser%1").arg(browserPaths.size() + 1);
            browserPaths.append(path);
            // Argument 2 is the service type. It must be stored before reportServices(), which
            // finds the services through the path.
            m_types.insert(path, arguments.value(2).toString());
            // An older daemon starts at once: its items may come before the reply.
            if (member == u"ServiceBrowserNew")
                reportServices(path);
            m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            return true;
        }
        if (member == u"Start") {
            // The browser is known only by the path the call was sent to. Its items go out ahead
            // of the reply to Start.
            reportServices(message.path());
            m_bus.send(message.createReply());
            return true;
        }
        if (member == u"Free") {
            freed.append(message.path());
            m_bus.send(message.createReply());
            return true;
        }
        if (member == u"ResolveService") {
            ++resolveCalls;
            const QString name = arguments.value(2).toString();
            const auto answer = answers.find(name);
            // Keeps QtDBus from replying by itself. For a name without an answer nothing follows,
            // so the caller has to run into its own time limit.
            message.setDelayedReply(true);
            if (answer == answers.end())
                return true; // never answered
            // The peak is taken right at the increment, the only place where the count can rise.
            mostResolvesOut = std::max(mostResolvesOut, ++resolvesOut);
            const Answer given = answer->second;
            // The 5 ms delay lets resolutions overlap, without which the peak could not show
            // whether the client holds itself back. The answer is captured by value, so a test may
            // replace `answers` in the meantime.
            QTimer::singleShot(5, [this, message, given, arguments] {
                --resolvesOut;
                QDBusMessage reply = message.createReply();
                // The first five values echo the request: interface, protocol, name, type and
                // domain. Host, address protocol, address, port, TXT records and flags follow;
                // their order and types form the reply's D-Bus signature.
                reply << arguments.value(0).toInt() << arguments.value(1).toInt() << arguments.value(2).toString()
                      << arguments.value(3).toString() << arguments.value(4).toString() << given.host << 0 << given.address
                      << quint16(445) << QVariant::fromValue(given.txt) << 0u;
                m_bus.send(reply);
            });
            return true;
        }
        m_bus.send(message.createErrorReply(QDBusError::UnknownMethod, member));
        return true;
    }

private:
    // A type without scripted services gets an empty list from the map's operator[], so only
    // AllForNow is sent for it.
    void reportServices(const QString &path)
    {
        for (const Item &item : services[m_types.value(path)])
            emitItem(path, "ItemNew", item);
        QDBusMessage done = QDBusMessage::createSignal(path, QString::fromLatin1(kBrowserInterface), QStringLiteral("AllForNow"));
        m_bus.send(done);
    }

    QDBusConnection m_bus;
    // Browser path to service type, filled when a browser is made and read by each signal sent for
    // it.
    QHash<QString, QString> m_types;
};

QStringList names(const QList<NetworkHost> &hosts)
{
    QStringList out;
    for (const NetworkHost &host : hosts)
        out.append(host.name);
    return out;
}

class DiscoveryTest : public ::testing::Test
{
protected:
    // A skip here leaves `avahi` null, which is fine because the test body does not run then. The
    // address is set before a browser or resolver exists. The fake is created but not published,
    // so each test decides when the daemon appears.
    void SetUp() override
    {
        if (bus.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        environment.set("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
        avahi = std::make_unique<FakeAvahi>(bus);
    }

    // A browser on the manual clock whose scan answers `scanned` at once, counting its scans.
    std::unique_ptr<BonjourBrowser> makeBrowser(std::chrono::milliseconds resolveLimit = 300ms)
    {
        BonjourBrowser::Options options;
        options.time = time;
        options.resolveLimit = resolveLimit;
        // `scanned` is read when the scan runs, so a test may fill it after making the browser. A
        // QCoro task starts running when called, so `scans` has already risen when the browser's
        // call returns, and tests can check it without waiting.
        options.scan = [this](platform::CancelToken) -> QCoro::Task<QList<ReachabilityProbes::ScannedHost>> {
            ++scans;
            co_return scanned;
        };
        return std::make_unique<BonjourBrowser>(options);
    }

    // Declared first and so destroyed last: the fake's destructor still needs the bus.
    test::PrivateBus bus;
    test::ScopedEnvironment environment;
    std::unique_ptr<FakeAvahi> avahi;
    // Shared with the browser, so advanceBy() in a test ages the browser's last scan.
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>(100s);
    QList<ReachabilityProbes::ScannedHost> scanned;
    int scans = 0;
};

} // namespace

TEST_F(DiscoveryTest, ResolverChecksWhatTheDaemonAnswers)
{
    ASSERT_TRUE(avahi->publish());
    // 64 KiB of TXT data as 16384 random words. The fixed seed makes each run send the same bytes.
    QByteArray noise(65536, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    avahi->answers = {
        {QStringLiteral("dotted"), {.host = QStringLiteral("vm.local.")}},
        {QStringLiteral("dot"), {.host = QStringLiteral(".")}},
        {QStringLiteral("option"), {.host = QStringLiteral("-oProxyCommand=x")}},
        {QStringLiteral("slash"), {.host = QStringLiteral("a/b")}},
        {QStringLiteral("bad address"), {.host = QStringLiteral("nas.local"), .address = QStringLiteral("not an address")}},
        {QStringLiteral("noisy"), {QStringLiteral("noisy.local"), QStringLiteral("fe80::1"), {noise}}},
    };
    const auto resolve = [](const char *name) {
        return test::finish(BonjourResolver::resolve(QString::fromUtf8(name), QStringLiteral("_smb._tcp."),
                                                     QStringLiteral("local."), 300ms));
    };
    // One trailing dot of the fully qualified name is dropped: "vm.local." becomes "vm.local". For
    // "." nothing would be left, so the next check expects no answer.
    EXPECT_EQ(resolve("dotted"), (Resolved{QStringLiteral("vm.local"), QStringLiteral("192.168.77.1")}));
    EXPECT_EQ(resolve("dot"), std::nullopt);
    // A host beginning with a dash would read as an option on a command line, so the whole answer
    // is refused.
    EXPECT_EQ(resolve("option"), std::nullopt);
    EXPECT_EQ(resolve("slash"), std::nullopt);
    // A bad address costs only the address. The host is still usable, so it is kept with an empty
    // address.
    EXPECT_EQ(resolve("bad address"), (Resolved{QStringLiteral("nas.local"), QString()}));
    EXPECT_EQ(resolve("noisy"), (Resolved{QStringLiteral("noisy.local"), QStringLiteral("fe80::1")}));

    // Counts how often the coroutine gets past its co_await. The first wait shows that the limit
    // ends it; the further half second shows that it is not resumed a second time.
    int answered = 0;
    auto never = [&]() -> QCoro::Task<> {
        const auto result = co_await BonjourResolver::resolve(QStringLiteral("silent"), QStringLiteral("_smb._tcp."),
                                                             QStringLiteral("local."), 200ms);
        EXPECT_EQ(result, std::nullopt);
        ++answered;
    };
    // The coroutine uses the captures held in `never`, so the lambda must outlive the task; a
    // temporary lambda would be gone by the time it is resumed.
    QCoro::Task<> waiting = never();
    ASSERT_TRUE(test::waitUntil([&] { return answered > 0; }, 20000));
    EXPECT_FALSE(test::waitUntil([&] { return answered > 1; }, 500));
}

// publish() is left out, so nobody owns the daemon's name on the bus. The resolver still has to
// finish, with no result.
TEST_F(DiscoveryTest, ResolverWithoutADaemonAnswersNothing)
{
    EXPECT_EQ(test::finish(BonjourResolver::resolve(QStringLiteral("x"), QStringLiteral("_smb._tcp."), QStringLiteral("local."), 300ms)),
              std::nullopt);
}

TEST_F(DiscoveryTest, BrowsingMergesAnnouncedAndScannedServers)
{
    // "Ann's NAS" is announced under both types and must become one host. "Bad/Name .." shows that
    // a slash inside a name does not keep it off the list.
    avahi->services[QStringLiteral("_smb._tcp")] = {{2, 0, QStringLiteral("Zed")}, {2, 0, QStringLiteral("Ann's NAS")},
                                                    {2, 0, QStringLiteral("Bad/Name ..")}};
    avahi->services[QStringLiteral("_afpovertcp._tcp")] = {{2, 0, QStringLiteral("Ann's NAS")}, {2, 0, QStringLiteral("mac")}};
    avahi->answers = {{QStringLiteral("Ann's NAS"), {.host = QStringLiteral("vm.local.")}}};
    ASSERT_TRUE(avahi->publish());
    // "ZED" matches the announced "Zed" apart from case, so it gets no row of its own while the
    // announcement lasts.
    scanned = {{QStringLiteral("192.168.77.9"), QStringLiteral("ZED")}, {QStringLiteral("192.168.77.4"), QStringLiteral("OFFICE")},
               {QStringLiteral("192.168.77.3"), QStringLiteral("ARCHIVE")}};
    auto browser = makeBrowser();
    int posts = 0;
    QObject context;
    platform::NotificationCenter::shared().addObserver(BonjourBrowser::kHostsDidChange, &context,
                                                       [&](const platform::Notification &) { ++posts; });
    browser->start();
    // Announced names come first, then those only scanned, each group sorted without regard to
    // case: "mac" stands before "Zed" although capitals sort first by code. OFFICE was scanned
    // before ARCHIVE but follows it here.
    const QStringList expected{QStringLiteral("Ann's NAS"), QStringLiteral("Bad/Name .."), QStringLiteral("mac"),
                               QStringLiteral("Zed"), QStringLiteral("ARCHIVE"), QStringLiteral("OFFICE")};
    // The list may be complete before the resolution is back, so both are waited for. The
    // lower-case lookup must find the name announced in mixed case.
    ASSERT_TRUE(test::waitUntil([&] { return names(browser->hosts()) == expected && browser->resolvedHost(QStringLiteral("ann's nas")); }, 20000))
        << names(browser->hosts()).join(u',').toStdString();
    const NetworkHost &ann = browser->hosts().first();
    EXPECT_TRUE(ann.smb);
    EXPECT_TRUE(ann.afp);
    EXPECT_EQ(ann.smbHost, QStringLiteral("vm.local"));
    EXPECT_EQ(ann.address, QStringLiteral("192.168.77.1"));
    EXPECT_EQ(NetworkHost::fromJson(ann.toJson()), ann);
    // A server known only from the scan has the scan's address and no resolved host.
    EXPECT_EQ(browser->hosts()[4], (NetworkHost{QStringLiteral("ARCHIVE"), true, false, std::nullopt, QStringLiteral("192.168.77.3")}));

    // A removal on an interface that does not carry the name changes nothing and posts nothing.
    const int postsBefore = posts;
    avahi->emitItem(avahi->pathFor(QStringLiteral("_smb._tcp")), "ItemRemove", {7, 0, QStringLiteral("Zed")});
    avahi->emitItem(avahi->pathFor(QStringLiteral("_smb._tcp")), "ItemRemove", {2, 0, QStringLiteral("Zed")});
    ASSERT_TRUE(test::waitUntil([&] { return !names(browser->hosts()).contains(QStringLiteral("Zed")); }, 20000));
    // Zed's announcement left: the scanned ZED takes its place among the scanned servers.
    EXPECT_EQ(names(browser->hosts()).mid(3), (QStringList{QStringLiteral("ARCHIVE"), QStringLiteral("OFFICE"), QStringLiteral("ZED")}));
    // One post for two signals. The bus keeps the order of one sender, so once Zed is gone the
    // removal on interface 7 has been handled too, and only the second one posted.
    EXPECT_EQ(posts, postsBefore + 1);
}

TEST_F(DiscoveryTest, ANameLeavesWhenTheLastInterfaceCarryingItDrops)
{
    avahi->services[QStringLiteral("_smb._tcp")] = {{2, 0, QStringLiteral("nas")}, {3, 1, QStringLiteral("nas")}};
    ASSERT_TRUE(avahi->publish());
    auto browser = makeBrowser();
    browser->start();
    ASSERT_TRUE(test::waitUntil([&] { return names(browser->hosts()) == QStringList{QStringLiteral("nas")}; }, 20000));
    const QString path = avahi->pathFor(QStringLiteral("_smb._tcp"));
    avahi->emitItem(path, "ItemRemove", {2, 0, QStringLiteral("nas")});
    // A marker sent after the removal. When it shows up, the removal has been handled; without it
    // the next check could pass just because the removal had not arrived yet.
    avahi->emitItem(path, "ItemNew", {2, 0, QStringLiteral("marker")});
    ASSERT_TRUE(test::waitUntil([&] { return names(browser->hosts()).contains(QStringLiteral("marker")); }, 20000));
    EXPECT_TRUE(names(browser->hosts()).contains(QStringLiteral("nas")));
    avahi->emitItem(path, "ItemRemove", {3, 1, QStringLiteral("nas")});
    EXPECT_TRUE(test::waitUntil([&] { return !names(browser->hosts()).contains(QStringLiteral("nas")); }, 20000));
}

TEST_F(DiscoveryTest, AFailedResolutionIsTriedAgainAtTheNextChange)
{
    avahi->services[QStringLiteral("_smb._tcp")] = {{2, 0, QStringLiteral("late")}};
    ASSERT_TRUE(avahi->publish());
    auto browser = makeBrowser();
    browser->start();
    // The answer may be added only after the first call has reached the fake, since
    // handleMessage() looks it up on arrival and would otherwise answer the first attempt.
    ASSERT_TRUE(test::waitUntil([&] { return avahi->resolveCalls >= 1; }, 20000));
    // The first one goes unanswered; once the daemon knows the host, a later change of the
    // results resolves the name again.
    ASSERT_TRUE(test::waitUntil([&] { return !browser->hosts().isEmpty(); }, 20000));
    avahi->answers = {{QStringLiteral("late"), {.host = QStringLiteral("late.local")}}};
    const QString path = avahi->pathFor(QStringLiteral("_smb._tcp"));
    // Each unsuccessful poll makes another change, because an early one may fall within the first
    // attempt's 300 ms limit. The changes use interface 5, so the announcement on interface 2
    // keeps the name listed throughout.
    EXPECT_TRUE(test::waitUntil([&] {
        if (browser->resolvedHost(QStringLiteral("late")) == QStringLiteral("late.local"))
            return true;
        avahi->emitItem(path, "ItemRemove", {5, 0, QStringLiteral("late")});
        avahi->emitItem(path, "ItemNew", {5, 0, QStringLiteral("late")});
        return false;
    }, 20000));
    EXPECT_GE(avahi->resolveCalls, 2);
}

TEST_F(DiscoveryTest, UntrustedNamesAreBoundedAndResolutionsThrottled)
{
    QList<FakeAvahi::Item> items;
    // An empty name, "..", a control character and 300 characters must all be dropped. Each would
    // sort before "server 0000", so the check of the first host would show one let through. The
    // literal is split because "\x01b" would be read as a single escape.
    for (const QString &bad : {QString(), QStringLiteral(".."), QStringLiteral("a\x01" "b"), QString(300, u'n')})
        items.append({2, 0, bad});
    for (int i = 0; i < 2000; ++i) {
        // Zero padding makes the alphabetical order the numeric one: "server 0007" stands before
        // "server 0010".
        items.append({2, 0, QStringLiteral("server %1").arg(i, 4, 10, QLatin1Char('0'))});
        avahi->answers[items.last().name] = {.host = QStringLiteral("s%1.local").arg(i)};
    }
    avahi->services[QStringLiteral("_smb._tcp")] = items;
    ASSERT_TRUE(avahi->publish());
    // A limit no answer overruns: a resolution given up early would still be out at the daemon.
    auto browser = makeBrowser(30s);
    browser->start();
    // Of 2000 announced names only 512 are resolved, "server 0000" to "server 0511". Waiting for
    // resolvesOut to reach 0 makes sure that the peak is final.
    ASSERT_TRUE(test::waitUntil([&] { return browser->hosts().size() == BonjourBrowser::kMaxNames && avahi->resolveCalls == 512
                                             && avahi->resolvesOut == 0; }, 60000))
        << browser->hosts().size() << " hosts, " << avahi->resolveCalls << " resolutions";
    EXPECT_LE(avahi->mostResolvesOut, BonjourBrowser::kMaxResolutions);
    EXPECT_EQ(browser->hosts().first().name, QStringLiteral("server 0000"));
    EXPECT_TRUE(test::waitUntil([&] { return browser->resolvedHost(QStringLiteral("server 0511")).has_value(); }, 20000));
}

// The fake sends the items before the reply that tells the browser's path, so the client must not
// lose signals that arrive for a path it does not know yet.
TEST_F(DiscoveryTest, AnOlderDaemonWithoutPreparedBrowsersStillLists)
{
    avahi->hasServer2 = false;
    avahi->services[QStringLiteral("_smb._tcp")] = {{2, 0, QStringLiteral("old nas")}};
    ASSERT_TRUE(avahi->publish());
    auto browser = makeBrowser();
    browser->start();
    EXPECT_TRUE(test::waitUntil([&] { return names(browser->hosts()) == QStringList{QStringLiteral("old nas")}; }, 20000));
}

TEST_F(DiscoveryTest, ViewersAndTheScanAgeDecideWhatRuns)
{
    avahi->services[QStringLiteral("_smb._tcp")] = {{2, 0, QStringLiteral("nas")}};
    ASSERT_TRUE(avahi->publish());
    scanned = {{QStringLiteral("10.0.0.2"), QStringLiteral("PC")}};
    auto browser = makeBrowser();
    browser->start();
    // A second viewer joins the browsing under way and starts no second scan.
    browser->start();
    EXPECT_EQ(scans, 1);
    // Two browsers, one for each service type, so two Free calls are due when the last viewer
    // leaves.
    ASSERT_TRUE(test::waitUntil([&] { return browser->hosts().size() == 2 && avahi->browserPaths.size() == 2; }, 20000));
    browser->stop();
    EXPECT_TRUE(browser->browsing());
    EXPECT_TRUE(avahi->freed.isEmpty());
    browser->stop();
    EXPECT_FALSE(browser->browsing());
    ASSERT_TRUE(test::waitUntil([&] { return avahi->freed.size() == 2; }, 20000));
    // A stop too many leaves the count at 0. At -1 the next start would only bring it back to 0.
    browser->stop();
    EXPECT_EQ(browser->viewers(), 0);
    // The tables stay while nobody looks.
    EXPECT_EQ(browser->hosts().size(), 2);

    // The scan ran at 100 s on the manual clock; it is now 129 s, so the scan is 29 s old.
    time->advanceBy(29s);
    browser->start();
    EXPECT_EQ(scans, 1) << "a scan younger than 30 s is not repeated";
    // The scan is now 89 s old, but a viewer is already there, so its age is not considered.
    time->advanceBy(60s);
    browser->start();
    EXPECT_EQ(scans, 1) << "starting while browsing never scans";
    // Both viewers leave, so the next start is a first one again and finds the scan too old.
    browser->stop();
    browser->stop();
    browser->start();
    EXPECT_EQ(scans, 2);
    // An explicit scan ignores the age: the clock has not moved since the second one.
    browser->scan();
    EXPECT_TRUE(test::waitUntil([&] { return !browser->scanning(); }, 20000));
    EXPECT_EQ(scans, 3);
}

TEST_F(DiscoveryTest, ACancelledScanKeepsTheLastOne)
{
    ASSERT_TRUE(avahi->publish());
    bool release = false;
    BonjourBrowser::Options options;
    options.time = time;
    // Waits on the system clock, as the manual one would not move by itself. It returns a host
    // even when cancelled, so an empty list later proves that the browser dropped the result.
    options.scan = [&](platform::CancelToken cancel) -> QCoro::Task<QList<ReachabilityProbes::ScannedHost>> {
        ++scans;
        while (!release && !cancel.isCancelled())
            co_await platform::delay(platform::TimeSource::system(), 5ms);
        co_return QList<ReachabilityProbes::ScannedHost>{{QStringLiteral("10.0.0.2"), QStringLiteral("PC")}};
    };
    BonjourBrowser browser(options);
    browser.start();
    EXPECT_TRUE(browser.scanning());
    browser.stop();
    // stop() only asks for the end; the scan notices at its next look at the token.
    ASSERT_TRUE(test::waitUntil([&] { return !browser.scanning(); }, 20000));
    EXPECT_TRUE(browser.hosts().isEmpty());
    // Well under 30 s, so only the cancelled scan not being counted can explain a second one.
    time->advanceBy(1s);
    browser.start();
    EXPECT_EQ(scans, 2) << "a cancelled scan does not count as the last one";
    release = true;
    EXPECT_TRUE(test::waitUntil([&] { return browser.hosts().size() == 1; }, 20000));
}

TEST_F(DiscoveryTest, WithoutTheDaemonOnlyTheScanCountsUntilItAppears)
{
    avahi->services[QStringLiteral("_smb._tcp")] = {{2, 0, QStringLiteral("nas")}};
    scanned = {{QStringLiteral("10.0.0.2"), QStringLiteral("PC")}};
    auto browser = makeBrowser();
    browser->start();
    ASSERT_TRUE(test::waitUntil([&] { return names(browser->hosts()) == QStringList{QStringLiteral("PC")}; }, 20000));
    // No further start() follows: the running browser has to notice the name appearing on the bus.
    ASSERT_TRUE(avahi->publish());
    EXPECT_TRUE(test::waitUntil([&] { return names(browser->hosts()) == (QStringList{QStringLiteral("nas"), QStringLiteral("PC")}); }, 20000));
}

TEST_F(DiscoveryTest, SharesAreListedThroughWhatDiscoveryFound)
{
    avahi->services[QStringLiteral("_smb._tcp")] = {{1, 0, QStringLiteral("Ann's NAS")}};
    // "Büro" can be resolved but is not announced, so its host cannot come from the browser's
    // table and the daemon has to be asked.
    avahi->answers = {{QStringLiteral("Ann's NAS"), {.host = QStringLiteral("localhost."), .address = QStringLiteral("127.0.0.1")}},
                      {QStringLiteral("Büro"), {.host = QStringLiteral("buero.local.")}}};
    ASSERT_TRUE(avahi->publish());
    auto browser = makeBrowser();
    browser->start();
    ASSERT_TRUE(test::waitUntil([&] { return browser->resolvedHost(QStringLiteral("Ann's NAS")).has_value(); }, 20000));

    using SmbShareListing::resolveSMBHost;
    // The port is taken off before the lookup and put back afterwards: "Ann's NAS:4450" becomes
    // "localhost:4450".
    EXPECT_EQ(test::finish(resolveSMBHost(QStringLiteral("Ann's NAS:4450"), browser.get())), QStringLiteral("localhost:4450"));
    EXPECT_EQ(test::finish(resolveSMBHost(QStringLiteral("nas"), browser.get())), QStringLiteral("nas"));
    EXPECT_EQ(test::finish(resolveSMBHost(QStringLiteral("Büro"), browser.get())), QStringLiteral("buero.local"));
    // A name that is neither known nor answered comes back unchanged.
    EXPECT_EQ(test::finish(resolveSMBHost(QStringLiteral("Nobody Here"), browser.get())), QStringLiteral("Nobody Here"));

    // Placed last, so the checks above run even where no Samba server can be started.
    test::SambaServer server;
    if (!server.skipReason.isEmpty())
        GTEST_SKIP() << server.skipReason.toStdString();
    const auto shares = test::finish(
        SmbShareListing::listSMBShares(QStringLiteral("Ann's NAS:%1").arg(server.port()), {}, {}, browser.get()));
    ASSERT_TRUE(shares.has_value());
    EXPECT_EQ(shares->size(), 3);
}

TEST(RealDiscovery, ListsAServerThatARealDaemonAnnounces)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a network namespace of its own";
    for (const char *program : {"unshare", "ip", "avahi-daemon", "avahi-publish", "dbus-daemon"}) {
        if (!test::hasProgram(QString::fromLatin1(program)))
            GTEST_SKIP() << "needs " << program;
    }
    // The daemon announces and browses only inside a network namespace of the test's own.
    test::expectChildTestPasses(QStringLiteral("RealDiscovery.DISABLED_InsideItsOwnNetwork"),
                                {QStringLiteral("unshare"), QStringLiteral("-n"), QStringLiteral("-m"), QStringLiteral("--")});
}

// Sets up interfaces and mounts, so it must run only as the child of the test above; the DISABLED_
// prefix keeps it out of ordinary runs.
TEST(RealDiscovery, DISABLED_InsideItsOwnNetwork)
{
    const auto sh = [](const QString &command) {
        const test::ProcessResult result = test::run(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        EXPECT_EQ(result.exitCode, 0) << command.toStdString() << ": " << result.err.constData();
        return result.exitCode == 0;
    };
    // A veth end has a carrier only while its peer is up, so v1 is raised too although nothing
    // uses it.
    ASSERT_TRUE(sh(QStringLiteral("ip link set lo up && ip link add v0 type veth peer name v1 && ip addr add 192.168.77.1/24 dev v0"
                                  " && ip link set v0 multicast on up && ip link set v1 up")));
    // The daemon's pid file and socket go to a folder of this mount namespace only.
    ASSERT_TRUE(sh(QStringLiteral("mkdir -p /run/avahi-daemon && mount -t tmpfs tmpfs /run/avahi-daemon")));
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    test::ScopedEnvironment environment;
    // Must be set before the processes below start, as they inherit it and look for the system bus
    // there.
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    test::TempTree tree;
    // The host name and the address given to v0 produce the expected "vm.local" and 192.168.77.1.
    // Without IPv6 there is no second address that could be answered instead.
    const QString config = tree.file(QStringLiteral("avahi.conf"),
        "[server]\nhost-name=vm\nuse-ipv6=no\nallow-interfaces=v0\n[publish]\npublish-workstation=no\n");
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.setStandardOutputFile(tree(QStringLiteral("avahi.log")));
    daemon.start(QStringLiteral("avahi-daemon"), {QStringLiteral("--no-chroot"), QStringLiteral("--no-drop-root"),
                                                  QStringLiteral("--no-rlimits"), QStringLiteral("-f"), config});
    ASSERT_TRUE(daemon.waitForStarted());
    QDBusConnection watcher = bus.connect(QStringLiteral("avahi-watch"));
    // A started process is not yet a ready daemon. The publisher needs the name to be on the bus,
    // or it gives up.
    ASSERT_TRUE(test::waitUntil([&] { return watcher.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Avahi")).value(); }, 30000));
    QProcess publisher;
    publisher.start(QStringLiteral("avahi-publish"), {QStringLiteral("-s"), QStringLiteral("Ann's NAS"), QStringLiteral("_smb._tcp"),
                                                      QStringLiteral("445")});
    ASSERT_TRUE(publisher.waitForStarted());

    BonjourBrowser::Options options;
    // An empty scan, so the host can come only from the daemon.
    options.scan = [](platform::CancelToken) -> QCoro::Task<QList<ReachabilityProbes::ScannedHost>> { co_return {}; };
    BonjourBrowser browser(options);
    browser.start();
    const NetworkHost expected{QStringLiteral("Ann's NAS"), true, false, QStringLiteral("vm.local"), QStringLiteral("192.168.77.1")};
    EXPECT_TRUE(test::waitUntil([&] { return browser.hosts().contains(expected); }, 60000))
        << (browser.hosts().isEmpty() ? std::string("no hosts") : browser.hosts().first().name.toStdString());
    browser.stop();
    publisher.terminate();
    publisher.waitForFinished(10000);
    daemon.terminate();
    daemon.waitForFinished(10000);
}
