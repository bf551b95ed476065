/*
 * Moves items into a Trash folder and reads back where each came from. A Trash is a root path plus
 * an optional top directory, and that second field decides whether info files hold absolute or
 * relative paths. moveIn() prepares the folders, claims a name by creating its info file, then
 * renames the item, going on to the next number on a clash. originalPath() goes the other way,
 * through parseOriginalPath(). Failures of the steps that make or move things come back as
 * PosixError values. The test hook is state shared by all instances.
 */
#include "platform/Trash.h"

#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"

#include <QtCore/QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::platform {

namespace {

constexpr char kInfoSuffix[] = ".trashinfo";

// Answers a reference, so the setter assigns through it. The function starts empty, and moveIn()
// then skips the call.
std::function<void(const QString &, const QString &)> &beforeMoveHook()
{
    static std::function<void(const QString &, const QString &)> hook;
    return hook;
}

// Uses lstat, so a link reports itself and not its target; the folder checks below depend on that.
// A path without a native form and a failed lstat both give nothing, so "cannot look" counts as
// "not there".
std::optional<struct stat> linkStatus(const QString &path)
{
    const std::optional<QByteArray> native = nativePath(path);
    struct stat st {};
    if (!native || ::lstat(native->constData(), &st) != 0)
        return std::nullopt;
    return st;
}

// Makes a folder with `mode` when nothing is there; true when a real folder is there after.
bool makeFolder(const QString &path, mode_t mode)
{
    const std::optional<QByteArray> native = nativePath(path);
    if (!native)
        return false;
    if (::mkdir(native->constData(), mode) != 0 && errno != EEXIST)
        return false;
    // EEXIST only says that the name is taken, perhaps by a file or a link, so the result is
    // checked either way. An existing folder keeps its own mode.
    return Trash::isRealFolder(path);
}

// {"photo", "jpg"} with 2 gives "photo 2.jpg"; an empty extension gives "photo 2" without a
// trailing dot. The extension must come without its dot.
QString numberedName(const std::pair<QString, QString> &split, int n)
{
    QString name = split.first + u' ' + QString::number(n);
    if (!split.second.isEmpty())
        name += u'.' + split.second;
    return name;
}

} // namespace

Trash Trash::home(const QString &root)
{
    return Trash(canonicalPath(root), std::nullopt);
}

std::expected<Trash, PosixError> Trash::topDirectory(const QString &topdir, uid_t uid)
{
    const QString top = canonicalPath(topdir);
    // Empty for the root volume, so that the joins below give "/.Trash" and not "//.Trash".
    const QString base = top == u"/" ? QString() : top;
    const QString id = QString::number(uid);
    // The shared ".Trash" is trusted only as a real sticky folder: otherwise another user could
    // have put it there to read what this user trashes.
    const QString shared = base + QStringLiteral("/.Trash");
    if (isRealFolder(shared, true)) {
        const QString own = shared + u'/' + id;
        // makeFolder() also accepts a folder that was there before, so the owner is checked
        // separately. A failure here is not final: control falls through to the ".Trash-" form.
        if (makeFolder(own, 0700) && isOwnedFolder(own, uid))
            return Trash(own, top);
    }
    const QString own = base + QStringLiteral("/.Trash-") + id;
    if (makeFolder(own, 0700) && isOwnedFolder(own, uid))
        return Trash(own, top);
    return std::unexpected(PosixError::fromErrno(ENOTSUP));
}

Trash Trash::holdingFilesFolder(const QString &filesFolder, uid_t uid)
{
    // For uid 1000, "/mnt/usb/.Trash-1000/files" gives the top directory "/mnt/usb", and so does
    // "/mnt/usb/.Trash/1000/files", where it lies one level further up.
    const QString root = deletingLastPathComponent(canonicalPath(filesFolder));
    const QString id = QString::number(uid);
    const QString parent = deletingLastPathComponent(root);
    if (lastPathComponent(root) == QStringLiteral(".Trash-") + id)
        return Trash(root, parent);
    if (lastPathComponent(root) == id && lastPathComponent(parent) == u".Trash")
        return Trash(root, deletingLastPathComponent(parent));
    return Trash(root, std::nullopt);
}

QString Trash::filesFolder() const
{
    return appendingPathComponent(m_root, QStringLiteral("files"));
}

QString Trash::infoFolder() const
{
    return appendingPathComponent(m_root, QStringLiteral("info"));
}

