// The journals a crash leaves and what the next start makes of them.
//
// A transfer's journal lists its items in its head, each as (where it was, where it goes); one
// line follows per item as its copy lands ("landed", where it is), and for a move one more once
// its source is removed ("done"). A journal whose lock is free was left by a dead process.

#include "operations/InterruptedTransfers.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityEntryTexts.h"
#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "browser/IslandNotices.h"
#include "operations/UndoSentinel.h"
#include "platform/GuardedContinuation.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <mutex>

namespace wf::InterruptedTransfers {

WF_DEFINE_LOG(lcInterrupted, "transfers.interrupted")

namespace {

std::mutex hookLock;

std::function<void()> &transferLineHook()
{
    static std::function<void()> hook;
    return hook;
}

/// A copy or move a dead process left: its items, and what became of each.
struct LeftTransfer {
    QString file;
    bool move = false;
    std::optional<QDateTime> started; ///< when it began: an entry of the same items from before is another's
    std::optional<QString> place;     ///< the folder it went into
    struct Item {
        QString from;
        QString to;
        bool done = false;
        bool inBothPlaces = false; ///< a move cut short as its source was removed
    };
    QList<Item> items;
};

/// Reads the transfer journals no live operation holds, and the disk where a line leaves it
/// open. Pool thread; blocks on the disk.
QList<LeftTransfer> readLeftTransfers()
{
    QList<LeftTransfer> found;
    for (const platform::LineJournal::Left &left : platform::LineJournal::left(journalFolder(), transferSuffix())) {
        const QJsonObject &head = left.lines.first();
        LeftTransfer transfer;
        transfer.file = left.file;
        transfer.move = head.value(QStringLiteral("kind")).toString() == u"move";
        if (const QJsonValue place = head.value(QStringLiteral("place")); place.isString())
            transfer.place = place.toString();
        if (const QJsonValue started = head.value(QStringLiteral("started")); started.isDouble())
            transfer.started = QDateTime::fromMSecsSinceEpoch(qint64(started.toDouble()), QTimeZone::utc());
        for (const QJsonValue &value : head.value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = value.toObject();
            transfer.items.append({item.value(QStringLiteral("from")).toString(), item.value(QStringLiteral("to")).toString()});
        }
        QHash<int, QString> landed;
        QSet<int> removed;
        for (qsizetype i = 1; i < left.lines.size(); ++i) {
            const QJsonObject &line = left.lines.at(i);
            const int index = line.value(QStringLiteral("item")).toInt(-1);
            if (index < 0 || index >= transfer.items.size())
                continue;
            if (line.contains(QStringLiteral("landed")))
                landed.insert(index, line.value(QStringLiteral("landed")).toString());
            else if (line.value(QStringLiteral("done")).toBool())
                removed.insert(index);
        }
        for (auto it = landed.cbegin(); it != landed.cend(); ++it) {
            LeftTransfer::Item &item = transfer.items[it.key()];
            // Only what is still where it landed counts as done, and a copy lands nowhere but in
            // the folder the transfer went into: a damaged or forged line never makes the Undo
            // take another item.
            if (it.value().isEmpty() || !transfer.place || platform::deletingLastPathComponent(it.value()) != *transfer.place
                || !platform::existsWithoutFollowingLinks(it.value()))
                continue;
            item.to = it.value();
            if (!transfer.move || removed.contains(it.key()) || !platform::existsWithoutFollowingLinks(item.from))
                item.done = true;
            else
                item.inBothPlaces = true;
        }
        found.append(transfer);
    }
    return found;
}

QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("InterruptedTransfers", text, nullptr, n);
}

/// The name of the item at `path`, set apart from the text around it.
QString nameOf(const QString &path)
{
    return platform::isolatedName(platform::displayText(platform::lastPathComponent(path)));
}

/// Tells the person that the items of a move cut short as their sources were being removed are
/// in both places: the whole where they went, and what was left where they were.
void tellInBothPlaces(const QList<LeftTransfer::Item> &items)
{
    IslandNotices *notices = IslandNotices::shared();
    if (items.isEmpty() || !notices)
        return;
    const LeftTransfer::Item &first = items.first();
    const QString from = nameOf(platform::deletingLastPathComponent(first.from));
    const QString to = nameOf(platform::deletingLastPathComponent(first.to));
    IslandNotices::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNotices::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
    notice.title = items.size() == 1
        //: a move cut short by a crash: the item, the folder it came from, the folder it went to
        ? tr("“%1” is in both “%2” and “%3”").arg(nameOf(first.from), from, to)
        //: a move cut short by a crash; plural-aware, then the folder the items came from and the one they went to
        : tr("%n items are in both “%1” and “%2”", int(items.size())).arg(from, to);
    notice.subtitle = items.size() == 1
        //: the subtitle of the notice of one item in both places
        ? tr("Wrenfold ended while the move took it out of its old place. Nothing was lost.")
        //: the subtitle of the notice of several items in both places
        : tr("Wrenfold ended while the move took them out of their old place. Nothing was lost.");
    notices->show(notice);
}

} // namespace

