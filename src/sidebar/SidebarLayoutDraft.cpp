#include "sidebar/SidebarLayoutDraft.h"

#include "platform/Paths.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarVisibilityStore.h"

namespace wf {

namespace {

template<typename T>
void assign(SidebarLayoutDraft *draft, T &field, const T &value, void (SidebarLayoutDraft::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(draft->*changed)();
}

/// `ids` with `id` taken out when visible, put in when hidden.
QSet<QString> withVisibility(QSet<QString> ids, const QString &id, bool visible)
{
    if (visible)
        ids.remove(id);
    else
        ids.insert(id);
    return ids;
}

QUrl standardized(const QUrl &url)
{
    return url.isLocalFile() ? platform::canonicalUrl(url) : url.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
}

} // namespace

SidebarLayoutDraft::SidebarLayoutDraft(const SidebarVisibilityStore &visibility, const SidebarOrderStore &order,
                                       const PinnedItemsService &pinned, QObject *parent)
    : QObject(parent)
{
    m_values.sectionOrder = order.order();
    m_values.hiddenSections = visibility.hiddenSections();
    m_values.hiddenItems = visibility.hiddenItems();
    m_values.placesOrder = visibility.placesOrder();
    m_values.tagsOrder = visibility.tagsOrder();
    for (const SidebarVisibilityStore::SettingsBackedSection &section : SidebarVisibilityStore::settingsBackedSections())
        m_values.settingsBacked.insert(QLatin1String(section.id), visibility.isSectionVisible(QLatin1String(section.id)));
    m_values.pins = pinned.items();
    m_original = m_values;
}

void SidebarLayoutDraft::setSectionOrder(const QStringList &ids)
{
    assign(this, m_values.sectionOrder, ids, &SidebarLayoutDraft::sectionOrderChanged);
}

void SidebarLayoutDraft::setHiddenSections(const QSet<QString> &ids)
{
    assign(this, m_values.hiddenSections, ids, &SidebarLayoutDraft::hiddenSectionsChanged);
}

void SidebarLayoutDraft::setHiddenItems(const QSet<QString> &ids)
{
    assign(this, m_values.hiddenItems, ids, &SidebarLayoutDraft::hiddenItemsChanged);
}

void SidebarLayoutDraft::setPlacesOrder(const QStringList &ids)
{
    assign(this, m_values.placesOrder, ids, &SidebarLayoutDraft::placesOrderChanged);
}

void SidebarLayoutDraft::setTagsOrder(const QStringList &ids)
{
    assign(this, m_values.tagsOrder, ids, &SidebarLayoutDraft::tagsOrderChanged);
}

void SidebarLayoutDraft::setSettingsBacked(const QMap<QString, bool> &shown)
{
    assign(this, m_values.settingsBacked, shown, &SidebarLayoutDraft::settingsBackedChanged);
}

void SidebarLayoutDraft::setPins(const QList<QUrl> &pins)
{
    assign(this, m_values.pins, pins, &SidebarLayoutDraft::pinsChanged);
}

bool SidebarLayoutDraft::isSectionShown(const QString &id) const
{
    if (const auto entry = m_values.settingsBacked.constFind(id); entry != m_values.settingsBacked.cend())
        return *entry;
    return !m_values.hiddenSections.contains(id);
}

void SidebarLayoutDraft::setSection(const QString &id, bool visible)
{
    if (m_values.settingsBacked.contains(id)) {
        QMap<QString, bool> shown = m_values.settingsBacked;
        shown.insert(id, visible);
        setSettingsBacked(shown);
        return;
    }
    setHiddenSections(withVisibility(m_values.hiddenSections, id, visible));
}

void SidebarLayoutDraft::showSection(const QString &id)
{
    setSection(id, true);
    QStringList order = m_values.sectionOrder;
    order.removeAll(id);
    order.append(id);
    setSectionOrder(order);
}

void SidebarLayoutDraft::setItem(const QString &id, bool visible)
{
    setHiddenItems(withVisibility(m_values.hiddenItems, id, visible));
}

void SidebarLayoutDraft::removePin(const QUrl &url)
{
    const QUrl gone = standardized(url);
    QList<QUrl> pins = m_values.pins;
    pins.removeIf([&gone](const QUrl &pin) { return standardized(pin) == gone; });
    setPins(pins);
}

void SidebarLayoutDraft::movePin(const QUrl &url, const QUrl &before)
{
    const QUrl moving = standardized(url);
    const auto found = std::find_if(m_values.pins.cbegin(), m_values.pins.cend(),
                                    [&moving](const QUrl &pin) { return standardized(pin) == moving; });
    if (found == m_values.pins.cend())
        return;
    const QUrl target = standardized(before);
    if (target == moving)
        return;
    const QUrl stored = *found;
    QList<QUrl> pins = m_values.pins;
    pins.removeIf([&moving](const QUrl &pin) { return standardized(pin) == moving; });
    const auto at = std::find_if(pins.cbegin(), pins.cend(), [&target](const QUrl &pin) { return standardized(pin) == target; });
    pins.insert(at - pins.cbegin(), stored);
    setPins(pins);
}

void SidebarLayoutDraft::resetToDefaults()
{
    setSectionOrder(SidebarOrderStore::knownSections());
    setHiddenSections({});
    setHiddenItems({});
    setPlacesOrder(SidebarVisibilityStore::defaultPlacesOrder());
    setTagsOrder({});
    QMap<QString, bool> shown = m_values.settingsBacked;
    for (bool &visible : shown)
        visible = true;
    setSettingsBacked(shown);
}

QStringList SidebarLayoutDraft::movedID(const QString &id, const QStringList &ids, const std::optional<QString> &before)
{
    QStringList moved = ids;
    moved.removeAll(id);
    const qsizetype at = before ? moved.indexOf(*before) : -1;
    if (at < 0)
        moved.append(id);
    else
        moved.insert(at, id);
    return moved;
}

void SidebarLayoutDraft::commit(SidebarVisibilityStore &visibility, SidebarOrderStore &order,
                                PinnedItemsService &pinned) const
{
    if (m_values == m_original)
        return;
    if (m_values.pins != m_original.pins)
        pinned.setItems(m_values.pins);
    if (m_values.sectionOrder != m_original.sectionOrder)
        order.setOrder(m_values.sectionOrder);
    visibility.applyLayout(m_values.hiddenSections, m_values.hiddenItems, m_values.placesOrder, m_values.tagsOrder,
                           m_values.settingsBacked);
}

} // namespace wf
