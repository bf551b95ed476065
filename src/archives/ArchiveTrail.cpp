/*
 * Builds lists of URLs from the outside in: the folder's own trail first, then the crumbs of each
 * archive. The single-split overload wraps its argument in a one-element chain, so both overloads
 * share one path. The folder guess goes by names alone.
 */
#include "archives/ArchiveTrail.h"

#include "model/locations/LocationNames.h"
#include "platform/Paths.h"

namespace wf {

namespace {
void appendArchiveCrumbs(QList<QUrl> &trail, const ArchiveBrowser::Split &parts)
{
    trail.append(ArchiveBrowser::entryURL(parts.archive, QString()));
    QString inner;
    // The path inside grows step by step: "a/b" gives crumbs for "a" and "a/b", and doubled or
    // trailing slashes add none.
    for (const QString &component : parts.innerPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!inner.isEmpty())
            inner += QLatin1Char('/');
        inner += component;
        trail.append(ArchiveBrowser::entryURL(parts.archive, inner));
    }
}
} // namespace

QList<QUrl> archiveTrail(const ArchiveBrowser::Split &parts)
{
    return archiveTrail(QList<ArchiveBrowser::Split>{parts});
}

QList<QUrl> archiveTrail(const QList<ArchiveBrowser::Split> &chain)
{
    if (chain.isEmpty())
        return {};
    const QString archive = platform::localPathOrEmpty(chain.first().archive);
    QList<QUrl> trail = breadcrumbTrail(platform::fileUrl(platform::deletingLastPathComponent(archive)));
    for (const ArchiveBrowser::Split &parts : chain)
        appendArchiveCrumbs(trail, parts);
    return trail;
}

std::optional<QUrl> likelyArchiveFolder(const QUrl &entryUrl)
{
    if (!ArchiveBrowser::isEntryURL(entryUrl))
        return std::nullopt;
    const QString full = platform::canonicalPath(platform::urlPath(entryUrl));
    QString prefix;
    for (const QString &component : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // The folder is the prefix before this component. If .zip is browsable, "/home/x.zip/a"
        // gives "/home", and "/x.zip" gives "/".
        const QString folder = prefix.isEmpty() ? QStringLiteral("/") : prefix;
        prefix += QLatin1Char('/') + component;
        if (ArchiveBrowser::hasBrowsableExtension(platform::fileUrl(prefix)))
            return platform::fileUrl(folder);
    }
    return platform::fileUrl(platform::deletingLastPathComponent(full));
}

} // namespace wf
