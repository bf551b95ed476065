#pragma once

#include "rules/BatchRename.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

/// What the batch rename sheet shows and renames: one row per item with its new name and, when
/// that name cannot be given, why. Each item is checked against its own folder (its URL's
/// parent) as read from the disk when the sheet opened, hidden entries included, so that a name
/// nobody sees still counts as taken before anything moves. Names are compared by their key
/// (renameKey(): NFC, case-folded where the folder ignores case), the key the engine orders the
/// renames by; a new name that is the current name of another item being renamed is no
/// conflict, since the engine frees it first.
namespace wf::BatchRenamePreview {

/// One item of the batch, in the pane's display order.
struct Item {
    QUrl url;
    QString folder; ///< its parent's path
    QString name;   ///< its last path component, as the disk gave it
    bool isDirectory = false;
    friend bool operator==(const Item &, const Item &) = default;
};

/// One folder as read when the sheet opened.
struct Folder {
    /// Every entry's name; none when the folder could not be read.
    std::optional<QStringList> names;
    /// Whether the folder tells letter case apart; unknown counts as not.
    std::optional<bool> caseSensitive;
    /// Each entry's key with one name that has it; built by keyed().
    QHash<QString, QString> keys;
    bool foldsCase() const { return !caseSensitive.value_or(false); }
    friend bool operator==(const Folder &, const Folder &) = default;
};

/// The folders of a batch by their path: a plain value the pool job hands to the sheet.
using Folders = QHash<QString, Folder>;

/// Why a row's new name cannot be given, the first that applies in this order.
enum class Conflict { none, empty, separator, dots, tooLong, overflow, duplicate, taken };

struct Row {
    QString oldName;
    QString newName; ///< empty when the numbering overflowed
    bool changed = false;
    Conflict conflict = Conflict::none;
    QString takenBy; ///< the entry of the folder that holds the name, for `taken`
    bool conflicts() const { return conflict != Conflict::none; }
    friend bool operator==(const Row &, const Row &) = default;
};

/// The items of `urls`, with `isDirectory` from the pane's `listed` items (an item the pane does
/// not list counts as a file).
QList<Item> items(const QList<QUrl> &urls, const QHash<QUrl, bool> &listedFolders);

/// The folders to read for `items`, each once in first-seen order; `fallback` (the pane's
/// folder) when there are no items.
QStringList folders(const QList<Item> &items, const QString &fallback);

/// Reads each folder: every entry name (hidden ones too) and its case answer, which writes a
/// probe file there. Blocks on the disk: call on the user-initiated pool.
Folders read(const QStringList &folders);

/// `folders` with the keys of each folder's names built, a folder that could not be read taking
/// `listed` (the names the pane lists there, by folder) instead. Pure; any thread.
Folders keyed(Folders folders, const QHash<QString, QStringList> &listed);

/// The key of `name` in `folder`.
QString key(const QString &name, const Folder &folder);

/// The rows of `items` under `options`, checked against `folders` (from keyed()); a folder
/// missing from it counts as empty and not case-sensitive. Pure; any thread; O(items).
QList<Row> rows(const QList<Item> &items, const BatchRename::Options &options, const Folders &folders);
qsizetype conflictCount(const QList<Row> &rows);
qsizetype changedCount(const QList<Row> &rows);

/// The translated reason of a conflicting row; empty for none.
QString reason(const Row &row);

} // namespace wf::BatchRenamePreview
