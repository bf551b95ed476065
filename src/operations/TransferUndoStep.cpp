#include "operations/TransferUndoStep.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/TransferPlacement.h"
#include "operations/TrashJournal.h"
#include "operations/UndoReport.h"
#include "operations/UndoSentinel.h"
#include "platform/AlertService.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>

namespace wf {

namespace {

QString tr(const char *text, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("FileOperations", text, comment, n);
}

/// More names than this make the question taller than a screen.
constexpr qsizetype kListedNames = 10;

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// nftw() takes no argument for its callback: the walk of this thread adds up here.
thread_local CopyFingerprint *walking = nullptr;

int addEntry(const char *, const struct stat *status, int, struct FTW *)
{
    if (!S_ISDIR(status->st_mode))
        walking->size += status->st_size;
    walking->modified = std::max(walking->modified, nanoseconds(status->st_mtim));
    ++walking->entries;
    return 0;
}

QList<CopyFingerprint> readAll(const QList<QUrl> &copies)
{
    QList<CopyFingerprint> prints;
    prints.reserve(copies.size());
    for (const QUrl &copy : copies)
        prints.append(CopyFingerprint::read(platform::localPathOrEmpty(copy)));
    return prints;
}

std::function<void()> copyUndoHandler(QList<QUrl> copies, QFuture<QList<CopyFingerprint>> made,
                                      QPointer<platform::UndoManager> undoManager, QString actionName)
{
    return [copies, made, undoManager, actionName] { undoCopies(copies, made, undoManager, actionName); };
}

std::function<void()> replacingUndoHandler(QList<QUrl> copies, QFuture<QList<CopyFingerprint>> made,
                                           QList<std::pair<QUrl, QUrl>> replaced,
                                           QPointer<platform::UndoManager> undoManager, QString actionName)
{
    return [copies, made, replaced, undoManager, actionName] {
        undoReplacingCopies(copies, made, replaced, undoManager, actionName);
    };
}

QString shownName(const QUrl &url)
{
    return platform::displayText(platform::urlFileName(url));
}

/// Whether the person still wants `changed` (copies changed since they were made) in the Trash.
QCoro::Task<bool> confirmTrashingChanged(QList<QUrl> changed)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    if (changed.size() == 1) {
        //: Asked before an undo moves a copy that was changed since to the Trash
        alert.title = tr("“%1” was changed after it was copied. Move it to the Trash anyway?").arg(shownName(changed.first()));
    } else {
        //: Asked before an undo moves copies that were changed since to the Trash
        alert.title = tr("%n copies were changed after they were copied. Move them to the Trash anyway?", nullptr, int(changed.size()));
        QStringList names;
        for (const QUrl &url : changed.mid(0, kListedNames))
            names.append(QStringLiteral("“%1”").arg(shownName(url)));
        if (changed.size() > kListedNames)
            names.append(tr("and %n more", nullptr, int(changed.size() - kListedNames)));
        alert.message = names.join(u'\n');
    }
    alert.message += (alert.message.isEmpty() ? QString() : QStringLiteral("\n\n"))
        + tr("Undo moves the copies to the Trash, from where you can put them back.");
    alert.buttons = {tr("Move to Trash"), tr("Cancel")};
    alert.cancelButton = 1;
    QFuture<int> asked = platform::AlertService::shared().ask(alert);
    co_return co_await asked == 0;
}

/// The copies an undo may send to the Trash: those still there, once the person agreed to
/// trash the ones changed since they were made (`declined` when they did not); the copies that
/// are gone are in the report.
struct CheckedCopies {
    QList<QUrl> present;
    bool declined = false;
    UndoReport report;
};

QCoro::Task<CheckedCopies> checkCopies(QList<QUrl> copies, QFuture<QList<CopyFingerprint>> made)
{
    CheckedCopies checked;
    const QList<CopyFingerprint> before = co_await made;
    QFuture<QList<CopyFingerprint>> reading =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [copies] { return readAll(copies); });
    const QList<CopyFingerprint> now = co_await reading;
    QList<QUrl> changed;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const CopyFingerprint &current = now.at(i);
        if (!current.exists) {
            checked.report.addFailure(UndoReport::Verb::trashCopy, copies.at(i), platform::PosixError::fromErrno(ENOENT));
            continue;
        }
        checked.present.append(copies.at(i));
        if (i < before.size() && before.at(i) != current)
            changed.append(copies.at(i));
    }
    if (!changed.isEmpty()) {
        QCoro::Task<bool> asking = confirmTrashingChanged(changed);
        checked.declined = !co_await std::move(asking);
    }
    co_return checked;
}

