#include "FakeUsbmuxd.h"

#include "devices/UsbmuxClient.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace wf;
using namespace wf::test;

namespace {

const QString kUdid = QStringLiteral("00008030-001A2B3C4D5E6F70");

std::unique_ptr<UsbmuxClient> openClient()
{
    auto client = UsbmuxClient::open();
    EXPECT_TRUE(client.has_value()) << (client ? "" : client.error().description().toStdString());
    return client ? std::move(*client) : nullptr;
}

// listen() on a thread of its own, as the device service runs it.
class Listener
{
public:
    explicit Listener(std::unique_ptr<UsbmuxClient> client)
        : m_client(std::move(client))
    {
        m_thread = std::thread([this] {
            const UsbmuxError ended = m_client->listen(
                [this](const UsbmuxDevice &device) {
                    const std::lock_guard locker(m_lock);
                    m_attached.append(device);
                },
                [this](qint64 id) {
                    const std::lock_guard locker(m_lock);
                    m_detached.append(id);
                },
                [this](qint64 id) {
                    const std::lock_guard locker(m_lock);
                    m_paired.append(id);
                });
            const std::lock_guard locker(m_lock);
            m_ended = ended;
        });
    }
    ~Listener()
    {
        m_client->interrupt();
        m_thread.join();
    }

    QList<UsbmuxDevice> attached() const { const std::lock_guard l(m_lock); return m_attached; }
    QList<qint64> detached() const { const std::lock_guard l(m_lock); return m_detached; }
    QList<qint64> paired() const { const std::lock_guard l(m_lock); return m_paired; }
    std::optional<UsbmuxError> ended() const { const std::lock_guard l(m_lock); return m_ended; }
    UsbmuxClient &client() { return *m_client; }

private:
    std::unique_ptr<UsbmuxClient> m_client;
    std::thread m_thread;
    mutable std::mutex m_lock;
    QList<UsbmuxDevice> m_attached;
    QList<qint64> m_detached;
    QList<qint64> m_paired;
    std::optional<UsbmuxError> m_ended;
};

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

QString dict(const QString &entries)
{
    return QStringLiteral("<dict>%1</dict>").arg(entries);
}

} // namespace

#define SKIP_WITHOUT(fake)                                                                                             \
    if (!(fake).skipReason().isEmpty())                                                                                \
    GTEST_SKIP() << (fake).skipReason().toStdString()

TEST(UsbmuxListener, ARefusedOrMalformedListenEndsWithItsFault)
{
    const QString listenResult = QStringLiteral("<key>MessageType</key><string>Result</string>");
    const struct {
        const char *name;
        QString reply;
        UsbmuxError expected;
    } cases[] = {
        {"a length shorter than the header", FakeUsbmuxd::frameHex({}, 15), UsbmuxError::badReply("header")},
        {"four gigabytes announced", FakeUsbmuxd::frameHex({}, 0xFFFFFFF0), UsbmuxError::badReply("header")},
        {"Listen answered 1", FakeUsbmuxd::frameHex(dict(listenResult + "<key>Number</key><integer>1</integer>")),
         UsbmuxError::badReply("Listen")},
        {"Listen answered without a number", FakeUsbmuxd::frameHex(dict(listenResult)), UsbmuxError::badReply("Listen")},
        {"a root that is no dictionary", FakeUsbmuxd::frameHex("<array/>"), UsbmuxError::badReply("plist")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeUsbmuxd fake;
        SKIP_WITHOUT(fake);
        ASSERT_TRUE(fake.command("raw-reply " + c.reply));
        Listener listener(openClient());
        // Nothing more ever arrives: a client that read on would wait here until the deadline.
        ASSERT_TRUE(waitUntil([&] { return listener.ended().has_value(); }, 30000));
        EXPECT_EQ(*listener.ended(), c.expected) << listener.ended()->description().toStdString();
    }
}

TEST(UsbmuxListener, AHeaderAloneIsAnEmptyPropertyListsParseFailure)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.command("raw-reply " + FakeUsbmuxd::frameHex({}, 16)));
    Listener listener(openClient());
    ASSERT_TRUE(waitUntil([&] { return listener.ended().has_value(); }, 30000));
    EXPECT_EQ(listener.ended()->kind, UsbmuxError::Kind::unparsable);
}

TEST(UsbmuxListener, EventsItCannotReadAreSkippedAndListeningGoesOn)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.command("attach " + kUdid));
    Listener listener(openClient());
    // Devices already attached are announced once the subscription stands.
    ASSERT_TRUE(waitUntil([&] { return listener.attached().size() == 1; }, 30000));

    const auto attached = [](int id, const QString &properties) {
        return FakeUsbmuxd::frameHex(dict(QStringLiteral("<key>MessageType</key><string>Attached</string>"
                                                         "<key>DeviceID</key><integer>%1</integer>"
                                                         "<key>Properties</key><dict>%2</dict>")
                                              .arg(id)
                                              .arg(properties)));
    };
    const QString events[] = {
        attached(7, "<key>SerialNumber</key><string>0000AAAA-1111</string>"),
        attached(8, "<key>ConnectionType</key><string>USB</string>"),
        attached(9, "<key>SerialNumber</key><string>../../x</string>"),
        attached(10, "<key>SerialNumber</key><string>0000aaaa-1111-xyz</string>"),
        FakeUsbmuxd::frameHex(dict("<key>MessageType</key><string>Detached</string>")),
        FakeUsbmuxd::frameHex(dict("<key>MessageType</key><string>Whatever</string><key>DeviceID</key><integer>3</integer>")),
        FakeUsbmuxd::frameHex(dict("<key>DeviceID</key><integer>4</integer>")),
        FakeUsbmuxd::frameHex(dict("<key>MessageType</key><string>Paired</string><key>DeviceID</key><integer>7</integer>")),
        FakeUsbmuxd::frameHex(dict("<key>MessageType</key><string>Detached</string><key>DeviceID</key><integer>7</integer>")),
    };
    for (const QString &event : events)
        ASSERT_TRUE(fake.command("raw-event " + event));
    ASSERT_TRUE(fake.command("attach 0000CCCC-4444-5555 Network"));
    ASSERT_TRUE(waitUntil([&] { return listener.attached().size() == 3; }, 30000));

    const QList<UsbmuxDevice> devices = listener.attached();
    EXPECT_EQ(devices[0].udid, kUdid);
    EXPECT_EQ(devices[0].connectionType, "USB");
    EXPECT_EQ(devices[0].usbProductID, 0x12A8);
    EXPECT_EQ(devices[1], (UsbmuxDevice {7, "0000AAAA-1111", "USB", 0}));
    EXPECT_EQ(devices[2].udid, "0000CCCC-4444-5555");
    EXPECT_EQ(devices[2].connectionType, "Network");
    EXPECT_EQ(listener.paired(), QList<qint64> {7});
    EXPECT_EQ(listener.detached(), QList<qint64> {7});
    EXPECT_FALSE(listener.ended().has_value());
}

