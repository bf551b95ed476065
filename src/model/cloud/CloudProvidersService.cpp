#include "model/cloud/CloudProvidersService.h"

#include "platform/Paths.h"
#include "platform/TextSplit.h"

#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QHashFunctions>

#include <mutex>

namespace wf {

namespace {

std::mutex g_rootOverrideLock;
QString g_rootOverride;

// Guards providerRootPaths: held only to scan or replace the list, never while taking another.
std::mutex g_providerRootsLock;
QStringList g_providerRootPaths;

bool isSameOrInside(const QString &path, const QString &root)
{
    return path == root
        || (path.size() > root.size() && path.startsWith(root) && path.at(root.size()) == QLatin1Char('/'));
}

} // namespace

QString CloudProvidersService::cloudStorageRoot()
{
    {
        std::lock_guard guard(g_rootOverrideLock);
        if (!g_rootOverride.isEmpty())
            return g_rootOverride;
    }
    static const QString root = platform::canonicalPath(QDir::homePath() + QStringLiteral("/CloudStorage"));
    return root;
}

void CloudProvidersService::setCloudStorageRootForTesting(const QString &path)
{
    std::lock_guard guard(g_rootOverrideLock);
    g_rootOverride = path.isEmpty() ? QString() : platform::canonicalPath(path);
}

std::optional<QUrl> CloudProvidersService::domainRoot(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const QString root = cloudStorageRoot();
    if (!path || !path->startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    const QString first = path->mid(root.size() + 1).section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
    if (first.isEmpty())
        return std::nullopt;
    return platform::fileUrl(root + QLatin1Char('/') + first);
}

bool CloudProvidersService::isDomainRoot(const QUrl &url)
{
    const std::optional<QUrl> root = domainRoot(url);
    return root && root->toLocalFile() == platform::localPath(url);
}

bool CloudProvidersService::isInsideProviderFolder(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return false;
    std::lock_guard guard(g_providerRootsLock);
    for (const QString &root : std::as_const(g_providerRootPaths)) {
        if (isSameOrInside(*path, root))
            return true;
    }
    return false;
}

void CloudProvidersService::replaceProviderRoots(const QStringList &paths)
{
    QStringList canonical;
    canonical.reserve(paths.size());
    for (const QString &path : paths)
        canonical.append(platform::canonicalPath(path));
    std::lock_guard guard(g_providerRootsLock);
    g_providerRootPaths.swap(canonical);
}

QString CloudProvidersService::providerKey(const QString &domainFolder)
{
    const QStringList pieces = platform::splitOnce(domainFolder, QLatin1Char('-'));
    return pieces.isEmpty() ? QString() : pieces.first();
}

QString CloudProvidersService::displayName(const QString &domainFolder, bool showsAccount)
{
    static const QHash<QString, QString> kProviderNames = {
        {QStringLiteral("GoogleDrive"), QStringLiteral("Google Drive")},
        {QStringLiteral("OneDrive"), QStringLiteral("OneDrive")},
        {QStringLiteral("Dropbox"), QStringLiteral("Dropbox")},
        {QStringLiteral("Box"), QStringLiteral("Box")},
        {QStringLiteral("ProtonDrive"), QStringLiteral("Proton Drive")},
        {QStringLiteral("SynologyDrive"), QStringLiteral("Synology Drive")},
        {QStringLiteral("Sync"), QStringLiteral("Sync")},
    };
    const QStringList pieces = platform::splitOnce(domainFolder, QLatin1Char('-'));
    const bool hasAccount = pieces.size() == 2;
    if (hasAccount && usesShortNames(pieces.first()))
        return pieces.last();
    const QString provider = pieces.isEmpty() ? domainFolder : pieces.first();
    const QString name = kProviderNames.value(provider, provider);
    if (showsAccount && hasAccount && pieces.first().compare(pieces.last(), Qt::CaseInsensitive) != 0)
        return name + QStringLiteral(" \u2014 ") + pieces.last();
    return name;
}

bool CloudProvidersService::usesShortNames(const QString &)
{
    return false;
}

CloudProvidersService &CloudProvidersService::shared()
{
    static CloudProvidersService *service = new CloudProvidersService;
    return *service;
}

void CloudProvidersService::setDomains(const QList<Domain> &domains)
{
    if (domains == m_domains)
        return;
    m_domains = domains;
    Q_EMIT domainsChanged();
}

size_t qHash(const CloudProvidersService::Domain &domain, size_t seed)
{
    return qHashMulti(seed, domain.id, domain.url, domain.displayName);
}

std::optional<IconImage> CloudProvidersService::appIcon(const QUrl &)
{
    return std::nullopt;
}

std::optional<CloudProvidersService::DocumentHandler> CloudProvidersService::documentHandler(const QUrl &)
{
    return std::nullopt;
}

} // namespace wf