/// Sends `urls` to the Trash as a part of a step that is not theirs (no step of its own is
/// registered); answers (where each was, where it is in the Trash) for those that went. In the
/// caller's activity context.
QCoro::Task<QList<std::pair<QUrl, QUrl>>> trashNoting(QList<QUrl> urls, QString actionName)
{
    ActivityContext context = ActivityContext::current();
    const auto journal = std::make_shared<TrashJournal>();
    context.currentTrashJournal = journal;
    std::optional<QCoro::Task<int>> trashing;
    {
        const ActivityContext::Scope scope(context);
        trashing.emplace(FileOperations::moveToTrash(urls, nullptr, actionName));
    }
    co_await std::move(*trashing);
    co_return journal->snapshot();
}

/// What swapThroughTrash() did: (where each was, where it is in the Trash) for the items that
/// went, and where each item that came back is now.
struct Swapped {
    QList<std::pair<QUrl, QUrl>> trashed;
    QList<QUrl> back;
};

/// Sends `leaving` to the Trash, then brings `returning` (where each was, where it is in the
/// Trash) back, so that what comes back finds its names free; one activity group in `context`,
/// as a part of a step that is not theirs.
QCoro::Task<Swapped> swapThroughTrash(QList<QUrl> leaving, QList<std::pair<QUrl, QUrl>> returning, QString actionName,
                                      ActivityContext context)
{
    auto swapped = std::make_shared<Swapped>();
    std::optional<QCoro::Task<>> grouped;
    {
        const ActivityContext::Scope scope(context);
        grouped.emplace(ActivityLog::grouping([leaving, returning, actionName, swapped]() -> QCoro::Task<> {
            const ActivityContext inGroup = ActivityContext::current();
            if (!leaving.isEmpty()) {
                QCoro::Task<QList<std::pair<QUrl, QUrl>>> trashing = trashNoting(leaving, actionName);
                swapped->trashed = co_await std::move(trashing);
            }
            if (returning.isEmpty())
                co_return;
            std::optional<QCoro::Task<FileOperations::TrashRestoreOutcome>> restoring;
            {
                const ActivityContext::Scope scope(inGroup);
                restoring.emplace(FileOperations::restoreFromTrash(returning, nullptr, actionName));
            }
            const FileOperations::TrashRestoreOutcome restored = co_await std::move(*restoring);
            for (const auto &[inTrash, now] : restored.restored)
                swapped->back.append(now);
        }));
    }
    co_await std::move(*grouped);
    co_return *swapped;
}

/// The redo of undoReplacingCopies(): the items it put back (`originals`, where they are now)
/// go to the Trash again first, so that the copies (`copiesInTrash`, where each was and where
/// it is in the Trash) come back under their own names.
QCoro::Task<> redoReplacingCopies(QList<std::pair<QUrl, QUrl>> copiesInTrash, QList<QUrl> originals,
                                  QPointer<platform::UndoManager> undoManager, QString actionName)
{
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    QCoro::Task<Swapped> swapping = swapThroughTrash(originals, copiesInTrash, actionName, ActivityContext::current());
    const Swapped swapped = co_await std::move(swapping);
    if (!undoManager)
        co_return;
    if (swapped.trashed.isEmpty() && swapped.back.isEmpty()) {
        undoManager->reinstate(&UndoSentinel::shared(), [copiesInTrash, originals, undoManager, actionName] {
            redoReplacingCopies(copiesInTrash, originals, undoManager, actionName);
        }, undoContext);
        co_return;
    }
    const QList<QUrl> back = swapped.back;
    const QFuture<QList<CopyFingerprint>> made = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                                            [back] { return readAll(back); });
    undoManager->registerUndo(&UndoSentinel::shared(), replacingUndoHandler(back, made, swapped.trashed, undoManager, actionName),
                              undoContext);
}

/// Of `pairs` (where it was, where it is), those whose first place is free. Pool thread.
QList<std::pair<QUrl, QUrl>> withFirstPlaceFree(const QList<std::pair<QUrl, QUrl>> &pairs)
{
    QList<std::pair<QUrl, QUrl>> free;
    for (const auto &pair : pairs) {
        if (!platform::existsWithoutFollowingLinks(platform::localPathOrEmpty(pair.first)))
            free.append(pair);
    }
    return free;
}

