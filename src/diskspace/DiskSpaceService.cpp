#include "diskspace/DiskSpaceService.h"

#include "diskspace/SpaceSuggestions.h"
#include "model/BulkDirectoryReader.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "model/locations/TrashLocations.h"
#include "network/MountWatcher.h"
#include "network/VolumesService.h"
#include "platform/GuardedContinuation.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "ui/FullDiskAccessState.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFuture>
#include <QtCore/QJsonDocument>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace wf {

WF_DEFINE_LOG(lcDiskSpace, "diskspace")

namespace {

// The detection's thresholds.
constexpr qint64 kLargeFileMinimum = 250000000;
constexpr double kUnopenedFor = 15724800;    // 182 days
constexpr double kOldDownloadAge = 31536000; // 365 days
constexpr qint64 kCardMinimum = 50000000;
constexpr int kScanWorkers = 4;
constexpr qint64 kMaxCacheBytes = 16 * 1024 * 1024;

QMutex testHooksLock;
std::optional<QStringList> appsFoldersOverride;
std::function<void(const QByteArray &)> cacheWriteHook;
std::function<void()> suggestionsHook;

/// The space the entries below a folder take on the disk: the blocks of each file and link,
/// which is what emptying frees (a sparse file of 1 GB that holds 4 KB frees 4 KB). Never
/// through a link.
qint64 contentsAllocated(BulkDirectoryReader &reader, int folderFd, int depth)
{
    qint64 total = 0;
    std::vector<std::string> folders;
    (void)reader.read(folderFd, [&](const BulkDirectoryReader::Entry &entry) {
        if (entry.type == BulkDirectoryReader::Type::Directory)
            folders.push_back(entry.name);
        else
            total += qint64(entry.allocSize);
        return true;
    });
    // Deep enough for any Trash a person makes; a deeper tree is not worth a stack.
    if (depth > 256)
        return total;
    for (const std::string &name : folders) {
        if (auto opened = BulkDirectoryReader::openAt(folderFd, name.c_str()))
            total += contentsAllocated(reader, opened->fd(), depth + 1);
    }
    return total;
}

/// The space everything in each folder takes, hidden entries included; a folder that cannot
/// be listed adds nothing. The folder itself may be reached through a link.
qint64 trashContentsAllocated(const QList<QUrl> &folders)
{
    BulkDirectoryReader reader;
    qint64 total = 0;
    for (const QUrl &url : folders) {
        const std::optional<QString> path = platform::localPath(url);
        if (!path)
            continue;
        if (auto opened = BulkDirectoryReader::open(*path, BulkDirectoryReader::PathLink::Follow))
            total += contentsAllocated(reader, opened->fd(), 0);
    }
    return total;
}

bool fileExists(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path && platform::existsWithoutFollowingLinks(*path);
}

QString standardizedPath(const QUrl &url)
{
    return platform::localPath(url).value_or(url.toString(QUrl::StripTrailingSlash));
}

qint64 sizeAt(DiskNode *root, const QString &path)
{
    if (!root || path.isEmpty())
        return 0;
    DiskNode *node = root->node(platform::fileUrl(path));
    return node ? node->size : 0;
}

QString homePath()
{
    return platform::homeFolderPath();
}

/// $XDG_DATA_HOME, else the home's ".local/share".
QString dataHome()
{
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    return set.startsWith(u'/') ? platform::canonicalPath(set) : homePath() + QStringLiteral("/.local/share");
}

QString userFolder(const QString &key, const QString &fallback)
{
    for (const platform::UserFolder &folder : platform::userFolders()) {
        if (folder.key == key)
            return folder.path;
    }
    return homePath() + u'/' + fallback;
}

QStringList appsFolders()
{
    {
        QMutexLocker locker(&testHooksLock);
        if (appsFoldersOverride)
            return *appsFoldersOverride;
    }
    return {QStringLiteral("/usr"), QStringLiteral("/opt"), QStringLiteral("/var/lib/flatpak"), QStringLiteral("/var/lib/snapd/snaps"),
            flatpakUserInstallation(), homePath() + QStringLiteral("/Applications")};
}

/// The summary's figure that counts what lies at `path`: the applications', the photos' or a
/// Trash's, else none (it is among the documents, what scanned holds besides the three).
qint64 *kindFigure(DiskSpaceService::Summary &summary, const QString &path)
{
    const auto inside = [&](const QString &folder) { return !folder.isEmpty() && platform::isSameOrInside(path, folder); };
    if (std::ranges::any_of(appsFolders(), inside))
        return &summary.apps;
    if (inside(userFolder(QStringLiteral("PICTURES"), QStringLiteral("Pictures"))))
        return &summary.photos;
    const QString uid = QString::number(::getuid());
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i] == QStringLiteral(".Trash-") + uid || (parts[i] == u".Trash" && i + 1 < parts.size() && parts[i + 1] == uid))
            return &summary.trash;
    }
    if (inside(dataHome() + QStringLiteral("/Trash")))
        return &summary.trash;
    return nullptr;
}

} // namespace

