#pragma once

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

class PinnedItemsService;
class SidebarOrderStore;
class SidebarVisibilityStore;

/// The sidebar's order, visibility and pins as the editor sees them. Equal when every field
/// is: the lists element by element, the sets as sets, the map key by key, the pins by URL
/// equality (nothing standardized).
struct SidebarLayoutSnapshot {
    QStringList sectionOrder;
    QSet<QString> hiddenSections; ///< without the settings-backed sections
    QSet<QString> hiddenItems;
    QStringList placesOrder;
    QStringList tagsOrder;
    QMap<QString, bool> settingsBacked; ///< "servers" and "shared": whether each is shown
    QList<QUrl> pins;
    friend bool operator==(const SidebarLayoutSnapshot &, const SidebarLayoutSnapshot &) = default;
};

/// The sidebar's order, visibility and pins while the sidebar is being edited: a working copy
/// of the three stores that the editor changes, written back only by commit(); a draft that
/// is dropped leaves the stores as they were. Each field has one change signal, none for an
/// equal value. GUI thread only.
class SidebarLayoutDraft : public QObject
{
    Q_OBJECT
public:
    using Snapshot = SidebarLayoutSnapshot;

    /// Copies the stores' current values (the settings-backed sections as the visibility store
    /// shows them); they are also the original.
    SidebarLayoutDraft(const SidebarVisibilityStore &visibility, const SidebarOrderStore &order,
                       const PinnedItemsService &pins, QObject *parent = nullptr);

    /// The values the draft started from; never changed.
    const Snapshot &original() const { return m_original; }
    /// The values being edited.
    const Snapshot &snapshot() const { return m_values; }

    const QStringList &sectionOrder() const { return m_values.sectionOrder; }
    void setSectionOrder(const QStringList &ids);
    const QSet<QString> &hiddenSections() const { return m_values.hiddenSections; }
    void setHiddenSections(const QSet<QString> &ids);
    const QSet<QString> &hiddenItems() const { return m_values.hiddenItems; }
    void setHiddenItems(const QSet<QString> &ids);
    const QStringList &placesOrder() const { return m_values.placesOrder; }
    void setPlacesOrder(const QStringList &ids);
    const QStringList &tagsOrder() const { return m_values.tagsOrder; }
    void setTagsOrder(const QStringList &ids);
    const QMap<QString, bool> &settingsBacked() const { return m_values.settingsBacked; }
    void setSettingsBacked(const QMap<QString, bool> &shown);
    const QList<QUrl> &pins() const { return m_values.pins; }
    void setPins(const QList<QUrl> &pins);

    /// A settings-backed section: its entry; any other: not hidden.
    bool isSectionShown(const QString &id) const;
    /// A settings-backed section changes only its entry; any other joins or leaves the hidden set.
    void setSection(const QString &id, bool visible);
    /// Shows the section and moves it to the end of the order.
    void showSection(const QString &id);
    void setItem(const QString &id, bool visible);
    /// Drops every pin whose standardized URL is the standardized `url`.
    void removePin(const QUrl &url);
    /// Puts the pin that is `url` (standardized) before `before`, exactly as it is stored, or at
    /// the end when `before` is not pinned. Nothing when `url` is not pinned or is the target.
    void movePin(const QUrl &url, const QUrl &before);
    /// Every section and row shown, the default section and Places orders, no Tags order, both
    /// settings-backed sections shown. The pins stay.
    void resetToDefaults();

    /// `ids` without `id`, then `id` put at the first place of `before`, or appended when
    /// there is no such target. Pure.
    static QStringList movedID(const QString &id, const QStringList &ids, const std::optional<QString> &before);

    /// Writes what differs from the original, and nothing when nothing does: changed pins
    /// replace the pinned items, a changed section order replaces the order, then the whole
    /// visibility part goes to the visibility store. The stores' values at this moment are
    /// not consulted, so another window's commit in between is overwritten.
    void commit(SidebarVisibilityStore &visibility, SidebarOrderStore &order, PinnedItemsService &pinned) const;

Q_SIGNALS:
    void sectionOrderChanged();
    void hiddenSectionsChanged();
    void hiddenItemsChanged();
    void placesOrderChanged();
    void tagsOrderChanged();
    void settingsBackedChanged();
    void pinsChanged();

private:
    Snapshot m_values;
    Snapshot m_original;
};

} // namespace wf
