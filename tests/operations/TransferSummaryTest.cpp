// The transfer island's summary of the queue: which operation is focused, the words, symbol,
// tint, progress, sparkline and controls it gives, and the results of finished operations.

#include "operations/TransferSummary.h"

#include "operations/FileTransferService.h"
#include "operations/ShareTransferRows.h"
#include "operations/TrashFolders.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wf;
using Status = FileTransferStatus;
using ItemStatus = FileTransferItemStatus;
using Kind = FileTransferKind;

namespace {

QUrl local(const QString &path)
{
    return platform::fileUrl(path);
}

FileTransferItem item(const QString &name, qint64 total, qint64 done, ItemStatus status = ItemStatus::copying,
                      std::optional<QString> error = std::nullopt)
{
    return {QUuid::createUuid(), local(QStringLiteral("/src/") + name), local(QStringLiteral("/dst/") + name),
            total, done, 0, status, std::move(error)};
}

FileTransferOperation operation(Kind kind, Status status, QList<FileTransferItem> items, int samples = 0,
                                qint64 rate = 1000)
{
    FileTransferOperation made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.status = status;
    made.sourceLabelURL = local(QStringLiteral("/src"));
    made.destinationFolder = local(QStringLiteral("/home/me/Backups"));
    made.items = std::move(items);
    for (int i = 0; i < samples; ++i)
        made.samples.append({QDateTime::fromSecsSinceEpoch(1'700'000'000 + i), rate});
    return made;
}

struct Expected {
    QString title = {};
    QString subtitle = {};
    double progress = 0;
    QString symbol = {};
    TransferTint tint = TransferTint::accent;
    bool indeterminate = false;
    int extraCount = 0;
    int samples = -1; ///< -1: no sparkline
    std::optional<TransferSummary::Control> control = std::nullopt;
    QString speedLine = {};
};

struct Case {
    const char *name;
    std::function<QList<FileTransferOperation>()> operations;
    bool preparing = false;
    int failure = -1; ///< the position of the failure passed, -1 for none
    /// Gets the operations, so that controls can name their ids.
    std::function<Expected(const QList<FileTransferOperation> &)> expected;
};

} // namespace

TEST(TransferSummary, FollowsTheFocusedOperationOrTheResult)
{
    using platform::formattedByteCount;
    const QString uid = QString::number(::getuid());
    const Case cases[] = {
        {"nothing listed", [] { return QList<FileTransferOperation>{}; }, false, -1,
         [](auto &) { return Expected{.symbol = QStringLiteral("arrow.up")}; }},
        {"nothing listed while preparing", [] { return QList<FileTransferOperation>{}; }, true, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Preparing\u2026"), .subtitle = QStringLiteral("Reading the dropped items"),
                             .symbol = QStringLiteral("arrow.up"), .indeterminate = true};
         }},
        {"two copies, the second running",
         [] {
             return QList{operation(Kind::copy, Status::queued, {item(QStringLiteral("a"), 100, 0)}),
                          operation(Kind::copy, Status::running, {item(QStringLiteral("b"), 100, 50)}, 2, 25)};
         },
         false, -1,
         [&](auto &ops) {
             return Expected{.title = QStringLiteral("2 transfers"), .subtitle = QStringLiteral("1 item \u00B7 2 s \u00B7 ")
                                 + formattedByteCount(25) + QStringLiteral("/s"),
                             .progress = 0.25, .symbol = QStringLiteral("arrow.up"), .extraCount = 1, .samples = 2,
                             .control = TransferSummary::Control{ops[1].id, false, true},
                             .speedLine = formattedByteCount(25) + QStringLiteral("/s in total")};
         }},
        {"a paused move before a queued copy",
         [] {
             return QList{operation(Kind::move, Status::paused, {item(QStringLiteral("a"), 100, 40)}),
                          operation(Kind::copy, Status::queued, {item(QStringLiteral("b"), 100, 0)})};
         },
         false, -1,
         [&](auto &ops) {
             return Expected{.title = QStringLiteral("2 transfers"),
                             .subtitle = QStringLiteral("1 item \u00B7 Paused \u00B7 ") + formattedByteCount(40)
                                 + QStringLiteral(" of ") + formattedByteCount(100),
                             .progress = 0.2, .symbol = QStringLiteral("arrow.right"), .extraCount = 1,
                             .control = TransferSummary::Control{ops[0].id, true, true}};
         }},
        {"a running delete: red, no sparkline",
         [] { return QList{operation(Kind::delete_, Status::running, {item(QStringLiteral("a"), 10, 5)}, 3)}; }, false, -1,
         [&](auto &ops) {
             return Expected{.title = QStringLiteral("Deleting a"), .subtitle = QStringLiteral("0 of 1 item"),
                             .progress = 0.5, .symbol = QStringLiteral("trash"), .tint = TransferTint::red,
                             .control = TransferSummary::Control{ops[0].id, false, true},
                             .speedLine = formattedByteCount(1000) + QStringLiteral("/s in total")};
         }},
        {"one sample: no sparkline",
         [] { return QList{operation(Kind::copy, Status::running, {item(QStringLiteral("a"), 4000, 1000)}, 1)}; }, false, -1,
         [&](auto &ops) {
             return Expected{.title = QStringLiteral("Copying a"), .subtitle = QStringLiteral("3 s \u00B7 ")
                                 + formattedByteCount(1000) + QStringLiteral("/s"),
                             .progress = 0.25, .symbol = QStringLiteral("arrow.up"),
                             .control = TransferSummary::Control{ops[0].id, false, true},
                             .speedLine = formattedByteCount(1000) + QStringLiteral("/s in total")};
         }},
        {"no totals yet: spinning",
         [] { return QList{operation(Kind::copy, Status::running, {item(QStringLiteral("a"), 0, 0)})}; }, false, -1,
         [&](auto &ops) {
             return Expected{.title = QStringLiteral("Copying a"), .subtitle = QStringLiteral("Starting\u2026"),
                             .symbol = QStringLiteral("arrow.up"), .indeterminate = true,
                             .control = TransferSummary::Control{ops[0].id, false, true}};
         }},
        {"done beyond the totals stops at 1",
         [] { return QList{operation(Kind::copy, Status::paused, {item(QStringLiteral("a"), 10, 30)})}; }, false, -1,
         [&](auto &ops) {
             return Expected{.title = QStringLiteral("Copying a"),
                             .subtitle = QStringLiteral("Paused \u00B7 ") + formattedByteCount(30) + QStringLiteral(" of ")
                                 + formattedByteCount(10),
                             .progress = 1, .symbol = QStringLiteral("arrow.up"),
                             .control = TransferSummary::Control{ops[0].id, true, true}};
         }},
        {"the upload of one file",
         [] { return QList{operation(Kind::upload, Status::running, {item(QStringLiteral("talk.mov"), 5000, 0)})}; }, false, -1,
         [&](auto &ops) {
             return Expected{.title = QStringLiteral("Creating link"),
                             .subtitle = QStringLiteral("talk.mov \u00B7 ") + formattedByteCount(5000)
                                 + QStringLiteral(" \u00B7 Starting\u2026"),
                             .symbol = QStringLiteral("arrow.up"),
                             .control = TransferSummary::Control{ops[0].id, false, false}};
         }},
        {"a failed copy without error text",
         [] {
             return QList{operation(Kind::copy, Status::failed,
                                    {item(QStringLiteral("a"), 1, 0, ItemStatus::failed), item(QStringLiteral("b"), 1, 1, ItemStatus::completed),
                                     item(QStringLiteral("c"), 1, 0, ItemStatus::failed)})};
         },
         false, 0,
         [](auto &) {
             return Expected{.title = QStringLiteral("Transfer failed"), .subtitle = QStringLiteral("2 items failed"),
                             .progress = 1, .symbol = QStringLiteral("exclamationmark"), .tint = TransferTint::red};
         }},
        {"a failed copy tells the first failed item and its error",
         [] {
             return QList{operation(Kind::copy, Status::failed,
                                    {item(QStringLiteral("a"), 1, 1, ItemStatus::completed),
                                     item(QStringLiteral("b.iso"), 1, 0, ItemStatus::failed, QStringLiteral("No space left on device"))})};
         },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Transfer failed"), .subtitle = QStringLiteral("“b.iso”: No space left on device"),
                             .progress = 1, .symbol = QStringLiteral("exclamationmark"), .tint = TransferTint::red};
         }},
        {"an error that names its item is told as it is",
         [] {
             return QList{operation(Kind::copy, Status::failed,
                                    {item(QStringLiteral("b.iso"), 1, 0, ItemStatus::failed, QStringLiteral("Couldn’t read “b.iso”"))})};
         },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Transfer failed"), .subtitle = QStringLiteral("Couldn’t read “b.iso”"),
                             .progress = 1, .symbol = QStringLiteral("exclamationmark"), .tint = TransferTint::red};
         }},
        {"a run stopped by its failure counts the files it never reached as failed too",
         [] {
             return QList{operation(Kind::copy, Status::failed,
                                    {item(QStringLiteral("a"), 1, 1, ItemStatus::completed),
                                     item(QStringLiteral("b"), 1, 0, ItemStatus::failed),
                                     item(QStringLiteral("c"), 1, 0, ItemStatus::queued),
                                     item(QStringLiteral("d"), 1, 0, ItemStatus::queued),
                                     item(QStringLiteral("e"), 1, 0, ItemStatus::skipped)})};
         },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Transfer failed"), .subtitle = QStringLiteral("3 items failed"),
                             .progress = 1, .symbol = QStringLiteral("exclamationmark"), .tint = TransferTint::red};
         }},
        {"the failure passed wins over the last operation",
         [] {
             return QList{operation(Kind::copy, Status::failed, {item(QStringLiteral("a"), 1, 0, ItemStatus::failed)}),
                          operation(Kind::copy, Status::completed, {item(QStringLiteral("b"), 1, 1, ItemStatus::completed)})};
         },
         false, 0,
         [](auto &) {
             return Expected{.title = QStringLiteral("Transfer failed"), .subtitle = QStringLiteral("1 item failed"),
                             .progress = 1, .symbol = QStringLiteral("exclamationmark"), .tint = TransferTint::red};
         }},
        {"a finished copy",
         [] {
             return QList{operation(Kind::copy, Status::completed,
                                    {item(QStringLiteral("a"), 1, 1, ItemStatus::completed), item(QStringLiteral("b"), 1, 1, ItemStatus::completed)})};
         },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Copied 2 items"), .subtitle = QStringLiteral("To Backups"),
                             .progress = 1, .symbol = QStringLiteral("checkmark"), .tint = TransferTint::green};
         }},
        {"a finished upload to a server folder typed with a trailing \"/\"",
         [] {
             FileTransferOperation made = operation(Kind::copy, Status::completed, {item(QStringLiteral("a"), 1, 1, ItemStatus::completed)});
             made.destinationFolder = QUrl(QStringLiteral("sftp://host/srv/drop/"));
             return QList{made};
         },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Copied 1 item"), .subtitle = QStringLiteral("To drop"),
                             .progress = 1, .symbol = QStringLiteral("checkmark"), .tint = TransferTint::green};
         }},
        {"a finished upload to a server's top",
         [] {
             FileTransferOperation made = operation(Kind::copy, Status::completed, {item(QStringLiteral("a"), 1, 1, ItemStatus::completed)});
             made.destinationFolder = QUrl(QStringLiteral("ftp://nas.local/"));
             return QList{made};
         },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Copied 1 item"), .subtitle = QStringLiteral("To nas.local"),
                             .progress = 1, .symbol = QStringLiteral("checkmark"), .tint = TransferTint::green};
         }},
        {"a cancelled move",
         [] { return QList{operation(Kind::move, Status::cancelled, {item(QStringLiteral("a"), 1, 0, ItemStatus::cancelled)})}; },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Cancelled"), .subtitle = QStringLiteral("a"), .progress = 1,
                             .symbol = QStringLiteral("xmark"), .tint = TransferTint::secondary};
         }},
        {"a finished delete from a Trash folder",
         [uid] {
             FileTransferOperation made = operation(Kind::delete_, Status::completed, {item(QStringLiteral("a"), 1, 1, ItemStatus::completed)});
             made.sourceLabelURL = local(QStringLiteral("/media/me/USB/.Trash-") + uid + QStringLiteral("/files"));
             return QList{made};
         },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Deleted 1 item"), .subtitle = QStringLiteral("From Trash"),
                             .progress = 1, .symbol = QStringLiteral("trash"), .tint = TransferTint::red};
         }},
        {"a finished delete from another folder",
         [] {
             FileTransferOperation made = operation(Kind::delete_, Status::completed, {item(QStringLiteral("a"), 1, 1, ItemStatus::completed)});
             made.sourceLabelURL = local(QStringLiteral("/home/me/Downloads"));
             return QList{made};
         },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Deleted 1 item"), .subtitle = QStringLiteral("From Downloads"),
                             .progress = 1, .symbol = QStringLiteral("trash"), .tint = TransferTint::red};
         }},
        {"a move to the Trash of one item: no deletion, no red",
         [] {
             FileTransferOperation made = operation(Kind::delete_, Status::completed, {item(QStringLiteral("a.txt"), 1, 1, ItemStatus::completed)});
             made.sourceLabelURL = local(QStringLiteral("/home/me/Downloads"));
             made.items[0].source = local(QStringLiteral("/home/me/Downloads/a.txt"));
             made.items[0].destination = local(platform::localPathOrEmpty(homeTrashURL()) + QStringLiteral("/a.txt"));
             return QList{made};
         },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Moved \u201Ca.txt\u201D to the Trash"), .subtitle = QStringLiteral("From Downloads"),
                             .progress = 1, .symbol = QStringLiteral("trash"), .tint = TransferTint::green};
         }},
        {"a move to a volume's Trash of two items",
         [uid] {
             FileTransferOperation made = operation(Kind::delete_, Status::completed,
                                                    {item(QStringLiteral("a"), 1, 1, ItemStatus::completed), item(QStringLiteral("b"), 1, 1, ItemStatus::completed)});
             made.sourceLabelURL = local(QStringLiteral("/media/me/USB/Photos"));
             for (FileTransferItem &moved : made.items) {
                 const QString name = moved.source.fileName();
                 moved.source = local(QStringLiteral("/media/me/USB/Photos/") + name);
                 moved.destination = local(QStringLiteral("/media/me/USB/.Trash-") + uid + QStringLiteral("/files/") + name);
             }
             return QList{made};
         },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Moved 2 items to the Trash"), .subtitle = QStringLiteral("From Photos"),
                             .progress = 1, .symbol = QStringLiteral("trash"), .tint = TransferTint::green};
         }},
        {"items deleted for good out of the Trash stay a deletion",
         [] {
             const QString inTrash = platform::localPathOrEmpty(homeTrashURL()) + QStringLiteral("/a");
             FileTransferOperation made = operation(Kind::delete_, Status::completed, {item(QStringLiteral("a"), 1, 1, ItemStatus::completed)});
             made.sourceLabelURL = homeTrashURL();
             made.items[0].source = local(inTrash);
             made.items[0].destination = local(inTrash);
             return QList{made};
         },
         false, -1,
         [](auto &) {
             return Expected{.title = QStringLiteral("Deleted 1 item"), .subtitle = QStringLiteral("From Trash"),
                             .progress = 1, .symbol = QStringLiteral("trash"), .tint = TransferTint::red};
         }},
        {"the Trash emptied, with space freed",
         [] {
             FileTransferOperation made = operation(Kind::emptyTrash, Status::completed,
                                                    {item(QStringLiteral("a"), 1, 1, ItemStatus::completed), item(QStringLiteral("b"), 1, 1, ItemStatus::completed)});
             made.sourceLabelURL = homeTrashURL();
             made.bytesFreed = 4096;
             return QList{made};
         },
         false, -1,
         [&](auto &) {
             return Expected{.title = QStringLiteral("Trash emptied"),
                             .subtitle = QStringLiteral("2 items \u00B7 ") + formattedByteCount(4096) + QStringLiteral(" freed"),
                             .progress = 1, .symbol = QStringLiteral("trash"), .tint = TransferTint::red};
         }},
        {"a speed below 1 B/s gives no speed line",
         [] { return QList{operation(Kind::copy, Status::running, {item(QStringLiteral("a"), 0, 0)}, 2, 0)}; }, false, -1,
         [&](auto &ops) {
             return Expected{.title = QStringLiteral("Copying a"), .subtitle = QStringLiteral("Starting\u2026"),
                             .symbol = QStringLiteral("arrow.up"), .indeterminate = true, .samples = 2,
                             .control = TransferSummary::Control{ops[0].id, false, true}};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<FileTransferOperation> operations = c.operations();
        const FileTransferOperation *failure = c.failure >= 0 ? &operations[c.failure] : nullptr;
        const TransferSummary summary = TransferSummary::make(operations, c.preparing, failure);
        const Expected expected = c.expected(operations);
        EXPECT_EQ(summary.title, expected.title);
        EXPECT_EQ(summary.subtitle, expected.subtitle);
        EXPECT_DOUBLE_EQ(summary.progress, expected.progress);
        EXPECT_EQ(summary.symbol, expected.symbol);
        EXPECT_EQ(summary.tint, expected.tint);
        EXPECT_EQ(summary.isIndeterminate, expected.indeterminate);
        EXPECT_EQ(summary.extraCount, expected.extraCount);
        EXPECT_EQ(summary.samples ? int(summary.samples->size()) : -1, expected.samples);
        EXPECT_EQ(summary.control, expected.control);
        EXPECT_EQ(summary.totalSpeedLine, expected.speedLine);
    }
}

TEST(TransferSummary, ALinkBeingPreparedIsNamedAsSuchUnlessADropIsPreparedToo)
{
    FileTransferService service(platform::TimeSource::system());
    ShareTransferRows rows(service);
    const auto subtitle = [&] {
        return TransferSummary::make(service.operations(), service.preparingCount() > 0, nullptr, service.preparesOnlyLinks()).subtitle;
    };
    rows.beginPreparing({});
    EXPECT_EQ(subtitle(), QStringLiteral("Preparing the link"));
    service.beginPreparing(); // a drop read at the same time
    EXPECT_EQ(subtitle(), QStringLiteral("Reading the dropped items"));
    service.endPreparing();
    EXPECT_EQ(subtitle(), QStringLiteral("Preparing the link"));
    rows.endPreparing();
    EXPECT_EQ(service.preparingCount(), 0);
    EXPECT_FALSE(service.preparesOnlyLinks());
}