QList<SpaceSuggestion> DiskSpaceService::keepingExisting(QList<SpaceSuggestion> cards)
{
    for (SpaceSuggestion &card : cards)
        card.items.removeIf([](const SpaceSuggestion::Item &item) { return !fileExists(item.url); });
    cards.removeIf([](const SpaceSuggestion &card) { return card.items.isEmpty(); });
    return cards;
}

SpaceSuggestions::Context DiskSpaceService::suggestionContext()
{
    SpaceSuggestions::Context context;
    context.home = platform::fileUrl(homePath());
    context.now = QDateTime::currentDateTimeUtc();
    context.installedApps = SpaceSuggestions::installedAppNames(context.home);
    context.lastUsed = SpaceSuggestions::lastUsedLookup();
    context.zipIsCopyOfFolder = &SpaceSuggestions::zipMatchesFolder;
    context.largeFileMinimum = kLargeFileMinimum;
    context.unopenedFor = kUnopenedFor;
    context.oldDownloadAge = kOldDownloadAge;
    context.cardMinimum = kCardMinimum;
    context.downloads = platform::fileUrl(userFolder(QStringLiteral("DOWNLOAD"), QStringLiteral("Downloads")));
    context.desktop = platform::fileUrl(userFolder(QStringLiteral("DESKTOP"), QStringLiteral("Desktop")));
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    context.cacheHome = platform::fileUrl(cache.startsWith(u'/') ? platform::canonicalPath(cache) : homePath() + QStringLiteral("/.cache"));
    context.unusedRuntimes = SpaceSuggestions::unusedFlatpakRuntimes();
    return context;
}

namespace {

const DiskSpaceService::VolumeState &blankState()
{
    static const DiskSpaceService::VolumeState blank;
    return blank;
}

/// What a usage read gives with the check's exclusions.
struct Start {
    VolumeUsage usage;
    QSet<QString> excluded;
    bool partial = false;
};

} // namespace

// --- Records -------------------------------------------------------------------------------------

QJsonObject DiskSpaceService::Summary::toJson() const
{
    return JsonObjectWriter().put("scanned", scanned).put("apps", apps).put("photos", photos).put("trash", trash).object();
}

Decoded<DiskSpaceService::Summary> DiskSpaceService::Summary::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Summary summary;
    in.required("scanned", summary.scanned);
    in.required("apps", summary.apps);
    in.required("photos", summary.photos);
    in.required("trash", summary.trash);
    return in.finish(std::move(summary));
}

QJsonObject DiskSpaceService::Cached::toJson() const
{
    return JsonObjectWriter()
        .put("usage", usage)
        .put("summary", summary)
        .put("suggestions", suggestions)
        .put("checkedAt", checkedAt)
        .put("partial", partial)
        .object();
}

Decoded<DiskSpaceService::Cached> DiskSpaceService::Cached::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Cached cached;
    in.required("usage", cached.usage);
    in.required("summary", cached.summary);
    in.required("suggestions", cached.suggestions);
    in.required("checkedAt", cached.checkedAt);
    in.required("partial", cached.partial);
    return in.finish(std::move(cached));
}

bool DiskSpaceService::Cached::isPlausible(qint64 capacity, const QDateTime &now) const
{
    if (capacity <= 0)
        return false;
    const auto within = [capacity](std::initializer_list<qint64> figures) {
        // Each one checked before it is added, so the sum cannot overflow.
        qint64 sum = 0;
        for (const qint64 figure : figures) {
            if (figure < 0 || figure > capacity - sum)
                return false;
            sum += figure;
        }
        return true;
    };
    const bool usageFits = within({usage.total}) && within({usage.available}) && within({usage.system})
        && within({usage.purgeable}) && within({usage.userData}) && within({usage.localBackups})
        && within({usage.available, usage.userData});
    const bool summaryFits = within({summary.scanned}) && within({summary.apps, summary.photos, summary.trash});
    if (!usageFits || !summaryFits || !checkedAt.isValid() || checkedAt > now.addSecs(60))
        return false;
    return std::ranges::all_of(suggestions, [&](const SpaceSuggestion &card) {
        qint64 sum = 0;
        return std::ranges::all_of(card.items, [&](const SpaceSuggestion::Item &item) {
            if (item.size < 0 || item.size > capacity - sum)
                return false;
            sum += item.size;
            return true;
        });
    });
}

qint64 DiskSpaceService::VolumeState::bytes(const QList<QUrl> &urls) const
{
    QHash<QString, qint64> suggested;
    for (const SpaceSuggestion &card : suggestions) {
        for (const SpaceSuggestion::Item &item : card.items)
            suggested.insert(standardizedPath(item.url), item.size); // the first size counts
    }
    qint64 total = 0;
    for (const QUrl &url : urls) {
        if (DiskNode *node = result && result->root ? result->root->node(url) : nullptr)
            total += node->size;
        else
            total += suggested.value(standardizedPath(url), 0);
    }
    return total;
}

