// The facts about this computer that the suggestions weigh: which applications are installed,
// when a file was last used, whether a zip holds a folder's files, and which Flatpak runtimes
// nothing needs. Everything here only reads; whatever cannot be read answers "nothing".

#include "diskspace/SpaceSuggestions.h"

#include "model/RecentlyUsedList.h"
#include "platform/KeyFile.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QUtf8StringView>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace wf {

namespace {

QMutex lookupPathsLock;
SpaceSuggestions::LookupPaths currentLookupPaths;

/// A desktop entry, a status file or the like is never this large; a bigger one is not read.
constexpr qint64 kMaxListBytes = 64 * 1024 * 1024;
constexpr int kMaxZipEntries = 20000;

/// Calls `take` with each piece of `text` between `separator`s, the last one included.
template<typename Take>
void forEachPiece(QByteArrayView text, char separator, Take take)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(separator, start);
        take(text.sliced(start, (end < 0 ? text.size() : end) - start));
        if (end < 0)
            return;
        start = end + 1;
    }
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxListBytes)
        return {};
    return file.read(kMaxListBytes);
}

/// $XDG_DATA_HOME, else the home's ".local/share".
QString dataHome(const QString &home)
{
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    return set.startsWith(u'/') ? platform::canonicalPath(set) : home + QStringLiteral("/.local/share");
}

void addDesktopEntryNames(const QString &folder, QStringList &names)
{
    const QDir dir(folder);
    for (const QString &file : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        const platform::KeyFile entry = platform::KeyFile::parse(readSmallFile(dir.filePath(file)));
        // Hidden entries count: the application is installed all the same.
        if (const std::optional<QString> name = entry.value(QStringLiteral("Desktop Entry"), QStringLiteral("Name"));
            name && !name->isEmpty()) {
            names << *name;
        }
        const QString id = file.chopped(int(sizeof ".desktop") - 1);
        names << id;
        // "org.mozilla.firefox" is known as "firefox".
        if (id.count(u'.') >= 2)
            names << id.section(u'.', -1);
    }
}

void addAppImageNames(const QString &home, QStringList &names)
{
    const QDir dir(home + QStringLiteral("/Applications"));
    for (const QString &file : dir.entryList(QDir::Files, QDir::Unsorted)) {
        if (file.endsWith(QStringLiteral(".AppImage"), Qt::CaseInsensitive) && file.size() > 9)
            names << file.chopped(9);
    }
}

/// The packages dpkg lists as installed: configured or unpacked only, or removed with their
/// configuration kept, do not count.
void addDebianPackageNames(const QString &statusPath, QStringList &names)
{
    const QByteArray status = readSmallFile(statusPath);
    QByteArray package;
    bool installed = false;
    const auto endStanza = [&] {
        if (installed && !package.isEmpty())
            names << QString::fromUtf8(package);
        package.clear();
        installed = false;
    };
    forEachPiece(status, '\n', [&](QByteArrayView line) {
        if (line.trimmed().isEmpty()) {
            endStanza();
        } else if (line.startsWith("Package:")) {
            package = line.sliced(8).trimmed().toByteArray();
        } else if (line.startsWith("Status:")) {
            installed = line.sliced(7).trimmed() == "install ok installed";
        }
    });
    endStanza();
}

QDateTime fromTimestamp(const statx_timestamp &stamp)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000, Qt::UTC);
}

/// A zip's entry name that may only name something inside the folder: not absolute, not
/// empty, no "." or ".." step, no NUL.
bool isSafeEntryName(QByteArrayView name)
{
    if (name.isEmpty() || name.startsWith('/') || name.contains('\0'))
        return false;
    bool safe = true;
    forEachPiece(name, '/', [&](QByteArrayView part) { safe = safe && part != "." && part != ".."; });
    return safe;
}

