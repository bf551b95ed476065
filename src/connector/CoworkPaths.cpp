#include "connector/CoworkPaths.h"

#include "model/FileItem.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/TrashLocations.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

CoworkError failure(QString text) { return CoworkError{std::move(text)}; }

QString nameOf(const QString &path) { return platform::displayText(platform::lastPathComponent(path)); }

/// "~" and "~user" at the start, as a shell expands them; anything else as it stands.
QString expandingTilde(const QString &text)
{
    if (!text.startsWith(QLatin1Char('~')))
        return text;
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    const QString user = text.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : text.mid(slash);
    if (user.isEmpty())
        return platform::homeFolderPath() + rest;
    const std::optional<QByteArray> name = platform::nativePath(user);
    if (!name)
        return text;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    while (::getpwnam_r(name->constData(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_dir || !*found->pw_dir)
        return text;
    return platform::pathFromNative(found->pw_dir, qsizetype(std::strlen(found->pw_dir))) + rest;
}

/// stat(), links followed: what "on disk" means for an argument.
bool existsFollowingLinks(const QString &path, bool *isFolder = nullptr)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status {};
    if (!native || ::stat(native->constData(), &status) != 0)
        return false;
    if (isFolder)
        *isFolder = S_ISDIR(status.st_mode);
    return true;
}

bool isInAnyTrash(const QString &path)
{
    for (QString p = path;; p = platform::deletingLastPathComponent(p)) {
        if (isInsideTrash(platform::fileUrl(p)))
            return true;
        if (p == u"/")
            return false;
    }
}

bool isStrictlyInside(const QString &path, const QString &root)
{
    return !root.isEmpty() && path != root && platform::isSameOrInside(path, root);
}

QString configHome() { return platform::canonicalPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)); }
QString dataHome() { return platform::canonicalPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)); }

struct Place {
    QString path;
    bool isFolder;
    CoworkPlaceKind kind;
};

QList<Place> sensitivePlaces()
{
    const QString home = platform::homeFolderPath();
    const QString config = configHome();
    const QString data = dataHome();
    QList<Place> places;
    const auto add = [&](CoworkPlaceKind kind, const QString &path, bool isFolder) {
        places.append({platform::canonicalPath(path), isFolder, kind});
    };
    const auto inHome = [&](const char *name) { return home + QLatin1Char('/') + QLatin1StringView(name); };

    using K = CoworkPlaceKind;
    add(K::startup, config + QStringLiteral("/autostart"), true);
    add(K::startup, config + QStringLiteral("/systemd/user"), true);
    add(K::startup, data + QStringLiteral("/systemd/user"), true);
    add(K::startup, config + QStringLiteral("/environment.d"), true);
    add(K::startup, data + QStringLiteral("/dbus-1/services"), true);
    for (const char *name : {".xprofile", ".xsession", ".xsessionrc", ".xinitrc", ".pam_environment"})
        add(K::startup, inHome(name), false);

    for (const char *name : {".profile", ".bash_profile", ".bash_login", ".bashrc", ".bash_aliases", ".bash_logout"})
        add(K::shell, inHome(name), false);
    static constexpr std::array zshFiles{".zshenv", ".zprofile", ".zshrc", ".zlogin", ".zlogout"};
    for (const char *name : zshFiles)
        add(K::shell, inHome(name), false);
    const QString zdotdir = qEnvironmentVariable("ZDOTDIR");
    if (zdotdir.startsWith(QLatin1Char('/'))) {
        for (const char *name : zshFiles)
            add(K::shell, zdotdir + QLatin1Char('/') + QLatin1StringView(name), false);
    }
    add(K::shell, config + QStringLiteral("/fish"), true);
    for (const char *name : {".kshrc", ".mkshrc", ".cshrc", ".tcshrc", ".login", ".logout"})
        add(K::shell, inHome(name), false);

    add(K::keys, inHome(".ssh"), true);
    add(K::keys, inHome(".gnupg"), true);

    add(K::opening, data + QStringLiteral("/applications"), true);
    add(K::opening, config + QStringLiteral("/mimeapps.list"), false);
    add(K::opening, inHome(".local/bin"), true);

    // The app's own folders, named as they would be made, without making them.
    const QString bundle = QLatin1StringView(platform::kBundleIdentifier);
    add(K::wrenfold, config + QLatin1Char('/') + bundle, true);
    add(K::wrenfold, data + QLatin1Char('/') + bundle, true);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(QLatin1Char('/')))
        add(K::wrenfold, runtime + QStringLiteral("/wrenfold"), true);
    add(K::wrenfold, QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/') + bundle + QStringLiteral("/run"), true);

    add(K::assistant, config + QStringLiteral("/Claude"), true);
    return places;
}

