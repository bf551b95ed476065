// The app's history and undo in a process of their own, for the tests of an undo cut short:
//
//   wf_undo_child move FOLDER N [TO] N files in TO/dst (TO: FOLDER), recorded as moved there
//                                    from FOLDER/src; prints "entry ID"
//   wf_undo_child undo ID KILL_AT [COPIES]
//                                    undoes entry ID, killing itself (SIGKILL) right after its
//                                    journal's KILL_AT-th line (0: never), or as the transfer
//                                    queue starts its COPIES-th copy (a move back from another
//                                    file system); prints "put back N, left M"
//   wf_undo_child recover            records the undos, the moves to the Trash and the transfers
//                                    cut short, printing each notice as "notice TITLE"; then
//                                    prints "recovered N", then "summary TEXT" for each entry
//                                    that undoes another and "entry ID: TEXT" for each trash, copy
//                                    or move entry
//   wf_undo_child checked ID [hold]  undoes entry ID as the history's Undo does (after a look at
//                                    its files, claiming it first), printing each alert as
//                                    "alert TITLE" and then "finished"; with hold, it prints
//                                    "holding" at its first journal line and waits there for a
//                                    line on its input
//   wf_undo_child show ID            prints "status S, put back N, undos U" for entry ID
//   wf_undo_child retry ID           retries what entry ID did not do, through the transfer
//                                    queue; prints "retried" once that has ended
//   wf_undo_child trash FOLDER N KILL_AT
//                                    moves N new files of FOLDER to the Trash, killing itself
//                                    (SIGKILL) right after its journal's KILL_AT-th item line;
//                                    prints "trashed N"
//   wf_undo_child queue copy|move FOLDER N KILL_AT
//                                    copies or moves N new files of FOLDER/src into FOLDER/dst
//                                    through the transfer queue, killing itself (SIGKILL) right
//                                    after its journal's KILL_AT-th line (0: never); prints "ended"

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "browser/IslandNotices.h"
#include "operations/ActivityUndo.h"
#include "operations/ChunkedCopier.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/InterruptedTransfers.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

using namespace wf;

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

/// Prints each notice the island is asked to show.
class PrintedNotices : public IslandNotices
{
public:
    void show(const Notice &notice) override { say(QStringLiteral("notice ") + notice.title); }
};

/// A journal's line hook that kills this process (SIGKILL) at its `killAt`-th line; 0: never.
std::function<void()> killedAtLine(int killAt)
{
    auto lines = std::make_shared<std::atomic<int>>(0);
    return [lines, killAt] {
        if (++*lines == killAt)
            ::raise(SIGKILL);
    };
}

QCoro::Task<> drained()
{
    QFuture<void> writes = ActivityLog::shared().store().writesDrained();
    co_await writes;
}

/// The history's first read reaches the GUI thread by a queued signal, which may come after
/// the drained writes have resumed us: until then recent() is empty.
QCoro::Task<> historyRead()
{
    ActivityLog &log = ActivityLog::shared();
    while (log.revision() == 0)
        co_await qCoro(&log, &ActivityLog::revisionChanged);
}

