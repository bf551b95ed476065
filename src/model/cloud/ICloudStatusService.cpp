#include "model/cloud/ICloudStatusService.h"

#include "model/BulkDirectoryReader.h"
#include "model/cloud/CloudProvidersService.h"
#include "platform/ContentTypes.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>

#include <atomic>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>

namespace wf {

using platform::CloudDownloadingStatus;
using platform::CloudProbe;
using platform::CloudValues;
using namespace std::chrono_literals;

namespace {

// Confirmations made by the app outweigh what a scan finds for this long.
constexpr auto kConfirmationLifetime = std::chrono::nanoseconds(300s);
// Unforced scans come at most this often.
constexpr auto kScanInterval = std::chrono::nanoseconds(30s);

// Atomic because shared() may be called from any thread; null means that the process's own service
// is used.
std::atomic<ICloudStatusService *> g_sharedOverride{nullptr};

// A placeholder records a few keys; anything far larger is not one, and is not read whole.
constexpr qint64 kMaxPlaceholderBytes = 1 << 20;

// Seven characters long; placeholderTarget() relies on this in its length check.
const QString kSuffix = QStringLiteral(".icloud");

// The drive's own folder among the containers.
const QString kDriveFolderName = QStringLiteral("com~apple~CloudDocs");

// Folds "not a local file" (empty key) and "no native form" into one empty result, so callers need
// a single test before touching the disk.
std::optional<QByteArray> nativeOf(const QString &key)
{
    return key.isEmpty() ? std::nullopt : platform::nativePath(key);
}

// lstat() looks at the link itself, so a link whose target is gone still counts as existing.
bool existsNoFollow(const QByteArray &native)
{
    struct stat st {};
    return ::lstat(native.constData(), &st) == 0;
}

// The walk of one root for the scan: every entry below it (hidden ones too, links not
// followed), each asked of the probe. A root that cannot be read gives nothing.
void collectEvicted(const QString &root, QSet<QString> &found)
{
    CloudProbe &probe = CloudProbe::shared();
    BulkDirectoryReader reader;
    // Paths are put together from raw bytes, not from QString, so a name that is not valid UTF-8
    // still reaches the probe unchanged.
    const QByteArray rootBytes = platform::nativePath(root).value_or(QByteArray());
    (void)reader.walkWithPaths(root, {}, [&](const std::string &folder, const BulkDirectoryReader::Entry &entry) {
        QByteArray path = rootBytes;
        // The folder is relative to the root and empty for the root's direct entries: root "/r",
        // folder "a/b" and name "c" give "/r/a/b/c", while an empty folder gives "/r/c".
        if (!folder.empty())
            path.append('/').append(folder.data(), qsizetype(folder.size()));
        path.append('/').append(entry.name.data(), qsizetype(entry.name.size()));
        const std::optional<CloudValues> values = probe.cloudValues(path);
        // An entry the probe cannot read is passed over and the walk goes on.
        if (!values)
            return true;
        // Both sides are optionals compared with a value, so an unset answer counts as "no". A
        // synced item is judged by its download status, anything else by whether it is a stub.
        const bool evicted = values->isUbiquitous == true
            ? values->downloadingStatus == CloudDownloadingStatus::notDownloaded
            : probe.isDataless(path) == true;
        // Stored in canonical form because applyScan() matches these strings against confirmation
        // keys, and hasEvictedDescendant() compares them with path keys.
        if (evicted)
            found.insert(platform::canonicalPath(platform::pathFromNative(path)));
        return true;
    });
}

bool hasPrefixWithSlash(const QString &key, const QString &root)
{
    // Strictly below the root: for "/a/b" the key "/a/b/c" passes, while "/a/b", "/a/b/" and
    // "/a/bc" do not. An empty root matches nothing.
    return !root.isEmpty() && key.size() > root.size() + 1 && key.startsWith(root) && key.at(root.size()) == QLatin1Char('/');
}

// The container folder or anything in it (compared on whole path components: a sibling
// folder whose name merely begins the same is not in it), or anything below the CloudStorage
// root.
bool isInContainerOrCloudStorage(const QString &key)
{
    return !key.isEmpty()
        && (platform::isSameOrInside(key, ICloudStatusService::mobileDocumentsPath())
            || hasPrefixWithSlash(key, CloudProvidersService::cloudStorageRoot()));
}

} // namespace

QString ICloudStatusService::mobileDocumentsPath()
{
    const QString raw = platform::CloudProbe::shared().mobileDocumentsPath();
    return raw.isEmpty() ? QString() : platform::canonicalPath(raw);
}

QString ICloudStatusService::iCloudDriveRootPath()
{
    const QString container = mobileDocumentsPath();
    // The empty case has to be kept apart, or the result would be the absolute path
    // "/com~apple~CloudDocs".
    return container.isEmpty() ? QString() : container + QLatin1Char('/') + kDriveFolderName;
}

bool ICloudStatusService::showsICloudDrive()
{
    return platform::DefaultsStore::shared().boolValue(QStringLiteral("Wrenfold.settings.showICloudDrive")).value_or(true);
}

QString ICloudStatusService::pathKey(const QUrl &url)
{
    return platform::localPath(url).value_or(QString());
}

QStringList ICloudStatusService::ubiquitousHomeFolderPaths()
{
    QStringList paths;
    const QString home = platform::canonicalPath(QDir::homePath());
    for (const char *name : {"Desktop", "Documents"}) {
        const QString path = home + QLatin1Char('/') + QLatin1String(name);
        const std::optional<QByteArray> native = platform::nativePath(path);
        if (!native)
            continue;
        const std::optional<CloudValues> values = CloudProbe::shared().cloudValues(*native);
        if (values && values->isUbiquitous == true)
            paths.append(path);
    }
    return paths;
}

bool ICloudStatusService::isCloudLocation(const QUrl &url)
{
    const QString key = pathKey(url);
    // The path comparison comes first; the provider lookup runs only for a local URL that it did
    // not match.
    return isInContainerOrCloudStorage(key) || (!key.isEmpty() && CloudProvidersService::isInsideProviderFolder(url));
}

bool ICloudStatusService::isInICloudScope(const QUrl &url)
{
    const QString key = pathKey(url);
    if (key.isEmpty())
        return false;
    if (isInContainerOrCloudStorage(key))
        return true;
    // The probe is asked only for paths that could lie in a synced Desktop or Documents.
    const QString home = platform::canonicalPath(QDir::homePath());
    if (!platform::isSameOrInside(key, home + QStringLiteral("/Desktop"))
        && !platform::isSameOrInside(key, home + QStringLiteral("/Documents")))
        return false;
    for (const QString &folder : ubiquitousHomeFolderPaths()) {
        if (platform::isSameOrInside(key, folder))
            return true;
    }
    return false;
}

bool ICloudStatusService::isEvicted(const QUrl &url)
{
    const QString key = pathKey(url);
    const std::optional<QByteArray> native = nativeOf(key);
    if (!native)
        return false;
    CloudProbe &probe = CloudProbe::shared();
    const std::optional<CloudValues> values = probe.cloudValues(*native);
    if (!values)
        return false;
    // A synced item whose status is unset counts as not evicted, since an empty optional equals no
    // status.
    if (values->isUbiquitous == true)
        return values->downloadingStatus == CloudDownloadingStatus::notDownloaded;
    // The stub test applies only below the CloudStorage root; a stub elsewhere that is not synced
    // is reported as not evicted.
    if (hasPrefixWithSlash(key, CloudProvidersService::cloudStorageRoot()))
        return existsNoFollow(*native) && probe.isDataless(*native) == true;
    return false;
}

// Not the plain opposite of isEvicted(): for a missing item both return false.
bool ICloudStatusService::isDownloaded(const QUrl &url)
{
    const std::optional<QByteArray> native = nativeOf(pathKey(url));
    if (!native)
        return false;
    CloudProbe &probe = CloudProbe::shared();
    const std::optional<CloudValues> values = probe.cloudValues(*native);
    if (values && values->isUbiquitous == true) {
        return values->downloadingStatus == CloudDownloadingStatus::current
            || values->downloadingStatus == CloudDownloadingStatus::downloaded;
    }
    // Also reached when the probe has no values. An existing item whose stub state is unknown
    // counts as downloaded, because only a definite "true" rules it out.
    return existsNoFollow(*native) && probe.isDataless(*native) != true;
}

bool ICloudStatusService::isAppContainerDocuments(const QUrl &url)
{
    const QString container = mobileDocumentsPath();
    if (container.isEmpty() || !url.isLocalFile())
        return false;
    // With the container at "/m", "/m/app/Documents" matches: its parent is "/m/app" and its
    // grandparent "/m". "/m/app/x/Documents" lies too deep and does not.
    const QString path = platform::localPathOrEmpty(url);
    const QString parent = platform::deletingLastPathComponent(path);
    return platform::lastPathComponent(path) == u"Documents"
        && platform::deletingLastPathComponent(parent) == container
        && platform::lastPathComponent(parent) != kDriveFolderName;
}

std::optional<QUrl> ICloudStatusService::placeholderTarget(const QUrl &url)
{
    const QString name = platform::urlFileName(url);
    // Lengths count characters (code points), not UTF-16 units.
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(kSuffix) || name.toUcs4().size() <= 8)
        return std::nullopt;
    // Drops the leading dot and the suffix: ".report.pdf.icloud" has 18 characters, so mid(1, 10)
    // gives "report.pdf". The check above excludes a bare ".icloud", for which this length would
    // be -1, meaning "to the end" to mid().
    const QString inner = name.mid(1, name.size() - 1 - kSuffix.size());
    if (inner == u"." || inner == u".." || inner.contains(QLatin1Char('/')))
        return std::nullopt;
    // Only the last component changes: "/d/.a.txt.icloud" is cut to "/d" and becomes "/d/a.txt".
    QUrl target = url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    platform::setUrlPath(target, platform::urlPath(target) + QLatin1Char('/') + inner);
    return target;
}