QCoro::Task<> redoReplacingMoves(QList<std::pair<QUrl, QUrl>> moved, QList<QUrl> originals,
                                 QPointer<platform::UndoManager> undoManager, QString actionName);

/// The undo of moves that replaced items: the moved items (where each was, where it is) go
/// back first; then each replaced item (where it was, where it is in the Trash) whose name that
/// freed comes back under it. The redo sends those to the Trash again and moves the items forth
/// once more. When nothing of it could be done the step goes back on its stack.
QCoro::Task<> undoReplacingMoves(QList<std::pair<QUrl, QUrl>> moved, QList<std::pair<QUrl, QUrl>> replaced,
                                 QPointer<platform::UndoManager> undoManager, QString actionName)
{
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    const ActivityContext context = ActivityContext::current();
    std::optional<QCoro::Task<>> moving;
    {
        const ActivityContext::Scope scope(context);
        moving.emplace(FileOperations::moveBack(moved, nullptr, actionName));
    }
    co_await std::move(*moving);
    QFuture<QList<std::pair<QUrl, QUrl>>> checking =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [replaced] { return withFirstPlaceFree(replaced); });
    const QList<std::pair<QUrl, QUrl>> returning = co_await checking;
    QCoro::Task<Swapped> swapping = swapThroughTrash({}, returning, actionName, context);
    const Swapped swapped = co_await std::move(swapping);
    if (!undoManager)
        co_return;
    QFuture<QList<std::pair<QUrl, QUrl>>> looking =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [moved] { return withFirstPlaceFree(moved); });
    const bool noneWentBack = (co_await looking).size() == moved.size();
    if (noneWentBack && swapped.back.isEmpty()) {
        undoManager->reinstate(&UndoSentinel::shared(), [moved, replaced, undoManager, actionName] {
            undoReplacingMoves(moved, replaced, undoManager, actionName);
        }, undoContext);
        co_return;
    }
    const QList<QUrl> back = swapped.back;
    undoManager->registerUndo(&UndoSentinel::shared(), [moved, back, undoManager, actionName] {
        redoReplacingMoves(moved, back, undoManager, actionName);
    }, undoContext);
}

/// The redo of undoReplacingMoves(): the items it put back (`originals`, where they are now) go
/// to the Trash again first, so that the moved items find their names free.
QCoro::Task<> redoReplacingMoves(QList<std::pair<QUrl, QUrl>> moved, QList<QUrl> originals,
                                 QPointer<platform::UndoManager> undoManager, QString actionName)
{
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    const ActivityContext context = ActivityContext::current();
    QCoro::Task<Swapped> swapping = swapThroughTrash(originals, {}, actionName, context);
    const Swapped swapped = co_await std::move(swapping);
    QList<std::pair<QUrl, QUrl>> forth;
    for (const auto &[was, is] : moved)
        forth.append({is, was});
    std::optional<QCoro::Task<>> moving;
    {
        const ActivityContext::Scope scope(context);
        moving.emplace(FileOperations::moveBack(forth, nullptr, actionName));
    }
    co_await std::move(*moving);
    if (!undoManager)
        co_return;
    const QList<std::pair<QUrl, QUrl>> inTrash = swapped.trashed;
    undoManager->registerUndo(&UndoSentinel::shared(), [moved, inTrash, undoManager, actionName] {
        undoReplacingMoves(moved, inTrash, undoManager, actionName);
    }, undoContext);
}

} // namespace

CopyFingerprint CopyFingerprint::read(const QString &path)
{
    CopyFingerprint print;
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    struct stat status {};
    if (!bytes || ::lstat(bytes->constData(), &status) != 0)
        return print;
    print.exists = true;
    if (!S_ISDIR(status.st_mode)) {
        print.size = status.st_size;
        print.modified = nanoseconds(status.st_mtim);
        print.entries = 1;
        return print;
    }
    walking = &print;
    // FTW_PHYS: links are read as links, never followed out of the copy.
    ::nftw(bytes->constData(), &addEntry, 64, FTW_PHYS);
    walking = nullptr;
    return print;
}

std::shared_ptr<TransferUndoStep> TransferUndoStep::make(platform::UndoManager *undoManager, QString copyName)
{
    return std::shared_ptr<TransferUndoStep>(new TransferUndoStep(undoManager, std::move(copyName)));
}

