#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include "platform/PosixError.h"

#include <expected>
#include <functional>
#include <optional>

namespace wf::platform {

/// The bundle identifier; names the data, cache and run-time folders.
inline constexpr char kBundleIdentifier[] = "com.fenwickery.wrenfold";

/// The one canonical form of a local path, used by every key, comparison and stored path:
/// absolute (relative paths are taken against the current folder), "." and ".." resolved
/// without touching the disk, repeated "/" collapsed, no trailing "/" except for "/" itself.
/// Symbolic links are not resolved. Pure; any thread.
QString canonicalPath(const QString &path);

/// The canonical form of a URL: a file URL gets canonicalPath() of its path and loses any
/// query or fragment; every other URL keeps its form. Any thread.
QUrl canonicalUrl(const QUrl &url);

/// A file URL in canonical form for a local path. A byte of a name that is not UTF-8 (kept in
/// the path as pathFromNative() keeps it) stays percent-encoded as that byte
/// ("file:///d/x-%E9"), so that two such names never share a URL.
QUrl fileUrl(const QString &path);

/// The path of bytes read from the disk (a name, a link's target, a mount point), losing none:
/// valid UTF-8 is decoded, and each byte that is not is kept as the lone surrogate
/// U+DC80 + (byte - 0x80), which no valid name can hold. nativePath() gives the bytes back;
/// displayText() is what to show. Every path from the disk, or from a URL, is made here.
QString pathFromNative(const char *bytes, qsizetype length);
QString pathFromNative(const QByteArray &bytes);

/// The bytes to hand to the kernel for a path: UTF-8, with every byte that pathFromNative()
/// kept put back as it was. Nothing for a path holding NUL or a surrogate that stands for no
/// byte: such a path names no file, and encoding it anyhow could name another one. A valid
/// U+FFFD is an ordinary character.
std::optional<QByteArray> nativePath(const QString &path);

/// Whether `bytes` are strict UTF-8 throughout: no overlong form, no encoded surrogate,
/// nothing past U+10FFFF, and no sequence cut at the end. Pure.
bool isValidUtf8(QByteArrayView bytes);

/// The text to show for a path or name from pathFromNative(): each kept byte as U+FFFD.
/// Never hand the result back to the disk.
QString displayText(const QString &path);
/// `map` applied to each run of `text` between the units that stand alone (the kept bytes of
/// pathFromNative(), any lone surrogate), which stay exactly as they are. Qt's case mappings
/// and normalisation of a whole name would turn such a unit into U+FFFD and lose its byte.
QString mappedAroundKeptBytes(QStringView text, const std::function<QString(const QString &run)> &map);

/// The last component of a path: "c" for "/a/b/c" and "/a/b/c/"; "/" for "/"; empty for an
/// empty path. Pure.
QString lastPathComponent(const QString &path);
/// lastPathComponent() of a path that does not end in "/", holding no text of its own: the
/// name is `path`'s own tail, shared and counted as any copy of a QString is, so that a record
/// keeping both its path and its name keeps the name's characters once. Other paths get
/// lastPathComponent(). Pure.
QString lastPathComponentSharing(const QString &path);
/// The path with its last component removed: "/a/b" for "/a/b/c" and "/a/b/c/"; "/" for
/// "/a" and "/". Pure.
QString deletingLastPathComponent(const QString &path);
/// `name` appended to `folder` with one "/" between them: "/a/b" for "/a" and "/b" for "/".
/// Pure.
QString appendingPathComponent(const QString &folder, const QString &name);

/// Whether `path` is `root` or lies below it: "/a/b" is inside "/a", "/ab" is not. Both in
/// canonical form; "/" holds every absolute path, and an empty root holds nothing. Pure.
bool isSameOrInside(const QString &path, const QString &root);

/// Whether a path can be acted on (see nativePath()).
bool isActionablePath(const QString &path);

/// The text to show for a name read from the disk as raw bytes: UTF-8, each byte that is not
/// shown as U+FFFD. Not a path: build paths with pathFromNative().
QString decodedName(const char *bytes, qsizetype length);

/// The canonical path of a local file URL, holding exactly the bytes the URL's path
/// percent-encodes (see pathFromNative()); nothing for any other URL and for a file URL
/// without an absolute path ("file:" alone must not stand for the current folder). The one
/// way from a file URL to a path: QUrl::toLocalFile() turns a byte that is not UTF-8 into
/// U+FFFD. A file URL names this computer when its host is empty, "localhost" or this
/// computer's own host name; one that names another host has no local path (it is not turned
/// into "/host/…"), nor has one whose path escapes a "/" inside a name ("%2F"). Any thread.
std::optional<QString> localPath(const QUrl &url);
/// Whether `url` is a file URL that names another computer than this one: a drop or paste of
/// it is refused rather than read as a local path. Any thread.
bool isOtherComputerFileUrl(const QUrl &url);
/// Whether `url` is a file URL with no path here: another computer's, or one whose address
/// names no file on this one (a port, a user, a NUL byte or an escaped "/" in its path). A
/// drop or paste of it is refused, naming it, rather than read as a local path. Any thread.
bool isRefusedFileUrl(const QUrl &url);
/// localPath(), or an empty string for a URL that has none.
QString localPathOrEmpty(const QUrl &url);
/// The path of any URL (a server's, an archive entry's) decoded as pathFromNative() decodes
/// bytes, so that names that are not UTF-8 stay apart; not made canonical. Pure.
QString urlPath(const QUrl &url);
/// Sets the path of a URL from a path of urlPath()'s form, keeping its bytes. Pure.
void setUrlPath(QUrl &url, const QString &path);
/// The last component of urlPath(): the exact name where QUrl::fileName() shows U+FFFD.
QString urlFileName(const QUrl &url);

/// The path with every symbolic link in it resolved (realpath), or the canonical path as
/// written when it cannot be resolved (missing, no permission). Reads the disk: never on the
/// GUI thread for a path that may be remote.
QString resolvingSymlinks(const QString &path);

/// Whether anything is at `path`, a dangling link included (lstat). False as well when the
/// look itself fails (a parent is a file or cannot be searched). Reads the disk.
bool existsWithoutFollowingLinks(const QString &path);

/// Creates the file `path` holding `contents`, never replacing anything there (O_EXCL, no link
/// followed). A failed write removes the file it created. Reads and writes the disk.
std::expected<void, PosixError> createFileExclusively(const QString &path, const QByteArray &contents = {});

/// Opens the existing file `path` for writing at position 0: never creates one, follows no link
/// in its last component, and fails with the system's error. The descriptor (O_CLOEXEC) is the
/// caller's to close. Touches the disk.
std::expected<int, PosixError> openExistingForWriting(const QString &path);

/// "$XDG_DATA_HOME/com.fenwickery.wrenfold", created on first use. Databases and stores live here.
QString dataDir();
/// "$XDG_CACHE_HOME/com.fenwickery.wrenfold", created on first use.
QString cacheDir();
/// "$XDG_CONFIG_HOME/com.fenwickery.wrenfold", created on first use. The defaults file lives here.
QString configDir();
/// "$XDG_RUNTIME_DIR/wrenfold" (mode 0700) for sockets and run-time files; falls back to a
/// folder in the cache folder when the session has no run-time folder.
QString runtimeDir();
/// A private folder (mode 0700, owned by us, not a link) for scratch files, under the run-time
/// folder or else the cache folder. Empty when no such folder can be made safely.
QString scratchDir();
/// The socket through which a later start of the app hands its request to the running app
/// when there is no session bus: "instance" in the run-time folder.
QString instanceSocketPath();

/// Makes a folder with the given mode if missing and checks that it is a real folder (not a
/// link) owned by the current user with exactly that mode, fixing the mode when it is ours.
/// Returns false when the folder cannot be trusted.
bool ensurePrivateDir(const QString &path, int mode = 0700);

} // namespace wf::platform