QList<DiskNode *> DiskSpaceService::VolumeState::remove(const QList<QUrl> &urls, bool movedToTrash, const QHash<QUrl, qint64> &measured)
{
    if (urls.isEmpty())
        return {};
    // Each item's bytes before its node leaves: they move from its kind to the Trash, or, gone
    // for good, to what is available, so that the kinds still add up to the capacity.
    QList<std::pair<QString, qint64>> counted;
    for (const QUrl &url : urls) {
        const qint64 known = bytes({url});
        counted.append({standardizedPath(url), known > 0 ? known : measured.value(url, 0)});
    }
    QList<DiskNode *> detached;
    if (result && result->root) {
        for (const QUrl &url : urls) {
            DiskNode *node = result->root->node(url);
            if (node && node != result->root && node->parent) {
                node->removeFromParent();
                detached << node;
            }
        }
        if (!detached.isEmpty())
            ++treeRevision;
    }
    suggestions = SpaceSuggestions::removing(urls, suggestions);
    qint64 deleted = 0;
    if (summary) {
        for (const auto &[path, removed] : std::as_const(counted)) {
            if (qint64 *figure = kindFigure(*summary, path))
                *figure = std::max<qint64>(0, *figure - removed);
            if (movedToTrash) {
                summary->trash += removed;
            } else {
                summary->scanned = std::max<qint64>(0, summary->scanned - removed);
                deleted += removed;
            }
        }
    }
    if (usage && deleted > 0) {
        const qint64 freed = std::min(deleted, usage->userData);
        usage->userData -= freed;
        usage->available += freed;
    }
    return detached;
}

void DiskSpaceService::VolumeState::putBack(const QList<std::pair<QUrl, qint64>> &items)
{
    if (!summary)
        return;
    for (const auto &[url, restored] : items) {
        summary->trash = std::max<qint64>(0, summary->trash - restored);
        if (qint64 *figure = kindFigure(*summary, standardizedPath(url)); figure && figure != &summary->trash)
            *figure += restored;
    }
}

void DiskSpaceService::VolumeState::applyScanResult(const std::shared_ptr<DiskScanResult> &scan, const QUrl &volume,
                                                    const QSet<QUrl> &trashed)
{
    const QList<SpaceSuggestion> kept = suggestions;
    result = scan;
    ++treeRevision;
    summary = DiskSpaceService::summary(scan ? scan->root : nullptr, volume);
    remove(QList<QUrl>(trashed.cbegin(), trashed.cend()), true);
    suggestions = kept;
}

void DiskSpaceService::VolumeState::finishScan(const QList<SpaceSuggestion> &found, const QSet<QUrl> &trashed, bool wasPartial,
                                               const QDateTime &now)
{
    suggestions = found;
    QList<QUrl> stillInTree;
    for (const QUrl &url : trashed) {
        if (result && result->root && result->root->node(url))
            stillInTree << url;
    }
    remove(stillInTree, true);
    suggestions = SpaceSuggestions::removing(QList<QUrl>(trashed.cbegin(), trashed.cend()), suggestions);
    checkedAt = now;
    partial = wasPartial;
    isScanning = false;
    changedSinceCheck = false;
}

void DiskSpaceService::VolumeState::applyCached(const Cached &cached, const QList<SpaceSuggestion> &kept)
{
    if (!usage)
        usage = cached.usage;
    summary = cached.summary;
    checkedAt = cached.checkedAt;
    partial = cached.partial;
    suggestions = kept;
}

// --- The service ---------------------------------------------------------------------------------

/// One running check of a volume: cancelled, it applies nothing more.
struct DiskSpaceService::Check {
    platform::CancelToken token;
    std::unique_ptr<DiskScan> scan;
    std::shared_ptr<DiskScanResult> result;
    bool partial = false;

    void cancel()
    {
        token.cancel();
        if (scan)
            scan->cancel();
    }
    ~Check()
    {
        // The last holder may be the scan's own signal: it goes once that has returned.
        if (scan) {
            scan->cancel();
            scan.release()->deleteLater();
        }
    }
};

DiskSpaceService &DiskSpaceService::shared()
{
    static DiskSpaceService *service = new DiskSpaceService;
    return *service;
}

DiskSpaceService::DiskSpaceService()
    : m_selectedVolume(startupVolume())
{
    auto &center = platform::NotificationCenter::shared();
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount})
        center.addObserver(QString::fromLatin1(name), this, [this](const platform::Notification &) { refreshVolumes(); });
}

DiskSpaceService::~DiskSpaceService()
{
    for (const std::shared_ptr<Check> &check : std::as_const(m_checks))
        check->cancel();
}

QUrl DiskSpaceService::startupVolume()
{
    return platform::fileUrl(MountTable::shared().startupVolume());
}

QString DiskSpaceService::cacheFilePath()
{
    return platform::cacheDir() + QStringLiteral("/FreeUpSpace.json");
}

QUrl DiskSpaceService::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Free Up Space"));
    return url;
}

QString DiskSpaceService::itemCountText(int count)
{
    //: A count of files and folders on the disk-space pages
    return tr("%n items", nullptr, count);
}

