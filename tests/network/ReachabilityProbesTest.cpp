#include "network/ReachabilityProbes.h"
#include "network/SmbTools.h"

#include "support/LoopbackPorts.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace wf;
using namespace wf::ReachabilityProbes;
using namespace std::chrono_literals;

namespace {

// A socket whose connection attempt never completes, as to a host that drops every packet.
class SilentSocket : public QTcpSocket
{
public:
    void connectToHost(const QString &, quint16, OpenMode = ReadWrite, NetworkLayerProtocol = AnyIPProtocol) override {}
    void failLate() { Q_EMIT errorOccurred(QAbstractSocket::NetworkError); }
};

class ProbeTest : public ::testing::Test
{
protected:
    void TearDown() override { setSocketFactoryForTesting(nullptr); }
};

} // namespace

TEST_F(ProbeTest, AListeningPortAnswersAndAClosedOneFailsAtOnce)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString host = QStringLiteral("127.0.0.1");
    EXPECT_EQ(test::finish(probeSMB(host, server.serverPort())), std::optional<QString>(host));
    EXPECT_TRUE(test::finish(answers(host, server.serverPort())));

    const int closed = test::freeLoopbackPort();
    QElapsedTimer timer;
    timer.start();
    // Limits far above the test's patience show that a refusal answers without waiting.
    EXPECT_EQ(test::finish(probeSMB(host, closed, 60s)), std::nullopt);
    EXPECT_FALSE(test::finish(answers(host, closed, 60s)));
    EXPECT_LT(timer.elapsed(), 20000);

    EXPECT_FALSE(test::finish(answers(host, 0)));
    EXPECT_FALSE(test::finish(answers(host, 65536)));
}

TEST_F(ProbeTest, AConnectionThatNeverCompletesGivesUpAtTheLimitAndAnswersOnce)
{
    QList<QPointer<SilentSocket>> sockets;
    setSocketFactoryForTesting([&sockets] {
        auto *socket = new SilentSocket;
        sockets.append(socket);
        return socket;
    });
    int probeAnswers = 0;
    std::optional<QString> probed = QStringLiteral("unset");
    auto probing = [&]() -> QCoro::Task<> {
        probed = co_await probeSMB(QStringLiteral("127.0.0.1"), 445, 50ms);
        ++probeAnswers;
    };
    int checkAnswers = 0;
    bool reachable = true;
    auto checking = [&]() -> QCoro::Task<> {
        reachable = co_await answers(QStringLiteral("127.0.0.1"), 445, 80ms);
        ++checkAnswers;
    };
    QCoro::Task<> first = probing();
    QCoro::Task<> second = checking();
    ASSERT_TRUE(test::waitUntil([&] { return probeAnswers == 1 && checkAnswers == 1; }, 20000));
    EXPECT_EQ(probed, std::nullopt);
    EXPECT_FALSE(reachable);

    // An error after the time-out reaches no one; the sockets are freed after their answers.
    for (const QPointer<SilentSocket> &socket : sockets) {
        if (socket)
            socket->failLate();
    }
    EXPECT_TRUE(test::waitUntil([&] { return std::ranges::all_of(sockets, [](const auto &s) { return s.isNull(); }); }, 20000));
    EXPECT_EQ(probeAnswers, 1);
    EXPECT_EQ(checkAnswers, 1);
}

