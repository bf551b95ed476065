#include "sidebar/SidebarOrderStore.h"

#include "sidebar/SidebarSections.h"

#include "platform/NotificationCenter.h"

namespace wf {

SidebarOrderStore::SidebarOrderStore(QObject *parent)
    : QObject(parent)
    , m_order(knownSections())
{
}

SidebarOrderStore &SidebarOrderStore::shared()
{
    static SidebarOrderStore store;
    return store;
}

QStringList SidebarOrderStore::knownSections()
{
    return {QStringLiteral("favorites"), QStringLiteral("places"), QStringLiteral("cloud"),   QStringLiteral("browse"),
            QStringLiteral("smart"),     QStringLiteral("projects"), QStringLiteral("shared"), QStringLiteral("external"),
            QStringLiteral("servers"),   QStringLiteral("tags")};
}

void SidebarOrderStore::setOrder(const QStringList &order)
{
    static const QStringList known = knownSections();
    QStringList kept;
    for (const QString &id : order) {
        if (known.contains(id))
            kept << id;
    }
    if (kept == m_order)
        return;
    m_order = kept;
    Q_EMIT orderChanged();
    platform::NotificationCenter::shared().post(QLatin1String(kSidebarLayoutDidChange));
}

} // namespace wf
