#include "FolderItemCountCache.h"

#include "model/BulkDirectoryReader.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <QtCore/QThread>
#include <QtCore/QLocale>
#include <QtCore/QTimer>

namespace wf {

const QString FolderItemCountCache::kResolvedNotification = QStringLiteral("wrenfoldFolderItemCountsResolved");

FolderItemCountCache &FolderItemCountCache::shared()
{
    // Lives as long as the process.
    static auto *instance = new FolderItemCountCache;
    return *instance;
}

FolderItemCountCache::FolderItemCountCache(Counter counter, QObject *parent)
    : QObject(parent), m_counter(std::move(counter))
{
    m_queue.setObjectName(QStringLiteral("folderItemCounts"));
    m_queue.setMaxThreadCount(kMaxConcurrentCounts);
    m_queue.setThreadPriority(QThread::LowPriority);
    m_queue.setExpiryTimeout(30000);
}

FolderItemCountCache::~FolderItemCountCache()
{
    // A count still running holds `this`; results it posts are dropped with this object.
    m_queue.clear();
    m_queue.waitForDone();
}

std::optional<int> FolderItemCountCache::count(const QUrl &folder, const std::optional<QDateTime> &modified)
{
    const QUrl key = platform::canonicalUrl(folder);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd() && cached->mtime == modified)
        return cached->count; // also none: an unreadable folder waits for a new date
    if (!key.isLocalFile() || m_inFlight.contains(key))
        return std::nullopt;
    m_inFlight.insert(key);
    m_queue.start([this, key, modified] { resolve(key, modified); });
    return std::nullopt;
}

void FolderItemCountCache::resolve(const QUrl &folder, const std::optional<QDateTime> &modified)
{
    const std::optional<int> n = m_counter(folder);
    QMetaObject::invokeMethod(this, [this, n, folder, modified] { store(n, folder, modified); },
                              Qt::QueuedConnection);
}

void FolderItemCountCache::store(std::optional<int> count, const QUrl &folder, const std::optional<QDateTime> &modified)
{
    if (m_cache.size() >= kCacheBound)
        m_cache.clear();
    // The date asked for, not re-read: a folder changed while being counted is counted again
    // on the next request that passes its new date.
    m_cache.insert(folder, Entry{modified, count});
    m_inFlight.remove(folder);
    scheduleAnnounce();
}

void FolderItemCountCache::scheduleAnnounce()
{
    if (m_announcePending)
        return;
    m_announcePending = true;
    QTimer::singleShot(kAnnounceDelay, Qt::PreciseTimer, this, [this] {
        m_announcePending = false;
        platform::NotificationCenter::shared().post(kResolvedNotification);
    });
}

QString FolderItemCountCache::label(int count)
{
    if (count == 1)
        return tr("1 item");
    //: item count
    return tr("%1 items").arg(QLocale().toString(count));
}

std::optional<int> FolderItemCountCache::countItems(const QUrl &folder)
{
    if (!folder.isLocalFile())
        return std::nullopt;
    // No folder is a package here, so none is refused as one. A link at the folder's own path
    // is followed, as the icon it labels shows what the link points to.
    auto opened = BulkDirectoryReader::open(platform::localPathOrEmpty(folder),
                                            BulkDirectoryReader::PathLink::Follow);
    if (!opened)
        return std::nullopt;
    thread_local BulkDirectoryReader reader;
    int visible = 0;
    const auto read = reader.readNames(opened->fd(), [&](std::string_view name, unsigned char) {
        if (name.front() != '.')
            ++visible;
        return true;
    });
    if (!read)
        return std::nullopt;
    return visible;
}

} // namespace wf
