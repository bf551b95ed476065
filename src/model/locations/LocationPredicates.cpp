#include "model/locations/LocationPredicates.h"

#include "model/MountTable.h"
#include "platform/ContentTypes.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "model/locations/RemoteScheme.h"
#include "model/locations/RemoteUrl.h"

#include <QtCore/QMimeDatabase>

#include <algorithm>

#include <sys/stat.h>

namespace wf {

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

bool isInsideSystemFolder(const QString &path)
{
    static const QStringList roots = [] {
        QStringList list;
        for (const char *root : {"/bin", "/boot", "/dev", "/etc", "/lib", "/lib32", "/lib64", "/libx32", "/opt", "/proc",
                                 "/run", "/sbin", "/srv", "/sys", "/usr", "/var"})
            list.append(QLatin1String(root));
        return list;
    }();
    return std::ranges::any_of(roots, [&](const QString &root) { return platform::isSameOrInside(path, root); });
}

QStringList protectedHomeFolderPaths()
{
    const QString home = platform::homeFolderPath();
    QStringList folders;
    for (const platform::UserFolder &folder : platform::userFolders())
        folders.append(folder.path);
    for (const char *name : {"/.config", "/.local", "/.cache"})
        folders.append(home + QLatin1String(name));
    return folders;
}

bool isProtectedStandardLocation(const QUrl &url)
{
    // Every protected folder is absolute; an empty or relative path is none of them.
    const QString raw = url.isLocalFile() ? platform::localPathOrEmpty(url) : url.path();
    if (!raw.startsWith(QLatin1Char('/')))
        return false;
    const QString path = platform::canonicalPath(raw);
    if (path == u"/" || protectedSystemFolderPaths().contains(path))
        return true;
    if (path == platform::homeFolderPath())
        return true;
    return protectedHomeFolderPaths().contains(path);
}

bool isActivityURL(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path && platform::isSameOrInside(*path, QStringLiteral("/__wrenfold__/Activity"));
}

bool isRemoteOrNetworkMount(const QUrl &url)
{
    if (isDeviceLocation(url))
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

namespace {
struct PlayableTypes {
    std::function<bool(const QString &)> filter;
    std::optional<QStringList> built;
};
PlayableTypes &playableTypes()
{
    static PlayableTypes types;
    return types;
}
} // namespace

QStringList playableAudiovisualTypes()
{
    PlayableTypes &state = playableTypes();
    if (!state.built) {
        static const QStringList all = {
            QStringLiteral("video/mp4"),      QStringLiteral("video/quicktime"), QStringLiteral("video/x-m4v"),
            QStringLiteral("video/webm"),     QStringLiteral("video/x-matroska"), QStringLiteral("video/ogg"),
            QStringLiteral("audio/ogg"),      QStringLiteral("audio/mpeg"),       QStringLiteral("audio/aac"),
            QStringLiteral("audio/mp4"),      QStringLiteral("audio/flac"),       QStringLiteral("audio/x-opus+ogg"),
            QStringLiteral("audio/x-wav"),    QStringLiteral("audio/x-aiff"),     QStringLiteral("audio/x-matroska"),
        };
        QStringList kept;
        for (const QString &type : all) {
            if (!state.filter || state.filter(type))
                kept.append(type);
        }
        state.built = kept;
    }
    return *state.built;
}

void setPlayableTypesFilter(std::function<bool(const QString &type)> filter)
{
    playableTypes().filter = std::move(filter);
    playableTypes().built.reset();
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