const DiskSpaceService::VolumeState &DiskSpaceService::state(const QUrl &volume) const
{
    const auto found = m_states.constFind(volume);
    return found == m_states.cend() ? blankState() : *found;
}

void DiskSpaceService::storeState(const QUrl &volume, VolumeState state)
{
    m_states.insert(volume, std::move(state));
    Q_EMIT stateChanged(volume);
    if (volume == m_selectedVolume)
        Q_EMIT currentStateChanged();
}

void DiskSpaceService::updateState(const QUrl &volume, const std::function<void(VolumeState &)> &change)
{
    VolumeState changed = state(volume);
    change(changed);
    storeState(volume, std::move(changed));
}

void DiskSpaceService::setCurrentState(const VolumeState &state)
{
    storeState(m_selectedVolume, state);
}

void DiskSpaceService::setSelectedVolume(const QUrl &volume)
{
    if (volume == m_selectedVolume)
        return;
    m_selectedVolume = volume;
    Q_EMIT selectedVolumeChanged();
    Q_EMIT currentStateChanged();
}

void DiskSpaceService::refreshVolumes()
{
    // The volume that holds the home comes first, wherever it is mounted (a /home of its own,
    // a home under /srv): it is the space a person runs short of and the one the suggestions cover.
    const QUrl startup = startupVolume();
    const std::optional<QString> startupPath = platform::localPath(startup);
    QList<QUrl> listed{startup};
    MountTable &table = MountTable::shared();
    for (const QUrl &url : VolumesService::localVolumeURLs()) {
        // The table's flag alone: nothing is asked of the volume, so a hung one stalls nothing.
        const std::optional<QString> path = platform::localPath(url);
        if (path && startupPath && MountTable::normalizedPath(*path) == MountTable::normalizedPath(*startupPath))
            continue;
        const std::optional<MountEntry> entry = path ? table.mountEntry(*path) : std::nullopt;
        if (!entry || !entry->isReadOnly)
            listed << url;
    }
    if (listed != m_volumes) {
        m_volumes = listed;
        Q_EMIT volumesChanged();
    }
    if (!m_volumes.contains(m_selectedVolume))
        setSelectedVolume(m_volumes.constFirst());
    const QList<QUrl> known = m_states.keys();
    for (const QUrl &volume : known) {
        if (!m_volumes.contains(volume))
            forget(volume);
    }
}

void DiskSpaceService::forget(const QUrl &volume)
{
    if (const std::shared_ptr<Check> check = m_checks.take(volume))
        check->cancel();
    if (m_states.remove(volume)) {
        Q_EMIT stateChanged(volume);
        if (volume == m_selectedVolume)
            Q_EMIT currentStateChanged();
    }
}

void DiskSpaceService::scanSelectedVolume()
{
    const QUrl volume = m_selectedVolume;
    if (const std::shared_ptr<Check> old = m_checks.take(volume))
        old->cancel();
    updateState(volume, [](VolumeState &state) {
        state.isScanning = true;
        state.progress = {};
    });
    m_trashedDuringScan.insert(volume, {});
    auto check = std::make_shared<Check>();
    m_checks.insert(volume, check);

    const bool isStartup = volume == startupVolume();
    const QString home = homePath();
    QFuture<Start> starting = platform::ThreadPools::run(platform::ThreadPools::utility(), [volume, isStartup, home] {
        Start start{VolumeUsage::readNow(volume), {}, false};
        // Only a test's probe ever answers "not granted" here.
        if (isStartup && !FullDiskAccessState::canOpenAny(FullDiskAccessState::probePaths())) {
            start.excluded = DiskScanner::containerExclusions(home);
            start.partial = true;
        }
        return start;
    });
    platform::whenFinished(starting, this, [this, volume, check](const Start &start) {
        if (check->token.isCancelled())
            return;
        updateState(volume, [&](VolumeState &state) { state.usage = start.usage; });
        check->partial = start.partial;
        startWalk(volume, check, start.excluded);
    });
}

void DiskSpaceService::startWalk(const QUrl &volume, const std::shared_ptr<Check> &check, const QSet<QString> &excluded)
{
    check->scan = DiskScanner::scan(DiskScanner::scanRoot(volume), excluded, kScanWorkers);
    DiskScan *scan = check->scan.get();
    // Weakly: the check owns the scan, and a forgotten check goes with its scan.
    const std::weak_ptr<Check> weak = check;
    connect(scan, &DiskScan::progress, this, [this, volume, weak](const DiskScanner::Progress &progress) {
        const std::shared_ptr<Check> check = weak.lock();
        if (!check || check->token.isCancelled())
            return;
        updateState(volume, [&](VolumeState &state) { state.progress = progress; });
    });
    connect(scan, &DiskScan::finished, this, [this, volume, weak](const std::shared_ptr<DiskScanResult> &result) {
        const std::shared_ptr<Check> check = weak.lock();
        if (!check || check->token.isCancelled())
            return;
        check->result = result;
        // A folder that could not be read leaves the totals short.
        if (result && result->skippedCount > 0)
            check->partial = true;
        const QSet<QUrl> trashed = m_trashedDuringScan.value(volume);
        updateState(volume, [&](VolumeState &state) { state.applyScanResult(result, volume, trashed); });
        findSuggestions(volume, check);
    });
}

