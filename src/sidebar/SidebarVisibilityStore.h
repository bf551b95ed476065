#pragma once

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <optional>

namespace wf {

/// The hidden sidebar sections and rows and the order of the Places and Tags rows, one for the
/// whole app. Ids match by exact string. Assigning a field keeps it in memory; save() is what
/// announces it. GUI thread only.
// TODO(stand-in): kept in memory only; the four "Wrenfold.Sidebar.*.v1" keys, the sections whose
// visibility is a setting of their own ("servers", "shared") and the filter that applies all this
// to the built sections come with the sidebar model
class SidebarVisibilityStore : public QObject
{
    Q_OBJECT
public:
    /// Nothing hidden, the default Places order, no Tags order.
    explicit SidebarVisibilityStore(QObject *parent = nullptr);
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

    /// The hidden sections and rows as a workspace records them: "section:" + id and
    /// "item:" + id, sorted.
    QStringList workspaceHiddenKeys() const;
    /// A workspace's choices: each one given replaces its own; hidden keys are split by their
    /// "section:" and "item:" prefixes (any other key is dropped). Saves when either is given.
    void applyWorkspace(const std::optional<QStringList> &hidden, const std::optional<QStringList> &placesOrder);
    /// The edited layout as a whole; always saves.
    void applyLayout(const QSet<QString> &hiddenSections, const QSet<QString> &hiddenItems, const QStringList &placesOrder,
                     const QStringList &tagsOrder);
    /// Announces the fields in force with "Wrenfold.sidebarLayoutDidChange".
    void save();

Q_SIGNALS:
    void hiddenSectionsChanged();
    void hiddenItemsChanged();
    void placesOrderChanged();
    void tagsOrderChanged();

private:
    QSet<QString> m_hiddenSections;
    QSet<QString> m_hiddenItems;
    QStringList m_placesOrder;
    QStringList m_tagsOrder;
};

} // namespace wf
