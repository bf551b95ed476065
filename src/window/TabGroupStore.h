#pragma once

#include "window/TabGroup.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

/// The tab groups of all windows. Membership belongs to folders: a tab is in the group whose
/// folders hold its location's folder key. Every window's state shares shared(); a test gives
/// each window a store of its own. GUI thread only.
// TODO(stand-in): reading and writing the groups under "Wrenfold.tabGroups.v1"; they live in
// memory
class TabGroupStore : public QObject
{
    Q_OBJECT
public:
    explicit TabGroupStore(QObject *parent = nullptr);

    static TabGroupStore &shared();

    /// The key a location is grouped by: the canonical path of a file URL, the fully encoded
    /// string of any other URL as it is ("sftp://h/D" and "sftp://h/D/" differ). Pure.
    static QString folderKey(const QUrl &url);

    /// In creation order.
    const QList<TabGroup> &groups() const { return m_groups; }
    /// An equal list is ignored; a different one signals and rebuilds owners().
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

Q_SIGNALS:
    void groupsChanged();

private:
    void moveFolder(const QUrl &url, const std::optional<QUuid> &to);

    QList<TabGroup> m_groups;
    QHash<QString, int> m_owners;
};

} // namespace wf
