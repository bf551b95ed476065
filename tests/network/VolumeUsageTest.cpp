/*
 * Checks the VolumeUsage record as JSON, which must survive a round trip and refuse damaged input,
 * and as a reading of real, fixture and absent volumes. Readings go through read, awaited with
 * QCoro::waitFor, or through readNow, which returns the record directly. The network test replaces
 * the process-wide MountTable and FileSystemCalls with its own objects, and both have to be put
 * back before those locals are destroyed.
 */
#include "model/MountSizes.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "network/VolumeUsage.h"
#include "platform/FileSystemCalls.h"

#include "support/TestSupport.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonDocument>
#include <QtCore/QMutex>
#include <QtCore/QScopeGuard>
#include <QtCore/QThreadPool>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// The figures agree with each other: 4 TB total less 1.5 TB available gives 2.5 TB of userData.
// The fields left out keep their defaults, and the space in the path makes the URL's
// percent-encoding visible in the JSON.
VolumeUsage sample()
{
    VolumeUsage usage;
    usage.volume = QUrl::fromLocalFile(QStringLiteral("/media/ann/My Disk"));
    usage.name = QStringLiteral("My Disk");
    usage.total = 4'000'000'000'000;
    usage.available = 1'500'000'000'000;
    usage.userData = 2'500'000'000'000;
    return usage;
}

// Counts every statvfs, on any thread, and answers from the system.
class CountingCalls : public platform::FileSystemCalls
{
public:
    std::expected<struct statvfs, int> statvfs(const QByteArray &path) override
    {
        {
            // The lock covers the append alone, so a slow statvfs on one thread does not hold up
            // the others.
            QMutexLocker guard(&m_mutex);
            m_paths.append(path);
        }
        return FileSystemCalls::statvfs(path);
    }
    // Hands out a copy made under the lock, so a caller can walk the list while other threads
    // still append.
    QList<QByteArray> paths() const
    {
        QMutexLocker guard(&m_mutex);
        return m_paths;
    }

private:
    mutable QMutex m_mutex;
    QList<QByteArray> m_paths;
};

} // namespace

TEST(VolumeUsage, JsonRoundTripAndItsFailures)
{
    const VolumeUsage usage = sample();
    const QJsonObject json = usage.toJson();
    EXPECT_EQ(json.value(QStringLiteral("volume")).toString(), QStringLiteral("file:///media/ann/My%20Disk"));
    EXPECT_EQ(VolumeUsage::fromJson(json), usage);
    // The second trip goes through text as well, so 13-digit counts have to come back exact from
    // the written number.
    EXPECT_EQ(VolumeUsage::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object()), usage);

    QJsonObject extra = json;
    extra.insert(QStringLiteral("containerFree"), 12);
    EXPECT_EQ(VolumeUsage::fromJson(extra), usage) << "an unknown key is ignored";

    for (const char *key : {"volume", "name", "total", "available", "system", "purgeable", "userData", "localBackups"}) {
        // Starts from the full object on each pass, so exactly one key is absent and the error can
        // only be about that one.
        QJsonObject missing = json;
        missing.remove(QLatin1String(key));
        const Decoded<VolumeUsage> decoded = VolumeUsage::fromJson(missing);
        ASSERT_FALSE(decoded.has_value()) << key;
        EXPECT_EQ(decoded.error().kind, DecodingError::Kind::keyNotFound) << key;
    }
    QJsonObject text = json;
    text.insert(QStringLiteral("total"), QStringLiteral("4000000000000"));
    EXPECT_FALSE(VolumeUsage::fromJson(text).has_value()) << "a count written as text";
    QJsonObject fraction = json;
    fraction.insert(QStringLiteral("localBackups"), 1.5);
    EXPECT_FALSE(VolumeUsage::fromJson(fraction).has_value());
}

