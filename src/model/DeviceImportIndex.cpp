#include "model/DeviceImportIndex.h"

namespace wf {

DeviceImportIndex &DeviceImportIndex::shared()
{
    static DeviceImportIndex *index = new DeviceImportIndex;
    return *index;
}

void DeviceImportIndex::setImported(const QHash<QString, QSet<QUrl>> &imported)
{
    if (imported == m_imported)
        return;
    m_imported = imported;
    ++m_version;
    Q_EMIT importedChanged();
}

bool DeviceImportIndex::isImported(const QUrl &url) const
{
    if (url.scheme() != u"wrenfold-device" || url.host().isEmpty())
        return false;
    return m_imported.value(url.host()).contains(url);
}

} // namespace wf
