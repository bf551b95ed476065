#pragma once

#include "activity/ActivityKind.h"
#include "model/ActivityItem.h"
#include "platform/LineJournal.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wf::InterruptedTransfers {

// The journals of work that a crash may cut short (a Move to Trash, the transfer queue's copies
// and moves): each notes its items as they are done, so that the next start can record what a
// dead process did before it died. One folder holds them; each kind has its own suffix.

/// Where the journals are kept.
QString journalFolder();
/// A journal named by a fresh id and `suffix`, its head `head`; none when it cannot be made
/// (the work then goes on without one). Any thread.
std::shared_ptr<platform::LineJournal> start(const QString &suffix, const QJsonObject &head);
/// Removes the journal once this process's history writes are in. GUI thread.
void finishOnceRecorded(std::shared_ptr<platform::LineJournal> journal);
/// Whether the history holds an entry of `kind` recorded since `since` (none: any) that took
/// an item to `to`: its record reached the history before the end. GUI thread.
bool isRecorded(ActivityKind kind, const QString &to, const std::optional<QDateTime> &since = std::nullopt);
/// Records `items` as one entry of `kind` by the person in `place`, waits for it to be written,
/// then removes the journal `file`. GUI thread.
QCoro::Task<> record(ActivityKind kind, QList<ActivityItem> items, QString file, std::optional<QString> place = std::nullopt);

/// The transfer queue's copies and moves (of local items, outside a folder-rules pass and an
/// undo, which keep journals of their own) note each item they finish; the next start records
/// one cut short by a crash as one `copy` or `move` entry of what was done, the rest marked
/// cancelled with activityCutShortText() ("Copy interrupted — N of M done"), whose Undo trashes
/// the copies or moves the items back and whose Retry takes the rest. An item whose move was
/// cut as its source was being removed is in both places: it counts as not done
/// (activityInBothPlacesText()), the Undo leaves both where they are, and a notice names it.
/// Answers how many entries it recorded. Once the history is open. GUI thread.
QCoro::Task<int> recoverInterruptedTransfers();

/// Runs after each line a transfer notes (tests; on the queue's worker); empty removes it.
void setTransferLineHookForTesting(std::function<void()> hook);
/// Notes a transfer's line and runs the test hook. Any thread.
void noteTransferLine(platform::LineJournal &journal, const QJsonObject &line);
/// The suffix of a transfer's journal.
QString transferSuffix();

} // namespace wf::InterruptedTransfers
