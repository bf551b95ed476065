/*
 * Reads which file a path leads to and finds a file again by device and inode when its path has
 * gone stale. fileIdentity() and fileStatus() each make one status call on the path and follow
 * links. resolveVolPath() first checks the hint with fileIdentity(), then climbs from the hint's
 * parent towards the root, running searchBelow() at each ancestor. One Search value is passed
 * through the whole climb, so its entry budget is shared by all the ancestors and not renewed for
 * each.
 */
#include "model/FileIdentity.h"

#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"

#include <deque>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace wf {

QJsonObject FileIdentity::toJson() const
{
    // Device and inode keep their bit patterns through the signed type: 2^64 - 1 is written as -1,
    // and fromJson() casts it back to 2^64 - 1.
    return JsonObjectWriter().put("device", qint64(device)).put("inode", qint64(inode)).object();
}

Decoded<FileIdentity> FileIdentity::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    qint64 device = 0, inode = 0;
    in.required("device", device);
    in.required("inode", inode);
    return in.finish(FileIdentity{quint64(device), quint64(inode)});
}

size_t qHash(const FileIdentity &identity, size_t seed)
{
    return qHashMulti(seed, identity.device, identity.inode);
}

std::optional<FileIdentity> fileIdentity(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    struct stat st {};
    if (!native || ::stat(native->constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

std::optional<FileStatus> fileStatus(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return std::nullopt;
    constexpr unsigned kMask = STATX_TYPE | STATX_INO | STATX_BTIME;
    // Without AT_SYMLINK_NOFOLLOW the status is that of a link's target, which matches what
    // fileIdentity() reports for the same URL.
    const auto status = platform::FileSystemCalls::shared().statx(*native, AT_NO_AUTOMOUNT, kMask);
    if (!status)
        return std::nullopt;
    FileStatus result;
    result.identity = {makedev(status->stx_dev_major, status->stx_dev_minor), status->stx_ino};
    result.isDirectory = S_ISDIR(status->stx_mode);
    // The time is taken only when the returned mask confirms it; asking for STATX_BTIME does not
    // guarantee an answer.
    if (status->stx_mask & STATX_BTIME)
        result.birthTime = qint64(status->stx_btime.tv_sec) * 1'000'000'000 + status->stx_btime.tv_nsec;
    return result;
}

namespace {

struct Search {
    FileIdentity target;
    int budget = kIdentitySearchBudget;
};

enum class Outcome { notFound, found, outOfBudget };

// Breadth first below `root` (whose own identity is not looked at), to kIdentitySearchDepth
// levels of entries, not entering `skip`. Folders are opened without following links, and
// only folders of the target's device are entered.
Outcome searchBelow(Search &search, const QByteArray &root, const QByteArray &skip, QByteArray &found)
{
    struct Pending {
        QByteArray path;
        int depth; // of the entries inside
    };
    // Entries of the root have depth 1. With a limit of 3, /r/a/b/c can be found below /r, but the
    // contents of c are not read.
    std::deque<Pending> queue{{root, 1}};
    bool first = true;
    while (!queue.empty()) {
        const Pending folder = std::move(queue.front());
        queue.pop_front();
        // The root is reached through its path as the hint names it; every folder below it
        // must be a real folder, not a link put in its place.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (first ? 0 : O_NOFOLLOW);
        first = false;
        const int fd = ::open(folder.path.constData(), flags);
        // A folder that cannot be opened, for example for lack of permission, is passed over and
        // the rest of the queue still runs.
        if (fd < 0)
            continue;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            // Tested before the decrement, so exactly the budgeted number of entries is examined
            // and the next one ends the search. The "." and ".." entries cost nothing, while one
            // whose fstatat fails has already been charged.
            if (search.budget == 0) {
                ::closedir(dir);
                return Outcome::outOfBudget;
            }
            --search.budget;
            struct stat st {};
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // The root already ends in a slash; dropping it gives "/etc" and not "//etc", which
            // also keeps the comparison with `skip` exact.
            const QByteArray path = (folder.path == "/" ? QByteArray() : folder.path) + '/' + name;
            // The match comes before the `skip` test, so the folder searched last can itself be
            // the target although its contents are not read again.
            if (quint64(st.st_dev) == search.target.device && quint64(st.st_ino) == search.target.inode) {
                found = path;
                ::closedir(dir);
                return Outcome::found;
            }
            if (S_ISDIR(st.st_mode) && quint64(st.st_dev) == search.target.device
                && folder.depth < kIdentitySearchDepth && path != skip)
                queue.push_back({path, folder.depth + 1});
        }
        ::closedir(dir);
    }
    return Outcome::notFound;
}

// "/a/b" gives "/a", while "/a" and "/" both give "/". The climb therefore ends at "/" and has to
// test for it to stop.
QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

std::optional<QUrl> resolveVolPath(quint64 device, quint64 inode, const QUrl &hint)
{
    const std::optional<QString> local = platform::localPath(hint);
    if (!local)
        return std::nullopt;
    const FileIdentity target{device, inode};
    // An empty identity never equals the target, so a hint that no longer exists goes on to the
    // search.
    if (fileIdentity(hint) == target)
        return platform::fileUrl(*local);
    const std::optional<QByteArray> hintPath = platform::nativePath(*local);
    if (!hintPath || *hintPath == "/")
        return std::nullopt;

    Search search{target};
    QByteArray searched; // the folder searched last, left out of its parent's search
    for (QByteArray folder = parentOf(*hintPath);; folder = parentOf(folder)) {
        struct stat st {};
        // An ancestor that is gone too is passed over, and the climb goes on to its parent.
        if (::stat(folder.constData(), &st) == 0) {
            // An ancestor on another file system cannot hold the file, nor can its ancestors
            // except through mounts, which the search does not enter.
            if (quint64(st.st_dev) != device)
                return std::nullopt;
            QByteArray found;
            switch (searchBelow(search, folder, searched, found)) {
            case Outcome::found:
                return platform::fileUrl(platform::pathFromNative(found));
            case Outcome::outOfBudget:
                return std::nullopt;
            case Outcome::notFound:
                break;
            }
        }
        if (folder == "/")
            return std::nullopt;
        // For the hint /a/b/f the climb searches /a/b, then /a without entering /a/b, then /
        // without entering /a.
        searched = folder;
    }
}

} // namespace wf
