/*
 * Translates between the computers of the Network page, the URLs of their pages and the system's
 * mounts. Computer names become path components through written(), and computerForPageName()
 * applies the same rewriting to ids and hosts, so a page URL leads back to its computer.
 * networkMountedShares() reads host and share out of each mount's source and supplies the mounted
 * part of the input that NetworkDirectory::computers() merges.
 */
#include "network/NetworkPageLocation.h"

#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "platform/Paths.h"

#include <QtCore/QSet>

namespace wf {

namespace {

// A slash would split the name into two path components, so "a/b" is written "a:b".
QString written(QString text)
{
    return text.replace(u'/', u':');
}

/// The share a mount's source names: "//host/share/…" by "share", a URL by its path's last
/// component, else its host. Nothing for another form.
std::optional<QString> shareOfSource(const QString &source)
{
    if (source.startsWith(QLatin1String("//"))) {
        const QString first = source.mid(2).section(u'/', 1, 1);
        return first.isEmpty() ? std::nullopt : std::optional<QString>(first);
    }
    if (source.contains(QLatin1String("://"))) {
        const QUrl url(source);
        const QString last = url.path(QUrl::FullyDecoded).section(u'/', -1, -1, QString::SectionSkipEmpty);
        if (!last.isEmpty())
            return last;
        return url.host().isEmpty() ? std::nullopt : std::optional<QString>(url.host());
    }
    return std::nullopt;
}

} // namespace

QUrl networkComputerURL(const QString &name)
{
    return platform::fileUrl(platform::localPathOrEmpty(networkPageURL()) + u'/' + written(name));
}

std::optional<QString> computerPageName(const QUrl &url)
{
    if (!isInsideNetworkPage(url))
        return std::nullopt;
    return platform::localPathOrEmpty(url).section(u'/', -1, -1, QString::SectionSkipEmpty);
}

std::optional<NetworkComputer> computerForPageName(const QList<NetworkComputer> &computers, const QString &pageName)
{
    // The page name already has its slashes replaced, so ids and hosts are rewritten too before
    // they are compared.
    const QString key = written(NetworkDirectory::hostKey(pageName));
    for (const NetworkComputer &computer : computers) {
        if (written(computer.id) == key)
            return computer;
    }
    // A second pass, so that a match by id anywhere in the list wins over a match by host earlier
    // in it.
    for (const NetworkComputer &computer : computers) {
        if (written(NetworkDirectory::hostKey(computer.host)) == key)
            return computer;
    }
    return std::nullopt;
}

std::optional<QString> hostFromMountSource(const QString &source)
{
    QString rest;
    if (source.startsWith(QLatin1String("//"))) {
        rest = source.mid(2);
    } else if (const qsizetype scheme = source.indexOf(QLatin1String("://")); scheme >= 0) {
        rest = source.mid(scheme + 3);
    } else if (const qsizetype colon = source.indexOf(QLatin1String(":/")); colon >= 0 && !source.startsWith(u'/')) {
        return source.left(colon);
    } else {
        return std::nullopt;
    }
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0)
        rest = rest.mid(at + 1);
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0)
        rest.truncate(slash);
    return rest.isEmpty() ? std::nullopt : std::optional<QString>(rest);
}

std::vector<NetworkDirectory::Mounted> networkMountedShares()
{
    std::vector<NetworkDirectory::Mounted> shares;
    QSet<QString> seen;
    for (const MountEntry &entry : MountTable::shared().networkEntries()) {
        if (!entry.source.isEmpty()) {
            // Of several mounts of one source, ignoring case, the first in table order is kept.
            // Entries without a source cannot be compared and are all kept.
            const QString lowered = entry.source.toLower();
            if (seen.contains(lowered))
                continue;
            seen.insert(lowered);
        }
        const QString mountPoint = MountTable::normalizedPath(entry.mountPoint);
        NetworkDirectory::Mounted mounted;
        mounted.host = hostFromMountSource(entry.source);
        // GVfs names a share's folder "smb-share:server=…": the source names the share.
        mounted.name = shareOfSource(entry.source)
                           .value_or(mountPoint == QLatin1String("/") ? mountPoint : mountPoint.section(u'/', -1, -1));
        mounted.url = platform::fileUrl(mountPoint);
        // With a total below 1 both sizes stay unset, which NetworkShareEntry::sizeText() shows as
        // empty text.
        if (entry.totalBytes >= 1) {
            mounted.free = entry.freeBytes;
            mounted.total = entry.totalBytes;
        }
        shares.push_back(std::move(mounted));
    }
    return shares;
}

std::optional<RemoteConnection> savedConnection(const NetworkShareEntry &share)
{
    if (!share.savedID)
        return std::nullopt;
    // Looked up in the store on each call; an id whose server is no longer there gives nothing.
    for (const RemoteConnection &server : ServerStore::shared().connections()) {
        if (server.id() == *share.savedID)
            return server;
    }
    return std::nullopt;
}

} // namespace wf
