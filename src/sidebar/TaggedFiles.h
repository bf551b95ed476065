#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf {

/// The search behind the Tags pages: there is no tag index on Linux, so it walks the places
/// a person keeps files and reads each item's tag attribute.
namespace TaggedFiles {

/// Where the search walks: the home folder, then each volume mounted directly inside a media
/// root. Network mounts are left out: walking a share can take minutes. Canonical paths.
/// Reads the disk: call off the GUI thread.
QStringList searchRoots();

/// The items under `roots` that carry a tag (any, or `tag` matched ignoring case), the
/// `limit` newest by content modification, newest first. The walks skip dot-entries, never
/// follow a link and never leave a root's mount; an item met twice (same device and inode)
/// counts once. The token is looked at between entries: once it is cancelled the answer is
/// empty. Blocks on disk: call off the GUI thread.
QList<FileItem> findNow(const QStringList &roots, const std::optional<QString> &tag, int limit,
                        const platform::CancelToken &token = {});

/// findNow() over searchRoots() on the utility pool.
QFuture<QList<FileItem>> find(const std::optional<QString> &tag, int limit, const platform::CancelToken &token);

/// Makes find() the tag service's query. At start.
void installTagsServiceQuery();

} // namespace TaggedFiles
} // namespace wf
