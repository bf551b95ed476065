// What recording costs a move: 10,000 small files moved between two folders of one file
// system through FileOperations::transfer, on fresh trees, once with the recorder writing to
// the activity database and once with recording switched off. Prints both times and their
// ratio (target: at most 1.05), then the GUI-thread time of record() for that entry and the
// writer's commit time.

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <optional>

using namespace wf;

/// Runs `task` to its end while the event loop turns.
template<typename T>
T finish(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto run = [&result](QCoro::Task<T> running) -> QCoro::Task<> { result = co_await std::move(running); };
    QCoro::Task<> driving = run(std::move(task));
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return *result;
}

namespace {

constexpr int kFiles = 10000;

/// A fresh tree of kFiles small files in "from", and an empty "to"; the URLs to move.
QList<QUrl> makeTree(const QString &root)
{
    QDir().mkpath(root + QStringLiteral("/from"));
    QDir().mkpath(root + QStringLiteral("/to"));
    QList<QUrl> urls;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = root + QStringLiteral("/from/file-%1.txt").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("small");
        urls.append(platform::fileUrl(path));
    }
    return urls;
}

double moveAll(const QString &root)
{
    const QList<QUrl> urls = makeTree(root);
    QElapsedTimer timer;
    timer.start();
    const int moved = finish(FileOperations::transfer(urls, platform::fileUrl(root + QStringLiteral("/to")), nullptr,
                                                      FileTransferKind::move));
    // The entry is recorded on the GUI thread once the renames are done.
    while (ActivityLog::shared().recent().isEmpty() && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (moved != kFiles)
        std::fprintf(stderr, "moved %d of %d\n", moved, kFiles);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    ActivityLog::clearEntries();

    // Recording off: record() hands the entry back unsaved, so recent() stays empty; the
    // transfer itself is what is timed.
    ActivityLog::setRecordingForTesting(false);
    QElapsedTimer off;
    off.start();
    {
        const QList<QUrl> urls = makeTree(sandbox.filePath(QStringLiteral("off")));
        off.restart();
        finish(FileOperations::transfer(urls, platform::fileUrl(sandbox.filePath(QStringLiteral("off/to"))), nullptr,
                                        FileTransferKind::move));
        QCoreApplication::processEvents();
    }
    const double offMs = double(off.nsecsElapsed()) / 1e6;

    ActivityLog::setRecordingForTesting(true);
    const double onMs = moveAll(sandbox.filePath(QStringLiteral("on")));
    ActivityLog::shared().store().waitForWrites();
    std::printf("move of %d files: recording %.1f ms, not recording %.1f ms, ratio %.3f (target at most 1.05: %s)\n", kFiles,
                onMs, offMs, onMs / offMs, onMs / offMs <= 1.05 ? "met" : "MISSED");

    // The same entry once more: what record() costs the GUI thread, and the writer's commit.
    ActivityEntry entry = ActivityLog::shared().recent().first();
    for (ActivityItem &item : entry.items) {
        item.modified.reset();
        item.fileID.reset();
        item.device.reset();
    }
    QElapsedTimer timer;
    timer.start();
    ActivityLog::record(entry);
    const double recordMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    ActivityLog::shared().store().waitForWrites();
    std::printf("record() of that entry on the GUI thread: %.1f ms; writer's commit: %.1f ms\n", recordMs,
                double(timer.nsecsElapsed()) / 1e6);
    return 0;
}
