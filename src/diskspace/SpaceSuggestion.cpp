#include "SpaceSuggestion.h"

#include "platform/Paths.h"
#include "ui/SystemColorsExtra.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHashFunctions>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>

#include <sys/stat.h>

namespace wf {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SpaceSuggestion", text);
}

// A URL read back with a trailing "/" names the same item as the one the scan made.
QUrl withoutTrailingSlash(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path ? platform::fileUrl(*path) : url;
}

// The characters Flatpak allows in a ref's id, arch and branch, and the slashes between them.
bool isPlainRef(const QString &ref)
{
    for (const QChar c : ref) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
            || u == '_' || u == '-' || u == '/';
        if (!plain)
            return false;
    }
    return !ref.isEmpty() && !ref.startsWith(u'-');
}

// A ref as the shell reads it back: anything beyond a plain ref goes in single quotes, so a
// folder name on the disk can never add a word or a second command to the line.
QString shellWord(const QString &ref)
{
    if (isPlainRef(ref))
        return ref;
    QString quoted = ref;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// "runtime/<id>/<arch>/<branch>" from the ref's folder, nothing for any other path.
std::optional<QString> refOf(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 4 || parts.at(parts.size() - 4) != u"runtime")
        return std::nullopt;
    return parts.mid(parts.size() - 4).join(u'/');
}

QString runtimesCommand(const QList<SpaceSuggestion::Item> &items)
{
    const QString userInstallation = platform::canonicalPath(flatpakUserInstallation());
    QStringList user;
    QStringList system;
    for (const SpaceSuggestion::Item &item : items) {
        const std::optional<QString> path = platform::localPath(item.url);
        if (!path)
            continue;
        const std::optional<QString> ref = refOf(*path);
        if (!ref)
            continue;
        (platform::isSameOrInside(*path, userInstallation) ? user : system).append(shellWord(*ref));
    }
    QStringList commands;
    if (!user.isEmpty())
        commands.append(QStringLiteral("flatpak uninstall --user ") + user.join(u' '));
    if (!system.isEmpty())
        commands.append(QStringLiteral("flatpak uninstall --system ") + system.join(u' '));
    return commands.join(QStringLiteral(" && "));
}

} // namespace

bool SpaceSuggestion::Identity::isSameItem(const Identity &now) const
{
    if (device != now.device || inode != now.inode || isDirectory != now.isDirectory)
        return false;
    return isDirectory || (length == now.length && modifiedNs == now.modifiedNs);
}

std::optional<SpaceSuggestion::Identity> SpaceSuggestion::Identity::at(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    struct stat info {};
    if (!native || ::lstat(native->constData(), &info) != 0)
        return std::nullopt;
    return Identity{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                    qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, S_ISDIR(info.st_mode)};
}

QJsonObject SpaceSuggestion::Identity::toJson() const
{
    // Device and inode numbers may pass 2^53: kept as text, so that JSON keeps every digit.
    return JsonObjectWriter()
        .put("device", QString::number(device))
        .put("inode", QString::number(inode))
        .put("length", length)
        .put("modifiedNs", QString::number(modifiedNs))
        .put("isDirectory", isDirectory)
        .object();
}

Decoded<SpaceSuggestion::Identity> SpaceSuggestion::Identity::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    QString device, inode, modified;
    Identity identity;
    in.required("device", device);
    in.required("inode", inode);
    in.required("length", identity.length);
    in.required("modifiedNs", modified);
    in.required("isDirectory", identity.isDirectory);
    bool deviceOk = false, inodeOk = false, modifiedOk = false;
    identity.device = device.toULongLong(&deviceOk);
    identity.inode = inode.toULongLong(&inodeOk);
    identity.modifiedNs = modified.toLongLong(&modifiedOk);
    // A number that does not read matches no file: the item is then left where it is.
    if (!deviceOk || !inodeOk || !modifiedOk) {
        identity.device = 0;
        identity.inode = 0;
        identity.length = -1;
    }
    return in.finish(std::move(identity));
}

QJsonObject SpaceSuggestion::Item::toJson() const
{
    return JsonObjectWriter().put("url", url).put("size", size).put("lastUsed", lastUsed).put("detail", detail).put("identity", identity).object();
}

Decoded<SpaceSuggestion::Item> SpaceSuggestion::Item::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Item item;
    in.required("url", item.url);
    in.required("size", item.size);
    in.optional("lastUsed", item.lastUsed);
    in.optional("detail", item.detail);
    in.optional("identity", item.identity);
    item.url = withoutTrailingSlash(item.url);
    return in.finish(std::move(item));
}

QJsonObject SpaceSuggestion::toJson() const
{
    return JsonObjectWriter().put("kind", kind).put("items", items).object();
}

Decoded<SpaceSuggestion> SpaceSuggestion::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    SpaceSuggestion card;
    in.required("kind", card.kind);
    in.required("items", card.items);
    return in.finish(std::move(card));
}

