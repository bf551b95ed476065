// Taking a pass back: through the window's undo manager while its step is on top, or from the
// history by the reversals a background pass stored.

#include "rules/FolderRulesHistory.h"

#include "model/icons/FileTags.h"
#include "model/locations/TrashLocations.h"
#include "operations/FileOperations.h"
#include "operations/PutBack.h"
#include "operations/TrashFolders.h"
#include "operations/UndoSentinel.h"
#include "platform/FileFlags.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/RenameNoReplace.h"
#include "platform/UndoManager.h"
#include "rules/RuleStore.h"
#include "rules/RulesHistoryStore.h"
#include "rules/RulesLeftAlone.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <sys/stat.h>

namespace wf {

WF_DEFINE_LOG(lcRulesUndo, "rules.undo")

using Record = FolderRulesHistory::Record;
using Reversal = FolderRulesHistory::Reversal;

namespace {

std::optional<unsigned> modeOf(const QString &path)
{
    return ruleStore::modeWithoutFollowingLinks(path);
}

void moveBack(const QString &from, const QString &to)
{
    if (!modeOf(from) || modeOf(to))
        return;
    QDir().mkpath(platform::deletingLastPathComponent(to));
    // Never onto an item that took the old place in between: EEXIST leaves it where it is.
    if (const auto moved = platform::renameNoReplace(from, to); !moved) {
        qCInfo(lcRulesUndo) << "not moved back" << from << "to" << to << ":" << moved.error().description;
        return;
    }
    // Back out of a Trash: its info file would be a ghost in the Trash's list.
    if (isInsideTrash(platform::fileUrl(from)))
        removePutBackEntry(platform::fileUrl(from));
}

void trashLink(const QString &path)
{
    // Only the alias the pass made: a file the person saved under its name since stays.
    const std::optional<mode_t> mode = modeOf(path);
    if (!mode || !S_ISLNK(*mode))
        return;
    TrashChooser chooser;
    const auto trash = chooser.trashFor(platform::canonicalPath(path));
    if (!trash) {
        qCInfo(lcRulesUndo) << "no Trash for" << path << ":" << trash.error().description;
        return;
    }
    const auto moved = trash->moveIn(platform::canonicalPath(path), [](const QString &name) { return FileOperations::splitExtension(name); });
    if (!moved)
        qCInfo(lcRulesUndo) << "not trashed" << path << ":" << moved.error().description;
}

/// Takes `tag` off the item; answers whether its tags changed. Only the attribute: the icons
/// and panes hear of it from the caller, on the GUI thread.
bool removeTag(const QString &path, const QString &tag)
{
    const QUrl url = platform::fileUrl(path);
    const QStringList names = FileTags::tagNames(url);
    QStringList kept;
    for (const QString &name : names) {
        if (name.compare(tag, Qt::CaseInsensitive) != 0)
            kept.append(name);
    }
    if (kept.size() == names.size())
        return false;
    if (const auto written = FileTags::trySetTagNames(kept, url); !written) {
        qCInfo(lcRulesUndo) << "tag not removed from" << path << ":" << written.error().description;
        return false;
    }
    return true;
}

/// Tells the icons and panes of tags taken off items. GUI thread.
void announceTags(const QList<QUrl> &retagged)
{
    for (const QUrl &url : retagged)
        FileTags::writeTagNames(FileTags::tagNames(url), url);
}

} // namespace

void FolderRulesHistory::perform(const Reversal &reversal)
{
    if (reversal.type == Reversal::Type::removeTag) {
        if (removeTag(reversal.path, reversal.tag))
            announceTags({platform::fileUrl(reversal.path)});
        return;
    }
    performOnDisk(reversal);
}

bool FolderRulesHistory::performOnDisk(const Reversal &reversal)
{
    switch (reversal.type) {
    case Reversal::Type::moveBack: moveBack(reversal.from, reversal.to); break;
    case Reversal::Type::trashMade: trashLink(reversal.path); break;
    case Reversal::Type::removeTag: return removeTag(reversal.path, reversal.tag);
    case Reversal::Type::clearHiddenExtension:
        break; // no file system here keeps a hidden-extension flag: nothing was hidden
    case Reversal::Type::removeMadeFolder:
        // Only when empty again: what someone put into it since keeps it, and nothing in it goes.
        if (!FileOperations::removeFolderIfEmpty(platform::fileUrl(reversal.path)))
            qCInfo(lcRulesUndo) << "kept" << reversal.path << ": something is in it";
        break;
    case Reversal::Type::unlock:
        if (const std::optional<QByteArray> native = platform::nativePath(reversal.path)) {
            if (const auto cleared = platform::FileFlags::shared().clearImmutable(*native); !cleared)
                qCInfo(lcRulesUndo) << "not unlocked" << reversal.path << ":" << cleared.error();
        }
        break;
    }
    return false;
}

bool FolderRulesHistory::canUndo(const Record &record) const
{
    const bool throughManager = m_undoableRecordID == record.id && m_undoManager && m_undoManager->canUndo()
                             && m_undoManager->topUndoStepID() == m_undoStepID && m_undoManager->undoActionName() == undoActionName();
    return throughManager || canReverse(record);
}

QFuture<void> FolderRulesHistory::undo(const Record &record)
{
    // The step must be the pass's own: a later step of the person's, even one with the same
    // name, is not undone from here.
    if (m_undoableRecordID == record.id && m_undoManager && m_undoManager->canUndo()
        && m_undoManager->topUndoStepID() == m_undoStepID) {
        m_undoManager->undo();
        m_undoableRecordID.reset();
        return QtFuture::makeReadyFuture();
    }
    if (canReverse(record))
        return reverse(record);
    return QtFuture::makeReadyFuture();
}

bool FolderRulesHistory::canReverse(const Record &record) const
{
    if (!record.reversals || record.reversals->isEmpty() || record.undone.value_or(false))
        return false;
    const QList<Record> ofFolder = records(platform::fileUrl(record.folderPath));
    return !ofFolder.isEmpty() && ofFolder.first().id == record.id;
}

QFuture<void> FolderRulesHistory::reverse(const Record &record)
{
    reload();
    // An older pass worked on what a newer one has moved on since: only the newest goes back.
    if (!canReverse(record) || m_reversing.contains(record.id))
        return QtFuture::makeReadyFuture();
    const auto stored = std::ranges::find_if(m_records, [&](const Record &known) { return known.id == record.id; });
    if (stored == m_records.end() || stored->undone.value_or(false))
        return QtFuture::makeReadyFuture();
    const QList<Reversal> reversals = record.reversals.value_or(QList<Reversal>());
    const QString id = record.id;
    const QStringList rules = record.ruleIDs.value_or(QStringList());
    m_reversing.insert(id);
    if (m_undoableRecordID == id)
        m_undoableRecordID.reset();
    // Ten thousand items are read, marked and moved on a pool thread: the window never waits.
    QFuture<QList<QUrl>> putBack = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [reversals, id, rules] {
        // The items as they are before they go back (a move keeps what makes them themselves):
        // every process must know them as left alone before the first one is back in its folder.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<rulesLeftAlone::Mark> marks;
        for (const Reversal &reversal : reversals) {
            const QString &path = reversal.type == Reversal::Type::moveBack ? reversal.from : reversal.path;
            if (reversal.type != Reversal::Type::moveBack && reversal.type != Reversal::Type::removeTag)
                continue;
            if (const std::optional<rulesLeftAlone::Identity> identity = rulesLeftAlone::identityOf(path))
                marks.append({id, rules, *identity, now});
        }
        // Without them the undo still goes ahead: the person asked for the items back.
        if (!rulesLeftAlone::add(marks, now).result())
            qCWarning(lcRulesUndo) << "the items of" << id << "go back without being left alone:" << rulesLeftAlone::storeFile() << "was not written";
        QList<QUrl> retagged;
        for (qsizetype i = reversals.size() - 1; i >= 0; --i) {
            if (performOnDisk(reversals.at(i)))
                retagged.append(platform::fileUrl(reversals.at(i).path));
        }
        return retagged;
    });
    return putBack.then(this, [this, id](const QList<QUrl> &retagged) {
        m_reversing.remove(id);
        announceTags(retagged);
        setUndone(id, true);
    });
}

