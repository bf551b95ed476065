// The row of a running transfer at the top of the Activity list, over a real transfer service
// with a listed operation: its title, progress and bar, and its buttons through the service.

#include "activity/widgets/ActivityTransferRow.h"
#include "operations/FileTransferService.h"
#include "operations/TransferText.h"
#include "platform/Paths.h"

#include "IdleQueueServices.h"

#include <QtCore/QDir>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// Each test starts from listed, which appends a running operation to the service of the base
// fixture and hands back a copy. The first test changes such copies to steer the row's static text
// functions; the second clicks the row's buttons and reads the outcome back from the service by
// id.
class ActivityTransferRowTest : public IdleQueueTest
{
public:
    /// A running copy of `names` into "Backup", `total` bytes each with `done` written.
    FileTransferOperation listed(FileTransferKind kind, const QStringList &names, qint64 total, qint64 done)
    {
        FileTransferOperation operation;
        operation.id = QUuid::createUuid();
        operation.kind = kind;
        operation.status = FileTransferStatus::running;
        operation.destinationFolder = url("Backup");
        operation.startedAt = QDateTime::currentDateTime();
        for (const QString &name : names) {
            FileTransferItem item;
            item.id = QUuid::createUuid();
            item.source = url(QStringLiteral("from/") + name);
            item.destination = url(QStringLiteral("Backup/") + name);
            item.totalBytes = total;
            item.bytesTransferred = done;
            operation.items.append(item);
        }
        service.append(operation);
        // Returned by value, so a status or sample that a test sets on the result does not reach
        // the service.
        return *service.operation(operation.id);
    }
};

TEST_F(ActivityTransferRowTest, TitlesProgressAndTheBar)
{
    tree.dir(QStringLiteral("Backup"));
    FileTransferOperation one = listed(FileTransferKind::copy, {"a.mov"}, 0, 0);
    // U+2068 and U+2069 isolate the name's text direction, so a right-to-left file name cannot
    // reorder the words around it.
    EXPECT_EQ(ActivityTransferRow::title(one), QStringLiteral("Copying “\u2068a.mov\u2069” to Backup"));
    EXPECT_EQ(ActivityTransferRow::progressText(one), QStringLiteral("0%")) << "no bytes known yet";
    one.status = FileTransferStatus::completed;
    EXPECT_EQ(ActivityTransferRow::progressText(one), QStringLiteral("100%"));
    // The total is still 0 bytes here, so a full bar has to come from the status and not from a
    // division.
    EXPECT_EQ(ActivityTransferRow::fraction(one), 1.0);

    FileTransferOperation paused = listed(FileTransferKind::move, {"a", "b"}, 1000, 455);
    paused.status = FileTransferStatus::paused;
    // Two items of 455 out of 1000 make 910 of 2000, or 45.5%, which must round to 46 and not be
    // cut to 45.
    EXPECT_EQ(ActivityTransferRow::progressText(paused), QStringLiteral("Paused \u00B7 46%"));

    FileTransferOperation timed = listed(FileTransferKind::copy, {"a", "b", "c"}, 1000, 370);
    timed.samples.append({QDateTime::currentDateTime(), 21});
    // Guards the dereference below. The expected text is built from the same estimate, so no
    // number of seconds is pinned here.
    ASSERT_TRUE(timed.estimatedSecondsRemaining());
    EXPECT_EQ(ActivityTransferRow::progressText(timed), QStringLiteral("37% \u00B7 ") + TransferText::remaining(*timed.estimatedSecondsRemaining()));

    const FileTransferOperation removal = listed(FileTransferKind::delete_, {"x", "y", "z"}, 0, 0);
    EXPECT_EQ(ActivityTransferRow::title(removal), verb(FileTransferKind::delete_) + QStringLiteral(" 3 files")) << "no “to” for a deletion";

    ActivityTransferRow row(timed, 28, service);
    row.resize(900, row.sizeHint().height());
    row.show();
    EXPECT_EQ(row.objectName(), QStringLiteral("activity.transfer"));
    EXPECT_EQ(row.accessibleName(), verb(FileTransferKind::copy) + QStringLiteral(" \u00B7 ") + ActivityTransferRow::progressText(timed));
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/activity");
    // QPixmap::save does not create folders, so the path has to exist first.
    QDir().mkpath(folder);
    row.grab().save(folder + QStringLiteral("/transfer-row.png"));
}

TEST_F(ActivityTransferRowTest, TheButtonsActThroughTheServiceAndTheRowFollowsIt)
{
    const FileTransferOperation running = listed(FileTransferKind::copy, {"a", "b"}, 1000, 500);
    ActivityTransferRow row(running, 28, service);
    row.show();
    auto *pause = row.findChild<QPushButton *>(QStringLiteral("activity.transfer.pause"));
    auto *stop = row.findChild<QPushButton *>(QStringLiteral("activity.transfer.stop"));
    ASSERT_TRUE(pause && stop);
    EXPECT_EQ(pause->text(), QStringLiteral("Pause"));
    // The pointers found above are used to the end of the test, so the row has to relabel its
    // buttons as the status changes, not rebuild them.
    pause->click();
    EXPECT_EQ(service.operation(running.id)->status, FileTransferStatus::paused);
    EXPECT_EQ(pause->text(), QStringLiteral("Resume")) << "the row follows what the service published";
    EXPECT_TRUE(row.accessibleName().endsWith(QStringLiteral("Paused \u00B7 50%")));
    pause->click();
    // Resuming has to leave the paused state; which status follows is left open.
    EXPECT_NE(service.operation(running.id)->status, FileTransferStatus::paused);
    EXPECT_EQ(pause->text(), QStringLiteral("Pause"));
    stop->click();
    // The service must still hold the operation after cancelling it, since the lookup is
    // dereferenced.
    EXPECT_EQ(service.operation(running.id)->status, FileTransferStatus::cancelled);
}

} // namespace
