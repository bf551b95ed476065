#include "window/TypedPathLookup.h"

#include "archives/ArchiveBrowser.h"
#include "model/locations/VirtualLocations.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"

#include <algorithm>
#include <memory>

#include <dirent.h>

namespace wf::TypedPathLookup {

namespace {

constexpr QChar kShownByte(0xFFFD);

bool onNetworkMount(const QString &path)
{
    return MountTable::shared().networkMountPointOfPath(platform::canonicalPath(path)).has_value();
}

std::optional<struct statx> status(const QString &path, int flags)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    const auto read = platform::FileSystemCalls::shared().statx(*native, flags, STATX_TYPE);
    return read ? std::optional(*read) : std::nullopt;
}

bool isFolder(const QString &path)
{
    const std::optional<struct statx> found = status(path, 0);
    return found && S_ISDIR(found->stx_mode);
}

/// Calls `visit` with each entry name of `folder` (bytes kept, "." and ".." left out) and its
/// directory-entry type; false when the folder cannot be read.
template<typename Visit>
bool listFolder(const QString &folder, Visit &&visit)
{
    const std::optional<QByteArray> native = platform::nativePath(folder);
    if (!native)
        return false;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(native->constData()), ::closedir);
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray bytes(entry->d_name);
        if (bytes == "." || bytes == "..")
            continue;
        visit(platform::pathFromNative(bytes), entry->d_type);
    }
    return true;
}

/// The one entry of `folder` shown as `shown`; none when no entry or several show that way.
std::optional<QString> entryShownAs(const QString &folder, const QString &shown)
{
    std::optional<QString> match;
    bool several = false;
    listFolder(folder, [&](const QString &name, unsigned char) {
        if (platform::displayText(name) != shown)
            return;
        several = several || match.has_value();
        match = name;
    });
    return several ? std::nullopt : match;
}

/// `path` as it is on disk: each name that is not there as written but holds U+FFFD stands
/// for the one entry of its folder shown that way. What follows the first name found neither
/// way is kept as written.
QString matchedOnDisk(const QString &path)
{
    const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString written = platform::appendingPathComponent(current, names.at(i));
        if (status(written, AT_SYMLINK_NOFOLLOW)) {
            current = written;
            continue;
        }
        const std::optional<QString> entry =
            names.at(i).contains(kShownByte) ? entryShownAs(current, names.at(i)) : std::nullopt;
        if (!entry) {
            for (qsizetype rest = i; rest < names.size(); ++rest)
                current = platform::appendingPathComponent(current, names.at(rest));
            return current;
        }
        current = platform::appendingPathComponent(current, *entry);
    }
    return current;
}

} // namespace

QString baseFolder(const QUrl &location)
{
    if (!isOrdinaryFolder(location))
        return {};
    return platform::localPath(location).value_or(QString());
}

std::optional<QString> absolutePath(const QString &typed, const QString &base)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QString path = resolveDisplayPath(text);
    if (!path.startsWith(u'/')) {
        // Never the process's working directory: only the folder the person looks at.
        if (base.isEmpty())
            return std::nullopt;
        path = base + u'/' + path;
    }
    return platform::canonicalPath(path);
}

Found lookUp(const QString &path)
{
    Found found;
    found.path = path;
    // A dead share would hold the read for minutes: the name decides there.
    if (onNetworkMount(path)) {
        if (const std::optional<QUrl> archive = ArchiveBrowser::location(path)) {
            found.kind = Found::Kind::archive;
            found.archive = *archive;
        } else {
            found.kind = Found::Kind::folder;
        }
        return found;
    }
    found.path = matchedOnDisk(path);
    if (const std::optional<QUrl> archive = ArchiveBrowser::location(found.path)) {
        found.kind = Found::Kind::archive;
        found.archive = *archive;
        return found;
    }
    if (const std::optional<struct statx> there = status(found.path, 0)) {
        found.kind = S_ISDIR(there->stx_mode) ? Found::Kind::folder : Found::Kind::file;
        return found;
    }
    for (QString above = platform::deletingLastPathComponent(found.path); ; above = platform::deletingLastPathComponent(above)) {
        if (isFolder(above)) {
            found.nearestFolder = above;
            break;
        }
        if (above == QLatin1String("/"))
            break;
    }
    return found;
}

std::optional<Query> completionQuery(const QString &typed, const QString &base)
{
    if (typed.trimmed().isEmpty() || typed.endsWith(u'/'))
        return std::nullopt;
    const qsizetype slash = typed.lastIndexOf(u'/');
    const QString prefix = typed.mid(slash + 1);
    if (prefix.isEmpty() || prefix == QLatin1String(".") || prefix == QLatin1String(".."))
        return std::nullopt;
    if (slash < 0) {
        // "~" and "~name" name home folders, not the start of a name here.
        if (prefix.trimmed().startsWith(u'~') || base.isEmpty())
            return std::nullopt;
        return Query{platform::canonicalPath(base), prefix.trimmed()};
    }
    const std::optional<QString> folder = absolutePath(typed.left(slash + 1), base);
    if (!folder)
        return std::nullopt;
    return Query{*folder, prefix};
}

QStringList folderNames(const QString &folder, const QString &prefix)
{
    if (onNetworkMount(folder))
        return {};
    const QString onDisk = matchedOnDisk(folder);
    const bool hidden = prefix.startsWith(u'.');
    QStringList names;
    listFolder(onDisk, [&](const QString &name, unsigned char type) {
        if (name.startsWith(u'.') && !hidden)
            return;
        const QString shown = platform::displayText(name);
        if (!shown.startsWith(prefix))
            return;
        // A link counts by what it points at, as the pane lists it.
        const bool folderEntry = type == DT_DIR
            || ((type == DT_LNK || type == DT_UNKNOWN) && isFolder(platform::appendingPathComponent(onDisk, name)));
        if (folderEntry)
            names << shown;
    });
    names.sort();
    return names;
}

QString completionSuffix(const QString &prefix, const QStringList &names)
{
    if (names.isEmpty())
        return {};
    QString shared = names.front();
    for (const QString &name : names) {
        qsizetype common = 0;
        while (common < shared.size() && common < name.size() && shared.at(common) == name.at(common))
            ++common;
        shared.truncate(common);
    }
    if (!shared.startsWith(prefix))
        return {};
    const QString more = shared.mid(prefix.size());
    return names.size() == 1 ? more + u'/' : more;
}

} // namespace wf::TypedPathLookup