TEST(SubnetPrefix, ChoosesAPrivateAddressOfARealInterface)
{
    const auto nic = [](const char *name, const char *ip, bool typed = true) {
        return InterfaceInfo{QString::fromLatin1(name), typed, true, true, false, {QString::fromLatin1(ip)}};
    };
    InterfaceInfo loopback{QStringLiteral("lo"), false, true, true, true, {QStringLiteral("127.0.0.1")}};
    InterfaceInfo down = nic("eth1", "192.168.9.9");
    down.up = false;
    struct Case
    {
        const char *what;
        QList<InterfaceInfo> interfaces;
        QString route;
        std::optional<QString> expected;
    };
    const QList<Case> cases{
        {"ethernet", {nic("eth0", "192.168.1.20")}, {}, QStringLiteral("192.168.1")},
        {"wi-fi by name", {nic("wlan0", "10.0.5.7", false)}, {}, QStringLiteral("10.0.5")},
        {"link-local", {nic("enp3s0", "169.254.10.2")}, {}, QStringLiteral("169.254.10")},
        {"172.16/12", {nic("eth0", "172.31.4.4")}, {}, QStringLiteral("172.31.4")},
        {"only docker", {nic("docker0", "172.17.0.1")}, {}, std::nullopt},
        {"only loopback", {loopback}, {}, std::nullopt},
        {"public address", {nic("eth0", "203.0.113.5")}, {}, std::nullopt},
        {"172.32 is public", {nic("eth0", "172.32.0.5")}, {}, std::nullopt},
        {"down", {down}, {}, std::nullopt},
        {"untyped, unknown name", {nic("foo0", "192.168.3.3", false)}, {}, std::nullopt},
        {"default route first", {nic("eth0", "192.168.1.20"), nic("wlan0", "10.0.5.7")}, QStringLiteral("wlan0"),
         QStringLiteral("10.0.5")},
        {"no route: the first", {nic("eth0", "192.168.1.20"), nic("wlan0", "10.0.5.7")}, {}, QStringLiteral("192.168.1")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(localSubnetPrefix(c.interfaces, c.route), c.expected) << c.what;
}

TEST(SubnetPrefix, ReadsTheDefaultRouteFromTheRouteTable)
{
    test::TempTree tree;
    const QString table = tree.file(QStringLiteral("route"),
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
        "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\n"
        "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\n");
    EXPECT_EQ(defaultRouteInterface(table), QStringLiteral("wlp2s0"));
    EXPECT_EQ(defaultRouteInterface(tree(QStringLiteral("missing"))), QString());
}

TEST(NetbiosStatus, FindsTheServerName)
{
    const QByteArray header = "Looking up status of 192.168.1.10\n";
    struct Case
    {
        const char *what;
        QByteArray output;
        std::optional<QString> expected;
    };
    const QList<Case> cases{
        {"file server", header + "\tWORKGROUP       <00> - <GROUP> B <ACTIVE>\n\tFILESRV         <00> -         B <ACTIVE>\n"
                                 "\tFILESRV         <20> -         B <ACTIVE>\n\n\tMAC Address = 00-00-00-00-00-00\n",
         QStringLiteral("FILESRV")},
        {"only <00>", header + "\tPRINTBOX        <00> -         B <ACTIVE>\n", QStringLiteral("PRINTBOX")},
        {"only groups", header + "\tWORKGROUP       <00> - <GROUP> B <ACTIVE>\n\tWORKGROUP       <20> - <GROUP> B <ACTIVE>\n",
         std::nullopt},
        {"no reply", "Looking up status of 192.168.1.10\nNo reply from 192.168.1.10\n\n", std::nullopt},
        {"own address", header + "\t192.168.1.10    <20> -         B <ACTIVE>\n", std::nullopt},
        {"too long", header + "\t" + QByteArray(40, 'N') + " <20> -         B <ACTIVE>\n", std::nullopt},
        {"control character", header + "\tBAD\x07NAME        <20> -         B <ACTIVE>\n", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseNetbiosStatus(QString::fromUtf8(c.output), QStringLiteral("192.168.1.10")), c.expected) << c.what;
}

TEST_F(ProbeTest, TheScanFindsNamedHostsWithAtMostSixtyFourProbesOut)
{
    QTcpServer first;
    QTcpServer second;
    ASSERT_TRUE(first.listen(QHostAddress(QStringLiteral("127.0.0.5"))));
    ASSERT_TRUE(second.listen(QHostAddress(QStringLiteral("127.0.0.9")), first.serverPort()))
        << "port " << first.serverPort() << " is taken on 127.0.0.9";
    test::TempTree tree;
    const QString lookup = tree.file(QStringLiteral("nmblookup"),
        "#!/bin/sh\n[ \"$1\" = -A ] || exit 2\nprintf 'Looking up status of %s\\n\\tHOST-%s <20> - B <ACTIVE>\\n' \"$2\" \"${2##*.}\"\n");
    QFile::setPermissions(lookup, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    SmbTools::setProgramPathForTesting(QStringLiteral("nmblookup"), lookup);
    const auto restore = qScopeGuard([] { SmbTools::setProgramPathForTesting(QStringLiteral("nmblookup"), {}); });

    auto out = std::make_shared<int>(0);
    auto most = std::make_shared<int>(0);
    setSocketFactoryForTesting([out, most] {
        auto *socket = new QTcpSocket;
        ++*out;
        *most = std::max(*most, *out);
        auto counted = std::make_shared<bool>(true);
        QObject::connect(socket, &QAbstractSocket::stateChanged, [out, counted](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::UnconnectedState && *counted) {
                *counted = false;
                --*out;
            }
        });
        return socket;
    });
    ScanOptions options;
    options.prefix = QStringLiteral("127.0.0");
    options.port = first.serverPort();
    QList<ScannedHost> hosts = test::finish(scanLocalSubnet(platform::CancelToken(), options));
    std::ranges::sort(hosts, {}, &ScannedHost::address);
    EXPECT_EQ(hosts, (QList<ScannedHost>{{QStringLiteral("127.0.0.5"), QStringLiteral("HOST-5")},
                                         {QStringLiteral("127.0.0.9"), QStringLiteral("HOST-9")}}));
    EXPECT_LE(*most, kScanWindow);
    EXPECT_GE(*most, 2);

    platform::CancelToken cancel;
    int started = 0;
    setSocketFactoryForTesting([&] {
        if (++started == 100)
            cancel.cancel();
        return new QTcpSocket;
    });
    EXPECT_TRUE(test::finish(scanLocalSubnet(cancel, options)).isEmpty());
    EXPECT_LT(started, 254);
}
