#include "network/VolumesCache.h"

#include "model/MountSizes.h"
#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "network/VolumesService.h"
#include "platform/FolderEventSource.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QMetaObject>

namespace wf {

/// The watch of the label folder, or of its parent while the folder does not exist (udev makes
/// it with the first labelled disk). Its listener runs on the event source's thread and only
/// posts a call to the cache: the cache ends the watch before it goes, and a watch never calls
/// after it ended.
struct VolumesCache::LabelWatch {
    platform::FolderWatch watch;
    bool onLabelFolder = false;
};

VolumesCache::VolumesCache(MountTable *table, Sources sources, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_sources(std::move(sources))
    , m_readHook(std::make_shared<std::function<void(quint64)>>())
    , m_labelWatch(std::make_unique<LabelWatch>())
{
    platform::NotificationCenter &bus = platform::NotificationCenter::shared();
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount, MountSizes::kDidChange})
        m_observers.append(bus.addObserver(QLatin1String(name), this, [this](const platform::Notification &) { refresh(); }));
    watchLabels();
    refresh();
}

VolumesCache::~VolumesCache()
{
    // First, so that no listener posts to a cache on its way out.
    m_labelWatch.reset();
    for (const platform::NotificationCenter::ObserverId token : std::as_const(m_observers))
        platform::NotificationCenter::shared().removeObserver(token);
}

VolumesCache &VolumesCache::shared()
{
    MountWatcher::shared();
    static VolumesCache *cache = new VolumesCache();
    return *cache;
}

void VolumesCache::setReadHookForTesting(std::function<void(quint64)> hook)
{
    // A new holder: a refresh already out keeps the hook it started with.
    m_readHook = std::make_shared<std::function<void(quint64)>>(std::move(hook));
}

void VolumesCache::watchLabels()
{
    const QString folder = m_sources.labelFolder;
    const auto listen = [this](bool labelFolder) {
        return [this, labelFolder](platform::FolderEventSource::Event event) {
            // The event source's thread: hand over, touch nothing here.
            const bool ended = event == platform::FolderEventSource::Event::watchEnded;
            QMetaObject::invokeMethod(this, [this, labelFolder, ended] {
                // The parent told of a change: the label folder may be there now. The label
                // folder gone: back to its parent.
                if (ended) {
                    m_labelWatch->watch.reset();
                    m_labelWatch->onLabelFolder = false;
                }
                if (!labelFolder || ended)
                    watchLabels();
                refresh();
            }, Qt::QueuedConnection);
        };
    };
    platform::FolderEventSource &source = platform::FolderEventSource::shared();
    if (m_labelWatch->onLabelFolder && m_labelWatch->watch.isActive())
        return;
    // /dev is the kernel's devtmpfs: looking these folders up never waits for a disk.
    if (auto watch = source.addWatch(folder, listen(true))) {
        m_labelWatch->watch = std::move(*watch);
        m_labelWatch->onLabelFolder = true;
        return;
    }
    m_labelWatch->onLabelFolder = false;
    if (auto watch = source.addWatch(platform::deletingLastPathComponent(folder), listen(false)))
        m_labelWatch->watch = std::move(*watch);
    else
        m_labelWatch->watch.reset();
}

void VolumesCache::refresh()
{
    // The label folder may have come since (udev makes it, and /dev/disk, with the first disk).
    if (!m_labelWatch->onLabelFolder)
        watchLabels();
    const quint64 generation = ++m_started;
    ++m_pending;
    MountTable *table = m_table;
    const Sources sources = m_sources;
    const std::shared_ptr<std::function<void(quint64)>> hook = m_readHook;
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [table, sources, hook, generation] {
        MountTable &read = table ? *table : MountTable::shared();
        QList<Volume> volumes = VolumesService::mountedVolumes(read.entries(true), sources);
        if (*hook)
            (*hook)(generation);
        return volumes;
    }), this, [this, generation](const QList<Volume> &volumes) { apply(generation, volumes); });
}

void VolumesCache::apply(quint64 generation, const QList<Volume> &volumes)
{
    --m_pending;
    // A refresh that comes back after a newer one was applied read an older table.
    if (generation <= m_applied)
        return;
    m_applied = generation;
    if (volumes == m_volumes)
        return;
    m_volumes = volumes;
    Q_EMIT volumesChanged();
}

} // namespace wf