QString journalFolder()
{
    return platform::dataDir() + QStringLiteral("/TransferJournals");
}

QString transferSuffix()
{
    return QStringLiteral(".transfer");
}

std::shared_ptr<platform::LineJournal> start(const QString &suffix, const QJsonObject &head)
{
    const QString name = QUuid::createUuid().toString(QUuid::Id128) + suffix;
    return platform::LineJournal::start(journalFolder(), name, head);
}

void finishOnceRecorded(std::shared_ptr<platform::LineJournal> journal)
{
    if (journal)
        platform::whenFinished(ActivityLog::shared().store().writesDrained(), &UndoSentinel::shared(), [journal] { journal->finish(); });
}

bool isRecorded(ActivityKind kind, const QString &to, const std::optional<QDateTime> &since)
{
    return std::ranges::any_of(ActivityLog::shared().recent(), [kind, &to, &since](const ActivityEntry &entry) {
        // The id counts the microseconds to when the entry was recorded, always after its start.
        return entry.kind == kind && (!since || entry.id >= since->toMSecsSinceEpoch() * 1000)
            && std::ranges::any_of(entry.items, [&to](const ActivityItem &item) { return item.to == to; });
    });
}

QCoro::Task<> record(ActivityKind kind, QList<ActivityItem> items, QString file, std::optional<QString> place)
{
    ActivityContext context = ActivityContext::current();
    context.actor = ActivityActor::user();
    {
        const ActivityContext::Scope scope(context);
        ActivityLog::log(kind, items, place);
    }
    QFuture<void> drained = ActivityLog::shared().store().writesDrained();
    co_await drained;
    platform::LineJournal::remove(file);
}

void setTransferLineHookForTesting(std::function<void()> hook)
{
    const std::lock_guard lock(hookLock);
    transferLineHook() = std::move(hook);
}

void noteTransferLine(platform::LineJournal &journal, const QJsonObject &line)
{
    journal.append(line);
    std::function<void()> hook;
    {
        const std::lock_guard lock(hookLock);
        hook = transferLineHook();
    }
    if (hook)
        hook();
}

QCoro::Task<int> recoverInterruptedTransfers()
{
    // Once the history is open and this start's replayed writes are in.
    QFuture<void> opened = ActivityLog::shared().store().writesDrained();
    co_await opened;
    QFuture<QList<LeftTransfer>> reading =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [] { return readLeftTransfers(); });
    const QList<LeftTransfer> found = co_await reading;
    int recorded = 0;
    for (const LeftTransfer &transfer : found) {
        const ActivityKind kind = transfer.move ? ActivityKind::move : ActivityKind::copy;
        const auto done = std::ranges::find_if(transfer.items, [](const LeftTransfer::Item &item) { return item.done; });
        const bool anyInBothPlaces =
            std::ranges::any_of(transfer.items, [](const LeftTransfer::Item &item) { return item.inBothPlaces; });
        // Nothing to tell, or its entry reached the history before the end.
        if ((done == transfer.items.end() && !anyInBothPlaces) || (done != transfer.items.end() && isRecorded(kind, done->to, transfer.started))) {
            platform::LineJournal::remove(transfer.file);
            continue;
        }
        QList<LeftTransfer::Item> inBothPlaces;
        QList<ActivityItem> items;
        for (const LeftTransfer::Item &item : transfer.items) {
            if (item.inBothPlaces)
                inBothPlaces.append(item);
            ActivityItem out = ActivityItem::make(platform::fileUrl(item.from), platform::fileUrl(item.to));
            // Not done: left out of the Undo, and offered to Retry. An item in both places stays in both.
            if (!item.done) {
                out.cancelled = true;
                out.failed = item.inBothPlaces ? activityInBothPlacesText() : activityCutShortText();
            }
            items.append(out);
        }
        qCInfo(lcInterrupted) << (transfer.move ? "a move" : "a copy") << "was cut short:"
                              << std::ranges::count_if(transfer.items, [](const LeftTransfer::Item &item) { return item.done; }) << "of"
                              << transfer.items.size() << "done";
        QCoro::Task<> recording = record(kind, items, transfer.file, transfer.place);
        co_await std::move(recording);
        tellInBothPlaces(inBothPlaces);
        ++recorded;
    }
    co_return recorded;
}

} // namespace wf::InterruptedTransfers