QString Trash::infoPath(const QString &name) const
{
    return appendingPathComponent(infoFolder(), name + QLatin1String(kInfoSuffix));
}

std::expected<void, PosixError> Trash::prepare() const
{
    // Only a home root is made here. A missing top-directory root makes the mkdir of "files" fail
    // below, and that error is answered.
    if (!m_topdir) {
        // The home Trash may be the first thing ever made in the data folder.
        const std::optional<QByteArray> native = nativePath(m_root);
        if (!native)
            return std::unexpected(PosixError::fromErrno(EILSEQ));
        if (!isRealFolder(m_root)) {
            const QString parent = deletingLastPathComponent(m_root);
            const std::optional<QByteArray> nativeParent = nativePath(parent);
            if (nativeParent && !isRealFolder(parent)) {
                // mkdir -p of the data folder, which the session normally has already.
                QString made;
                // Results are ignored: folders that exist simply fail with EEXIST, and a real
                // failure shows up in the mkdir of the root that follows.
                for (const QString &part : parent.split(u'/', Qt::SkipEmptyParts)) {
                    made += u'/' + part;
                    if (const std::optional<QByteArray> step = nativePath(made))
                        (void)::mkdir(step->constData(), 0700);
                }
            }
            // EEXIST is accepted because another process may make the folder between the check and
            // this call; the check after it settles what is there.
            if (::mkdir(native->constData(), 0700) != 0 && errno != EEXIST)
                return std::unexpected(PosixError::fromErrno(errno));
            if (!isRealFolder(m_root))
                return std::unexpected(PosixError::fromErrno(ENOTDIR));
        }
    }
    for (const QString &folder : {filesFolder(), infoFolder()}) {
        const std::optional<QByteArray> native = nativePath(folder);
        if (!native)
            return std::unexpected(PosixError::fromErrno(EILSEQ));
        if (::mkdir(native->constData(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(PosixError::fromErrno(errno));
        if (!isRealFolder(folder))
            return std::unexpected(PosixError::fromErrno(ENOTDIR));
    }
    return {};
}

std::expected<QString, PosixError> Trash::moveIn(const QString &path, const NameSplit &split, const QDateTime &deleted,
                                                 const Attempts &attempts) const
{
    const QString item = canonicalPath(path);
    const std::optional<QByteArray> native = nativePath(item);
    if (!native)
        return std::unexpected(PosixError::fromErrno(EILSEQ));
    const QString name = lastPathComponent(item);
    if (name.isEmpty() || item == u"/")
        return std::unexpected(PosixError::fromErrno(EINVAL));

    QString pathField = item;
    if (m_topdir) {
        if (!isSameOrInside(item, *m_topdir) || item == *m_topdir)
            return std::unexpected(PosixError::fromErrno(EXDEV));
        // With the top directory "/mnt/usb" (8 characters), "/mnt/usb/a/b.txt" becomes "a/b.txt"
        // through mid(9). For "/" the separator is the top directory itself, so only one character
        // is dropped.
        pathField = *m_topdir == u"/" ? item.mid(1) : item.mid(m_topdir->size() + 1);
    }
    if (const std::expected<void, PosixError> ready = prepare(); !ready)
        return std::unexpected(ready.error());

    // Built once for all tries, since it holds the original path and not the name given in the
    // Trash.
    const QByteArray text = infoText(pathField, deleted);
    std::optional<std::pair<QString, QString>> parts;
    // Has no upper limit: only a clash (EEXIST) leads to another round, while success or any other
    // error returns.
    for (int n = 1;; ++n) {
        QString candidate = name;
        if (n > 1) {
            // The splitter runs at most once, and only after a first clash. Without one the whole
            // name is the stem, so "photo.jpg" becomes "photo.jpg 2".
            if (!parts)
                parts = split ? split(name) : std::pair<QString, QString>{name, QString()};
            candidate = numberedName(*parts, n);
        }
        const QString info = infoPath(candidate);
        const QString target = appendingPathComponent(filesFolder(), candidate);
        if (attempts.before)
            attempts.before(item, target);
        // The info file claims the name: a program that trashes at the same time skips it.
        if (const std::expected<void, PosixError> claimed = createFileExclusively(info, text); !claimed) {
            if (attempts.after)
                attempts.after(item, target, false);
            if (claimed.error().code == EEXIST)
                continue;
            return std::unexpected(claimed.error());
        }
        if (const auto &hook = beforeMoveHook())
            hook(item, target);
        const std::expected<void, PosixError> moved = renameNoReplace(item, target);
        if (attempts.after)
            attempts.after(item, target, moved.has_value());
        if (moved)
            return target;
        // An info file without its item would show a ghost in every Trash listing.
        if (const std::optional<QByteArray> nativeInfo = nativePath(info))
            (void)::unlink(nativeInfo->constData());
        // An item can lie in "files/" without an info file, so a claimed name may still be taken
        // there.
        if (moved.error().code == EEXIST)
            continue;
        // Translated so that isTrashUnsupported() recognises it.
        if (moved.error().code == EXDEV)
            return std::unexpected(PosixError::fromErrno(ENOTSUP));
        return std::unexpected(moved.error());
    }
}

std::optional<QString> Trash::originalPath(const QString &name) const
{
    const std::optional<QByteArray> native = nativePath(infoPath(name));
    if (!native)
        return std::nullopt;
    // O_NOFOLLOW makes the open fail when the info file itself is a link, so nothing is read
    // through it.
    const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    // An info file is a few lines; a huge one is not ours to trust.
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
        if (text.size() > 64 * 1024)
            break;
    }
    ::close(fd);
    return parseOriginalPath(text, m_topdir);
}

bool Trash::removeInfo(const QString &name) const
{
    const std::optional<QByteArray> native = nativePath(infoPath(name));
    // An info file that was missing already counts as removed; a name without a native form
    // answers false.
    return native && (::unlink(native->constData()) == 0 || errno == ENOENT);
}

QByteArray Trash::infoText(const QString &pathField, const QDateTime &deleted)
{
    // Byte for byte, so that a name that is not UTF-8 reads back as the same bytes in every
    // program that follows the Trash's rules.
    const QByteArray bytes = nativePath(pathField).value_or(pathField.toUtf8());
    // "a b/ü.txt" in UTF-8 is written as "a%20b/%C3%BC.txt". A newline in a name becomes "%0A", so
    // it cannot start a line of its own in the info file.
    return QByteArrayLiteral("[Trash Info]\nPath=") + bytes.toPercentEncoding("/")
        + QByteArrayLiteral("\nDeletionDate=") + deleted.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
        + '\n';
}

std::optional<QString> Trash::parseOriginalPath(const QByteArray &text, const std::optional<QString> &topdir)
{
    bool inGroup = false;
    std::optional<QByteArray> field;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
        if (line.startsWith('[')) {
            // Any other group header ends the group, so a "Path=" beneath it is ignored. Within
            // the group the first "Path=" wins.
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (inGroup && line.startsWith("Path=") && !field)
            field = line.mid(5);
    }
    if (!field || field->isEmpty())
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(*field);
    // A decoded "%00" would cut the path short in any system call that takes a C string.
    if (bytes.contains('\0'))
        return std::nullopt;
    const QString written = pathFromNative(bytes);
    if (written.startsWith(u'/')) {
        const QString path = canonicalPath(written);
        return path == u"/" ? std::nullopt : std::optional<QString>(path);
    }
    if (!topdir)
        return std::nullopt;
    // A relative path from another program must not lead out of its volume.
    const QString path = canonicalPath(appendingPathComponent(*topdir, written));
    // Tested on the joined, canonical path, not on the text as written. The top directory itself
    // is refused too, as it cannot be a trashed item.
    if (path == *topdir || !isSameOrInside(path, *topdir))
        return std::nullopt;
    return path;
}

bool Trash::isRealFolder(const QString &path, bool sticky)
{
    const std::optional<struct stat> st = linkStatus(path);
    return st && S_ISDIR(st->st_mode) && (!sticky || (st->st_mode & S_ISVTX));
}

bool Trash::isOwnedFolder(const QString &path, uid_t uid)
{
    const std::optional<struct stat> st = linkStatus(path);
    return st && S_ISDIR(st->st_mode) && st->st_uid == uid;
}

void Trash::setBeforeMoveForTesting(std::function<void(const QString &, const QString &)> hook)
{
    // An empty function turns the hook off again.
    beforeMoveHook() = std::move(hook);
}

bool isTrashUnsupported(const PosixError &error)
{
    return error.code == ENOTSUP || error.code == EOPNOTSUPP;
}

bool isPermissionDenied(const PosixError &error)
{
    // Both codes matter: a rename without write access to the folder gives EACCES, while one
    // refused by a sticky folder may give EPERM.
    return error.code == EPERM || error.code == EACCES;
}

} // namespace wf::platform
