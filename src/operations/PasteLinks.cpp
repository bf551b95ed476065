#include "operations/PasteLinks.h"

#include "platform/Paths.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace wf {

namespace {

std::optional<struct statx> statPath(const QString &path)
{
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    struct statx status {};
    if (!bytes
        || ::statx(AT_FDCWD, bytes->constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &status) != 0)
        return std::nullopt;
    return status;
}

std::pair<quint64, quint64> identityOf(const struct statx &status)
{
    return {makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino};
}

// Tries this many taken names before it gives up, as an endless stream of them would keep it.
constexpr int kMaxNamesTried = 10000;

/// The paste whose items this thread copies now.
thread_local PasteLinks *t_current = nullptr;

} // namespace

bool PasteLinks::linkingGivesWay(int code)
{
    return code == ENAMETOOLONG || code == EMLINK || code == EACCES || code == EPERM || code == ENOENT
        || code == EXDEV || code == ENOTDIR || code == ELOOP || code == EOPNOTSUPP || code == ENOTSUP;
}

PasteLinks *PasteLinks::current()
{
    return t_current;
}

PasteLinks::Scope::Scope(PasteLinks *links)
    : m_previous(std::exchange(t_current, links))
{
}

PasteLinks::Scope::~Scope()
{
    t_current = m_previous;
}

void PasteLinks::remember(const QString &source, const QString &landedAt)
{
    if (const std::optional<struct statx> from = statPath(source))
        rememberCopy(*from, landedAt);
}

void PasteLinks::rememberCopy(const struct statx &source, const QString &landedAt)
{
    if (!S_ISREG(source.stx_mode) || source.stx_nlink < 2)
        return;
    const std::optional<struct statx> copy = statPath(landedAt);
    if (!copy || !S_ISREG(copy->stx_mode))
        return;
    m_copies.try_emplace(identityOf(source), Copy{landedAt, identityOf(*copy), qint64(source.stx_size),
                                                  {source.stx_mtime.tv_sec, source.stx_mtime.tv_nsec}});
}

std::optional<QString> PasteLinks::earlierCopy(const struct statx &source) const
{
    if (!S_ISREG(source.stx_mode))
        return std::nullopt;
    const auto found = m_copies.find(identityOf(source));
    // A file written since its first name was copied is copied again: the copy holds the old bytes.
    if (found == m_copies.end() || qint64(source.stx_size) != found->second.size
        || source.stx_mtime.tv_sec != found->second.modified.first || source.stx_mtime.tv_nsec != found->second.modified.second)
        return std::nullopt;
    // The earlier copy counts only while its name still holds the file we made: what took
    // that name since is no copy of this file.
    const std::optional<struct statx> copy = statPath(found->second.landedAt);
    if (!copy || !S_ISREG(copy->stx_mode) || identityOf(*copy) != found->second.identity)
        return std::nullopt;
    return found->second.landedAt;
}

std::expected<std::optional<ChunkedCopier::Result>, CopyError> PasteLinks::link(const QString &source,
                                                                                 const QString &destination,
                                                                                 const ChunkedCopier::Hooks &hooks) const
{
    // A move removed the earlier name already: this one may be the file's last.
    const std::optional<struct statx> from = statPath(source);
    if (!from)
        return std::nullopt;
    const std::optional<QString> earlier = earlierCopy(*from);
    const std::optional<QByteArray> copyBytes = earlier ? platform::nativePath(*earlier) : std::nullopt;
    if (!copyBytes)
        return std::nullopt;
    QString target = destination;
    for (int tried = 0; tried < kMaxNamesTried; ++tried) {
        if (hooks.cancel.isCancelled())
            return std::unexpected(CopyError::cancelledError());
        const std::optional<QByteArray> targetBytes = platform::nativePath(target);
        if (!targetBytes)
            return std::unexpected(CopyError::destinationUnwritable(destination));
        // linkat never replaces: a taken name answers EEXIST and the next free one is tried.
        if (::linkat(AT_FDCWD, copyBytes->constData(), AT_FDCWD, targetBytes->constData(), 0) == 0) {
            ChunkedCopier::Result result;
            result.landedAt = target;
            if (hooks.listCopied) {
                ChunkedCopier::CopiedEntry entry;
                entry.type = ChunkedCopier::CopiedEntry::Type::file;
                entry.size = qint64(from->stx_size);
                entry.modified = {from->stx_mtime.tv_sec, from->stx_mtime.tv_nsec};
                entry.changed = {from->stx_ctime.tv_sec, from->stx_ctime.tv_nsec};
                result.copied.push_back(std::move(entry));
            }
            return result;
        }
        const int code = errno;
        if (code == EEXIST && hooks.freeName) {
            const std::optional<QString> next = hooks.freeName(target);
            if (!next)
                return std::unexpected(CopyError::destinationUnwritable(destination, platform::PosixError::fromErrno(EEXIST)));
            target = *next;
            continue;
        }
        if (linkingGivesWay(code))
            return std::nullopt;
        return std::unexpected(CopyError::destinationUnwritable(target, platform::PosixError::fromErrno(code)));
    }
    return std::unexpected(CopyError::destinationUnwritable(destination, platform::PosixError::fromErrno(EEXIST)));
}

} // namespace wf