std::optional<qint64> ICloudStatusService::placeholderFileSize(const QUrl &placeholder)
{
    const std::optional<QString> path = platform::localPath(placeholder);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return std::nullopt;
    // Opened by its bytes: QFile would encode a name that is not UTF-8 as another one.
    const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC);
    // Once opened with AutoCloseHandle, the QFile owns the descriptor and closes it on every later
    // return.
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || file.size() > kMaxPlaceholderBytes)
        return std::nullopt;
    const std::optional<QVariant> plist = platform::PropertyList::fromXml(file.read(kMaxPlaceholderBytes));
    // The root must be a dictionary, as the size is looked up by key.
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant size = plist->toMap().value(QStringLiteral("NSURLFileSizeKey"));
    switch (size.typeId()) {
    case QMetaType::LongLong:
        return size.toLongLong();
    case QMetaType::Double: {
        const double value = size.toDouble();
        // The upper test is ">=" because the largest qint64, 2^63 - 1, rounds up to 2^63 as a
        // double, which no longer fits. The minimum, -2^63, is exact and therefore allowed.
        // Casting a value outside this range would be undefined behaviour.
        if (!std::isfinite(value) || value < double(std::numeric_limits<qint64>::min())
            || value >= double(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value);
    }
    default:
        return std::nullopt;
    }
}

