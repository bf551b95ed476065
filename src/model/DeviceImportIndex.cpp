/*
 * Keeps, per device, the set of item locations already present in its import folder. A refresh
 * cancels the device's earlier scan, lists the folder on a pool thread, then compares that list
 * with the items back in this object's continuation. Results pass through setImported(), which
 * bumps the version and signals only on a real difference.
 */
#include "model/DeviceImportIndex.h"

#include "model/DeviceImportScan.h"
#include "model/FileItem.h"
#include "platform/CancelToken.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"

namespace wf {

struct DeviceImportIndex::Scan {
    platform::CancelToken cancel;
    bool running = true;
};

DeviceImportIndex::DeviceImportIndex() = default;
DeviceImportIndex::~DeviceImportIndex() = default;

DeviceImportIndex &DeviceImportIndex::shared()
{
    static DeviceImportIndex *index = new DeviceImportIndex;
    return *index;
}

void DeviceImportIndex::setImported(const QHash<QString, QSet<QUrl>> &imported)
{
    // Keys are stored as given, so they must already be in lower case: isImported() looks up the
    // lower-cased host.
    if (imported == m_imported)
        return;
    m_imported = imported;
    ++m_version;
    Q_EMIT importedChanged();
}

void DeviceImportIndex::setImported(const QSet<QUrl> &urls, const QString &udid)
{
    const QString key = udid.toLower();
    const auto current = m_imported.constFind(key);
    // A device never seen reads as nothing imported, so an empty set for it is no change.
    if (current == m_imported.cend() ? urls.isEmpty() : *current == urls)
        return;
    m_imported.insert(key, urls);
    // Raised before the signal, so a slot that compares versions already sees the new one.
    ++m_version;
    Q_EMIT importedChanged();
}

void DeviceImportIndex::refresh(const QString &udid, const QList<FileItem> &items, const std::optional<QString> &folder)
{
    const QString key = udid.toLower();
    if (const std::shared_ptr<Scan> previous = m_scans.value(key))
        previous->cancel.cancel();
    auto scan = std::make_shared<Scan>();
    // Replaces the earlier scan's entry; that scan stays alive through its own continuation, and
    // its running flag no longer counts in isRefreshing().
    m_scans.insert(key, scan);
    if (!folder) {
        scan->running = false;
        setImported(QSet<QUrl>(), key);
        return;
    }
    const QString path = *folder;
    const platform::CancelToken cancel = scan->cancel;
    auto future = platform::ThreadPools::run(platform::ThreadPools::utility(),
                                             [path, cancel] { return DeviceImport::scanExisting(path, cancel); });
    platform::whenFinished(future, this, [this, key, items, scan](const QList<DeviceImport::Existing> &existing) {
        scan->running = false;
        // A newer refresh owns the device now.
        if (scan->cancel.isCancelled())
            return;
        // Starts with every non-folder item and takes out the new ones: with items A, B and C, of
        // which B is new, A and C remain.
        QSet<QUrl> imported;
        imported.reserve(items.size());
        for (const FileItem &item : items)
            if (!item.isDirectory)
                imported.insert(item.url);
        for (const FileItem &fresh : DeviceImport::newItems(items, existing).items)
            imported.remove(fresh.url);
        setImported(imported, key);
    });
}

bool DeviceImportIndex::isRefreshing(const QString &udid) const
{
    const std::shared_ptr<Scan> scan = m_scans.value(udid.toLower());
    return scan && scan->running;
}

bool DeviceImportIndex::isImported(const QUrl &url) const
{
    if (url.scheme() != u"wrenfold-device" || url.host().isEmpty())
        return false;
    return m_imported.value(url.host().toLower()).contains(url);
}

} // namespace wf
