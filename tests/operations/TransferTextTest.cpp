// The words the transfer island and its rows show, on hand-built operations.

#include "operations/TransferText.h"

#include <gtest/gtest.h>

using namespace wf;
namespace Text = wf::TransferText;

namespace {

using S = FileTransferStatus;
using I = FileTransferItemStatus;
using K = FileTransferKind;

constexpr qint64 kMB = 1'000'000;

FileTransferItem item(const char *name, I status, qint64 total = 0, qint64 written = 0,
                      std::optional<QString> error = std::nullopt)
{
    FileTransferItem made;
    made.source = QUrl::fromLocalFile(QStringLiteral("/src/") + QString::fromUtf8(name));
    made.destination = QUrl::fromLocalFile(QStringLiteral("/dst/") + QString::fromUtf8(name));
    made.status = status;
    made.totalBytes = total;
    made.bytesTransferred = written;
    made.error = std::move(error);
    return made;
}

FileTransferOperation operation(K kind, S status, QList<FileTransferItem> items)
{
    FileTransferOperation made;
    made.kind = kind;
    made.status = status;
    made.items = std::move(items);
    made.destinationFolder = QUrl::fromLocalFile(QStringLiteral("/dst"));
    return made;
}

FileTransferOperation named(K kind, int count)
{
    const char *names[] = {"a.txt", "b.txt", "c.txt", "d.txt"};
    QList<FileTransferItem> items;
    for (int k = 0; k < count; ++k)
        items.append(item(names[k], I::queued));
    return operation(kind, S::queued, items);
}

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

} // namespace

