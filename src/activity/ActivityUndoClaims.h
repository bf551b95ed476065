#pragma once

#include <QtCore/QString>

namespace wf {

/// What a process was told when it asked to undo an entry of the history.
enum class UndoClaim {
    claimed,     ///< this process undoes it; releaseUndo() once its undo is recorded
    undone,      ///< the entry was undone already (its record is stored)
    elsewhere,   ///< another live process undoes it now
    unavailable, ///< the file could not be asked (read-only, locked too long): nothing claimed
};

/// Claims the undo of entry `id` in the history file at `path`, in one transaction: refused
/// when the stored entry is undone or another process that still runs holds the claim (a
/// dead one's claim is taken over). The claims live in the file's own table `undo_claims`
/// (the entry and the process id), which nothing else reads. Pool thread; blocks on the disk
/// for as long as another writer holds the file, up to 5 s.
UndoClaim claimUndo(const QString &path, qint64 id);
/// Lets go of this process's claim on entry `id`. Pool thread.
void releaseUndo(const QString &path, qint64 id);

} // namespace wf