size_t qHash(const SpaceSuggestion::Item &item, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.url);
    seed = combine(seed, item.size);
    seed = combine(seed, item.lastUsed ? item.lastUsed->toMSecsSinceEpoch() : qint64(-1));
    seed = combine(seed, item.lastUsed.has_value());
    seed = combine(seed, item.detail.value_or(QString()));
    return combine(seed, item.detail.has_value());
}

bool movesToTrash(SpaceSuggestion::Kind kind)
{
    switch (kind) {
    case SpaceSuggestion::Kind::packageCache:
    case SpaceSuggestion::Kind::unusedRuntimes:
        return false;
    default:
        return true;
    }
}

QString symbolName(SpaceSuggestion::Kind kind)
{
    switch (kind) {
    case SpaceSuggestion::Kind::installers: return QStringLiteral("shippingbox");
    case SpaceSuggestion::Kind::zipCopies: return QStringLiteral("doc.on.doc");
    case SpaceSuggestion::Kind::devCaches: return QStringLiteral("hammer");
    case SpaceSuggestion::Kind::appCaches: return QStringLiteral("archivebox");
    case SpaceSuggestion::Kind::largeUnopened: return QStringLiteral("doc");
    case SpaceSuggestion::Kind::oldDownloads: return QStringLiteral("clock");
    case SpaceSuggestion::Kind::packageCache: return QStringLiteral("tray.full");
    case SpaceSuggestion::Kind::unusedRuntimes: return QStringLiteral("cube");
    }
    return {};
}

SystemColor tint(SpaceSuggestion::Kind kind)
{
    switch (kind) {
    case SpaceSuggestion::Kind::installers: return SystemColors::purple;
    case SpaceSuggestion::Kind::zipCopies: return SystemColors::orange;
    case SpaceSuggestion::Kind::devCaches: return SystemColors::gray;
    case SpaceSuggestion::Kind::appCaches: return SystemColors::indigo;
    case SpaceSuggestion::Kind::largeUnopened: return SystemColors::blue;
    case SpaceSuggestion::Kind::oldDownloads: return SystemColors::teal;
    case SpaceSuggestion::Kind::packageCache: return SystemColors::pink;
    case SpaceSuggestion::Kind::unusedRuntimes: return SystemColors::yellow;
    }
    return SystemColors::gray;
}

QString title(SpaceSuggestion::Kind kind)
{
    switch (kind) {
    case SpaceSuggestion::Kind::installers: return tr("Installers for apps you have");
    case SpaceSuggestion::Kind::zipCopies: return tr("Zip copies of folders");
    case SpaceSuggestion::Kind::devCaches: return tr("Developer caches");
    case SpaceSuggestion::Kind::appCaches: return tr("App caches");
    case SpaceSuggestion::Kind::largeUnopened: return tr("Large files you haven't opened");
    case SpaceSuggestion::Kind::oldDownloads: return tr("Old downloads");
    case SpaceSuggestion::Kind::packageCache: return tr("Package cache");
    case SpaceSuggestion::Kind::unusedRuntimes: return tr("Unused Flatpak runtimes");
    }
    return {};
}

QString explanation(SpaceSuggestion::Kind kind, const QList<SpaceSuggestion::Item> &items)
{
    switch (kind) {
    case SpaceSuggestion::Kind::installers:
        return tr("The apps are installed, so these copies are no longer needed.");
    case SpaceSuggestion::Kind::zipCopies:
        return tr("Each .zip holds the same files as the folder beside it. Only the .zip goes to the Trash.");
    case SpaceSuggestion::Kind::devCaches:
        return tr("Tools like npm and Gradle rebuild these the next time a project needs them.");
    case SpaceSuggestion::Kind::appCaches:
        return tr("Apps rebuild these files the next time they need them.");
    case SpaceSuggestion::Kind::largeUnopened: {
        const QString name = items.isEmpty() ? QString() : platform::displayText(platform::urlFileName(items.first().url));
        return tr("Not opened in the last 6 months. The biggest is %1.").arg(name);
    }
    case SpaceSuggestion::Kind::oldDownloads:
        return tr("Downloaded more than a year ago and not opened since.");
    case SpaceSuggestion::Kind::packageCache:
        return tr("Copies of installed packages that apt keeps. Only an administrator can remove them.");
    case SpaceSuggestion::Kind::unusedRuntimes:
        return tr("No installed app needs these any more. Flatpak can remove them.");
    }
    return {};
}

QString command(SpaceSuggestion::Kind kind, const QList<SpaceSuggestion::Item> &items)
{
    switch (kind) {
    case SpaceSuggestion::Kind::packageCache:
        return QStringLiteral("sudo apt-get clean");
    case SpaceSuggestion::Kind::unusedRuntimes:
        return runtimesCommand(items);
    default:
        return {};
    }
}

QString flatpakUserInstallation()
{
    const QString own = qEnvironmentVariable("FLATPAK_USER_DIR");
    if (!own.isEmpty())
        return platform::canonicalPath(own);
    return platform::appendingPathComponent(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                            QStringLiteral("flatpak"));
}

} // namespace wf
