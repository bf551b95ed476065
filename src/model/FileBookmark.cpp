/*
 * Turns a path into JSON bytes that name a file by path, device, inode and birth time, and finds
 * the file again from those bytes. make() and resolve() depend on the same member names and both
 * ask mayHang(): where it says yes, the first writes no identity and the second asks for none.
 * Elsewhere resolve() tries the stored path first and only then reads its folder, comparing
 * entries through sameFile(). Both sides read identities through identityAt(), so links and
 * missing birth times are treated alike.
 */
#include "model/FileBookmark.h"

#include "model/ExactJson.h"
#include "model/VolumeTraits.h"
#include "platform/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <memory>

namespace wf::fileBookmark {

namespace {

// An empty birthTime means unknown, not zero; sameFile() then leaves it out of the comparison.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    std::optional<qint64> birthTime; // nanoseconds since the epoch
};

std::optional<Identity> identityAt(int dirfd, const char *path)
{
    struct statx st {};
    // With AT_SYMLINK_NOFOLLOW a link yields its own inode, not its target's, so a link to the
    // wanted file does not pass for it.
    if (::statx(dirfd, path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO | STATX_BTIME, &st) != 0)
        return std::nullopt;
    Identity identity{quint64(makedev(st.stx_dev_major, st.stx_dev_minor)), quint64(st.stx_ino), std::nullopt};
    // statx can succeed without a birth time; stx_mask tells whether the field was filled in.
    // Unchecked, a missing time would look like a known one.
    if (st.stx_mask & STATX_BTIME)
        identity.birthTime = qint64(st.stx_btime.tv_sec) * 1'000'000'000 + st.stx_btime.tv_nsec;
    return identity;
}

std::optional<Identity> identityOf(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    return native ? identityAt(AT_FDCWD, native->constData()) : std::nullopt;
}

// Inode numbers are reused soon after a deletion: where both sides know the birth time, it
// must agree as well.
bool sameFile(const Identity &found, const Identity &wanted)
{
    // Inode 42 born at 100 does not match inode 42 born at 200, but it does match inode 42 on the
    // same device with an unknown birth time.
    return found.device == wanted.device && found.inode == wanted.inode
        && (!found.birthTime || !wanted.birthTime || *found.birthTime == *wanted.birthTime);
}

// Network file systems and FUSE may hang whoever looks at them.
bool mayHang(const QString &path)
{
    return VolumeTraits::pathMayBeRemote(path);
}

// The entry of `folder` that is the wanted file, links not followed.
std::optional<QString> entryWithIdentity(const QString &folder, const Identity &wanted)
{
    const std::optional<QByteArray> native = platform::nativePath(folder);
    if (!native)
        return std::nullopt;
    const int fd = ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // A successful fdopendir() takes over the descriptor, and closedir() then releases both. When
    // it fails the descriptor is still ours to close, and unique_ptr does not call its deleter on
    // null.
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const std::optional<Identity> identity = identityAt(::dirfd(dir.get()), entry->d_name);
        if (identity && sameFile(*identity, wanted))
            return platform::appendingPathComponent(folder, platform::pathFromNative(name));
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> make(const QString &path)
{
    const QString canonical = platform::canonicalPath(path);
    ExactJsonWriter writer;
    writer.beginObject();
    writer.put("v", 1).put("path", canonical);
    // Must be asked before identityOf(), whose statx could block on such a mount.
    if (!mayHang(canonical)) {
        const std::optional<Identity> identity = identityOf(canonical);
        if (!identity)
            return std::nullopt;
        writer.put("dev", identity->device).put("ino", identity->inode).put("btime", identity->birthTime);
    }
    writer.endObject();
    if (writer.failed())
        return std::nullopt;
    return writer.text();
}

std::optional<QString> resolve(const QByteArray &bookmark)
{
    const Decoded<ExactJsonValue> json = ExactJsonValue::parse(bookmark);
    if (!json || json->type() != ExactJsonValue::Type::object)
        return std::nullopt;
    const ExactJsonValue *version = json->member(u"v");
    const ExactJsonValue *pathValue = json->member(u"path");
    if (!version || version->numberText() != "1" || !pathValue)
        return std::nullopt;
    const Decoded<QString> storedPath = exactjson::decode<QString>(*pathValue, {});
    // A relative path would depend on the working directory of the process.
    if (!storedPath || !storedPath->startsWith(u'/'))
        return std::nullopt;
    const QString path = platform::canonicalPath(*storedPath);
    if (mayHang(path))
        return path;

    const ExactJsonValue *device = json->member(u"dev");
    const ExactJsonValue *inode = json->member(u"ino");
    if (!device || !inode)
        return std::nullopt;
    const Decoded<quint64> deviceNumber = exactjson::decode<quint64>(*device, {});
    const Decoded<quint64> inodeNumber = exactjson::decode<quint64>(*inode, {});
    if (!deviceNumber || !inodeNumber)
        return std::nullopt;
    Identity wanted{*deviceNumber, *inodeNumber, std::nullopt};
    // An absent "btime" and a null one both leave the birth time unknown; a value that does not
    // decode rejects the whole bookmark.
    if (const ExactJsonValue *birth = json->member(u"btime"); birth && !birth->isNull()) {
        const Decoded<qint64> birthTime = exactjson::decode<qint64>(*birth, {});
        if (!birthTime)
            return std::nullopt;
        wanted.birthTime = *birthTime;
    }

    // Both a missing file and another file now at the old path fall through to the folder search.
    if (const std::optional<Identity> here = identityOf(path); here && sameFile(*here, wanted))
        return path;
    if (path == u"/")
        return std::nullopt;
    return entryWithIdentity(platform::deletingLastPathComponent(path), wanted);
}

} // namespace wf::fileBookmark
