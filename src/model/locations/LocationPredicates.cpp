#include "model/locations/LocationPredicates.h"

#include "network/MountTable.h"
#include "platform/ContentTypes.h"
#include "platform/Paths.h"
#include "remote/RemoteScheme.h"
#include "remote/RemoteUrl.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>

#include <mutex>

#include <sys/stat.h>

namespace wf {

namespace {

QString homePath()
{
    return platform::canonicalPath(QDir::homePath());
}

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
        return platform::canonicalPath(home + value.mid(5));
    if (value.startsWith(QLatin1Char('/')))
        return platform::canonicalPath(value);
    return std::nullopt;
}

QStringList readHomeFolders(const QString &home, const QString &config)
{
    QStringList folders;
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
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
            if (!key.startsWith(QStringLiteral("XDG_")) || !key.endsWith(QStringLiteral("_DIR")))
                continue;
            const std::optional<QString> folder = userDirValue(QStringView(line).mid(equals + 1), home);
            // An entry set to the home folder itself means "no such folder".
            if (folder && *folder != home && !folders.contains(*folder))
                folders.append(*folder);
        }
    }
    for (const char *name : {"/.config", "/.local", "/.cache"})
        folders.append(home + QLatin1String(name));
    return folders;
}

} // namespace

const QSet<QString> &protectedSystemFolderPaths()
{
    static const QSet<QString> paths = [] {
        QSet<QString> set;
        for (const char *path : {"/bin", "/boot", "/dev", "/etc", "/home", "/lib", "/lib32", "/lib64",
                                 "/libx32", "/media", "/mnt", "/opt", "/proc", "/root", "/run", "/sbin",
                                 "/srv", "/sys", "/tmp", "/usr", "/var"})
            set.insert(QLatin1String(path));
        return set;
    }();
    return paths;
}

QStringList protectedHomeFolderPaths()
{
    static std::mutex lock;
    static QString cachedHome;
    static QString cachedConfig;
    static QStringList cachedFolders;

    const QString home = homePath();
    const QString config = configHome();
    std::lock_guard guard(lock);
    if (home != cachedHome || config != cachedConfig || cachedFolders.isEmpty()) {
        cachedFolders = readHomeFolders(home, config);
        cachedHome = home;
        cachedConfig = config;
    }
    return cachedFolders;
}

bool isProtectedStandardLocation(const QUrl &url)
{
    // Every protected folder is absolute; an empty or relative path is none of them.
    const QString raw = url.isLocalFile() ? url.toLocalFile() : url.path();
    if (!raw.startsWith(QLatin1Char('/')))
        return false;
    const QString path = platform::canonicalPath(raw);
    if (path == u"/" || protectedSystemFolderPaths().contains(path))
        return true;
    if (path == homePath())
        return true;
    return protectedHomeFolderPaths().contains(path);
}

bool isRemoteOrNetworkMount(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String(kDeviceScheme), Qt::CaseInsensitive) == 0)
        return true;
    // smb, webdav and davs locations are reached through their mount points, checked below.
    if (const std::optional<RemoteScheme> scheme = remoteSchemeFromTyped(url.scheme()); scheme && isInAppScheme(*scheme))
        return true;
    return MountTable::shared().networkMountPoint(url, false).has_value();
}

PathKindWithoutBlocking pathKindWithoutBlocking(const QString &path)
{
    if (MountTable::shared().networkMountPoint(platform::fileUrl(path), false))
        return PathKindWithoutBlocking::Folder;
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status {};
    if (!native || ::stat(native->constData(), &status) != 0)
        return PathKindWithoutBlocking::Missing;
    return S_ISDIR(status.st_mode) ? PathKindWithoutBlocking::Folder : PathKindWithoutBlocking::Other;
}

const QStringList &playableAudiovisualTypes()
{
    // There is no media framework to ask what it plays; the player trims this list to its own.
    static const QStringList types = {
        QStringLiteral("video/mp4"),      QStringLiteral("video/quicktime"), QStringLiteral("video/x-m4v"),
        QStringLiteral("video/webm"),     QStringLiteral("video/x-matroska"), QStringLiteral("video/ogg"),
        QStringLiteral("audio/ogg"),      QStringLiteral("audio/mpeg"),       QStringLiteral("audio/aac"),
        QStringLiteral("audio/mp4"),      QStringLiteral("audio/flac"),       QStringLiteral("audio/x-opus+ogg"),
        QStringLiteral("audio/x-wav"),    QStringLiteral("audio/x-aiff"),
    };
    return types;
}

bool isPlayableMedia(const QUrl &url)
{
    namespace ContentTypes = platform::ContentTypes;
    if (!url.isLocalFile())
        return false;
    const QString name = platform::lastPathComponent(url.path());
    const QStringView extension = ContentTypes::pathExtension(name);
    const std::optional<QString> type = ContentTypes::typeForFilenameExtension(extension);
    if (!type)
        return false;
    const QString lower = extension.toString().toLower();
    if (lower == u"ts" || lower == u"cts")
        return false;
    if (!ContentTypes::isMovie(*type) && !ContentTypes::isAudio(*type))
        return false;
    const QMimeType mime = QMimeDatabase().mimeTypeForName(*type);
    for (const QString &playable : playableAudiovisualTypes()) {
        if (mime.inherits(playable))
            return true;
    }
    return false;
}

} // namespace wf
