// The expanded island's transfer rows: their controls by status, what each control asks of a
// real transfer service, the icon they show and how they look.

#include "operations/FileTransferService.h"
#include "operations/widgets/TransferGauges.h"
#include "operations/widgets/TransferRow.h"
#include "platform/TimeSource.h"
#include "ui/ThemeService.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using S = FileTransferStatus;
using I = FileTransferItemStatus;

const QString kReview = QStringLiteral(WF_BINARY_DIR "/review/transfer-rows");

FileTransferItem item(const QString &name, I status, qint64 total = 4'000'000, qint64 written = 0)
{
    FileTransferItem made;
    made.id = QUuid::createUuid();
    made.source = QUrl::fromLocalFile(QStringLiteral("/home/me/Documents/") + name);
    made.destination = QUrl::fromLocalFile(QStringLiteral("/media/USB/Backup/") + name);
    made.status = status;
    made.totalBytes = total;
    made.bytesTransferred = written;
    return made;
}

FileTransferOperation operation(FileTransferKind kind, S status, QList<FileTransferItem> items)
{
    FileTransferOperation made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.status = status;
    made.items = std::move(items);
    made.destinationFolder = QUrl::fromLocalFile(QStringLiteral("/media/USB/Backup"));
    made.samples = {ThroughputSample{QDateTime::currentDateTime(), 2'000'000}};
    return made;
}

QStringList controls(const TransferRow &row)
{
    QStringList names;
    for (const char *name : {"cancel", "pause", "resume", "retry", "done", "arrow", "progress"}) {
        if (row.findChild<QWidget *>(QString::fromLatin1(name)))
            names.append(QString::fromLatin1(name));
    }
    return names;
}

class TransferRows : public ::testing::Test
{
public:
    void SetUp() override { ThemeService::shared().apply(std::nullopt); }
    void TearDown() override { drainPools(); }

    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
};