FileItem ICloudStatusService::resolvedPlaceholderItem(const FileItem &item)
{
    const std::optional<QUrl> target = placeholderTarget(item.url);
    if (!target)
        return item;
    // Starts from an empty record, so a field not copied below keeps its default instead of
    // describing the placeholder.
    FileItem real;
    real.url = *target;
    real.name = platform::displayText(platform::urlFileName(*target));
    real.isDirectory = item.isDirectory;
    real.isSymlink = item.isSymlink;
    real.tagNames = item.tagNames;
    real.modifiedDate = item.modifiedDate;
    real.createdDate = item.createdDate;
    real.dateAdded = item.dateAdded;
    real.lastOpenedDate = item.lastOpenedDate;
    const std::optional<qint64> recorded = placeholderFileSize(item.url);
    real.size = recorded ? recorded : item.size;
    // Taken from the real name, since the placeholder's own extension is the ".icloud" suffix:
    // "report.pdf" is looked up as "pdf".
    const std::optional<QString> type =
        platform::ContentTypes::typeForFilenameExtension(platform::ContentTypes::pathExtension(real.name));
    real.utType = type ? Boxed<QString>(*type) : item.utType;
    // The placeholder's leading dot is gone from the real name.
    real.isHidden = false;
    return real;
}

// ---- The model ---------------------------------------------------------------------------

