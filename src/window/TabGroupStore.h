#pragma once

#include "window/TabGroup.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The tab groups of all windows. Membership belongs to folders: a tab is in the group whose
/// folders hold its location's folder key. Every window's state shares shared(); a test gives
/// each window a store of its own.
///
/// Kept under "Wrenfold.tabGroups.v1" as data: the compact JSON array of the groups, in order.
/// Read once, when the store is made (changes another process makes are not followed), and
/// written whole after every change to a different list. A stored value that does not read
/// gives no groups at all, and is kept under "Wrenfold.tabGroups.v1.unreadable" before the
/// first write replaces it. GUI thread only.
class TabGroupStore : public QObject
{
    Q_OBJECT
public:
    static constexpr char kKey[] = "Wrenfold.tabGroups.v1";

    /// Reads the groups kept in `defaults`; without a store the groups live in memory only.
    /// Never writes.
    explicit TabGroupStore(platform::DefaultsStore *defaults = nullptr, QObject *parent = nullptr);

    /// The store over the process's settings store.
    static TabGroupStore &shared();

    /// The key a location is grouped by: the canonical path of a file URL, the fully encoded
    /// string of any other URL as it is ("sftp://h/D" and "sftp://h/D/" differ). Keys are
    /// compared as whole strings: two names that differ only in Unicode normalisation are two
    /// folders. Pure.
    static QString folderKey(const QUrl &url);

    /// In creation order.
    const QList<TabGroup> &groups() const { return m_groups; }
    /// An equal list is ignored: nothing is written and nobody is told. A different one is
    /// stored, rebuilds owners(), is written, then signalled.
    void setGroups(const QList<TabGroup> &groups);
    /// Folder key to the index of the first group that lists it.
    const QHash<QString, int> &owners() const { return m_owners; }

    /// The group owning the location's folder key, if any.
    std::optional<TabGroup> group(const QUrl &url) const;
    /// The location's key leaves every group and joins the end of group `id`'s folders; groups
    /// left without folders are dropped. An unknown id only takes the key out.
    void assign(const QUrl &url, const QUuid &id);
    /// The location's key leaves every group; groups left without folders are dropped.
    void unassign(const QUrl &url);

    /// Writes every group to the settings store; nothing without one.
    void save();

Q_SIGNALS:
    void groupsChanged();

private:
    void moveFolder(const QUrl &url, const std::optional<QUuid> &to);
    void rebuildOwners();

    QPointer<platform::DefaultsStore> m_defaults;
    QList<TabGroup> m_groups;
    QHash<QString, int> m_owners;
};

} // namespace wf
