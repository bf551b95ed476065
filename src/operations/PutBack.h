#pragma once

#include "model/FileItem.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <utility>

namespace wf {

namespace platform {
class UndoManager;
}

/// Moves each listed item of a Trash's "files/" folder back to where its info file says it
/// came from, recreating missing parent folders, never over an item: a taken place gives
/// "Report 2.pdf", "Report 3.pdf", a folder "Photos 2". An item without a usable info file
/// stays, and so does one whose move fails. The info file of each item that came back is
/// removed, and each is noted for wasPutBack(). One `putBack` entry covers the items that came
/// back (none when nothing did).
/// With `undoManager`, what came back makes the step "Put Back", whose undo sends it to the
/// Trash again. Answers how many came back. GUI thread; the moves run in one job on the
/// user-initiated pool.
QCoro::Task<int> putBack(QList<QUrl> urls, platform::UndoManager *undoManager = nullptr);

/// What Put Back brought out of the Trash, for the undo of the trash that put each item there:
/// an item Put Back returned is no longer that step's to bring back. Keyed by the item's
/// canonical path in the Trash; a later trash that lands on the same name forgets it again.
/// GUI thread.
bool wasPutBack(const QUrl &inTrash);
void forgetPutBack(const QList<QUrl> &inTrash);

/// Every item of every Trash folder (allTrashFolderURLs()), hidden ones with `includeHidden`;
/// the folders are listed at once, each on the pool, and a folder that cannot be listed adds
/// nothing. GUI thread.
QCoro::Task<QList<FileItem>> trashContents(bool includeHidden);

/// Each trashed item's path in the Trash (canonical) to the path it was trashed from, as the
/// info files of every Trash folder say. Reads the disk (the home Trash may lie on a share):
/// any thread but the GUI thread.
QHash<QString, QString> putBackMap();

/// Forgets an item's way back: removes the info file of the item `url` of a Trash's "files/"
/// folder. Call it only once the item has left "files/". Blocks on the disk.
void removePutBackEntry(const QUrl &url);
/// Forgets the way back of an item that never reached `url` in a Trash's "files/" folder (its
/// move cut short after the info file claimed the name): removes that info file, but only while
/// nothing is at `url` and the file names `original` as the item's place. Blocks on the disk.
void removeUnfilledPutBackEntry(const QUrl &url, const QString &original);

/// The first free sibling of `url`: "base 2.ext", "base 3.ext", … (a real folder at `itemURL`,
/// the item that will take the name, keeps its whole name as base); a name counts as taken
/// when something is there (no link followed) or `alsoTaken` holds its path. Blocks on disk.
QUrl numberedFreeURL(const QUrl &url, const QUrl &itemURL = {},
                     const std::function<bool(const QString &path)> &alsoTaken = {});

/// Runs on the pool before each move out of the Trash (Put Back and the undo of a trash), with
/// the item's path and the chosen target (tests); an empty function removes it.
void setBeforePutBackMoveForTesting(std::function<void(const QString &from, const QString &to)> hook);
/// The hook setBeforePutBackMoveForTesting() installed; empty when none.
const std::function<void(const QString &from, const QString &to)> &beforePutBackMove();

} // namespace wf