TEST(VolumeUsage, RootAgreesWithDf)
{
    if (!wf::test::hasProgram(QStringLiteral("df")))
        GTEST_SKIP() << "df is not installed";
    const VolumeUsage usage = QCoro::waitFor(VolumeUsage::read(QUrl::fromLocalFile(QStringLiteral("/"))));
    // With -B1 the figures are in bytes, the unit of VolumeUsage. The output is a heading line and
    // one line of values, hence the two lines and two fields asserted below.
    const auto df = wf::test::run(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=size,avail"), QStringLiteral("/")});
    ASSERT_EQ(df.exitCode, 0) << df.err.constData();
    const QList<QByteArray> lines = df.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> fields = lines[1].simplified().split(' ');
    ASSERT_EQ(fields.size(), 2);
    const qint64 size = fields[0].toLongLong();
    const qint64 avail = fields[1].toLongLong();
    EXPECT_EQ(usage.total, size);
    // Free space can change between the two readings, so one hundredth of the size is allowed
    // either way: 5 GB on a 500 GB disk. The total has no such slack.
    EXPECT_NEAR(double(usage.available), double(avail), double(size) / 100);
    EXPECT_EQ(usage.name, rootVolumeTitle());
    EXPECT_EQ(usage.volume, QUrl::fromLocalFile(QStringLiteral("/")));
    EXPECT_EQ(usage.userData, usage.total - usage.available);
    EXPECT_EQ(usage.system, 0);
    EXPECT_EQ(usage.purgeable, 0);
    EXPECT_EQ(usage.localBackups, 0);
}

TEST(VolumeUsage, ANetworkVolumeIsNeverTouched)
{
    // Lets size readings queued by earlier tests finish first, so they do not run against the
    // shared objects installed below.
    MountSizes::pool()->waitForDone(30000);
    wf::test::TempTree tree;
    MountTable table(tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                            "40 28 0:40 / /mnt/usage-share rw - cifs //nas/share rw\n"));
    MountTable::setShared(&table);
    // Seeds the total and the available bytes, in that order; used space is then 8,000,000 -
    // 3,000,000 = 5,000,000.
    table.sizes().setReadingForTesting(QStringLiteral("/mnt/usage-share"), {8'000'000, 3'000'000});
    CountingCalls calls;
    platform::FileSystemCalls::setShared(&calls);
    // Declared after table and calls, so it runs before either is destroyed, also when a check
    // leaves the test early. Otherwise the shared pointers would outlive their objects.
    const auto restore = qScopeGuard([] {
        platform::FileSystemCalls::setShared(nullptr);
        MountTable::setShared(nullptr);
    });

    const VolumeUsage usage = QCoro::waitFor(VolumeUsage::read(QUrl::fromLocalFile(QStringLiteral("/mnt/usage-share"))));
    EXPECT_EQ(usage.total, 8'000'000) << "the table's last values";
    EXPECT_EQ(usage.available, 3'000'000);
    EXPECT_EQ(usage.userData, 5'000'000);
    EXPECT_EQ(usage.name, QStringLiteral("usage-share"));
    // A statvfs queued on the pool by the read would come after the return, so the pool is emptied
    // before the recorded paths are looked at.
    MountSizes::pool()->waitForDone(30000);
    for (const QByteArray &path : calls.paths())
        EXPECT_FALSE(path.startsWith("/mnt/usage-share")) << path.constData();
}

TEST(VolumeUsage, AnUnreadableVolumeStillGivesARecord)
{
    // The name is taken from the last part of the path even though nothing is there, and the sizes
    // stay at zero instead of an error being returned.
    const VolumeUsage usage = VolumeUsage::readNow(QUrl::fromLocalFile(QStringLiteral("/nonexistent/Some Disk")));
    EXPECT_EQ(usage.name, QStringLiteral("Some Disk"));
    EXPECT_EQ(usage.total, 0);
    EXPECT_EQ(usage.available, 0);
    EXPECT_EQ(usage.userData, 0);
}