TransferUndoStep::TransferUndoStep(platform::UndoManager *undoManager, QString copyName)
    : m_undo(undoManager)
    , m_context(undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal)
    , m_copyName(std::move(copyName))
{
}

void TransferUndoStep::addMoved(const Pairs &pairs)
{
    m_moved.append(pairs);
}

void TransferUndoStep::addReplaced(const Pairs &pairs)
{
    m_replaced.append(pairs);
}

void TransferUndoStep::addCopies(const QList<QUrl> &copies, const QHash<QUrl, CopyFingerprint> &made)
{
    m_copies.append(copies);
    for (auto it = made.cbegin(); it != made.cend(); ++it)
        m_made.insert(it.key(), it.value());
}

void TransferUndoStep::addQueued(const QUuid &operationID)
{
    if (!m_undo || operationID.isNull())
        return;
    FileTransferService &service = FileTransferService::shared();
    const FileTransferOperation *operation = service.operation(operationID);
    if (!operation)
        return;
    m_pending.insert(operationID);
    // A runner that never had to wait (every item refused when it was listed, or every job done
    // before its result was awaited) has ended inside start(): no signal is coming.
    if (service.hasEnded(operationID)) {
        queuedEnded(operationID);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    std::weak_ptr<TransferUndoStep> self = weak_from_this();
    *connection = QObject::connect(&service, &FileTransferService::operationFinished, &service,
                                   [self, connection, operationID](const QUuid &id) {
                                       if (id != operationID)
                                           return;
                                       QObject::disconnect(*connection);
                                       if (const std::shared_ptr<TransferUndoStep> step = self.lock())
                                           step->queuedEnded(id);
                                   });
    // The connection holds the step until its operation ends.
    m_keepAlive = shared_from_this();
}

void TransferUndoStep::queuedEnded(const QUuid &operationID)
{
    QList<QUrl> copies;
    if (const FileTransferOperation *operation = FileTransferService::shared().operation(operationID)) {
        const bool move = operation->kind == FileTransferKind::move;
        for (const FileTransferItem &item : operation->items) {
            if (item.status != FileTransferItemStatus::completed || item.destination.isEmpty())
                continue;
            if (move)
                m_moved.append({item.source, item.destination});
            else
                copies.append(item.destination);
        }
    }
    if (!copies.isEmpty()) {
        // The copies are read as the queue left them before the step exists: read later (a
        // busy pool, a slow disk), a change someone made after the copy ended would count as
        // part of the copy, and its undo would trash it without asking.
        const std::shared_ptr<TransferUndoStep> self = shared_from_this();
        QFuture<QList<CopyFingerprint>> reading =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [copies] { return readAll(copies); });
        platform::whenFinished(reading, &UndoSentinel::shared(), [self, operationID, copies](const QList<CopyFingerprint> &prints) {
            self->queuedCopiesRead(operationID, copies, prints);
        });
        return;
    }
    queuedCopiesRead(operationID, {}, {});
}

void TransferUndoStep::queuedCopiesRead(const QUuid &operationID, const QList<QUrl> &copies, const QList<CopyFingerprint> &prints)
{
    m_copies.append(copies);
    for (qsizetype i = 0; i < copies.size() && i < prints.size(); ++i)
        m_made.insert(copies.at(i), prints.at(i));
    m_pending.remove(operationID);
    // The last reference may be this one: the step lives through its own registration.
    const std::shared_ptr<TransferUndoStep> self = shared_from_this();
    if (m_pending.isEmpty())
        m_keepAlive.reset();
    registerIfDone();
}

void TransferUndoStep::seal()
{
    m_sealed = true;
    registerIfDone();
}

QString TransferUndoStep::stepName(const QString &copyName, qsizetype moves, qsizetype copies)
{
    const int count = int(moves + copies);
    if (moves > 0)
        return count == 1 ? tr("Move", "Undo action name") : tr("Move %n Items", "Undo action name", count);
    //: Undo action name: the action ("Paste", "Copy"), then the number of items
    return count == 1 ? copyName : tr("%1 %n Items", "Undo action name", count).arg(copyName);
}