TEST(TransferText, RemainingRoundsHalvesAwayThenPicksTheUnit)
{
    const struct {
        double seconds;
        const char *expected;
    } cases[] = {
        {59.4, "59 s"}, {59.5, "1 min"}, {3599.6, "1 h"}, {3660, "1 h 1 min"}, {7200, "2 h"},
        {0.3, "0 s"},   {-0.4, "0 s"},   {3599.4, "59 min"}, {5400, "1 h 30 min"},
        {std::nan(""), ""}, {std::numeric_limits<double>::infinity(), ""},
        {-std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text::remaining(c.seconds), QString::fromUtf8(c.expected)) << c.seconds;
}

TEST(TransferText, CheckingTruncatesThePercentage)
{
    EXPECT_EQ(Text::checking(0), QStringLiteral("Checking copy \u00B7 0%"));
    EXPECT_EQ(Text::checking(0.996), QStringLiteral("Checking copy \u00B7 99%"));
    EXPECT_EQ(Text::checking(1), QStringLiteral("Checking copy \u00B7 100%"));
    EXPECT_EQ(Text::checking(std::nan("")), QString());
}

TEST(TransferText, TitleAndItemLabelByKindAndCount)
{
    const struct {
        K kind;
        int count;
        const char *title;
        const char *label;
    } cases[] = {
        {K::copy, 0, "Copying 0 items", "Copying"},
        {K::copy, 1, "Copying a.txt", "a.txt"},
        {K::copy, 3, "Copying 3 items", "a.txt + 2"},
        {K::copy, 4, "Copying 4 items", "a.txt + 3"},
        {K::move, 0, "Moving 0 items", "Moving"},
        {K::move, 1, "Moving a.txt", "a.txt"},
        {K::move, 3, "Moving 3 items", "a.txt + 2"},
        {K::move, 4, "Moving 4 items", "a.txt + 3"},
        {K::delete_, 0, "Deleting 0 items", "Deleting"},
        {K::delete_, 1, "Deleting a.txt", "a.txt"},
        {K::delete_, 3, "Deleting 3 items", "a.txt + 2"},
        {K::delete_, 4, "Deleting 4 items", "a.txt + 3"},
        {K::upload, 0, "Uploading 0 items", "Uploading"},
        {K::upload, 1, "Uploading a.txt", "a.txt"},
        {K::upload, 3, "Uploading 3 items", "a.txt + 2"},
        {K::upload, 4, "Uploading 4 items", "a.txt + 3"},
        {K::emptyTrash, 0, "Emptying the Trash", "Emptying the Trash"},
        {K::emptyTrash, 1, "Emptying the Trash a.txt", "a.txt"},
        {K::emptyTrash, 3, "Emptying the Trash", "a.txt + 2"},
        {K::emptyTrash, 4, "Emptying the Trash", "a.txt + 3"},
    };
    for (const auto &c : cases) {
        const FileTransferOperation op = named(c.kind, c.count);
        EXPECT_EQ(Text::title(op), QString::fromUtf8(c.title)) << c.title;
        EXPECT_EQ(Text::itemLabel(op), QString::fromUtf8(c.label)) << c.label;
    }
}

TEST(TransferText, ProgressShowsBytesOnlyForNonDeletionsWithTotals)
{
    const FileTransferOperation withTotals = operation(
        K::copy, S::running, {item("a", I::completed, 4 * kMB, 4 * kMB), item("b", I::copying, 4 * kMB, kMB)});
    EXPECT_EQ(Text::progress(withTotals), QStringLiteral("5 MB of 8 MB"));

    const FileTransferOperation withoutTotals =
        operation(K::copy, S::running, {item("a", I::completed), item("b", I::copying)});
    EXPECT_EQ(Text::progress(withoutTotals), QStringLiteral("1 of 2 items"));

    FileTransferOperation deletion = withTotals;
    deletion.kind = K::delete_;
    EXPECT_EQ(Text::progress(deletion), QStringLiteral("1 of 2 items"));
    deletion.kind = K::emptyTrash;
    EXPECT_EQ(Text::progress(deletion), QStringLiteral("1 of 2 items"));

    EXPECT_EQ(Text::progress(operation(K::copy, S::queued, {})), QStringLiteral("0 of 0 items"));
}

TEST(TransferText, StatusAndDetailForEveryStatusOfACopyAndADeletion)
{
    // Two items of 4 MB each for the copy, sampled at 1 MB/s; the deletion freed 3 MB.
    struct Case {
        const char *name;
        K kind;
        S status;
        QList<FileTransferItem> items;
        const char *status1;
        const char *detail;
    };
    const QString disk = QStringLiteral("Disk full");
    const Case cases[] = {
        {"queued copy", K::copy, S::queued, {item("a", I::queued, 4 * kMB), item("b", I::queued, 4 * kMB)},
         "Waiting", "Waiting \u00B7 8 MB"},
        {"running copy", K::copy, S::running,
         {item("a", I::copying, 4 * kMB, kMB), item("b", I::queued, 4 * kMB)}, "7 s \u00B7 1 MB/s",
         "1 MB of 8 MB \u00B7 1 MB/s \u00B7 7 s"},
        {"paused copy", K::copy, S::paused, {item("a", I::copying, 4 * kMB, kMB), item("b", I::queued, 4 * kMB)},
         "Paused \u00B7 1 MB of 8 MB", "Paused \u00B7 1 MB of 8 MB"},
        {"completed copy", K::copy, S::completed,
         {item("a", I::completed, 4 * kMB, 4 * kMB), item("b", I::completed, 4 * kMB, 4 * kMB)},
         "0 s \u00B7 1 MB/s", "8 MB \u00B7 2 hr. ago"},
        {"failed copy", K::copy, S::failed,
         {item("a", I::failed, 4 * kMB, kMB, disk), item("b", I::completed, 4 * kMB, 4 * kMB)},
         "3 s \u00B7 1 MB/s", "Failed \u00B7 1 of 2 items"},
        {"cancelled copy", K::copy, S::cancelled,
         {item("a", I::cancelled, 4 * kMB, kMB), item("b", I::queued, 4 * kMB)}, "7 s \u00B7 1 MB/s",
         "Cancelled \u00B7 1 MB of 8 MB"},
        {"queued deletion", K::delete_, S::queued, {item("a", I::queued), item("b", I::queued)}, "Waiting",
         "Waiting"},
        {"running deletion", K::delete_, S::running, {item("a", I::completed), item("b", I::queued)},
         "1 of 2 items \u00B7 3 MB freed", "1 of 2 items \u00B7 3 MB freed"},
        {"paused deletion", K::delete_, S::paused, {item("a", I::completed), item("b", I::queued)},
         "Paused \u00B7 1 of 2 items", "Paused \u00B7 1 of 2 items"},
        {"completed deletion", K::delete_, S::completed, {item("a", I::completed), item("b", I::completed)},
         "2 of 2 items \u00B7 3 MB freed", "3 MB freed \u00B7 2 hr. ago"},
        {"failed deletion", K::delete_, S::failed, {item("a", I::failed, 0, 0, disk), item("b", I::completed)},
         "1 of 2 items \u00B7 3 MB freed", "Failed \u00B7 1 of 2 items"},
        {"cancelled deletion", K::delete_, S::cancelled, {item("a", I::completed), item("b", I::cancelled)},
         "1 of 2 items \u00B7 3 MB freed", "Cancelled \u00B7 1 of 2 items"},
    };
    for (const Case &c : cases) {
        FileTransferOperation op = operation(c.kind, c.status, c.items);
        op.samples = {ThroughputSample{kNow, kMB}};
        op.finishedAt = kNow.addSecs(-2 * 3600);
        if (c.kind == K::delete_)
            op.bytesFreed = 3 * kMB;
        EXPECT_EQ(Text::status(op, 1), QString::fromUtf8(c.status1)) << c.name;
        EXPECT_EQ(Text::status(op, 2), QStringLiteral("2 items \u00B7 ") + QString::fromUtf8(c.status1)) << c.name;
        EXPECT_EQ(Text::detail(op, kNow), QString::fromUtf8(c.detail)) << c.name;
    }
}

// A server that sends nothing for a few seconds, from the start or after some bytes, is named
// as what the transfer waits on; a local copy, or one that moved bytes just now, is not.
TEST(TransferText, AQuietServerIsNamedAsWhatTheTransferWaitsOn)
{
    struct Case {
        const char *name;
        const char *source;
        std::optional<qint64> startedAgo;
        std::optional<qint64> writtenAgo;
        const char *status1;
        const char *detail;
    };
    const QString waiting = QStringLiteral("Waiting for \u2068127.0.0.1\u2069\u2026");
    const Case cases[] = {
        {"nothing yet, 4 s in", "sftp://127.0.0.1/big.bin", 4, std::nullopt, "Starting\u2026", "1 MB of 4 MB"},
        {"nothing yet, 5 s in", "sftp://127.0.0.1/big.bin", 5, std::nullopt, "", ""},
        {"bytes 2 s ago", "sftp://127.0.0.1/big.bin", 60, 2, "Starting\u2026", "1 MB of 4 MB"},
        {"bytes 30 s ago", "ftp://127.0.0.1/big.bin", 60, 30, "", ""},
        {"a local copy, quiet", "/src/big.bin", 60, 30, "Starting\u2026", "1 MB of 4 MB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileTransferItem one = item("big.bin", I::copying, 4 * kMB, kMB);
        one.source = QString::fromLatin1(c.source).startsWith(u'/') ? QUrl::fromLocalFile(QString::fromLatin1(c.source))
                                                                     : QUrl(QString::fromLatin1(c.source));
        FileTransferOperation op = operation(K::copy, S::running, {one});
        if (c.startedAgo)
            op.startedAt = kNow.addSecs(-*c.startedAgo);
        if (c.writtenAgo)
            op.lastWrittenAt = kNow.addSecs(-*c.writtenAgo);
        const bool quiet = QString::fromUtf8(c.status1).isEmpty();
        EXPECT_EQ(Text::status(op, 1, kNow), quiet ? waiting : QString::fromUtf8(c.status1));
        EXPECT_EQ(Text::detail(op, kNow), quiet ? QStringLiteral("1 MB of 4 MB \u00B7 ") + waiting : QString::fromUtf8(c.detail));
    }

    // Each try after the first is told, quiet or not.
    FileTransferItem one = item("big.bin", I::copying, 4 * kMB, kMB);
    one.source = QUrl(QStringLiteral("sftp://127.0.0.1/big.bin"));
    FileTransferOperation retried = operation(K::copy, S::running, {one});
    retried.startedAt = kNow.addSecs(-100);
    retried.lastWrittenAt = kNow.addSecs(-10);
    retried.attempt = 1;
    retried.attempts = 4;
    EXPECT_EQ(Text::status(retried, 1, kNow), waiting + QStringLiteral(" \u00B7 Try 2 of 4"));
    EXPECT_EQ(Text::detail(retried, kNow), QStringLiteral("1 MB of 4 MB \u00B7 ") + waiting + QStringLiteral(" \u00B7 Try 2 of 4"));
    retried.lastWrittenAt = kNow;
    EXPECT_EQ(Text::detail(retried, kNow), QStringLiteral("1 MB of 4 MB \u00B7 Try 2 of 4"));
    retried.attempt = 0;
    EXPECT_EQ(Text::detail(retried, kNow), QStringLiteral("1 MB of 4 MB"));
}

TEST(TransferText, EdgeCasesOfBothLines)
{
    // All bytes written, nothing verifying yet: "Almost done" in both lines.
    FileTransferOperation done = operation(K::copy, S::running, {item("a", I::copying, 4 * kMB, 4 * kMB)});
    done.samples = {ThroughputSample{kNow, kMB}};
    EXPECT_EQ(Text::status(done, 1), QStringLiteral("Almost done"));
    EXPECT_EQ(Text::detail(done, kNow), QStringLiteral("Almost done"));

    // Verifying wins over "Almost done".
    FileTransferOperation verifying = done;
    verifying.items[0].status = I::verifying;
    verifying.items[0].bytesVerified = kMB;
    EXPECT_EQ(Text::status(verifying, 1), QStringLiteral("Checking copy \u00B7 25%"));
    EXPECT_EQ(Text::detail(verifying, kNow), QStringLiteral("Checking copy \u00B7 25%"));

    // Nothing measured yet.
    FileTransferOperation starting = operation(K::copy, S::running, {item("a", I::copying, 4 * kMB)});
    EXPECT_EQ(Text::status(starting, 1), QStringLiteral("Starting\u2026"));
    EXPECT_EQ(Text::detail(starting, kNow), QStringLiteral("Zero bytes of 4 MB"));

    // A failed single item: its error, or nothing when the error is empty or missing.
    FileTransferOperation failed = operation(K::copy, S::failed, {item("a", I::failed, 10, 0, QStringLiteral("Disk full"))});
    EXPECT_EQ(Text::detail(failed, kNow), QStringLiteral("Failed \u00B7 Disk full"));
    failed.items[0].error = QString();
    EXPECT_EQ(Text::detail(failed, kNow), QStringLiteral("Failed"));
    failed.items[0].error.reset();
    EXPECT_EQ(Text::detail(failed, kNow), QStringLiteral("Failed"));

    // A deletion's freed space appears once above zero, in both lines.
    FileTransferOperation deletion = operation(K::emptyTrash, S::running, {item("a", I::completed), item("b", I::queued)});
    EXPECT_EQ(Text::freed(deletion), QString());
    EXPECT_EQ(Text::status(deletion, 1), QStringLiteral("1 of 2 items"));
    deletion.bytesFreed = 1;
    EXPECT_EQ(Text::freed(deletion), QStringLiteral("1 byte freed"));
    EXPECT_EQ(Text::detail(deletion, kNow), QStringLiteral("1 of 2 items \u00B7 1 byte freed"));

    // A finished deletion counts items until something was freed; one item reads singular.
    FileTransferOperation finished = operation(K::delete_, S::completed, {item("a", I::completed)});
    EXPECT_EQ(Text::detail(finished, kNow), QStringLiteral("1 item"));
    finished.bytesFreed = 2 * kMB;
    EXPECT_EQ(Text::detail(finished, kNow), QStringLiteral("2 MB freed"));
    EXPECT_EQ(Text::freed(operation(K::copy, S::completed, {})), QString());

    // A queued operation without a byte total shows no size.
    EXPECT_EQ(Text::detail(operation(K::copy, S::queued, {}), kNow), QStringLiteral("Waiting"));
}
