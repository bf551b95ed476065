#include "sidebar/SidebarVisibilityStore.h"

#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/SidebarStoredLists.h"

#include "share/ShareLinkService.h"

#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"

#include <QtCore/QHash>

#include <algorithm>

namespace wf {

namespace {

const QString kSectionPrefix = QStringLiteral("section:");
const QString kItemPrefix = QStringLiteral("item:");

template<typename T>
void assign(SidebarVisibilityStore *self, T &field, const T &value, void (SidebarVisibilityStore::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(self->*changed)();
}

QSet<QString> toSet(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

/// Sorted by code point: QString compares UTF-16 units, the same order for the ids stored.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

bool settingValue(const platform::DefaultsStore &defaults, const char *key)
{
    return defaults.boolValue(QLatin1String(key)).value_or(true);
}

} // namespace

const QList<SidebarVisibilityStore::SettingsBackedSection> &SidebarVisibilityStore::settingsBackedSections()
{
    static const QList<SettingsBackedSection> sections{
        {"servers", kShowServersInSidebarKey},
        {"shared", ShareLinkService::kShowInSidebarKey},
    };
    return sections;
}

SidebarVisibilityStore::SidebarVisibilityStore(platform::DefaultsStore *defaults, SidebarOrderStore *order,
                                               std::function<void()> refreshSections, std::function<void()> notify,
                                               QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_order(order)
    , m_refreshSections(refreshSections ? std::move(refreshSections)
                                        : [] { SidebarSectionsCache::shared().setSections(buildSidebarSections()); })
    , m_notify(notify ? std::move(notify)
                      : [] { platform::NotificationCenter::shared().post(QLatin1String(kSidebarLayoutDidChange)); })
{
    const platform::DefaultsStore &store = this->defaults();
    m_hiddenSections = toSet(storedStringList(store, QLatin1String(kHiddenSectionsKey)).value_or(QStringList()));
    m_hiddenItems = toSet(storedStringList(store, QLatin1String(kHiddenItemsKey)).value_or(QStringList()));
    m_placesOrder = storedStringList(store, QLatin1String(kPlacesOrderKey)).value_or(defaultPlacesOrder());
    m_tagsOrder = storedStringList(store, QLatin1String(kTagsOrderKey)).value_or(QStringList());
}

SidebarVisibilityStore &SidebarVisibilityStore::shared()
{
    static SidebarVisibilityStore store(nullptr, &SidebarOrderStore::shared());
    return store;
}

platform::DefaultsStore &SidebarVisibilityStore::defaults() const
{
    return m_defaults ? *m_defaults : platform::DefaultsStore::shared();
}

SidebarOrderStore &SidebarVisibilityStore::order() const
{
    return m_order ? *m_order : SidebarOrderStore::shared();
}

QStringList SidebarVisibilityStore::defaultPlacesOrder()
{
    // "applications" has no row on this desktop; it stays so that stored orders keep their
    // meaning.
    return {QStringLiteral("home"),      QStringLiteral("desktop"),  QStringLiteral("documents"),
            QStringLiteral("downloads"), QStringLiteral("music"),    QStringLiteral("pictures"),
            QStringLiteral("videos"),    QStringLiteral("mailAttachments"), QStringLiteral("applications"),
            QStringLiteral("network"),   QStringLiteral("trash")};
}

void SidebarVisibilityStore::setHiddenSections(const QSet<QString> &ids)
{
    assign(this, m_hiddenSections, ids, &SidebarVisibilityStore::hiddenSectionsChanged);
}

void SidebarVisibilityStore::setHiddenItems(const QSet<QString> &ids)
{
    assign(this, m_hiddenItems, ids, &SidebarVisibilityStore::hiddenItemsChanged);
}

void SidebarVisibilityStore::setPlacesOrder(const QStringList &ids)
{
    assign(this, m_placesOrder, ids, &SidebarVisibilityStore::placesOrderChanged);
}

void SidebarVisibilityStore::setTagsOrder(const QStringList &ids)
{
    assign(this, m_tagsOrder, ids, &SidebarVisibilityStore::tagsOrderChanged);
}

bool SidebarVisibilityStore::isSectionVisible(const QString &id) const
{
    for (const SettingsBackedSection &section : settingsBackedSections()) {
        if (id == QLatin1String(section.id))
            return settingValue(defaults(), section.key);
    }
    return !m_hiddenSections.contains(id);
}

QList<SidebarSection> SidebarVisibilityStore::visibleSections(const QList<SidebarSection> &sections) const
{
    QList<SidebarSection> shown;
    for (const SidebarSection &section : sections) {
        if (m_hiddenSections.contains(section.id))
            continue;
        SidebarSection kept{section.id, section.title, {}};
        for (const SidebarItem &item : section.items) {
            if (!m_hiddenItems.contains(item.id))
                kept.items << item;
        }
        if (section.id == QLatin1String("places"))
            kept.items = orderedItems(kept.items, m_placesOrder);
        else if (section.id == QLatin1String("tags"))
            kept.items = orderedItems(kept.items, m_tagsOrder);
        shown << kept;
    }
    return shown;
}

QList<SidebarItem> SidebarVisibilityStore::orderedItems(const QList<SidebarItem> &rows, const QStringList &order)
{
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < order.size(); ++i)
        positions.insert(order.at(i), positions.value(order.at(i), i));
    std::vector<std::pair<qsizetype, qsizetype>> keys; // (key, given position)
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.emplace_back(positions.value(rows.at(i).id, order.size() + i), i);
    std::sort(keys.begin(), keys.end());
    QList<SidebarItem> result;
    result.reserve(rows.size());
    for (const auto &[key, index] : keys)
        result << rows.at(index);
    return result;
}

void SidebarVisibilityStore::applyLayout(const QSet<QString> &hiddenSections, const QSet<QString> &hiddenItems,
                                         const QStringList &placesOrder, const std::optional<QStringList> &tagsOrder,
                                         const QMap<QString, bool> &settingsBacked)
{
    setHiddenSections(hiddenSections);
    setHiddenItems(hiddenItems);
    setPlacesOrder(placesOrder);
    if (tagsOrder)
        setTagsOrder(*tagsOrder);
    bool settingChanged = false;
    platform::DefaultsStore &store = defaults();
    for (const SettingsBackedSection &section : settingsBackedSections()) {
        const bool wanted = settingsBacked.value(QLatin1String(section.id), true);
        if (settingValue(store, section.key) == wanted)
            continue;
        store.setBool(QLatin1String(section.key), wanted);
        settingChanged = true;
    }
    if (settingChanged) {
        ++m_revision;
        Q_EMIT revisionChanged();
        m_refreshSections();
    }
    save();
}

void SidebarVisibilityStore::save()
{
    platform::DefaultsStore &store = defaults();
    store.set(QLatin1String(kHiddenSectionsKey), sorted(m_hiddenSections));
    store.set(QLatin1String(kHiddenItemsKey), sorted(m_hiddenItems));
    store.set(QLatin1String(kPlacesOrderKey), m_placesOrder);
    store.set(QLatin1String(kTagsOrderKey), m_tagsOrder);
    m_notify();
}

QStringList SidebarVisibilityStore::workspaceHiddenKeys() const
{
    QStringList keys;
    for (const QString &id : m_hiddenSections)
        keys << kSectionPrefix + id;
    for (const QString &id : m_hiddenItems)
        keys << kItemPrefix + id;
    std::sort(keys.begin(), keys.end());
    return keys;
}

void SidebarVisibilityStore::applyWorkspace(const std::optional<QStringList> &hidden,
                                            const std::optional<QStringList> &placesOrder)
{
    if (hidden) {
        QSet<QString> sections, items;
        for (const QString &key : *hidden) {
            if (key.startsWith(kSectionPrefix))
                sections << key.mid(kSectionPrefix.size());
            else if (key.startsWith(kItemPrefix))
                items << key.mid(kItemPrefix.size());
        }
        setHiddenSections(sections);
        setHiddenItems(items);
    }
    if (placesOrder)
        setPlacesOrder(*placesOrder);
    if (hidden || placesOrder)
        save();
}

} // namespace wf
