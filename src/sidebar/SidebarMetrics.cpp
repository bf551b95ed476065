#include "sidebar/SidebarMetrics.h"

#include "platform/DefaultsStore.h"


namespace wf {

std::optional<SidebarIconSize> sidebarIconSizeFromRawValue(qint64 raw)
{
    switch (raw) {
    case 1: return SidebarIconSize::small;
    case 2: return SidebarIconSize::medium;
    case 3: return SidebarIconSize::large;
    default: return std::nullopt;
    }
}

SidebarMetrics &SidebarMetrics::shared()
{
    static SidebarMetrics *metrics = new SidebarMetrics;
    return *metrics;
}

SidebarMetrics::SidebarMetrics(platform::DefaultsStore *defaults, bool observe, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults ? defaults : &platform::DefaultsStore::shared())
    , m_size(sizeFromSetting(*m_defaults))
{
    if (!observe)
        return;
    // The file store announces another process's writes on its own thread: the refresh is
    // queued to this one, and reads the setting again there.
    connect(m_defaults, &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(kIconSizeKey) && m_defaults)
            setSize(sizeFromSetting(*m_defaults));
    }, Qt::QueuedConnection);
}

SidebarIconSize SidebarMetrics::sizeFromSetting(const platform::DefaultsStore &defaults)
{
    switch (defaults.intValue(QLatin1String(kIconSizeKey)).value_or(0)) {
    case 1: return SidebarIconSize::small;
    case 3: return SidebarIconSize::large;
    default: return SidebarIconSize::medium;
    }
}

void SidebarMetrics::setSize(SidebarIconSize size)
{
    if (size == m_size)
        return;
    m_size = size;
    Q_EMIT sizeChanged();
}

} // namespace wf
