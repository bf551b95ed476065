#include "UserFolders.h"

#include "Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <mutex>
#include <optional>

#include <pwd.h>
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

QList<UserFolder> readUserFolders(const QString &home, const QString &config)
{
    QList<UserFolder> folders;
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return folders;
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
        // An entry set to the home folder itself means "no such folder".
        if (!folder || *folder == home)
            continue;
        const bool known = std::any_of(folders.cbegin(), folders.cend(), [&](const UserFolder &f) { return f.path == *folder; });
        if (!known)
            folders.append({key.mid(4, key.size() - 8), *folder});
    }
    return folders;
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
    static QList<UserFolder> cachedFolders;
    static bool read = false;

    const QString home = homeFolderPath();
    const QString config = configHome();
    std::lock_guard guard(lock);
    if (!read || home != cachedHome || config != cachedConfig) {
        cachedFolders = readUserFolders(home, config);
        cachedHome = home;
        cachedConfig = config;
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
