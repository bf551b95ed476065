#include "sidebar/SidebarVisibilityStore.h"

#include "sidebar/SidebarSections.h"

#include "platform/NotificationCenter.h"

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

} // namespace

SidebarVisibilityStore::SidebarVisibilityStore(QObject *parent)
    : QObject(parent)
    , m_placesOrder(defaultPlacesOrder())
{
}

SidebarVisibilityStore &SidebarVisibilityStore::shared()
{
    static SidebarVisibilityStore store;
    return store;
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

QStringList SidebarVisibilityStore::workspaceHiddenKeys() const
{
    QStringList keys;
    for (const QString &id : m_hiddenSections)
        keys << kSectionPrefix + id;
    for (const QString &id : m_hiddenItems)
        keys << kItemPrefix + id;
    keys.sort();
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

void SidebarVisibilityStore::applyLayout(const QSet<QString> &hiddenSections, const QSet<QString> &hiddenItems,
                                         const QStringList &placesOrder, const QStringList &tagsOrder)
{
    setHiddenSections(hiddenSections);
    setHiddenItems(hiddenItems);
    setPlacesOrder(placesOrder);
    setTagsOrder(tagsOrder);
    save();
}

void SidebarVisibilityStore::save()
{
    platform::NotificationCenter::shared().post(QLatin1String(kSidebarLayoutDidChange));
}

} // namespace wf