/// The entry `name` beneath the open folder, as a regular file of `size` bytes: opened once,
/// with no link followed at any step and no step out of the folder, then stat'd.
bool isRegularFileOfSize(int folderFd, const QByteArray &name, qint64 size)
{
    open_how how{};
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd = ::syscall(SYS_openat2, folderFd, name.constData(), &how, sizeof how);
        if (fd >= 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    if (fd < 0)
        return false;
    struct statx info{};
    const bool read = ::statx(int(fd), "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE, &info) == 0;
    ::close(int(fd));
    return read && (info.stx_mask & STATX_TYPE) && S_ISREG(info.stx_mode) && (info.stx_mask & STATX_SIZE)
        && qint64(info.stx_size) == size;
}

/// One entry line of `unzip -Z -l`: ten fields split at runs of spaces, the tenth the rest of
/// the line; field 4 the size. False when it does not read so.
bool parseZipInfoLine(QByteArrayView line, qint64 &size, QByteArrayView &name)
{
    qsizetype at = 0;
    for (int field = 1; field <= 9; ++field) {
        const qsizetype start = at;
        while (at < line.size() && line[at] != ' ')
            ++at;
        if (at == start || at == line.size())
            return false;
        if (field == 4) {
            bool ok = false;
            size = line.sliced(start, at - start).toLongLong(&ok);
            if (!ok || size < 0 || !std::all_of(line.begin() + start, line.begin() + at, [](char c) { return c >= '0' && c <= '9'; }))
                return false;
        }
        while (at < line.size() && line[at] == ' ')
            ++at;
    }
    name = line.sliced(at);
    return !name.isEmpty();
}

/// What a resource fork, a Finder note or an archiver's own folder adds to a zip.
bool isPlatformClutter(QByteArrayView name)
{
    if (name.startsWith("__MACOSX/"))
        return true;
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArrayView last = slash < 0 ? name : name.sliced(slash + 1);
    return last == ".DS_Store" || last.startsWith("._");
}

struct ZipEntry {
    QByteArray name;
    qint64 size = 0;
    bool isDirectory = false;
};

/// The summary `unzip -Z -l` ends with: "2 files, 10 bytes uncompressed, 8 bytes compressed: …".
bool isZipInfoTrailer(QByteArrayView line)
{
    qsizetype digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    if (digits == 0)
        return false;
    const QByteArrayView rest = line.sliced(digits);
    return rest.startsWith(" file, ") || rest.startsWith(" files, ");
}

/// The zip's entries as `unzip` lists them, folders and regular files, without platform
/// clutter; nothing when the tool cannot tell, the listing does not read, an entry is of any
/// other type or of none (a link, a device, a member written without type bits: what it holds
/// could be in no file of the folder), or it holds more than the limit, in which case the tool
/// is stopped at once.
std::optional<QList<ZipEntry>> listZip(const QString &unzip, int zipFd)
{
    QProcess process;
    process.setProgram(unzip);
    // The zip goes by its open descriptor: unzip reads wildcards in an archive's name, so a
    // name like "a[1].zip" could otherwise list another archive.
    process.setArguments({QStringLiteral("-Z"), QStringLiteral("-l"), QStringLiteral("/proc/self/fd/%1").arg(zipFd)});
    process.setChildProcessModifier([zipFd] { ::fcntl(zipFd, F_SETFD, 0); });
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return std::nullopt;

    QList<ZipEntry> entries;
    QByteArray pending;
    bool failed = false;
    int lineNumber = 0;
    bool ended = false;
    const auto take = [&](QByteArrayView line) {
        ++lineNumber;
        // Only the two header lines and the closing summary are not entries; a line after the
        // summary is one the listing should not have.
        if ((lineNumber == 1 && line.startsWith("Archive:")) || (lineNumber == 2 && line.startsWith("Zip file size:")))
            return;
        if (ended || !QUtf8StringView(line).isValidUtf8()) {
            failed = true;
            return;
        }
        if (isZipInfoTrailer(line)) {
            ended = true;
            return;
        }
        qint64 size = 0;
        QByteArrayView name;
        if (!parseZipInfoLine(line, size, name) || (line[0] != '-' && line[0] != 'd')) {
            failed = true;
            return;
        }
        if (isPlatformClutter(name))
            return;
        if (entries.size() == kMaxZipEntries) {
            failed = true;
            return;
        }
        entries.append({name.toByteArray(), size, line[0] == 'd'});
    };
    const auto takeLines = [&](bool last) {
        qsizetype start = 0;
        for (qsizetype end; !failed && (end = pending.indexOf('\n', start)) >= 0; start = end + 1)
            take(QByteArrayView(pending).sliced(start, end - start));
        pending.remove(0, start);
        if (last && !failed && !pending.isEmpty())
            take(pending);
    };
    for (;;) {
        const bool more = process.waitForReadyRead(-1);
        pending.append(process.readAllStandardOutput());
        takeLines(false);
        if (failed) {
            // A listing that has already failed is not read to its end.
            process.kill();
            process.waitForFinished(-1);
            return std::nullopt;
        }
        if (!more)
            break;
    }
    process.waitForFinished(-1);
    pending.append(process.readAllStandardOutput());
    takeLines(true);
    if (failed || !ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return entries;
}

/// Runs a tool that only reads, in the C locale, and gives its output and exit code.
std::optional<std::pair<QByteArray, int>> runReader(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    QByteArray output;
    while (process.waitForReadyRead(-1))
        output.append(process.readAllStandardOutput());
    process.waitForFinished(-1);
    output.append(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return std::pair(output, process.exitCode());
}

} // namespace

SpaceSuggestions::LookupPaths SpaceSuggestions::lookupPaths()
{
    QMutexLocker locker(&lookupPathsLock);
    return currentLookupPaths;
}

void SpaceSuggestions::setLookupPathsForTesting(const LookupPaths &paths)
{
    QMutexLocker locker(&lookupPathsLock);
    currentLookupPaths = paths;
}

QStringList SpaceSuggestions::installedAppNames(const QUrl &home)
{
    const LookupPaths paths = lookupPaths();
    const QString homePath = platform::localPath(home).value_or(platform::homeFolderPath());
    QStringList folders = platform::MimeApplications::applicationFolders();
    QStringList exports{dataHome(homePath) + QStringLiteral("/flatpak/exports/share/applications")};
    exports << paths.systemExportFolders;
    for (const QString &folder : std::as_const(exports)) {
        if (!folders.contains(platform::canonicalPath(folder)))
            folders << platform::canonicalPath(folder);
    }
    QStringList names;
    for (const QString &folder : std::as_const(folders))
        addDesktopEntryNames(folder, names);
    addAppImageNames(homePath, names);
    addDebianPackageNames(paths.dpkgStatus, names);
    return names;
}

std::function<std::optional<QDateTime>(const QUrl &)> SpaceSuggestions::lastUsedLookup()
{
    auto dates = std::make_shared<QHash<QString, QDateTime>>();
    const RecentlyUsedList::Bookmarks bookmarks = RecentlyUsedList::read();
    for (const RecentlyUsedList::Bookmark &bookmark : *bookmarks) {
        const std::optional<QString> path = platform::localPath(bookmark.url);
        if (!path || !bookmark.lastUsed.isValid())
            continue;
        QDateTime &date = (*dates)[*path];
        if (!date.isValid() || bookmark.lastUsed > date)
            date = bookmark.lastUsed;
    }
    return [dates](const QUrl &file) -> std::optional<QDateTime> {
        const std::optional<QString> path = platform::localPath(file);
        if (!path)
            return std::nullopt;
        std::optional<QDateTime> latest;
        if (const auto listed = dates->constFind(*path); listed != dates->cend())
            latest = *listed;
        struct statx info{};
        if (const std::optional<QByteArray> native = platform::nativePath(*path);
            native && ::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW, STATX_ATIME, &info) == 0
            && (info.stx_mask & STATX_ATIME)) {
            const QDateTime accessed = fromTimestamp(info.stx_atime);
            if (!latest || accessed > *latest)
                latest = accessed;
        }
        return latest;
    };
}

bool SpaceSuggestions::zipMatchesFolder(const QUrl &zip, const QUrl &folder)
{
    const std::optional<QString> zipPath = platform::localPath(zip);
    const std::optional<QString> folderPath = platform::localPath(folder);
    const std::optional<QByteArray> zipNative = zipPath ? platform::nativePath(*zipPath) : std::nullopt;
    const std::optional<QByteArray> folderNative = folderPath ? platform::nativePath(*folderPath) : std::nullopt;
    if (!zipNative || !folderNative)
        return false;
    const int zipFd = ::open(zipNative->constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (zipFd < 0)
        return false;
    struct stat zipInfo{};
    if (::fstat(zipFd, &zipInfo) != 0 || !S_ISREG(zipInfo.st_mode)) {
        ::close(zipFd);
        return false;
    }
    std::optional<QList<ZipEntry>> entries = listZip(lookupPaths().unzip, zipFd);
    ::close(zipFd);
    if (!entries || std::ranges::none_of(*entries, [](const ZipEntry &entry) { return !entry.isDirectory; }))
        return false;

    // Made from the folder itself, every name starts with its name: compare without it.
    const QByteArray prefix = platform::nativePath(platform::lastPathComponent(*folderPath)).value_or(QByteArray()) + '/';
    if (prefix.size() > 1 && std::ranges::all_of(*entries, [&](const ZipEntry &entry) { return entry.name.startsWith(prefix); })) {
        for (ZipEntry &entry : *entries)
            entry.name.remove(0, prefix.size());
    }
    // A folder's entry ends in "/"; the folder's own entry is left empty by the prefix.
    for (ZipEntry &entry : *entries) {
        if (entry.isDirectory && entry.name.endsWith('/'))
            entry.name.chop(1);
    }
    // A name that could lead out of the folder proves nothing about it.
    if (!std::ranges::all_of(*entries, [](const ZipEntry &entry) {
            return (entry.isDirectory && entry.name.isEmpty()) || isSafeEntryName(entry.name);
        }))
        return false;

    const int folderFd = ::open(folderNative->constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    const bool matches = std::ranges::all_of(*entries, [&](const ZipEntry &entry) {
        return entry.isDirectory || isRegularFileOfSize(folderFd, entry.name, entry.size);
    });
    ::close(folderFd);
    return matches;
}

QList<SpaceSuggestions::UnusedRuntime> SpaceSuggestions::unusedFlatpakRuntimes()
{
    const QString flatpak = lookupPaths().flatpak;
    if (!QFileInfo(flatpak).isExecutable())
        return {};
    const auto arch = runReader(flatpak, {QStringLiteral("--default-arch")});
    if (!arch || arch->second != 0 || arch->first.trimmed().isEmpty())
        return {};
    const QString archName = QString::fromUtf8(arch->first.trimmed());

    QList<UnusedRuntime> runtimes;
    for (const UnusedRuntime::Installation installation : {UnusedRuntime::Installation::user, UnusedRuntime::Installation::system}) {
        const QString option = installation == UnusedRuntime::Installation::user ? QStringLiteral("--user") : QStringLiteral("--system");
        // Never with "-y", "--assumeyes" or "--noninteractive": those remove at once. With no
        // terminal to ask, Flatpak lists what it would remove and answers "n" itself.
        const auto listing = runReader(flatpak, {QStringLiteral("uninstall"), QStringLiteral("--unused"), option});
        if (!listing)
            continue;
        QList<QByteArrayView> lines;
        forEachPiece(listing->first, '\n', [&](QByteArrayView line) {
            if (!line.trimmed().isEmpty())
                lines << line;
        });
        // Only a listing that ends in the question it declined is one of runtimes to remove.
        if (lines.isEmpty() || !lines.last().trimmed().endsWith("[Y/n]: n"))
            continue;
        for (QByteArrayView line : std::as_const(lines)) {
            QList<QByteArrayView> fields;
            forEachPiece(line, '\t', [&](QByteArrayView field) { fields << field; });
            if (fields.size() != 5 || !fields[0].trimmed().endsWith('.') || fields[4].trimmed() != "r")
                continue;
            bool numbered = false;
            (void)fields[0].trimmed().chopped(1).toInt(&numbered);
            const QString id = QString::fromUtf8(fields[2].trimmed());
            const QString branch = QString::fromUtf8(fields[3].trimmed());
            if (!numbered || id.isEmpty() || branch.isEmpty())
                continue;
            const QString ref = QStringLiteral("runtime/%1/%2/%3").arg(id, archName, branch);
            const auto info = runReader(flatpak, {QStringLiteral("info"), option, QStringLiteral("--show-size"),
                                                  QStringLiteral("--show-location"), ref});
            if (!info || info->second != 0)
                continue;
            const QByteArray answer = info->first.trimmed();
            const qsizetype space = answer.indexOf(' ');
            bool sized = false;
            const qint64 size = space > 0 ? answer.left(space).toLongLong(&sized) : 0;
            const QString deployed = space > 0 ? platform::pathFromNative(answer.mid(space + 1).trimmed()) : QString();
            if (!sized || !deployed.startsWith(u'/'))
                continue;
            UnusedRuntime runtime;
            runtime.path = platform::canonicalPath(QFileInfo(deployed).path());
            runtime.id = id;
            runtime.arch = archName;
            runtime.branch = branch;
            runtime.installation = installation;
            runtime.size = size;
            runtimes << runtime;
        }
    }
    return runtimes;
}

} // namespace wf