QCoro::Task<int> run(QStringList arguments)
{
    co_await drained();
    co_await historyRead();
    const QString mode = arguments.value(1);
    if (mode == u"move") {
        const QString folder = platform::canonicalPath(arguments.value(2));
        QDir().mkpath(folder + QStringLiteral("/src"));
        const QString to = arguments.size() > 4 ? platform::canonicalPath(arguments.value(4)) : folder;
        QDir().mkpath(to + QStringLiteral("/dst"));
        QList<ActivityItem> items;
        for (int i = 0; i < arguments.value(3).toInt(); ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0'));
            QFile file(to + QStringLiteral("/dst/") + name);
            if (!file.open(QIODevice::WriteOnly) || file.write(name.toUtf8()) < 0)
                co_return 3;
            file.close();
            items.append(ActivityItem::make(platform::fileUrl(folder + QStringLiteral("/src/") + name),
                                            platform::fileUrl(to + QStringLiteral("/dst/") + name)));
        }
        ActivityLog::log(ActivityKind::move, items);
        co_await drained();
        say(QStringLiteral("entry %1").arg(ActivityLog::shared().recent().first().id));
        co_return 0;
    }
    if (mode == u"trash") {
        const QString folder = platform::canonicalPath(arguments.value(2));
        QList<QUrl> urls;
        for (int i = 0; i < arguments.value(3).toInt(); ++i) {
            const QString path = folder + QStringLiteral("/f%1.txt").arg(i, 4, 10, QLatin1Char('0'));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(path.toUtf8()) < 0)
                co_return 3;
            urls.append(platform::fileUrl(path));
        }
        FileOperations::setTrashJournalLineHookForTesting(killedAtLine(arguments.value(4).toInt()));
        QCoro::Task<int> trashing = FileOperations::moveToTrash(urls, nullptr, QStringLiteral("Move to Trash"));
        say(QStringLiteral("trashed %1").arg(co_await std::move(trashing)));
        co_return 0;
    }
    if (mode == u"queue") {
        const bool move = arguments.value(2) == u"move";
        const QString folder = platform::canonicalPath(arguments.value(3));
        QDir().mkpath(folder + QStringLiteral("/src"));
        QDir().mkpath(folder + QStringLiteral("/dst"));
        QList<QUrl> urls;
        for (int i = 0; i < arguments.value(4).toInt(); ++i) {
            const QString path = folder + QStringLiteral("/src/f%1.txt").arg(i, 4, 10, QLatin1Char('0'));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(path.toUtf8()) < 0)
                co_return 3;
            urls.append(platform::fileUrl(path));
        }
        InterruptedTransfers::setTransferLineHookForTesting(killedAtLine(arguments.value(5).toInt()));
        FileTransferService &queue = FileTransferService::shared();
        const QUuid operation = queue.start(move ? FileTransferKind::move : FileTransferKind::copy, urls,
                                            platform::fileUrl(folder + QStringLiteral("/dst")));
        QCoro::Task<std::optional<FileTransferOperation>> ending = queue.ended(operation);
        co_await std::move(ending);
        co_await drained();
        say(QStringLiteral("ended"));
        co_return 0;
    }
    const qint64 id = arguments.value(2).toLongLong();
    const std::optional<ActivityEntry> entry = ActivityLog::shared().store().entry(id);
    if (mode == u"undo") {
        if (!entry)
            co_return 4;
        ActivityActions::setUndoJournalLineHookForTesting(killedAtLine(arguments.value(3).toInt()));
        if (const int killAtCopy = arguments.value(4).toInt(); killAtCopy > 0) {
            auto copies = std::make_shared<std::atomic<int>>(0);
            FileTransferService::shared().setCopierForTesting(
                [copies, killAtCopy](const QString &source, const QString &destination, bool folder, bool verify,
                                     const ChunkedCopier::Hooks &hooks) {
                    if (++*copies == killAtCopy)
                        ::raise(SIGKILL);
                    return folder ? ChunkedCopier::copyFolder(source, destination, verify, hooks)
                                  : ChunkedCopier::copy(source, destination, verify, hooks);
                });
        }
        QCoro::Task<ActivityUndoResult> undoing = ActivityActions::undo(*entry);
        const ActivityUndoResult result = co_await std::move(undoing);
        say(QStringLiteral("put back %1, left %2").arg(result.count).arg(result.notRestored.size()));
        for (const ActivityNotRestored &left : result.notRestored)
            say(QStringLiteral("left ") + left.name + QStringLiteral(": ") + left.reason);
        co_return 0;
    }
    if (mode == u"checked") {
        if (!entry)
            co_return 4;
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &alert) {
            say(QStringLiteral("alert ") + alert.title);
            return 0;
        });
        if (arguments.value(3) == u"hold") {
            auto held = std::make_shared<std::atomic<bool>>(false);
            ActivityActions::setUndoJournalLineHookForTesting([held] {
                if (held->exchange(true))
                    return;
                say(QStringLiteral("holding"));
                char line[16];
                [[maybe_unused]] const char *read = std::fgets(line, sizeof line, stdin);
            });
        }
        QCoro::Task<> undoing = ActivityActions::undoAfterCheck(*entry, {});
        co_await std::move(undoing);
        // The alert's reply comes a turn later.
        co_await drained();
        say(QStringLiteral("finished"));
        co_return 0;
    }
    if (mode == u"recover") {
        static PrintedNotices notices;
        IslandNotices::setShared(&notices);
        QCoro::Task<int> recovering = ActivityActions::recoverInterruptedUndos();
        int recovered = co_await std::move(recovering);
        QCoro::Task<int> recoveringTrashes = FileOperations::recoverInterruptedTrashes();
        recovered += co_await std::move(recoveringTrashes);
        QCoro::Task<int> recoveringTransfers = InterruptedTransfers::recoverInterruptedTransfers();
        recovered += co_await std::move(recoveringTransfers);
        say(QStringLiteral("recovered %1").arg(recovered));
        for (const ActivityEntry &shown : ActivityLog::shared().recent()) {
            if (shown.undoes)
                say(QStringLiteral("summary ") + shown.summary());
            else if (shown.kind == ActivityKind::trash || shown.kind == ActivityKind::copy || shown.kind == ActivityKind::move)
                say(QStringLiteral("entry %1: %2").arg(shown.id).arg(shown.summary()));
        }
        co_return 0;
    }
    if (mode == u"retry" && entry) {
        QCoro::Task<bool> retrying = ActivityActions::retry(*entry);
        if (!co_await std::move(retrying) || FileTransferService::shared().operations().isEmpty())
            co_return 5;
        QCoro::Task<std::optional<FileTransferOperation>> ending =
            FileTransferService::shared().ended(FileTransferService::shared().operations().constLast().id);
        co_await std::move(ending);
        co_await drained();
        say(QStringLiteral("retried"));
        co_return 0;
    }
    if (mode == u"show" && entry) {
        const auto putBack = std::ranges::count_if(entry->items, [](const ActivityItem &item) { return item.putBack == true; });
        const auto undos = std::ranges::count_if(ActivityLog::shared().recent(), [id](const ActivityEntry &shown) { return shown.undoes == id; });
        say(QStringLiteral("status %1, put back %2, undos %3").arg(rawValue(entry->status)).arg(putBack).arg(undos));
        co_return 0;
    }
    co_return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 1;
    std::optional<QCoro::Task<>> task;
    // Started inside the event loop, so that its quit always ends it.
    QTimer::singleShot(0, &app, [&] {
        task.emplace([](int *status) -> QCoro::Task<> {
            QCoro::Task<int> running = run(QCoreApplication::arguments());
            *status = co_await std::move(running);
            QCoreApplication::quit();
        }(&status));
    });
    QApplication::exec();
    return status;
}
