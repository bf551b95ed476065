#include "UserFolders.h"

#include "Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <mutex>
#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::platform {

namespace {

QString configHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && configured.startsWith(QLatin1Char('/')))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

// One value of user-dirs.dirs: "$HOME/Music" or "/abs/path", in double quotes, "\" escaping
// the next character. Anything else is not a folder setting.
std::optional<QString> userDirValue(QStringView raw, const QString &home)
{
    raw = raw.trimmed();
    if (raw.size() < 2 || !raw.startsWith(u'"') || !raw.endsWith(u'"'))
        return std::nullopt;
    raw = raw.mid(1, raw.size() - 2);
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size())
            ++i;
        value.append(raw[i]);
    }
    if (value.startsWith(QStringLiteral("$HOME/")) || value == u"$HOME")
        return canonicalPath(home + value.mid(5));
    if (value.startsWith(QLatin1Char('/')))
        return canonicalPath(value);
    return std::nullopt;
}

/// The folders xdg-user-dirs makes, by key, in the order its file lists them.
constexpr std::pair<const char *, const char *> kDefaultFolders[] = {
    {"DESKTOP", "Desktop"},   {"DOWNLOAD", "Downloads"}, {"TEMPLATES", "Templates"}, {"PUBLICSHARE", "Public"},
    {"DOCUMENTS", "Documents"}, {"MUSIC", "Music"},      {"PICTURES", "Pictures"},   {"VIDEOS", "Videos"},
};

/// What user-dirs.dirs says: the folders it names, and every key it sets (to a folder or to
/// the home folder, which means "none"). Nothing without the file.
struct NamedFolders {
    QList<UserFolder> folders;
    QStringList keys;
};

NamedFolders readUserFolders(const QString &home, const QString &config)
{
    NamedFolders named;
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return named;
    // The file is a few hundred bytes; a larger one is not ours to parse.
    const QByteArray text = file.read(64 * 1024);
    for (const QByteArray &rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!key.startsWith(QStringLiteral("XDG_")) || !key.endsWith(QStringLiteral("_DIR")) || key.size() <= 8)
            continue;
        const std::optional<QString> folder = userDirValue(QStringView(line).mid(equals + 1), home);
        if (!folder)
            continue;
        named.keys.append(key.mid(4, key.size() - 8));
        // An entry set to the home folder itself means "no such folder".
        if (*folder == home)
            continue;
        const bool known = std::any_of(named.folders.cbegin(), named.folders.cend(), [&](const UserFolder &f) { return f.path == *folder; });
        if (!known)
            named.folders.append({named.keys.last(), *folder});
    }
    return named;
}

bool isFolder(const QString &path)
{
    const std::optional<QByteArray> native = nativePath(path);
    struct stat status {};
    return native && ::stat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

/// The named folders, then the default of each key the file does not set, where that folder
/// is there: what `xdg-user-dir` answers, without the folders nobody made. Reads the disk.
QList<UserFolder> withDefaults(const NamedFolders &named, const QString &home)
{
    QList<UserFolder> folders = named.folders;
    for (const auto &[key, name] : kDefaultFolders) {
        const QString k = QLatin1String(key);
        if (named.keys.contains(k))
            continue;
        const QString path = home + u'/' + QLatin1String(name);
        const bool known = std::any_of(folders.cbegin(), folders.cend(), [&](const UserFolder &f) { return f.path == path; });
        if (!known && isFolder(path))
            folders.append({k, path});
    }
    return folders;
}

/// What tells that the home folder's entries changed: its modification time, and its link
/// count, which a folder made or removed changes at once even within one tick of the clock.
struct HomeStamp {
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    quint64 links = 0;

    friend bool operator==(const HomeStamp &, const HomeStamp &) = default;
};

std::optional<HomeStamp> stampOf(const QString &home)
{
    const std::optional<QByteArray> native = nativePath(home);
    struct stat status {};
    if (!native || ::stat(native->constData(), &status) != 0)
        return std::nullopt;
    return HomeStamp{status.st_mtim.tv_sec, status.st_mtim.tv_nsec, quint64(status.st_nlink)};
}

} // namespace

QString homeFolderPath()
{
    return canonicalPath(QDir::homePath());
}

namespace {

bool isInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder == u"/" ? folder : folder + u'/');
}

} // namespace

bool isInAppDataArea(const QString &path, const QString &home)
{
    if (isInside(path, home + QStringLiteral("/Library")))
        return true;
    // A hidden entry at the top of home: "<home>/.x" and everything below it.
    if (path.startsWith(home + QStringLiteral("/.")))
        return true;
    const std::pair<const char *, const char *> bases[] = {
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
    };
    for (const auto &[variable, fallback] : bases) {
        const QString set = qEnvironmentVariable(variable);
        const QString base = set.startsWith(u'/') ? canonicalPath(set) : home + QLatin1StringView(fallback);
        if (isInside(path, base))
            return true;
    }
    return false;
}

QString loginName()
{
    // The password database names the account even where $USER is unset (services, CI).
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QList<UserFolder> userFolders()
{
    static std::mutex lock;
    static QString cachedHome;
    static QString cachedConfig;
    static NamedFolders cachedNamed;
    static std::optional<HomeStamp> cachedStamp;
    static QList<UserFolder> cachedFolders;
    static bool read = false;

    const QString home = homeFolderPath();
    const QString config = configHome();
    const std::optional<HomeStamp> stamp = stampOf(home);
    std::lock_guard guard(lock);
    const bool sameFile = read && home == cachedHome && config == cachedConfig;
    if (!sameFile) {
        cachedNamed = readUserFolders(home, config);
        cachedHome = home;
        cachedConfig = config;
    }
    if (!sameFile || !stamp || stamp != cachedStamp) {
        cachedFolders = withDefaults(cachedNamed, home);
        cachedStamp = stamp;
        read = true;
    }
    return cachedFolders;
}

std::optional<QUrl> downloadsFolderURL()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return fileUrl(path);
}

} // namespace wf::platform