TEST_F(TransferRows, ControlsFollowTheStatusAndEachRowIsDrawn)
{
    QDir().mkpath(kReview);
    const QList<FileTransferItem> two{item(QStringLiteral("report.pdf"), I::copying, 4'000'000, 1'000'000),
                                      item(QStringLiteral("notes.txt"), I::queued)};
    FileTransferOperation failedOne = operation(FileTransferKind::copy, S::failed,
                                                {item(QStringLiteral("report.pdf"), I::failed)});
    failedOne.items[0].error = QStringLiteral("The disk is full");
    FileTransferOperation external = failedOne;
    external.isExternal = true;
    FileTransferOperation completedDeletion =
        operation(FileTransferKind::delete_, S::completed, {item(QStringLiteral("old.log"), I::completed)});
    completedDeletion.bytesFreed = 3'000'000;
    completedDeletion.finishedAt = QDateTime::currentDateTime().addSecs(-300);
    struct Case {
        const char *name;
        FileTransferOperation op;
        QStringList expected;
    };
    const Case cases[] = {
        {"queued", operation(FileTransferKind::copy, S::queued, two), {"cancel", "arrow"}},
        {"running", operation(FileTransferKind::copy, S::running, two), {"cancel", "pause", "arrow", "progress"}},
        {"paused", operation(FileTransferKind::move, S::paused, two), {"cancel", "resume", "arrow", "progress"}},
        {"completed", operation(FileTransferKind::copy, S::completed, two), {"done", "arrow"}},
        {"failed-local", failedOne, {"retry", "arrow"}},
        {"failed-external", external, {"arrow"}},
        {"cancelled", operation(FileTransferKind::copy, S::cancelled, two), {"retry", "arrow"}},
        {"deletion-running", operation(FileTransferKind::delete_, S::running, two), {"cancel", "pause", "progress"}},
        {"deletion-completed", completedDeletion, {"done"}},
        {"no-items", operation(FileTransferKind::copy, S::queued, {}), {"cancel", "arrow"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TransferRow row(c.op, service);
        row.resize(420, row.sizeHint().height());
        row.grab().save(kReview + QLatin1Char('/') + QString::fromLatin1(c.name) + QStringLiteral(".png"));
        EXPECT_EQ(controls(row), c.expected);
    }
    PreparingRow preparing;
    preparing.resize(420, preparing.sizeHint().height());
    preparing.grab().save(kReview + QStringLiteral("/preparing.png"));
    EXPECT_GE(preparing.sizeHint().height(), 30 + 20);
}

TEST_F(TransferRows, AFailedExternalTransferOffersRetryOnlyWithARegisteredRetry)
{
    FileTransferOperation external =
        operation(FileTransferKind::upload, S::failed, {item(QStringLiteral("movie.mov"), I::failed)});
    external.isExternal = true;
    service.append(external);
    EXPECT_EQ(TransferRow(external, service).findChild<QWidget *>(QStringLiteral("retry")), nullptr);
    service.setExternalRetry([](const QList<QUrl> &) {}, external.id);
    EXPECT_NE(TransferRow(external, service).findChild<QWidget *>(QStringLiteral("retry")), nullptr);
}

TEST_F(TransferRows, EachControlCallsTheServiceWithTheRowsOperation)
{
    const auto statusOf = [&](const QUuid &id) -> std::optional<S> {
        for (const FileTransferOperation &op : service.operations()) {
            if (op.id == id)
                return op.status;
        }
        return std::nullopt;
    };
    const auto click = [](const TransferRow &row, const char *name) {
        auto *button = row.findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    };

    FileTransferOperation queued =
        operation(FileTransferKind::copy, S::queued, {item(QStringLiteral("a.txt"), I::queued)});
    service.append(queued);
    click(TransferRow(queued, service), "cancel");
    EXPECT_EQ(statusOf(queued.id), S::cancelled);

    FileTransferOperation running =
        operation(FileTransferKind::copy, S::running, {item(QStringLiteral("b.txt"), I::copying)});
    running.isExternal = true; // listed as running, so no runner starts it
    service.append(running);
    click(TransferRow(running, service), "pause");
    EXPECT_EQ(statusOf(running.id), S::paused);
    FileTransferOperation paused = running;
    paused.status = S::paused;
    click(TransferRow(paused, service), "resume");
    EXPECT_EQ(statusOf(running.id), S::running);

    FileTransferOperation failed =
        operation(FileTransferKind::copy, S::failed, {item(QStringLiteral("c.txt"), I::failed)});
    service.append(failed);
    click(TransferRow(failed, service), "retry");
    EXPECT_EQ(statusOf(failed.id), std::nullopt) << "a retry replaces the failed operation";
}

TEST_F(TransferRows, IconIsTheDestinationOnlyForACompletedMove)
{
    const FileTransferItem done = item(QStringLiteral("a.txt"), I::completed);
    const FileTransferItem failed = item(QStringLiteral("a.txt"), I::failed);
    EXPECT_EQ(TransferRow::iconUrl(operation(FileTransferKind::move, S::completed, {done})), done.destination);
    EXPECT_EQ(TransferRow::iconUrl(operation(FileTransferKind::move, S::failed, {failed})), failed.source);
    EXPECT_EQ(TransferRow::iconUrl(operation(FileTransferKind::copy, S::completed, {done})), done.source);
    EXPECT_EQ(TransferRow::iconUrl(operation(FileTransferKind::copy, S::queued, {})),
              QUrl::fromLocalFile(QStringLiteral("/media/USB/Backup")));
}

TEST_F(TransferRows, TrackShowsTheBytesDoneAndItsMinimumWithoutSizes)
{
    FileTransferOperation op = operation(FileTransferKind::copy, S::running,
                                         {item(QStringLiteral("a.txt"), I::copying, 0, 0)});
    TransferRow unsized(op, service);
    ASSERT_NE(unsized.progressTrack(), nullptr);
    EXPECT_EQ(unsized.progressTrack()->progress(), 0);
    EXPECT_EQ(unsized.progressTrack()->fillWidth(), 3);
    op.items[0].totalBytes = 1000;
    op.items[0].bytesTransferred = 500;
    EXPECT_DOUBLE_EQ(TransferRow(op, service).progressTrack()->progress(), 0.5);
}

} // namespace
} // namespace wf::test
