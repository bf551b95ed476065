// The derived values of transfer operations (rates, time left, verification) and the short
// folder label the island shows for a destination.

#include "model/MountTable.h"
#include "operations/FileTransferRecords.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

FileTransferItem item(FileTransferItemStatus status, qint64 total, qint64 written = 0, qint64 verified = 0)
{
    FileTransferItem made;
    made.status = status;
    made.totalBytes = total;
    made.bytesTransferred = written;
    made.bytesVerified = verified;
    return made;
}

QList<ThroughputSample> samples(std::initializer_list<qint64> rates)
{
    QList<ThroughputSample> made;
    for (qint64 rate : rates)
        made.append(ThroughputSample{QDateTime(), rate});
    return made;
}

} // namespace

TEST(FileTransferRecords, DerivedValuesFollowTheItemsAndSamples)
{
    using S = FileTransferItemStatus;
    struct Case {
        const char *name;
        FileTransferStatus status;
        QList<FileTransferItem> items;
        QList<ThroughputSample> samples;
        int completed;
        qint64 latest;
        qint64 average;
        std::optional<double> remaining;
        std::optional<double> verification;
    };
    const Case cases[] = {
        {"no samples: no rate, no estimate", FileTransferStatus::running, {item(S::copying, 100)}, {}, 0, 0, 0,
         std::nullopt, std::nullopt},
        {"one sample is the average", FileTransferStatus::running, {item(S::copying, 1000, 400)}, samples({300}), 0,
         300, 300, 2.0, std::nullopt},
        {"100 then 200 weigh 1 and 2, truncated", FileTransferStatus::running, {item(S::copying, 1000, 0)},
         samples({100, 200}), 0, 200, 166, 1000.0 / 166, std::nullopt},
        {"totals of 0: no estimate even with a rate", FileTransferStatus::running, {item(S::copying, 0, 50)},
         samples({100}), 0, 100, 100, std::nullopt, std::nullopt},
        {"more written than measured: 0 seconds, never negative", FileTransferStatus::running,
         {item(S::completed, 100, 150), item(S::copying, 10, 20)}, samples({10}), 1, 10, 10, 0.0, std::nullopt},
        {"a rate of 0: no estimate", FileTransferStatus::running, {item(S::copying, 100)}, samples({0, 0}), 0, 0, 0,
         std::nullopt, std::nullopt},
        {"verifying: the first verifying item", FileTransferStatus::running,
         {item(S::completed, 10, 10), item(S::verifying, 200, 200, 50), item(S::verifying, 100, 100, 100)},
         {}, 1, 0, 0, std::nullopt, 0.25},
        {"paused: no fraction although verifying", FileTransferStatus::paused, {item(S::verifying, 200, 200, 50)},
         {}, 0, 0, 0, std::nullopt, std::nullopt},
        {"verifying a total of 0 gives 0", FileTransferStatus::running, {item(S::verifying, 0, 0, 0)}, {}, 0, 0, 0,
         std::nullopt, 0.0},
        {"more verified than total is capped at 1", FileTransferStatus::running, {item(S::verifying, 100, 100, 300)},
         {}, 0, 0, 0, std::nullopt, 1.0},
        {"completed items counted, skipped not", FileTransferStatus::completed,
         {item(S::completed, 1), item(S::skipped, 1), item(S::completed, 1), item(S::failed, 1)}, {}, 2, 0, 0,
         std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileTransferOperation operation;
        operation.status = c.status;
        operation.items = c.items;
        operation.samples = c.samples;
        EXPECT_EQ(operation.completedCount(), c.completed);
        EXPECT_EQ(operation.latestBytesPerSecond(), c.latest);
        EXPECT_EQ(operation.averageBytesPerSecond(), c.average);
        ASSERT_EQ(operation.estimatedSecondsRemaining().has_value(), c.remaining.has_value());
        if (c.remaining) {
            EXPECT_DOUBLE_EQ(*operation.estimatedSecondsRemaining(), *c.remaining);
        }
        ASSERT_EQ(operation.verificationFraction().has_value(), c.verification.has_value());
        if (c.verification) {
            EXPECT_DOUBLE_EQ(*operation.verificationFraction(), *c.verification);
        }
    }
}

TEST(FileTransferRecords, OnlyTheNewestEightSamplesWeigh)
{
    FileTransferOperation operation;
    // The oldest of nine is far off: were it weighed, the mean would move by hundreds.
    operation.samples = samples({1000000, 10, 20, 30, 40, 50, 60, 70, 80});
    // (10·1 + 20·2 + … + 80·8) / 36 = 2040 / 36 = 56.67, truncated.
    EXPECT_EQ(operation.averageBytesPerSecond(), 56);
    EXPECT_EQ(operation.latestBytesPerSecond(), 80);
    operation.samples = samples({-7});
    EXPECT_EQ(operation.averageBytesPerSecond(), -7) << "truncated toward zero, not floored";
}

TEST(FileTransferRecords, VerbsAreTheEnglishTexts)
{
    EXPECT_EQ(verb(FileTransferKind::move), QStringLiteral("Moving"));
    EXPECT_EQ(verb(FileTransferKind::copy), QStringLiteral("Copying"));
    EXPECT_EQ(verb(FileTransferKind::delete_), QStringLiteral("Deleting"));
    EXPECT_EQ(verb(FileTransferKind::emptyTrash), QStringLiteral("Emptying the Trash"));
    EXPECT_EQ(verb(FileTransferKind::upload), QStringLiteral("Uploading"));
}

TEST(FileTransferRecords, LocationLabelNamesTheFolderItsDeepParentAndItsVolume)
{
    TempTree tree;
    const QString home = tree.dir(QStringLiteral("home/me"));
    tree.dir(QStringLiteral("home/me/Documents"));
    tree.dir(QStringLiteral("home/me/a/b"));
    ScopedEnvironment environment;
    environment.set("HOME", home);
    // A removable volume at /media/me/USB (named from the table, never read) and a disk
    // mounted inside the sandbox.
    const QString disk = tree.dir(QStringLiteral("disk"));
    tree.dir(QStringLiteral("disk/Projects/2024"));
    MountTable table(tree.file(QStringLiteral("mountinfo"),
                               "28 1 254:0 / / rw - ext4 /dev/wf-root rw\n"
                               "41 28 8:17 / /media/me/USB rw - vfat /dev/wf-no-such-usb rw\n"
                               "42 28 8:18 / "
                                   + disk.toUtf8() + " rw - ext2 /dev/wf-no-such-disk rw\n"));
    MountTable::setShared(&table);

    const QString sep = QStringLiteral(" \u203A ");
    struct Case {
        QString folder;
        QString expected;
    };
    const Case cases[] = {
        {home + QStringLiteral("/Documents"), QStringLiteral("Documents")},
        {home + QStringLiteral("/a/b"), QStringLiteral("a") + sep + QStringLiteral("b")},
        {QStringLiteral("/usr"), QStringLiteral("usr")},
        {QStringLiteral("/usr/share"), QStringLiteral("share")},
        {QStringLiteral("/media/me/USB"), QStringLiteral("USB")},
        {QStringLiteral("/media/me/USB/Photos"), QStringLiteral("USB") + sep + QStringLiteral("Photos")},
        {QStringLiteral("/media/me/USB/Photos/2024"),
         QStringLiteral("USB") + sep + QStringLiteral("Photos") + sep + QStringLiteral("2024")},
        {disk + QStringLiteral("/Projects/2024"),
         QStringLiteral("disk") + sep + QStringLiteral("Projects") + sep + QStringLiteral("2024")},
        {QStringLiteral("/"), platform::lastPathComponent(QStringLiteral("/"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(transferLocationLabel(platform::fileUrl(c.folder)), c.expected);
    }
    MountTable::setShared(nullptr);
}
