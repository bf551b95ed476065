/*
 * Tallies a folder's direct entries in one pass over their names, adding up allocated blocks for
 * the visible ones.
 */
#include "FolderStats.h"

#include "model/BulkDirectoryReader.h"
#include "platform/Paths.h"

#include <sys/stat.h>

namespace wf {

FolderStats FolderStats::compute(const QUrl &folder)
{
    if (!folder.isLocalFile())
        return {};
    auto opened = BulkDirectoryReader::open(platform::localPathOrEmpty(folder),
                                            BulkDirectoryReader::PathLink::Follow);
    if (!opened)
        return {};
    const int dirFd = opened->fd();
    FolderStats stats;
    BulkDirectoryReader reader;
    const auto read = reader.readNames(dirFd, [&](std::string_view name, unsigned char) {
        if (name.front() == '.') {
            ++stats.hiddenCount;
            return true;
        }
        ++stats.itemCount;
        // A sub-folder adds its own blocks, not its contents'.
        struct statx sx;
        // A symbolic link adds its own blocks, not its target's. Blocks are 512-byte units here,
        // so 8 of them add 4096 bytes.
        if (::statx(dirFd, name.data(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BLOCKS, &sx) == 0
            && (sx.stx_mask & STATX_BLOCKS))
            stats.totalSize += qint64(sx.stx_blocks) * 512;
        return true;
    });
    // A listing that fails part-way gives zeros, not the sums reached so far.
    if (!read)
        return {};
    return stats;
}

} // namespace wf