TEST(UsbmuxListener, ADaemonThatGoesAwayEndsTheListenAndAWriteAfterItFailsQuietly)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.command("attach " + kUdid));
    Listener listener(openClient());
    ASSERT_TRUE(waitUntil([&] { return listener.attached().size() == 1; }, 30000));
    ASSERT_TRUE(fake.command("close"));
    ASSERT_TRUE(waitUntil([&] { return listener.ended().has_value(); }, 30000));
    EXPECT_EQ(*listener.ended(), UsbmuxError::closed());
    // The first write may still land in the socket's buffer; the next ones meet the closed peer,
    // which without MSG_NOSIGNAL would end this process with SIGPIPE.
    std::expected<void, UsbmuxError> written;
    for (int i = 0; i < 5 && written; ++i)
        written = listener.client().writeAll(QByteArray(64 * 1024, 'x'));
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), UsbmuxError::closed());
}

TEST(UsbmuxClient, RequestsCarryTagsFromOneUpward)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.attachPaired(kUdid));
    auto client = openClient();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->readPairRecord(kUdid).has_value());
    ASSERT_TRUE(client->readPairRecord(kUdid).has_value());
    EXPECT_EQ(fake.log(), (QStringList {"usbmux 1 ReadPairRecord", "usbmux 2 ReadPairRecord"}));
}

TEST(UsbmuxClient, ASocketThatCannotBeReachedFailsWithItsErrorAndLeavesNothingOpen)
{
    const struct {
        const char *name;
        QString address;
        int expected;
    } cases[] = {
        {"no daemon", "UNIX:" + QDir::tempPath() + "/wf-no-such-folder/usbmuxd", ENOENT},
        {"a path longer than a socket address holds", "UNIX:/tmp/" + QString(115, QLatin1Char('a')), ENAMETOOLONG},
        {"a network address", "127.0.0.1:27015", EINVAL},
        {"the prefix alone", "UNIX:", EINVAL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment;
        environment.set("USBMUXD_SOCKET_ADDRESS", c.address);
        const int before = openDescriptors();
        const auto client = UsbmuxClient::open();
        ASSERT_FALSE(client.has_value());
        EXPECT_EQ(client.error(), UsbmuxError::socketFailed(c.expected)) << client.error().description().toStdString();
        EXPECT_EQ(openDescriptors(), before);
    }
}

TEST(UsbmuxClient, PairRecordsReadAlikeInEitherFormAndARecordThatIsNoneIsNothing)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.command("attach " + kUdid));
    auto client = openClient();
    ASSERT_TRUE(client);

    ASSERT_TRUE(fake.command(QStringLiteral("pair-record %1 %2").arg(kUdid, fake.pairRecord(FakeUsbmuxd::Record::xml))));
    const auto xml = client->readPairRecord(kUdid);
    ASSERT_TRUE(xml && *xml);
    ASSERT_TRUE(fake.command(QStringLiteral("pair-record %1 %2").arg(kUdid, fake.pairRecord(FakeUsbmuxd::Record::binary))));
    const auto binary = client->readPairRecord(kUdid);
    ASSERT_TRUE(binary && *binary);
    EXPECT_EQ(**xml, **binary);
    EXPECT_EQ((*xml)->value("HostID").typeId(), QMetaType::QString);
    EXPECT_TRUE((*xml)->value("HostCertificate").toByteArray().startsWith("-----BEGIN CERTIFICATE-----"));

    const struct {
        const char *name;
        QString reply; // empty: the daemon's own answer for a device it has no record of
        bool fails;
    } cases[] = {
        {"no record", {}, false},
        {"text where the data belongs",
         FakeUsbmuxd::frameHex(dict("<key>PairRecordData</key><string>HostID</string>")), false},
        {"data that is no property list",
         FakeUsbmuxd::frameHex(dict("<key>PairRecordData</key><data>Z2FyYmFnZSBieXRlcw==</data>")), true},
    };
    ASSERT_TRUE(fake.command(QStringLiteral("pair-record %1 none").arg(kUdid)));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.reply.isEmpty()) {
            ASSERT_TRUE(fake.command("raw-reply " + c.reply));
        }
        const auto record = client->readPairRecord(kUdid);
        if (c.fails) {
            ASSERT_FALSE(record.has_value());
            EXPECT_EQ(record.error().kind, UsbmuxError::Kind::unparsable);
        } else {
            ASSERT_TRUE(record.has_value()) << record.error().description().toStdString();
            EXPECT_FALSE(record->has_value());
        }
    }
}
