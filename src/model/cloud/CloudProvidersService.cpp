/*
 * Finds the folders of cloud providers, keeps them as one sorted list and tells where a URL lies
 * relative to them. A refresh scans the sources, sorts the result, stores it through setDomains()
 * and then publishes the visible folders outside the CloudStorage root to a list under a lock. The
 * static path queries use that list and the root path but not the instance's own list, which has
 * no lock. Which domains are hidden is kept in the defaults store by id, apart from the list, and
 * is read afresh whenever it is needed.
 */
#include "model/cloud/CloudProvidersService.h"

#include "model/DirectoryWatcher.h"
#include "platform/Collation.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/TextSplit.h"

#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QHashFunctions>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>

#include <algorithm>

#include <mutex>

namespace wf {

namespace {

std::mutex g_rootOverrideLock;
// Empty means that no override is set, so cloudStorageRoot() falls back to the home folder's path.
QString g_rootOverride;

// Guards providerRootPaths: held only to scan or replace the list, never while taking another.
std::mutex g_providerRootsLock;
QStringList g_providerRootPaths;

// Provider key to the name the provider goes by, in the order rows are tried.
const QList<std::pair<QString, QString>> &providerDisplayNames()
{
    // Built once, under the thread-safe initialisation of local statics, and constant afterwards,
    // so readers on different threads need no lock.
    static const QList<std::pair<QString, QString>> names = {
        {QStringLiteral("GoogleDrive"), QStringLiteral("Google Drive")},
        {QStringLiteral("OneDrive"), QStringLiteral("OneDrive")},
        {QStringLiteral("Dropbox"), QStringLiteral("Dropbox")},
        {QStringLiteral("Box"), QStringLiteral("Box")},
        {QStringLiteral("ProtonDrive"), QStringLiteral("Proton Drive")},
        {QStringLiteral("SynologyDrive"), QStringLiteral("Synology Drive")},
        {QStringLiteral("Sync"), QStringLiteral("Sync")},
    };
    return names;
}

QString providerName(const QString &key)
{
    for (const auto &[rowKey, name] : providerDisplayNames()) {
        if (rowKey == key)
            return name;
    }
    return key;
}

QStringList disabledDomainIds()
{
    QStringList ids;
    for (const QVariant &value : platform::DefaultsStore::shared().arrayValue(QLatin1String(kDisabledCloudDomainsKey)).value_or(QVariantList())) {
        // An entry that is not a string can match no domain id, so it is skipped here;
        // setVisible() still leaves it in the store.
        if (value.typeId() == QMetaType::QString)
            ids.append(value.toString());
    }
    return ids;
}

} // namespace

QString CloudProvidersService::cloudStorageRoot()
{
    {
        // The inner block ends the lock before the default root is worked out; the override is
        // copied into the return value while the lock is still held.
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
    // The added "/" keeps siblings out: with the root "/home/a/CloudStorage", the path
    // "/home/a/CloudStorage2/x" fails, and so does the root itself.
    if (!path || !path->startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    // Skips the root and its "/" and takes the first component that is not empty: a rest of
    // "Box/a/b" gives "Box", and so does "/Box/a".
    const QString first = path->mid(root.size() + 1).section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
    if (first.isEmpty())
        return std::nullopt;
    return platform::fileUrl(root + QLatin1Char('/') + first);
}

bool CloudProvidersService::isDomainRoot(const QUrl &url)
{
    const std::optional<QUrl> root = domainRoot(url);
    // domainRoot() cuts a deeper path down to its first folder, so "Dropbox/Photos" comes back as
    // "Dropbox" and the two paths differ.
    return root && platform::localPath(*root) == platform::localPath(url);
}

bool CloudProvidersService::isInsideProviderFolder(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return false;
    std::lock_guard guard(g_providerRootsLock);
    for (const QString &root : std::as_const(g_providerRootPaths)) {
        if (platform::isSameOrInside(*path, root))
            return true;
    }
    return false;
}

QStringList CloudProvidersService::providerRootPaths()
{
    std::lock_guard guard(g_providerRootsLock);
    return g_providerRootPaths;
}

void CloudProvidersService::replaceProviderRoots(const QStringList &paths)
{
    QStringList canonical;
    canonical.reserve(paths.size());
    // The paths are made canonical before the lock is taken, so isInsideProviderFolder() on other
    // threads does not wait for this work.
    for (const QString &path : paths)
        canonical.append(platform::canonicalPath(path));
    std::lock_guard guard(g_providerRootsLock);
    // The previous strings move into the local list, which was declared before the guard and is
    // therefore destroyed after the lock is released.
    g_providerRootPaths.swap(canonical);
}

QString CloudProvidersService::providerKey(const QString &domainFolder)
{
    const QStringList pieces = platform::splitOnce(domainFolder, QLatin1Char('-'));
    return pieces.isEmpty() ? QString() : pieces.first();
}

QString CloudProvidersService::displayName(const QString &domainFolder, bool showsAccount)
{
    const QStringList pieces = platform::splitOnce(domainFolder, QLatin1Char('-'));
    const bool hasAccount = pieces.size() == 2;
    if (hasAccount && usesShortNames(pieces.first()))
        return pieces.last();
    const QString provider = pieces.isEmpty() ? domainFolder : pieces.first();
    const QString name = providerName(provider);
    // The account part is compared with the key, not with the shown name: "Dropbox-dropbox" reads
    // just "Dropbox", even when accounts are to be shown.
    if (showsAccount && hasAccount && pieces.first().compare(pieces.last(), Qt::CaseInsensitive) != 0)
        return name + QStringLiteral(" \u2014 ") + pieces.last();
    return name;
}

bool CloudProvidersService::usesShortNames(const QString &)
{
    return false;
}

QHash<QString, bool> CloudProvidersService::readShortNames(bool)
{
    // The one provider known to offer short names keeps the choice in its macOS preferences;
    // nothing on Linux stores it, so the row reads as switched off.
    return {{QStringLiteral("CloudMounter"), false}};
}

std::optional<QString> CloudProvidersService::providerKey(const FinderFavorites::Entry &favorite)
{
    const QString name = favorite.name.isEmpty() ? platform::lastPathComponent(platform::localPathOrEmpty(favorite.url)) : favorite.name;
    // The whole name must equal a display name, not a key: "google drive" gives "GoogleDrive", but
    // a bookmark called "GoogleDrive" matches no row.
    for (const auto &[key, providerName] : providerDisplayNames()) {
        if (providerName.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    }
    return std::nullopt;
}

CloudProvidersService &CloudProvidersService::shared()
{
    // Never deleted, so its destructor does not run during static destruction, when the
    // application object may already be gone.
    static CloudProvidersService *service = new CloudProvidersService;
    return *service;
}

CloudProvidersService::CloudProvidersService(QObject *parent)
    : QObject(parent)
    , m_watcher(new DirectoryWatcher(this))
    , m_shortNames(readShortNames(false))
{
    // Fills the list before the constructor returns; nothing can be connected to domainsChanged()
    // yet, so callers read this first result through domains().
    refresh();
    // The QPointer becomes null when the service is destroyed, so a late callback does nothing.
    m_watcher->setOnChange([service = QPointer(this)] {
        if (service)
            service->refresh();
    });
    // The root is read once for the watcher: moving it later with setCloudStorageRootForTesting()
    // changes what refresh() scans but not what is watched.
    m_watcher->watch({platform::fileUrl(cloudStorageRoot())});
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationBecameActive();
        });
    }
}

CloudProvidersService::~CloudProvidersService() = default;

void CloudProvidersService::applicationBecameActive()
{
    QHash<QString, bool> shortNames = readShortNames(true);
    // A refresh reads several applications' files, so coming to the front with unchanged
    // preferences ends here.
    if (shortNames == m_shortNames)
        return;
    m_shortNames = std::move(shortNames);
    refresh();
}

void CloudProvidersService::refresh()
{
    // Taken before setDomains() overwrites the list, for the comparison that decides about the
    // notification below.
    const QList<Domain> old = m_domains;
    QList<Domain> found = scanDomains();
    std::stable_sort(found.begin(), found.end(), [](const Domain &a, const Domain &b) {
        return platform::localizedStandardCompare(a.displayName, b.displayName) < 0;
    });
    setDomains(found);
    if (m_domains != old)
        platform::NotificationCenter::shared().post(QLatin1String(kCloudDomainsDidChange));

    const QString root = cloudStorageRoot();
    QStringList outside;
    // Only visible domains count, so the folder of a hidden one no longer matches in
    // isInsideProviderFolder(). Slots called directly by domainsChanged() have already run and saw
    // the previous roots.
    for (const Domain &domain : visibleDomains()) {
        const QString path = platform::localPathOrEmpty(domain.url);
        if (!platform::isSameOrInside(path, root))
            outside.append(path);
    }
    replaceProviderRoots(outside);
}

void CloudProvidersService::setDomains(const QList<Domain> &domains)
{
    // The order counts as well: the same domains in another sequence are a change.
    if (domains == m_domains)
        return;
    m_domains = domains;
    Q_EMIT domainsChanged();
}

QList<CloudProvidersService::Domain> CloudProvidersService::visibleDomains() const
{
    const QStringList disabled = disabledDomainIds();
    QList<Domain> visible;
    for (const Domain &domain : m_domains) {
        if (!disabled.contains(domain.id))
            visible.append(domain);
    }
    return visible;
}

QList<CloudProvidersService::Domain> CloudProvidersService::domains(const QString &key) const
{
    QList<Domain> matching;
    for (const Domain &domain : m_domains) {
        // Ids have the same form as folder names, so one parser serves both:
        // "GoogleDrive-mirror-1" gives "GoogleDrive".
        if (providerKey(domain.id) == key)
            matching.append(domain);
    }
    return matching;
}

bool CloudProvidersService::isVisible(const Domain &domain)
{
    return !disabledDomainIds().contains(domain.id);
}

void CloudProvidersService::setVisible(bool visible, const Domain &domain)
{
    platform::DefaultsStore &store = platform::DefaultsStore::shared();
    const QString key = QLatin1String(kDisabledCloudDomainsKey);
    // Entries of another type are not ours to judge; they stay as they are.
    QVariantList disabled = store.arrayValue(key).value_or(QVariantList());
    // Runs for hiding too, so hiding a domain twice leaves one entry. Ids of domains not found at
    // the moment stay, and such a domain is still hidden when its folder returns.
    disabled.removeIf([&](const QVariant &value) {
        return value.typeId() == QMetaType::QString && value.toString() == domain.id;
    });
    if (!visible)
        disabled.append(domain.id);
    // Must come before the refresh, which reads the setting back through visibleDomains(). The
    // scan itself ignores the setting, so its effect there is on the published roots.
    store.set(key, disabled);
    refresh();
}

// Mixes the same three members that operator== compares, so equal domains have equal hashes for
// the same seed.
size_t qHash(const CloudProvidersService::Domain &domain, size_t seed)
{
    return qHashMulti(seed, domain.id, domain.url, domain.displayName);
}

} // namespace wf
