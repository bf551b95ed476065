#pragma once

#include "platform/UndoManager.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <memory>
#include <utility>

namespace wf {

/// What a copy looked like when it was made, so that its undo can tell whether someone changed
/// it since: its size and modification time, and for a folder those of everything below it
/// (sizes summed, the newest time, the number of entries). Equal when nothing was changed.
struct CopyFingerprint {
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0; ///< nanoseconds since the epoch
    qint64 entries = 0;
    friend bool operator==(const CopyFingerprint &, const CopyFingerprint &) = default;

    /// Reads the item at `path` without following a link; a folder is walked, links not
    /// followed. Any thread; blocks on the disk.
    static CopyFingerprint read(const QString &path);
};

/// The one undo step of a copy or move into a folder, whichever way its items went: those
/// placed at once join as they land, each queued copy or move with the items it completed once
/// it ends (failed or cancelled items left out). When the operation has sealed the step and every
/// queued copy has ended, one step is registered, in the undo context the operation began in:
/// moved items go back (FileOperations::moveBack()), copies go to the Trash (asking first when
/// one was changed since, by size and modification time). Nothing is registered when nothing
/// landed or without an undo manager. GUI thread.
class TransferUndoStep : public std::enable_shared_from_this<TransferUndoStep>
{
public:
    using Pairs = QList<std::pair<QUrl, QUrl>>;

    /// A step for an operation whose copies undo under `copyName` ("Paste", "Copy"): with
    /// several items the name takes the count ("Paste 3 Items"); moves name it "Move".
    static std::shared_ptr<TransferUndoStep> make(platform::UndoManager *undoManager, QString copyName);

    void addMoved(const Pairs &pairs);
    /// Copies placed at once, with what each looked like as it was made (read by the worker
    /// that made it, before anyone else could change it); a copy missing from `made` is read
    /// when the step is registered.
    void addCopies(const QList<QUrl> &copies, const QHash<QUrl, CopyFingerprint> &made = {});
    /// Items a Replace sent to the Trash, each as (where it was, where it is in the Trash): the
    /// undo puts them back once the copies have left their names, and the redo replaces them
    /// again.
    void addReplaced(const Pairs &pairs);
    /// A queued copy or move of the transfer service: its completed items join when it ends
    /// (at once when it has ended already), a copy's as copies, a move's as moved items.
    void addQueued(const QUuid &operationID);
    /// The step's name in place of the one its items give ("New Folder with Selection").
    void setName(const QString &name) { m_name = name; }
    /// The operation made `folder` to move the items into: the undo removes it once the items
    /// are out and nothing else is in it, and the redo makes it again before they go back in.
    void setMadeFolder(const QUrl &folder) { m_madeFolder = folder; }
    /// The operation has handed over everything it placed and queued.
    void seal();

    /// The name the step takes for `moves` items moved and `copies` copied.
    static QString stepName(const QString &copyName, qsizetype moves, qsizetype copies);

private:
    TransferUndoStep(platform::UndoManager *undoManager, QString copyName);
    void queuedEnded(const QUuid &operationID);
    /// A queued operation's completed copies, read as they were made, join the step.
    void queuedCopiesRead(const QUuid &operationID, const QList<QUrl> &copies, const QList<CopyFingerprint> &prints);
    void registerIfDone();

    QPointer<platform::UndoManager> m_undo;
    platform::UndoManager::Context m_context;
    QString m_copyName;
    QString m_name;
    QUrl m_madeFolder;
    Pairs m_moved;
    Pairs m_replaced;
    QList<QUrl> m_copies;
    QHash<QUrl, CopyFingerprint> m_made; ///< the copies as they were made, as far as known
    QSet<QUuid> m_pending;
    bool m_sealed = false;
    bool m_registered = false;
    /// Held while a queued operation is pending: the operation that made the step may be gone.
    std::shared_ptr<TransferUndoStep> m_keepAlive;
};

/// Seals its step when it goes out of scope: at the end of an operation's coroutine, whichever
/// way that ends. Holds none when the operation adds to a caller's step.
struct SealedAtExit {
    std::shared_ptr<TransferUndoStep> step;
    ~SealedAtExit()
    {
        if (step)
            step->seal();
    }
};

/// The undo of copies: reads each copy again; asks before trashing copies that changed since
/// `made` (the names listed; declining changes nothing); moves the others to the Trash under
/// `actionName`, which registers the redo. A copy that is gone is told in one alert. When
/// nothing went to the Trash the step goes back on its stack. GUI thread.
QCoro::Task<> undoCopies(QList<QUrl> copies, QFuture<QList<CopyFingerprint>> made,
                         QPointer<platform::UndoManager> undoManager, QString actionName);

/// The undo of copies that replaced items: the copies go to the Trash as undoCopies() sends
/// them, then each item of `replaced` (where it was, where it is in the Trash) comes back under
/// its name; the redo sends those items to the Trash again and brings the copies back. When
/// nothing of it could be done the step goes back on its stack. GUI thread.
QCoro::Task<> undoReplacingCopies(QList<QUrl> copies, QFuture<QList<CopyFingerprint>> made,
                                  QList<std::pair<QUrl, QUrl>> replaced, QPointer<platform::UndoManager> undoManager,
                                  QString actionName);

/// The undo of items moved into a folder made for them: moves them back (one alert for what
/// could not move, one notice for what landed under another name), then removes the folder when
/// nothing is left in it; the redo makes the folder again when it was removed and moves the
/// items in. When nothing of it could be done the step goes back on its stack. GUI thread.
QCoro::Task<> moveOutOfMadeFolder(QList<std::pair<QUrl, QUrl>> moved, QUrl folder, bool intoFolder,
                                  QPointer<platform::UndoManager> undoManager, QString actionName);

} // namespace wf