/// The desktop's per-program lists of which program opens which file, beside mimeapps.list.
bool isDesktopMimeAppsList(const QString &path)
{
    return platform::deletingLastPathComponent(path) == configHome() && path.endsWith(u"-mimeapps.list");
}

} // namespace

QString CoworkPaths::expandingTilde(const QString &text) { return wf::expandingTilde(text); }

QStringList CoworkPaths::allowedRoots()
{
    QStringList roots{platform::homeFolderPath(), QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(QLatin1Char('/')))
        roots.append(platform::canonicalPath(runtime + QStringLiteral("/gvfs")));
    return roots;
}

std::optional<CoworkPlaceKind> CoworkPaths::sensitivePlace(const QString &path)
{
    const QString home = platform::homeFolderPath();
    // No tool may change the home folder or a folder above it, so it is not a place of its
    // own here: counting it would make every change of the home folder's items look alike.
    if (platform::isSameOrInside(home, path))
        return std::nullopt;
    const QList<Place> places = sensitivePlaces();
    for (const Place &place : places) {
        if (path == place.path || (place.isFolder && platform::isSameOrInside(path, place.path)))
            return place.kind;
    }
    if (isDesktopMimeAppsList(path))
        return CoworkPlaceKind::opening;
    // A folder that holds one of them: moving or trashing it moves the place too.
    for (const Place &place : places) {
        if (isStrictlyInside(place.path, path))
            return place.kind;
    }
    return std::nullopt;
}

CoworkExpected<QList<CoworkPath>> CoworkPaths::resolvePathsNow(const CoworkArguments &arguments, const QString &key, bool forChange)
{
    const auto argument = arguments.constFind(key);
    const QStringList given = argument == arguments.cend() ? QStringList() : argument->strings();
    if (given.isEmpty())
        return std::unexpected(failure(QStringLiteral("Say which files, in %1.").arg(key)));

    QList<CoworkPath> paths;
    paths.reserve(given.size());
    for (const QString &text : given) {
        const QString expanded = expandingTilde(text);
        // The app's current folder is nothing the assistant can know: a relative path could
        // name another file than the one it means.
        if (!expanded.startsWith(QLatin1Char('/')))
            return std::unexpected(failure(QStringLiteral("Give a full path, starting with / or ~.")));
        // Bytes that are not UTF-8 reach the assistant as U+FFFD, so a path holding it may
        // stand for another file than the one whose name holds a real U+FFFD.
        if (expanded.contains(QChar(0xFFFD)))
            return std::unexpected(failure(QStringLiteral("That name holds bytes Wrenfold cannot show as text; ask the person to rename it.")));
        paths.append({platform::canonicalPath(expanded), {}, std::nullopt});
    }

    QStringList missing;
    for (const CoworkPath &path : std::as_const(paths)) {
        if (!existsFollowingLinks(path.path))
            missing.append(nameOf(path.path));
    }
    if (!missing.isEmpty())
        return std::unexpected(failure(QStringLiteral("Not on disk: ") + missing.join(QStringLiteral(", "))));
    if (!forChange)
        return paths;

    for (CoworkPath &path : paths) {
        const QString folder = platform::resolvingSymlinks(platform::deletingLastPathComponent(path.path));
        path.realLocation = path.path == u"/" ? path.path : platform::appendingPathComponent(folder, platform::lastPathComponent(path.path));
    }
    for (const CoworkPath &path : std::as_const(paths)) {
        if (isProtectedStandardLocation(platform::fileUrl(path.path)) || isProtectedStandardLocation(platform::fileUrl(path.realLocation)))
            return std::unexpected(failure(nameOf(path.path) + QStringLiteral(" is part of the system and cannot be changed.")));
    }
    for (const CoworkPath &path : std::as_const(paths)) {
        // Every folder above counts: an item deep inside a trashed folder is in the Trash too.
        if (isInAnyTrash(path.path) || isInAnyTrash(path.realLocation))
            return std::unexpected(failure(nameOf(path.path) + QStringLiteral(" is in the Trash.")));
    }
    for (CoworkPath &path : paths) {
        if (!isInsideAllowedRoots(path.realLocation))
            return std::unexpected(outsideFailure(nameOf(path.path)));
        path.sensitive = sensitivePlace(path.realLocation);
    }
    return paths;
}

bool CoworkPaths::isInsideAllowedRoots(const QString &path)
{
    QStringList roots = allowedRoots();
    // A root reached through a link (a home folder under a linked /home) holds what lies in its target.
    for (const QString &root : QStringList(roots)) {
        const QString resolved = platform::resolvingSymlinks(root);
        if (resolved != root)
            roots.append(resolved);
    }
    return std::any_of(roots.cbegin(), roots.cend(), [&](const QString &root) { return isStrictlyInside(path, root); });
}

