#include "browser/ReleaseOnPool.h"

#include "browser/DisplayedListing.h"

#include "browser/OutlineRow.h"
#include "model/FileGroup.h"
#include "platform/ThreadPools.h"

namespace wf {

namespace {

template<typename T>
void release(T &&value, qsizetype records)
{
    T held = std::move(value);
    value = T();
    if (records < kPoolReleasedRecords)
        return;
    // The pool's task frees inside its run, not whenever the task object happens to die.
    platform::ThreadPools::run(platform::ThreadPools::utility(), [held = std::move(held)]() mutable { held = T(); });
}

} // namespace

void releaseOnPool(QList<FileItem> &&items)
{
    release(std::move(items), items.size());
}

void releaseOnPool(DisplayedListing &&listing)
{
    // The positions are four bytes a row; the records they point into are what costs.
    QList<FileItem> items = std::exchange(listing, DisplayedListing()).items();
    releaseOnPool(std::move(items));
}

void releaseOnPool(QList<FileGroup> &&groups)
{
    qsizetype records = 0;
    for (const FileGroup &group : std::as_const(groups))
        records += group.items.size();
    release(std::move(groups), records);
}

void releaseOnPool(OutlineRows &&rows)
{
    // The rows are small; the listings they keep are what costs.
    const qsizetype records = rows.size();
    release(std::move(rows), records);
}

void releaseOnPool(std::shared_ptr<void> &&held, qsizetype parts)
{
    release(std::move(held), parts);
}

void releaseOnPool(QHash<QUrl, QList<FileItem>> &&listings)
{
    qsizetype records = 0;
    for (const QList<FileItem> &listing : std::as_const(listings))
        records += listing.size();
    release(std::move(listings), records);
}

} // namespace wf