void DiskSpaceService::findSuggestions(const QUrl &volume, const std::shared_ptr<Check> &check)
{
    const auto finish = [this, volume, check](const QList<SpaceSuggestion> &found) {
        if (check->token.isCancelled())
            return;
        const QSet<QUrl> trashed = m_trashedDuringScan.take(volume);
        updateState(volume, [&](VolumeState &state) { state.finishScan(found, trashed, check->partial, QDateTime::currentDateTimeUtc()); });
        if (m_checks.value(volume) == check)
            m_checks.remove(volume);
        saveCache();
    };
    if (volume != startupVolume() || !check->result || !check->result->root) {
        finish({});
        return;
    }
    // The tree is the check's own until the suggestions are in: nothing changes it meanwhile.
    QFuture<QList<SpaceSuggestion>> finding =
        platform::ThreadPools::run(platform::ThreadPools::utility(), [result = check->result, token = check->token] {
            std::function<void()> hook;
            {
                QMutexLocker locker(&testHooksLock);
                hook = suggestionsHook;
            }
            if (hook)
                hook();
            if (token.isCancelled())
                return QList<SpaceSuggestion>();
            QList<SpaceSuggestion> found = keepingExisting(SpaceSuggestions::suggestions(result->root, suggestionContext()));
            // What the person reviews is what was there now: a move later takes only that.
            for (SpaceSuggestion &card : found) {
                for (SpaceSuggestion::Item &item : card.items)
                    item.identity = SpaceSuggestion::Identity::at(item.url);
            }
            return found;
        });
    platform::whenFinished(finding, this, finish);
}

DiskSpaceService::Summary DiskSpaceService::summary(DiskNode *root, const QUrl &volume)
{
    Summary summary;
    if (!root)
        return summary;
    summary.scanned = root->size;
    for (const QString &folder : appsFolders())
        summary.apps += sizeAt(root, folder);
    summary.photos = sizeAt(root, userFolder(QStringLiteral("PICTURES"), QStringLiteral("Pictures")));
    summary.trash = sizeAt(root, dataHome() + QStringLiteral("/Trash"));
    // This user's Trash at the volume's top, in both of the forms the freedesktop Trash allows.
    const QString top = platform::localPath(volume).value_or(QString::fromStdString(root->nativePath()));
    const QString uid = QString::number(::getuid());
    for (const QString &name : {QStringLiteral(".Trash-") + uid, QStringLiteral(".Trash/") + uid})
        summary.trash += sizeAt(root, platform::appendingPathComponent(top, name));
    return summary;
}

QList<DiskSpaceService::Segment> DiskSpaceService::segments(const std::optional<QUrl> &volume) const
{
    const VolumeState &volumeState = state(volume.value_or(m_selectedVolume));
    if (!volumeState.usage)
        return {};
    qint64 scanned = 0, apps = 0, photos = 0, trash = 0;
    if (volumeState.summary) {
        scanned = volumeState.summary->scanned;
        apps = volumeState.summary->apps;
        photos = volumeState.summary->photos;
        trash = volumeState.summary->trash;
    } else {
        // While the first check runs: the application folders right below the root.
        scanned = volumeState.progress.bytes;
        const QString root = platform::localPath(volume.value_or(m_selectedVolume)).value_or(QString());
        for (const QString &folder : appsFolders()) {
            if (platform::deletingLastPathComponent(folder) == root)
                apps += volumeState.progress.byTopLevel.value(platform::lastPathComponent(folder), 0);
        }
    }
    const VolumeUsage &usage = *volumeState.usage;
    const QList<Segment> candidates{
        {Segment::Kind::apps, apps},
        {Segment::Kind::documents, std::max<qint64>(0, scanned - apps - photos - trash)},
        {Segment::Kind::photos, photos},
        {Segment::Kind::trash, trash},
        {Segment::Kind::system, usage.system},
        {volumeState.summary ? Segment::Kind::other : Segment::Kind::pending, std::max<qint64>(0, usage.userData - scanned)},
        {Segment::Kind::available, usage.available},
    };
    QList<Segment> shown;
    for (const Segment &segment : candidates) {
        if (segment.bytes > 0 || segment.kind == Segment::Kind::available)
            shown << segment;
    }
    return shown;
}

qint64 DiskSpaceService::reclaimableBytes() const
{
    qint64 total = 0;
    for (const SpaceSuggestion &card : currentState().suggestions) {
        // What belongs to root or to a tool is not Wrenfold's to free.
        if (!movesToTrash(card.kind))
            continue;
        for (const SpaceSuggestion::Item &item : card.items)
            total += item.size;
    }
    return total;
}

void DiskSpaceService::removeItems(const QList<QUrl> &urls, const QUrl &volume)
{
    updateState(volume, [&](VolumeState &state) { state.remove(urls, false); });
}