void TransferUndoStep::registerIfDone()
{
    if (!m_sealed || !m_pending.isEmpty() || m_registered || !m_undo)
        return;
    if (m_moved.isEmpty() && m_copies.isEmpty() && m_madeFolder.isEmpty() && m_replaced.isEmpty())
        return;
    m_registered = true;
    const QString name = m_name.isEmpty() ? stepName(m_copyName, m_moved.size(), m_copies.size()) : m_name;
    const QPointer<platform::UndoManager> undo = m_undo;
    const Pairs moved = m_moved;
    const QList<QUrl> copies = m_copies;
    const QString moveName = m_name.isEmpty() ? tr("Move", "Undo action name") : m_name;
    const QUrl madeFolder = m_madeFolder;
    // Compared at the undo: what someone changed in between is asked about. A copy whose
    // worker handed no reading of it is read now.
    QList<CopyFingerprint> known;
    known.reserve(copies.size());
    for (const QUrl &copy : copies) {
        const auto found = m_made.constFind(copy);
        if (found == m_made.cend())
            break;
        known.append(*found);
    }
    const QHash<QUrl, CopyFingerprint> madeNow = m_made;
    const QFuture<QList<CopyFingerprint>> made = copies.isEmpty() ? QFuture<QList<CopyFingerprint>>()
        : known.size() == copies.size()
        ? QtFuture::makeReadyFuture(known)
        : platform::ThreadPools::run(platform::ThreadPools::utility(), [copies, madeNow] {
              QList<CopyFingerprint> prints;
              prints.reserve(copies.size());
              for (const QUrl &copy : copies) {
                  const auto found = madeNow.constFind(copy);
                  prints.append(found != madeNow.cend() ? *found : CopyFingerprint::read(platform::localPathOrEmpty(copy)));
              }
              return prints;
          });
    // Moves that replaced items (a cut pasted over them) go back before those come back from
    // the Trash under their names. Moves beside copies, or out of a folder made for them, go
    // back on their own way: what they replaced stays in the Trash, from where Put Back brings it.
    const bool replacingMoves = !moved.isEmpty() && copies.isEmpty() && madeFolder.isEmpty() && !m_replaced.isEmpty();
    const Pairs replaced = moved.isEmpty() && madeFolder.isEmpty() ? m_replaced : Pairs();
    const Pairs replacedByMoves = replacingMoves ? m_replaced : Pairs();
    const std::function<void()> trashing = replaced.isEmpty()
        ? copyUndoHandler(copies, made, undo, name)
        : replacingUndoHandler(copies, made, replaced, undo, name);
    undo->registerUndo(
        &UndoSentinel::shared(),
        [moved, copies, replaced, replacedByMoves, undo, moveName, trashing, madeFolder] {
            // Each is started now: it reads the undo manager's context before it first waits.
            if (!madeFolder.isEmpty())
                moveOutOfMadeFolder(moved, madeFolder, false, undo, moveName);
            else if (!replacedByMoves.isEmpty())
                undoReplacingMoves(moved, replacedByMoves, undo, moveName);
            else if (!moved.isEmpty())
                FileOperations::moveBack(moved, undo.data(), moveName);
            if (!copies.isEmpty() || !replaced.isEmpty())
                trashing();
        },
        m_context);
    if (m_context == platform::UndoManager::Context::normal)
        undo->setActionName(name);
}

QCoro::Task<> moveOutOfMadeFolder(QList<std::pair<QUrl, QUrl>> moved, QUrl folder, bool intoFolder,
                                  QPointer<platform::UndoManager> undoManager, QString actionName)
{
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    const ActivityContext context = ActivityContext::current();
    UndoReport report;
    if (intoFolder) {
        // The folder first, so that the items have somewhere to go; one there already (made
        // again by someone else) takes them as well.
        QFuture<std::optional<platform::PosixError>> making =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path = platform::localPathOrEmpty(folder)]() -> std::optional<platform::PosixError> {
                const std::optional<QByteArray> bytes = platform::nativePath(path);
                if (!bytes)
                    return platform::PosixError::fromErrno(EINVAL);
                if (::mkdir(bytes->constData(), 0777) == 0 || (errno == EEXIST && FileOperations::isPlainFolder(platform::fileUrl(path))))
                    return std::nullopt;
                return platform::PosixError::fromErrno(errno);
            });
        if (const std::optional<platform::PosixError> failed = co_await making) {
            report.addFailure(UndoReport::Verb::makeFolder, folder, *failed, folder);
            report.show();
            if (undoManager)
                undoManager->reinstate(&UndoSentinel::shared(), [moved, folder, undoManager, actionName] {
                    moveOutOfMadeFolder(moved, folder, true, undoManager, actionName);
                }, undoContext);
            co_return;
        }
    }
    std::optional<QCoro::Task<placement::RenameOutcome>> moving;
    {
        const ActivityContext::Scope scope(context);
        moving.emplace(placement::moveBackOffThread(moved));
    }
    const placement::RenameOutcome outcome = co_await std::move(*moving);
    bool removed = false;
    if (!intoFolder) {
        QFuture<bool> removing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [folder] {
            return FileOperations::removeFolderIfEmpty(folder);
        });
        removed = co_await removing;
    }
    outcome.report.show();
    {
        const ActivityContext::Scope scope(context);
        placement::recordMovedBack(outcome.moved);
    }
    if (!undoManager)
        co_return;
    if (outcome.moved.isEmpty() && outcome.queuedBack.isEmpty() && !removed && !(intoFolder && moved.isEmpty())) {
        undoManager->reinstate(&UndoSentinel::shared(), [moved, folder, intoFolder, undoManager, actionName] {
            moveOutOfMadeFolder(moved, folder, intoFolder, undoManager, actionName);
        }, undoContext);
        co_return;
    }
    // The opposite: out again (the folder goes when emptied), or in again (made first when it
    // was removed).
    const QList<std::pair<QUrl, QUrl>> next = outcome.moved + outcome.queuedBack;
    const bool nextInto = !intoFolder;
    undoManager->registerUndo(&UndoSentinel::shared(), [next, folder, nextInto, undoManager, actionName] {
        moveOutOfMadeFolder(next, folder, nextInto, undoManager, actionName);
    }, undoContext);
}