CoworkError CoworkPaths::outsideFailure(const QString &name)
{
    return failure(name + QStringLiteral(" is outside the person’s home folder and drives, so Wrenfold will not change it."));
}

bool CoworkPaths::isInTrash(const QString &path) { return isInAnyTrash(path); }

QCoro::Task<CoworkExpected<QList<CoworkPath>>> CoworkPaths::resolvePaths(CoworkArguments arguments, QString key, bool forChange)
{
    QFuture<CoworkExpected<QList<CoworkPath>>> resolving = QtConcurrent::run(platform::ThreadPools::userInitiated(), [arguments, key, forChange] {
        return resolvePathsNow(arguments, key, forChange);
    });
    CoworkExpected<QList<CoworkPath>> resolved = co_await resolving;
    co_return resolved;
}

QCoro::Task<CoworkExpected<QString>> CoworkPaths::folderArgument(CoworkArguments arguments, QString key)
{
    QFuture<CoworkExpected<QString>> resolving = QtConcurrent::run(platform::ThreadPools::userInitiated(), [arguments, key]() -> CoworkExpected<QString> {
        // The missing argument is named for what it holds: one folder.
        const auto argument = arguments.constFind(key);
        if (argument == arguments.cend() || argument->strings().isEmpty())
            return std::unexpected(failure(QStringLiteral("Say which folder, in %1.").arg(key)));
        const CoworkExpected<QList<CoworkPath>> paths = resolvePathsNow(arguments, key, false);
        if (!paths)
            return std::unexpected(paths.error());
        const QString first = paths->first().path;
        bool isFolder = false;
        if (!existsFollowingLinks(first, &isFolder) || !isFolder)
            return std::unexpected(failure(nameOf(first) + QStringLiteral(" is not a folder.")));
        return first;
    });
    CoworkExpected<QString> folder = co_await resolving;
    co_return folder;
}

CoworkExpected<QString> CoworkPaths::validName(const QString &text, const QString &refusal)
{
    const QString name = text.trimmed();
    if (!platform::isNewItemName(name))
        return std::unexpected(failure(refusal.isEmpty() ? QStringLiteral("That is not a name an item can have.") : refusal));
    return name;
}

std::optional<QString> CoworkPaths::stringArgument(const CoworkArguments &arguments, const QString &key)
{
    const auto found = arguments.constFind(key);
    if (found == arguments.cend() || !found->isString())
        return std::nullopt;
    return found->string();
}

std::optional<bool> CoworkPaths::boolArgument(const CoworkArguments &arguments, const QString &key)
{
    const auto found = arguments.constFind(key);
    if (found == arguments.cend() || !found->isBool())
        return std::nullopt;
    return found->boolean();
}

std::optional<double> CoworkPaths::numberArgument(const CoworkArguments &arguments, const QString &key)
{
    const auto found = arguments.constFind(key);
    if (found == arguments.cend() || !found->isNumber())
        return std::nullopt;
    return found->number();
}

std::optional<qint64> CoworkPaths::integerArgument(const CoworkArguments &arguments, const QString &key)
{
    const std::optional<double> number = numberArgument(arguments, key);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    const double whole = std::trunc(*number);
    // 2^63 itself is the first double that no qint64 holds.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(whole);
}

qint64 CoworkPaths::limitArgument(const CoworkArguments &arguments)
{
    const std::optional<qint64> limit = integerArgument(arguments, QStringLiteral("limit"));
    if (!limit)
        return 500;
    return std::clamp<qint64>(*limit, 1, 2000);
}

QString CoworkPaths::dateText(const QDateTime &date)
{
    QDateTime utc = date.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc.toString(Qt::ISODate);
}

CoworkValue CoworkPaths::itemRecord(const FileItem &item)
{
    static constexpr std::array kinds{"folder", "image", "video", "audio", "pdf", "code", "archive", "text", "other"};
    CoworkValue::Object record;
    record.insert(QStringLiteral("path"), platform::displayText(platform::urlPath(item.url)));
    record.insert(QStringLiteral("name"), platform::displayText(item.name));
    record.insert(QStringLiteral("is_directory"), item.isDirectory);
    record.insert(QStringLiteral("kind"), kinds.at(std::size_t(item.kind())));
    if (!item.isDirectory && item.size)
        record.insert(QStringLiteral("size"), double(*item.size));
    if (item.modifiedDate)
        record.insert(QStringLiteral("modified"), dateText(*item.modifiedDate));
    if (item.createdDate)
        record.insert(QStringLiteral("created"), dateText(*item.createdDate));
    if (item.tagNames && !item.tagNames->isEmpty())
        record.insert(QStringLiteral("tags"), CoworkValue(*item.tagNames));
    if (item.name.startsWith(QLatin1Char('.')))
        record.insert(QStringLiteral("hidden"), true);
    return CoworkValue(std::move(record));
}

} // namespace wf
