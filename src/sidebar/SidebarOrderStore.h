#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The order of the sidebar's sections, one for the whole app, stored under
/// "Wrenfold.Sidebar.sectionOrder.v1". The order may hold ids no section has at the moment,
/// lack some, or hold one twice: nothing normalizes it on load; arrangeSectionIDs() makes the
/// order shown. Every write posts "Wrenfold.sidebarLayoutDidChange". GUI thread only.
class SidebarOrderStore : public QObject
{
    Q_OBJECT
public:
    static constexpr char kDefaultsKey[] = "Wrenfold.Sidebar.sectionOrder.v1";

    /// Loads the order from `defaults` (DefaultsStore::shared() when none is given): the
    /// stored string array, else knownSections() when the key is absent or holds anything else.
    explicit SidebarOrderStore(platform::DefaultsStore *defaults = nullptr, QObject *parent = nullptr);
    static SidebarOrderStore &shared();

    /// The ten section ids the sidebar knows, in their default order: "favorites", "places",
    /// "cloud", "browse", "smart", "projects", "shared", "external", "servers", "tags".
    static QStringList knownSections();

    const QStringList &order() const { return m_order; }
    /// Replaces the order with the known ids of `order`, in its order, duplicates kept. A
    /// result equal to the order in force writes and announces nothing.
    void setOrder(const QStringList &order);
    /// Moves `moving` before `target` (after it when `after`) with reorderedSections(); the same
    /// two ids do nothing. Otherwise writes and announces, even when nothing moved.
    void moveSection(const QString &moving, const QString &target, bool after);

    /// The order with `moving` placed before `target` (after it when `after`): the known ids
    /// it lacks appended in table order, then the target and the moving id when still missing;
    /// the first occurrence of the moving id taken out and put at the target's first index
    /// (one past it when `after`). The same two ids give the order unchanged. Pure.
    static QStringList reorderedSections(const QStringList &order, const QString &moving, const QString &target,
                                         bool after);
    /// The order in which to show the `present` sections: the stored ids that are present, in
    /// stored order, each once at its first place (a repeated id would show one section
    /// twice); then each present id the order lacks: "favorites" first, an unknown id last, any
    /// other after its nearest predecessor in the table that is placed already, else first. Pure.
    static QStringList arrangeSectionIDs(const QStringList &present, const QStringList &stored);

Q_SIGNALS:
    void orderChanged();

private:
    /// Assigns, writes and announces.
    void store(const QStringList &order);
    platform::DefaultsStore &defaults() const;

    platform::DefaultsStore *m_defaults;
    QStringList m_order;
};

} // namespace wf