void DiskSpaceService::noteTrashedDuringCheck(const QUrl &volume, const QList<QUrl> &urls)
{
    const auto running = m_trashedDuringScan.find(volume);
    if (running == m_trashedDuringScan.end())
        return;
    for (const QUrl &url : urls)
        running->insert(url);
}

void DiskSpaceService::noteRestoredDuringCheck(const QUrl &volume, const QList<QUrl> &urls)
{
    const auto running = m_trashedDuringScan.find(volume);
    if (running == m_trashedDuringScan.end())
        return;
    for (const QUrl &url : urls)
        running->remove(url);
}

namespace {

/// What an item takes, as a check counts it (blocks, each inode once) and as the Trash strip
/// does (lengths); never through a link.
struct Footprint {
    qint64 allocated = 0;
    qint64 apparent = 0;
};

void addFootprint(const QByteArray &path, int depth, QSet<std::pair<quint64, quint64>> &seen, Footprint &total)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return;
    if (info.st_nlink > 1 && !S_ISDIR(info.st_mode)) {
        const std::pair<quint64, quint64> inode{quint64(info.st_dev), quint64(info.st_ino)};
        if (seen.contains(inode))
            return;
        seen.insert(inode);
    }
    total.allocated += qint64(info.st_blocks) * 512;
    if (!S_ISDIR(info.st_mode)) {
        total.apparent += qint64(info.st_size);
        return;
    }
    if (depth > 256)
        return;
    const QDir dir(QString::fromLocal8Bit(path));
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        addFootprint(path + '/' + QFile::encodeName(name), depth + 1, seen, total);
}

} // namespace

namespace {

/// Each URL's footprint; reads the disk.
QList<std::pair<QUrl, Footprint>> footprintsNow(const QList<QUrl> &urls)
{
    QList<std::pair<QUrl, Footprint>> measured;
    for (const QUrl &url : urls) {
        const std::optional<QString> path = platform::localPath(url);
        const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
        if (!native)
            continue;
        QSet<std::pair<quint64, quint64>> seen;
        Footprint footprint;
        addFootprint(*native, 0, seen, footprint);
        measured.append({url, footprint});
    }
    return measured;
}

/// The same on the pool.
QFuture<QList<std::pair<QUrl, Footprint>>> measureFootprints(const QList<QUrl> &urls)
{
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [urls] { return footprintsNow(urls); });
}

} // namespace

QUrl DiskSpaceService::volumeWithFiguresHolding(const QUrl &url) const
{
    const QString path = standardizedPath(url);
    QUrl holder;
    qsizetype longest = -1;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        const QString root = standardizedPath(it.key());
        if (it->summary && root.size() > longest && platform::isSameOrInside(path, root)) {
            holder = it.key();
            longest = root.size();
        }
    }
    return holder;
}

void DiskSpaceService::noteBackFromTrash(const QList<QUrl> &urls)
{
    // Nothing is measured for figures no one has: the disk is walked only for a volume checked.
    if (std::ranges::none_of(urls, [this](const QUrl &url) { return !volumeWithFiguresHolding(url).isEmpty(); }))
        return;
    QFuture<QList<std::pair<QUrl, Footprint>>> measuring = measureFootprints(urls);
    platform::whenFinished(measuring, this, [this](const QList<std::pair<QUrl, Footprint>> &measured) {
        QHash<QUrl, QList<std::pair<QUrl, qint64>>> byVolume;
        qint64 apparent = 0;
        for (const auto &[url, footprint] : measured) {
            apparent += footprint.apparent;
            if (const QUrl holder = volumeWithFiguresHolding(url); !holder.isEmpty())
                byVolume[holder].append({url, footprint.allocated});
        }
        for (auto it = byVolume.cbegin(); it != byVolume.cend(); ++it) {
            updateState(it.key(), [&](VolumeState &state) {
                state.putBack(it.value());
                state.changedSinceCheck = true;
            });
            QList<QUrl> back;
            for (const auto &[url, bytes] : it.value())
                back << url;
            noteRestoredDuringCheck(it.key(), back);
        }
        if (m_trashBytes)
            setTrashBytes(std::max<qint64>(0, *m_trashBytes - apparent));
        saveCache();
    });
}