void FolderRulesHistory::setUndone(const QString &id, bool undone)
{
    write(rulesHistoryStore::setUndone(id, undone), [id, undone](QList<Record> &records) {
        for (Record &record : records) {
            if (record.id == id)
                record.undone = undone ? std::optional(true) : std::nullopt;
        }
    });
}

QFuture<void> FolderRulesHistory::takeAgain(const QString &id)
{
    return rulesLeftAlone::forgetRecord(id).then(this, [this](bool) { Q_EMIT recordsChanged(); });
}

bool FolderRulesHistory::isLeftAlone(const Record &record) const
{
    return record.undone.value_or(false) && rulesLeftAlone::hasRecord(record.id, QDateTime::currentDateTimeUtc());
}

void FolderRulesHistory::offerUndo(const QUrl &folder, platform::UndoManager *undoManager)
{
    if (!undoManager)
        return;
    const QList<Record> ofFolder = records(folder);
    if (ofFolder.isEmpty())
        return;
    const Record newest = ofFolder.first();
    if (newest.trigger != Trigger::background || !canReverse(newest) || m_offered.contains(newest.id))
        return;
    m_offered.insert(newest.id);
    QPointer<FolderRulesHistory> self(this);
    // The undo returns before any file moves; no redo is registered.
    m_undoStepID = undoManager->registerStep(&UndoSentinel::shared(), [self, newest] {
        if (!self)
            return;
        QTimer::singleShot(0, self.data(), [self, newest] {
            if (self)
                self->reverse(newest);
        });
    }, undoActionName());
    m_undoableRecordID = newest.id;
    m_undoManager = undoManager;
}

} // namespace wf
