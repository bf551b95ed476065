#pragma once

#include "sidebar/SidebarSections.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}
class SidebarOrderStore;

/// The hidden sidebar sections and rows and the order of the Places and Tags rows, one for the
/// whole app, and the filter that applies them to the built sections. Ids match by exact
/// string. Assigning a field keeps it in memory (one change signal per field, none for an
/// equal value); save() writes the four "Wrenfold.Sidebar.*.v1" keys and announces. The
/// "servers" and "shared" sections are shown or hidden by settings of their own, read afresh
/// each time. GUI thread only.
class SidebarVisibilityStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    static constexpr char kHiddenSectionsKey[] = "Wrenfold.Sidebar.hiddenSections.v1";
    static constexpr char kHiddenItemsKey[] = "Wrenfold.Sidebar.hiddenItems.v1";
    static constexpr char kPlacesOrderKey[] = "Wrenfold.Sidebar.placesOrder.v1";
    static constexpr char kTagsOrderKey[] = "Wrenfold.Sidebar.tagsOrder.v1";

    /// A section whose visibility is a setting of its own, true when absent or not a boolean.
    struct SettingsBackedSection {
        const char *id;
        const char *key;
    };
    /// "servers" ("Wrenfold.settings.showServersInSidebar") and "shared"
    /// ("Wrenfold.settings.share.showInSidebar").
    static const QList<SettingsBackedSection> &settingsBackedSections();

    /// Loads the four lists from `defaults` (DefaultsStore::shared() when none), each with its
    /// default when absent. `refreshSections` rebuilds the sidebar's sections (default: a fresh
    /// build into the shared SidebarSectionsCache); `notify` announces a save (default: posts
    /// "Wrenfold.sidebarLayoutDidChange"). `order` is the section order that goes with it.
    explicit SidebarVisibilityStore(platform::DefaultsStore *defaults = nullptr, SidebarOrderStore *order = nullptr,
                                    std::function<void()> refreshSections = {}, std::function<void()> notify = {},
                                    QObject *parent = nullptr);
    static SidebarVisibilityStore &shared();

    /// The default order of the Places rows: "home", "desktop", "documents", "downloads",
    /// "music", "pictures", "videos", "mailAttachments", "applications", "network", "trash".
    static QStringList defaultPlacesOrder();

    const QSet<QString> &hiddenSections() const { return m_hiddenSections; }
    void setHiddenSections(const QSet<QString> &ids);
    const QSet<QString> &hiddenItems() const { return m_hiddenItems; }
    void setHiddenItems(const QSet<QString> &ids);
    const QStringList &placesOrder() const { return m_placesOrder; }
    void setPlacesOrder(const QStringList &ids);
    const QStringList &tagsOrder() const { return m_tagsOrder; }
    void setTagsOrder(const QStringList &ids);
    /// Raised by every applyLayout() that changed a section setting.
    int revision() const { return m_revision; }
    SidebarOrderStore &order() const;

    /// A settings-backed section: its setting; any other: not in hiddenSections().
    bool isSectionVisible(const QString &id) const;
    /// The sections as the sidebar shows them: hidden sections and rows left out, Places and
    /// Tags rows in their stored orders. A section left with no rows stays (callers skip it).
    QList<SidebarSection> visibleSections(const QList<SidebarSection> &sections) const;
    /// The rows named in `order` first, in its sequence (an id named twice counts at its first
    /// place), then the others in their given sequence. Pure.
    static QList<SidebarItem> orderedItems(const QList<SidebarItem> &rows, const QStringList &order);

    /// The edited layout as a whole: assigns the fields (the Tags order only when given), writes
    /// each section setting that differs from `settingsBacked` (a missing entry means shown),
    /// and when one did, raises revision() and rebuilds the sections; always saves.
    void applyLayout(const QSet<QString> &hiddenSections, const QSet<QString> &hiddenItems, const QStringList &placesOrder,
                     const std::optional<QStringList> &tagsOrder, const QMap<QString, bool> &settingsBacked);
    /// Writes the four keys (the sets sorted by code point) and announces.
    void save();

    /// The hidden sections and rows as a workspace records them: "section:" + id and
    /// "item:" + id, sorted.
    QStringList workspaceHiddenKeys() const;
    /// A workspace's choices: hidden keys replace both sets (split by their "section:" and
    /// "item:" prefixes, other keys dropped), a Places order replaces the Places order. Saves
    /// when either is given.
    void applyWorkspace(const std::optional<QStringList> &hidden, const std::optional<QStringList> &placesOrder);

Q_SIGNALS:
    void hiddenSectionsChanged();
    void hiddenItemsChanged();
    void placesOrderChanged();
    void tagsOrderChanged();
    void revisionChanged();

private:
    platform::DefaultsStore &defaults() const;

    platform::DefaultsStore *m_defaults;
    SidebarOrderStore *m_order;
    std::function<void()> m_refreshSections;
    std::function<void()> m_notify;
    QSet<QString> m_hiddenSections;
    QSet<QString> m_hiddenItems;
    QStringList m_placesOrder;
    QStringList m_tagsOrder;
    int m_revision = 0;
};

} // namespace wf
