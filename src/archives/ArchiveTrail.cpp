#include "archives/ArchiveTrail.h"

#include "model/locations/LocationNames.h"
#include "platform/Paths.h"

namespace wf {

QList<QUrl> archiveTrail(const ArchiveBrowser::Split &parts)
{
    const QString archive = platform::localPathOrEmpty(parts.archive);
    QList<QUrl> trail = breadcrumbTrail(platform::fileUrl(platform::deletingLastPathComponent(archive)));
    trail.append(ArchiveBrowser::entryURL(parts.archive, QString()));
    QString inner;
    for (const QString &component : parts.innerPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!inner.isEmpty())
            inner += QLatin1Char('/');
        inner += component;
        trail.append(ArchiveBrowser::entryURL(parts.archive, inner));
    }
    return trail;
}

std::optional<QUrl> likelyArchiveFolder(const QUrl &entryUrl)
{
    if (!ArchiveBrowser::isEntryURL(entryUrl))
        return std::nullopt;
    const QString full = platform::canonicalPath(platform::urlPath(entryUrl));
    QString prefix;
    for (const QString &component : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString folder = prefix.isEmpty() ? QStringLiteral("/") : prefix;
        prefix += QLatin1Char('/') + component;
        if (ArchiveBrowser::hasBrowsableExtension(platform::fileUrl(prefix)))
            return platform::fileUrl(folder);
    }
    return platform::fileUrl(platform::deletingLastPathComponent(full));
}

} // namespace wf