ICloudStatusService &ICloudStatusService::shared()
{
    // Checked on every call, so setShared() takes effect even after the process's own service has
    // been made.
    if (ICloudStatusService *service = g_sharedOverride.load())
        return *service;
    // Static initialization makes it once even when threads race here. It is never deleted, so
    // references to it stay valid until the process ends.
    static ICloudStatusService *service = [] {
        auto *created = new ICloudStatusService;
        // The first call may come from a worker thread; without the move, the object would belong
        // to that thread and its queued calls would be delivered there.
        if (QCoreApplication *app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return *service;
}

void ICloudStatusService::setShared(ICloudStatusService *service)
{
    // The caller keeps ownership and must install nullptr or another service before destroying
    // this one, or shared() would return a dangling reference.
    g_sharedOverride.store(service);
}

ICloudStatusService::ICloudStatusService(std::shared_ptr<platform::TimeSource> time, QObject *parent)
    : QObject(parent), m_time(std::move(time))
{
}

ICloudStatusService::~ICloudStatusService()
{
    // The probe is shared by the process, so subscriptions would outlive this instance if they
    // were not withdrawn here.
    CloudProbe &probe = CloudProbe::shared();
    for (const quint64 token : std::as_const(m_subscriptions))
        probe.removeProgressSubscriber(token);
}

void ICloudStatusService::postToGui(std::function<void()> call)
{
    // Always queued, even when called on the GUI thread, so the call never runs inside the caller.
    // Without an application object it is dropped.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

ICloudStatusService::Clock ICloudStatusService::now() const
{
    return m_time->now();
}

// Call it after the state has changed: directly connected receivers run inside the emit and read
// the sets at once.
void ICloudStatusService::bumpVersion()
{
    ++m_version;
    Q_EMIT versionChanged();
}

bool ICloudStatusService::hasEvictedDescendant(const QUrl &url) const
{
    const QString key = pathKey(url);
    if (key.isEmpty())
        return false;
    // "/" is the one key that already ends with the separator.
    const QString prefix = key == u"/" ? key : key + QLatin1Char('/');
    for (const QString &path : m_evictedPaths) {
        if (path.size() > prefix.size() && path.startsWith(prefix))
            return true;
    }
    return false;
}

bool ICloudStatusService::isConfirmedLocal(const QUrl &url) const
{
    const QString key = pathKey(url);
    // The stamp's age is not checked here; old entries leave the hash only in applyScan(), so the
    // answer can stay true past the lifetime until a scan is applied.
    return !key.isEmpty() && m_confirmedLocal.contains(key);
}

std::optional<double> ICloudStatusService::downloadProgress(const QUrl &url) const
{
    const auto it = m_downloading.constFind(pathKey(url));
    if (it == m_downloading.constEnd())
        return std::nullopt;
    return *it;
}

void ICloudStatusService::markLocal(const QUrl &url)
{
    const QString key = pathKey(url);
    if (key.isEmpty())
        return;
    // Marking again renews the stamp. The opposite confirmation has to go as well, because
    // applyScan() inserts confirmed evictions last and would bring the path back.
    m_confirmedLocal.insert(key, now());
    m_confirmedEvicted.remove(key);
    m_evictedPaths.remove(key);
    bumpVersion();
}

void ICloudStatusService::refresh(bool force)
{
    // These two conditions hold even for a forced call, which skips only the interval below.
    if (!showsICloudDrive() || m_scanning)
        return;
    // A call exactly 30 s after the last scan is still refused. Before the first scan there is no
    // stamp, so nothing holds it back.
    if (!force && m_lastScan && now() - *m_lastScan <= kScanInterval)
        return;
    // Set before any work starts so that a second call cannot start a parallel scan; applyScan()
    // clears it on both paths below.
    m_scanning = true;

    // Nothing can be found where the probe never reports a synced item or a stub, and walking
    // provider folders (often network mounts) every 30 s would read whole remote trees for
    // nothing.
    if (!CloudProbe::shared().tracksCloudItems()) {
        // Applying an empty result still sets the scan time and hasScanned, and keeps paths
        // confirmed as evicted.
        applyScan({});
        return;
    }

    // Collected before the work is handed over; the worker gets a copy of the plain paths and
    // touches no member of the instance.
    QStringList providerRoots;
    for (const CloudProvidersService::Domain &domain : CloudProvidersService::shared().visibleDomains()) {
        if (const std::optional<QString> path = platform::localPath(domain.url))
            providerRoots.append(*path);
    }
    QPointer<ICloudStatusService> self(this);
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [providerRoots] {
        QStringList roots;
        if (const QString container = mobileDocumentsPath(); !container.isEmpty())
            roots.append(container);
        roots += ubiquitousHomeFolderPaths();
        roots += providerRoots;
        // One set for all roots, so an item reached through two overlapping roots is counted once.
        QSet<QString> found;
        for (const QString &root : std::as_const(roots))
            collectEvicted(root, found);
        return found;
    }), this, [self](const QSet<QString> &found) {
        if (self)
            self->applyScan(found);
    });
}

void ICloudStatusService::applyScan(const QSet<QString> &found)
{
    const Clock cutoff = now() - kConfirmationLifetime;
    const auto keepRecent = [cutoff](QHash<QString, Clock> &stamps) {
        // With now at 1000 s the cutoff is 700 s: a stamp of 700 s is dropped, one of 701 s stays.
        stamps.removeIf([cutoff](const auto &entry) { return entry.value() <= cutoff; });
    };
    keepRecent(m_confirmedLocal);
    keepRecent(m_confirmedEvicted);

    // Expired confirmations are already gone at this point, so for those paths the scan's own
    // finding stands.
    QSet<QString> evicted = found;
    for (auto it = m_confirmedLocal.cbegin(); it != m_confirmedLocal.cend(); ++it)
        evicted.remove(it.key());
    for (auto it = m_confirmedEvicted.cbegin(); it != m_confirmedEvicted.cend(); ++it)
        evicted.insert(it.key());
    m_evictedPaths = std::move(evicted);

    // Stamped when the result is applied, so the interval runs from the end of a scan and a long
    // walk does not use it up.
    m_lastScan = now();
    // Cleared before the signals, so a receiver that calls refresh(true) from one of them is not
    // turned away.
    m_scanning = false;
    if (!m_hasScanned) {
        m_hasScanned = true;
        Q_EMIT hasScannedChanged();
    }
    bumpVersion();
}

} // namespace wf
