#include "sidebar/SidebarOrderStore.h"

#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarStoredLists.h"

#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"

namespace wf {

SidebarOrderStore::SidebarOrderStore(platform::DefaultsStore *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_order(storedStringList(this->defaults(), QLatin1String(kDefaultsKey)).value_or(knownSections()))
{
}

SidebarOrderStore &SidebarOrderStore::shared()
{
    static SidebarOrderStore store;
    return store;
}

platform::DefaultsStore &SidebarOrderStore::defaults() const
{
    return m_defaults ? *m_defaults : platform::DefaultsStore::shared();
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
    store(kept);
}

void SidebarOrderStore::moveSection(const QString &moving, const QString &target, bool after)
{
    if (moving == target)
        return;
    store(reorderedSections(m_order, moving, target, after));
}

void SidebarOrderStore::store(const QStringList &order)
{
    const bool changed = order != m_order;
    m_order = order;
    if (changed)
        Q_EMIT orderChanged();
    defaults().set(QLatin1String(kDefaultsKey), order);
    platform::NotificationCenter::shared().post(QLatin1String(kSidebarLayoutDidChange));
}

QStringList SidebarOrderStore::reorderedSections(const QStringList &order, const QString &moving, const QString &target,
                                                 bool after)
{
    if (moving == target)
        return order;
    QStringList result = order;
    for (const QString &id : knownSections()) {
        if (!result.contains(id))
            result << id;
    }
    if (!result.contains(target))
        result << target;
    if (!result.contains(moving))
        result << moving;
    result.removeAt(result.indexOf(moving));
    const qsizetype at = result.indexOf(target);
    if (at < 0)
        result << moving;
    else
        result.insert(after ? at + 1 : at, moving);
    return result;
}

QStringList SidebarOrderStore::arrangeSectionIDs(const QStringList &present, const QStringList &stored)
{
    QStringList result;
    for (const QString &id : stored) {
        if (present.contains(id) && !result.contains(id))
            result << id;
    }
    const QStringList known = knownSections();
    for (const QString &id : present) {
        if (result.contains(id))
            continue;
        const qsizetype position = known.indexOf(id);
        if (position < 0) {
            result << id;
            continue;
        }
        qsizetype at = 0;
        for (qsizetype before = position - 1; before >= 0; --before) {
            if (const qsizetype placed = result.indexOf(known.at(before)); placed >= 0) {
                at = placed + 1;
                break;
            }
        }
        result.insert(at, id);
    }
    return result;
}

} // namespace wf