void DiskSpaceService::noteMovedToTrash(const QList<std::pair<QUrl, QUrl>> &pairs)
{
    // Each moved item whose volume has figures, with what it is in the Trash when the tree
    // cannot say what it took.
    QHash<QUrl, QList<QUrl>> byVolume;
    QList<QUrl> toMeasure;
    QHash<QUrl, QUrl> wasOf;
    qint64 knownApparent = 0;
    for (const auto &[was, inTrash] : pairs) {
        const QUrl holder = volumeWithFiguresHolding(was);
        if (holder.isEmpty())
            continue;
        byVolume[holder].append(was);
        const VolumeState &known = state(holder);
        const DiskNode *node = known.result && known.result->root ? known.result->root->node(was) : nullptr;
        if (node) {
            knownApparent += node->apparentSize;
        } else {
            toMeasure << inTrash;
            wasOf.insert(inTrash, was);
        }
    }
    if (byVolume.isEmpty())
        return;
    QFuture<QList<std::pair<QUrl, Footprint>>> measuring = measureFootprints(toMeasure);
    platform::whenFinished(measuring, this, [this, byVolume, wasOf, knownApparent](const QList<std::pair<QUrl, Footprint>> &measured) {
        QHash<QUrl, qint64> bytes;
        qint64 apparent = knownApparent;
        for (const auto &[inTrash, footprint] : measured) {
            bytes.insert(wasOf.value(inTrash), footprint.allocated);
            apparent += footprint.apparent;
        }
        for (auto it = byVolume.cbegin(); it != byVolume.cend(); ++it) {
            updateState(it.key(), [&](VolumeState &volumeState) { volumeState.remove(it.value(), true, bytes); });
            noteTrashedDuringCheck(it.key(), it.value());
        }
        if (m_trashBytes)
            setTrashBytes(*m_trashBytes + apparent);
        saveCache();
    });
}

QFuture<QHash<QUrl, std::pair<qint64, qint64>>> DiskSpaceService::measureBeforeDeletion(const QList<QUrl> &urls) const
{
    QList<QUrl> counted;
    for (const QUrl &url : urls) {
        if (!volumeWithFiguresHolding(url).isEmpty())
            counted << url;
    }
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [counted] {
        QHash<QUrl, std::pair<qint64, qint64>> measured;
        for (const auto &[url, footprint] : footprintsNow(counted))
            measured.insert(url, {footprint.allocated, footprint.apparent});
        return measured;
    });
}

void DiskSpaceService::noteDeleted(const QList<QUrl> &gone, const QHash<QUrl, std::pair<qint64, qint64>> &measured)
{
    QHash<QUrl, QList<QUrl>> byVolume;
    QHash<QUrl, qint64> bytes;
    qint64 fromTrash = 0;
    for (const QUrl &url : gone) {
        const auto found = measured.constFind(url);
        const QUrl holder = volumeWithFiguresHolding(url);
        if (found == measured.cend() || holder.isEmpty())
            continue;
        byVolume[holder].append(url);
        bytes.insert(url, found->first);
        if (isInsideTrash(url))
            fromTrash += found->second;
    }
    for (auto it = byVolume.cbegin(); it != byVolume.cend(); ++it)
        updateState(it.key(), [&](VolumeState &volumeState) { volumeState.remove(it.value(), false, bytes); });
    if (m_trashBytes && fromTrash > 0)
        setTrashBytes(std::max<qint64>(0, *m_trashBytes - fromTrash));
    if (!byVolume.isEmpty())
        saveCache();
}

void DiskSpaceService::pruneMissingItems()
{
    const QUrl volume = m_selectedVolume;
    if (!m_states.contains(volume))
        return;
    QList<QUrl> urls;
    for (const SpaceSuggestion &card : m_states.value(volume).suggestions) {
        for (const SpaceSuggestion::Item &item : card.items)
            urls << item.url;
    }
    if (urls.isEmpty())
        return;
    // A suggested file on a share could take its time: it is looked for off the GUI thread.
    QFuture<QList<QUrl>> checking = platform::ThreadPools::run(platform::ThreadPools::utility(), [urls] {
        QList<QUrl> missing;
        for (const QUrl &url : urls) {
            if (!fileExists(url))
                missing << url;
        }
        return missing;
    });
    platform::whenFinished(checking, this, [this, volume](const QList<QUrl> &missing) {
        if (missing.isEmpty() || !m_states.contains(volume))
            return;
        removeItems(missing, volume);
        saveCache();
    });
}

void DiskSpaceService::restoreCache()
{
    if (m_restoredCache)
        return;
    m_restoredCache = true;
    const QUrl volume = startupVolume();
    if (state(volume).checkedAt)
        return;
    const QString volumePath = platform::localPath(volume).value_or(homePath());
    QFuture<std::optional<Cached>> reading = platform::ThreadPools::run(platform::ThreadPools::utility(), [volumePath] {
        QFile file(cacheFilePath());
        // Ours holds a few hundred suggestions at most: a larger file is none of ours.
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCacheBytes)
            return std::optional<Cached>();
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxCacheBytes), &error);
        Decoded<Cached> cached = Cached::fromJson(document.object());
        const std::optional<Capacity> capacity = capacityOf(volumePath);
        if (error.error != QJsonParseError::NoError || !document.isObject() || !cached
            || !cached->isPlausible(capacity ? capacity->total : 0, QDateTime::currentDateTimeUtc())) {
            qCInfo(lcDiskSpace) << "The disk-space cache does not read; the next check replaces it";
            return std::optional<Cached>();
        }
        cached->suggestions = keepingExisting(cached->suggestions);
        return std::optional<Cached>(std::move(*cached));
    });
    m_readingCache = true;
    platform::whenFinished(reading, this, [this, volume](const std::optional<Cached> &cached) {
        m_readingCache = false;
        // A check of this run finished first: its figures win.
        if (cached && !state(volume).checkedAt)
            updateState(volume, [&](VolumeState &state) { state.applyCached(*cached, cached->suggestions); });
        Q_EMIT cacheRead();
    });
}