QCoro::Task<> undoCopies(QList<QUrl> copies, QFuture<QList<CopyFingerprint>> made,
                         QPointer<platform::UndoManager> undoManager, QString actionName)
{
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    const ActivityContext context = ActivityContext::current();
    QCoro::Task<CheckedCopies> checking = checkCopies(copies, made);
    const CheckedCopies checked = co_await std::move(checking);
    const auto keepStep = [&] {
        if (undoManager)
            undoManager->reinstate(&UndoSentinel::shared(), copyUndoHandler(copies, made, undoManager, actionName), undoContext);
    };
    if (checked.declined) {
        keepStep(); // the person kept them: nothing of the step was done
        co_return;
    }
    checked.report.show();
    const QList<QUrl> present = checked.present;
    if (present.isEmpty()) {
        keepStep();
        co_return;
    }
    auto trashed = std::make_shared<int>(0);
    std::optional<QCoro::Task<>> grouped;
    {
        const ActivityContext::Scope scope(context);
        grouped.emplace(ActivityLog::grouping([present, undoManager, actionName, undoContext, trashed]() -> QCoro::Task<> {
            QCoro::Task<int> trashing = FileOperations::moveToTrash(present, undoManager.data(), actionName, undoContext);
            *trashed = co_await std::move(trashing);
        }));
    }
    co_await std::move(*grouped);
    if (*trashed == 0)
        keepStep();
}

QCoro::Task<> undoReplacingCopies(QList<QUrl> copies, QFuture<QList<CopyFingerprint>> made,
                                  QList<std::pair<QUrl, QUrl>> replaced, QPointer<platform::UndoManager> undoManager,
                                  QString actionName)
{
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    const ActivityContext context = ActivityContext::current();
    const auto keepStep = [&] {
        if (undoManager)
            undoManager->reinstate(&UndoSentinel::shared(), replacingUndoHandler(copies, made, replaced, undoManager, actionName),
                                   undoContext);
    };
    QList<QUrl> present;
    if (!copies.isEmpty()) {
        QCoro::Task<CheckedCopies> checking = checkCopies(copies, made);
        const CheckedCopies checked = co_await std::move(checking);
        if (checked.declined) {
            keepStep();
            co_return;
        }
        checked.report.show();
        present = checked.present;
    }
    // The copies leave first: the replaced items come back under their own names.
    QCoro::Task<Swapped> swapping = swapThroughTrash(present, replaced, actionName, context);
    const Swapped swapped = co_await std::move(swapping);
    if (!undoManager)
        co_return;
    if (swapped.trashed.isEmpty() && swapped.back.isEmpty()) {
        keepStep();
        co_return;
    }
    const QList<std::pair<QUrl, QUrl>> inTrash = swapped.trashed;
    const QList<QUrl> back = swapped.back;
    undoManager->registerUndo(&UndoSentinel::shared(), [inTrash, back, undoManager, actionName] {
        redoReplacingCopies(inTrash, back, undoManager, actionName);
    }, undoContext);
}
} // namespace wf
