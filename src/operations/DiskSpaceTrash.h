#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace wf {

class BrowserState;

/// Moving what the disk-space views show to the Trash, with the figures kept in step and an
/// undo that puts back exactly what this move took. It acts through the file operations and
/// keeps the books through the disk-space service. GUI thread.
class DiskSpaceTrash
{
    Q_DECLARE_TR_FUNCTIONS(DiskSpaceTrash)
public:
    /// What `urls` may go: never a protected standard folder, and never a Trash of this user,
    /// what lies in one or what holds one (judged from the paths, without touching the disk).
    static QList<QUrl> candidates(const QList<QUrl> &urls);

    /// "1 item changed since the check and was left where it is", and the plural.
    static QString changedText(int count);

    /// Moves the candidates of `urls` to the Trash, on the volume selected when called: the
    /// trashed leave the tree and the cards and count in the Trash, the deleted (on a volume
    /// without a Trash, after the person said yes) leave what was checked, and the vanished
    /// likewise. An item no longer the one the check found (another file under its name, or the
    /// same file grown or rewritten) is left where it is, with a notice that says so. One undo step on the pane's window, and a notice with Undo when anything was
    /// trashed. Without candidates, one beep.
    static QCoro::Task<> moveToTrash(QList<QUrl> urls, QPointer<BrowserState> state);
};

} // namespace wf
