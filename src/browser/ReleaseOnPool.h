#pragma once

// Dropping the last reference to a hundred thousand records frees each of their strings and
// URLs: tens of milliseconds. Listings the pane replaces are therefore handed to the pool,
// which frees them there when it holds the last reference and only drops a reference when
// somebody still shares them.

#include "model/FileItem.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <memory>
#include <utility>

namespace wf {

class DisplayedListing;
struct FileGroup;
class OutlineRows;

/// From this many records on, a replaced list is freed on the pool.
inline constexpr qsizetype kPoolReleasedRecords = 2000;

/// Takes the value and drops it on the utility pool when it holds at least
/// kPoolReleasedRecords records, here otherwise. The argument is left empty. GUI thread.
void releaseOnPool(QList<FileItem> &&items);
void releaseOnPool(DisplayedListing &&listing);
void releaseOnPool(QList<FileGroup> &&groups);
void releaseOnPool(OutlineRows &&rows);
void releaseOnPool(QHash<QUrl, QList<FileItem>> &&listings);
/// Any other value the caller holds the last share of (a table of a view keyed by URL, say):
/// dropped on the pool when it has at least kPoolReleasedRecords `parts`, here otherwise.
void releaseOnPool(std::shared_ptr<void> &&held, qsizetype parts);

/// Stores `value` in `field` and releases what `field` held through releaseOnPool().
template<typename T>
void replaceReleasingOld(T &field, T value)
{
    T old = std::exchange(field, std::move(value));
    releaseOnPool(std::move(old));
}

} // namespace wf