void DiskSpaceService::saveCache()
{
    const VolumeState &startup = state(startupVolume());
    if (!startup.usage || !startup.summary || !startup.checkedAt)
        return;
    const Cached cached{*startup.usage, *startup.summary, startup.suggestions, *startup.checkedAt, startup.partial};
    // Writes go one at a time, in order: a move to the Trash and its Undo close together must
    // not leave the older state on disk. One waiting write is enough: the newest replaces it.
    m_waitingCacheWrite = QJsonDocument(cached.toJson()).toJson(QJsonDocument::Compact);
    if (!m_writingCache)
        writeNextCache();
}

void DiskSpaceService::writeNextCache()
{
    std::optional<QByteArray> bytes = std::exchange(m_waitingCacheWrite, std::nullopt);
    if (!bytes) {
        m_writingCache = false;
        return;
    }
    m_writingCache = true;
    QFuture<void> writing = platform::ThreadPools::run(platform::ThreadPools::utility(), [bytes = *bytes] {
        std::function<void(const QByteArray &)> hook;
        {
            QMutexLocker locker(&testHooksLock);
            hook = cacheWriteHook;
        }
        if (hook)
            hook(bytes);
        const QString path = cacheFilePath();
        QDir().mkpath(platform::deletingLastPathComponent(path));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            qCInfo(lcDiskSpace) << "The disk-space cache could not be written:" << file.errorString();
    });
    platform::whenFinished(writing, this, [this] { writeNextCache(); });
}

void DiskSpaceService::setTrashBytes(std::optional<qint64> bytes)
{
    if (bytes == m_trashBytes)
        return;
    m_trashBytes = bytes;
    Q_EMIT trashBytesChanged();
}

void DiskSpaceService::setBootCapacity(std::optional<Capacity> capacity)
{
    if (capacity == m_bootCapacity)
        return;
    m_bootCapacity = capacity;
    Q_EMIT bootCapacityChanged();
}

std::optional<DiskSpaceService::Capacity> DiskSpaceService::capacityOf(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct statvfs info {};
    if (!native || ::statvfs(native->constData(), &info) != 0)
        return std::nullopt;
    const qint64 unit = qint64(info.f_frsize ? info.f_frsize : info.f_bsize);
    return Capacity{qint64(info.f_blocks) * unit, qint64(info.f_bavail) * unit};
}

void DiskSpaceService::refreshTrashSize(const QList<QUrl> &trashFolders)
{
    // A burst of listings walks the Trash at most twice: the walk running, then one more.
    if (m_running) {
        m_pendingFolders = trashFolders;
        return;
    }
    m_running = true;
    Q_EMIT isRefreshingChanged();
    // The home Trash lives on the startup volume, the one that holds the home folder.
    const QString startup = platform::localPath(startupVolume()).value_or(homePath());
    struct Measured {
        qint64 trashBytes = 0;
        std::optional<Capacity> capacity;
    };
    QFuture<Measured> measuring = platform::ThreadPools::run(platform::ThreadPools::utility(), [trashFolders, startup] {
        return Measured{trashContentsAllocated(trashFolders), capacityOf(startup)};
    });
    platform::whenFinished(measuring, this, [this](const Measured &measured) {
        m_running = false;
        setTrashBytes(measured.trashBytes);
        if (measured.capacity)
            setBootCapacity(measured.capacity);
        if (std::optional<QList<QUrl>> pending = std::exchange(m_pendingFolders, std::nullopt))
            refreshTrashSize(*pending);
        else
            Q_EMIT isRefreshingChanged();
    });
}

void DiskSpaceService::setAppsFoldersForTesting(const std::optional<QStringList> &folders)
{
    QMutexLocker locker(&testHooksLock);
    appsFoldersOverride = folders;
}

void DiskSpaceService::setCacheWriteHookForTesting(std::function<void(const QByteArray &)> hook)
{
    QMutexLocker locker(&testHooksLock);
    cacheWriteHook = std::move(hook);
}

void DiskSpaceService::setSuggestionsHookForTesting(std::function<void()> hook)
{
    QMutexLocker locker(&testHooksLock);
    suggestionsHook = std::move(hook);
}

void DiskSpaceService::resetForTesting()
{
    for (const std::shared_ptr<Check> &check : std::as_const(m_checks))
        check->cancel();
    m_checks.clear();
    m_states.clear();
    m_trashedDuringScan.clear();
    m_volumes.clear();
    m_restoredCache = false;
    m_readingCache = false;
    m_trashBytes.reset();
    m_bootCapacity.reset();
    m_selectedVolume = startupVolume();
    Q_EMIT volumesChanged();
    Q_EMIT selectedVolumeChanged();
    Q_EMIT currentStateChanged();
}

} // namespace wf
