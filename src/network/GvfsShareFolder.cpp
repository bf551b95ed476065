#include "network/GvfsShareFolder.h"

#include "model/MountTable.h"

#include <QtCore/QHash>
#include <QtCore/QStringDecoder>
#include <QtCore/QStringList>

namespace wf {

namespace {

constexpr qsizetype kMaxNameBytes = 1024;

bool holdsControl(const QString &value)
{
    return std::ranges::any_of(value, [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString trimmedPath(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.startsWith(u'/') ? path : u'/' + path;
}

} // namespace

QString GvfsShareFolder::displayName() const
{
    if (scheme == RemoteScheme::smb)
        return share;
    const QStringList components = prefix.split(u'/', Qt::SkipEmptyParts);
    return components.isEmpty() ? host : components.last();
}

bool GvfsShareFolder::matches(const RemoteConnection &server) const
{
    if (server.scheme != scheme || server.bareHost().compare(host, Qt::CaseInsensitive) != 0)
        return false;
    if (port && server.port && *port != *server.port)
        return false;
    if (scheme == RemoteScheme::smb)
        return server.shareName().compare(share, Qt::CaseInsensitive) == 0;
    return trimmedPath(server.path) == trimmedPath(prefix.isEmpty() ? QStringLiteral("/") : prefix);
}

std::optional<GvfsShareFolder> parseGvfsShareFolder(const QString &name)
{
    if (name.toUtf8().size() > kMaxNameBytes)
        return std::nullopt;
    GvfsShareFolder folder;
    QString pairs;
    if (name.startsWith(QLatin1String("smb-share:"))) {
        pairs = name.mid(10);
    } else if (name.startsWith(QLatin1String("dav:"))) {
        folder.scheme = RemoteScheme::webdav;
        pairs = name.mid(4);
    } else {
        return std::nullopt;
    }
    QHash<QString, QString> values;
    for (const QString &pair : pairs.split(u',')) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals <= 0)
            return std::nullopt;
        QString key = pair.left(equals);
        if (key == QLatin1String("host"))
            key = QStringLiteral("server"); // one host, whichever word names it
        if (values.contains(key))
            return std::nullopt;
        const QByteArray encoded = pair.mid(equals + 1).toUtf8();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString value = utf8(QByteArray::fromPercentEncoding(encoded));
        if (utf8.hasError())
            return std::nullopt;
        if (value.contains(QChar(u'\0')) || holdsControl(value))
            return std::nullopt;
        if (key == QLatin1String("prefix")) {
            if (!value.startsWith(u'/') || value.split(u'/').contains(QStringLiteral("..")))
                return std::nullopt;
        } else if (value.contains(u'/')) {
            return std::nullopt;
        }
        values.insert(key, value);
    }
    folder.host = values.value(QStringLiteral("server"));
    if (folder.host.isEmpty())
        return std::nullopt;
    if (const auto port = values.constFind(QStringLiteral("port")); port != values.cend()) {
        bool ok = false;
        const int number = port->toInt(&ok);
        if (!ok || number < 1 || number > 65535 || !std::ranges::all_of(*port, [](QChar c) { return c.isDigit(); }))
            return std::nullopt;
        folder.port = number;
    }
    if (const auto user = values.constFind(QStringLiteral("user")); user != values.cend())
        folder.user = *user;
    if (folder.scheme == RemoteScheme::smb) {
        folder.share = values.value(QStringLiteral("share"));
        if (folder.share.isEmpty())
            return std::nullopt;
    } else {
        folder.prefix = values.value(QStringLiteral("prefix"));
        if (values.value(QStringLiteral("ssl")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            folder.scheme = RemoteScheme::davs;
    }
    return folder;
}

namespace {

struct ShareFolder {
    QString folder;
    QString name;
};

std::optional<ShareFolder> shareFolderIn(const QString &path, const std::vector<MountEntry> &entries)
{
    const QString normalized = MountTable::normalizedPath(path);
    for (const MountEntry &root : entries) {
        if (!MountTable::isGvfsRoot(root))
            continue;
        const QString rootPath = MountTable::normalizedPath(root.mountPoint);
        const QString below = rootPath == QLatin1String("/") ? rootPath : rootPath + u'/';
        if (!normalized.startsWith(below) || normalized.size() == below.size())
            continue;
        const QString name = normalized.mid(below.size()).section(u'/', 0, 0);
        return ShareFolder{below + name, name};
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> gvfsShareFolderOf(const QString &path)
{
    const std::optional<ShareFolder> share = shareFolderIn(path, MountTable::shared().entries());
    return share ? std::optional<QString>(share->folder) : std::nullopt;
}

std::optional<MissingGvfsShare> missingGvfsShare(const QString &path)
{
    const std::vector<MountEntry> entries = MountTable::shared().entries();
    const std::optional<ShareFolder> found = shareFolderIn(path, entries);
    if (!found)
        return std::nullopt;
    const bool mounted = std::ranges::any_of(entries, [&](const MountEntry &entry) {
        return MountTable::normalizedPath(entry.mountPoint) == found->folder;
    });
    if (mounted)
        return std::nullopt;
    std::optional<GvfsShareFolder> share = parseGvfsShareFolder(found->name);
    if (!share)
        return std::nullopt;
    return MissingGvfsShare{found->folder, found->name, std::move(*share)};
}

} // namespace wf
