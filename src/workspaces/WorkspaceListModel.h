#pragma once

#include "workspaces/WorkspacesService.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>

#include <optional>

namespace wf {

/// The saved workspaces as the manager lists them: the store's list in its own order, only
/// those whose name contains the search (trimmed of spaces and tabs, without letter case) while
/// there is one. Dragging rows reorders the saved list itself, and only while there is no search.
/// Follows every change of the store. GUI thread.
class WorkspaceListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        /// The name of the home folder, for a workspace that shares its name with another.
        SecondLineRole,
        /// Whether the manager's window shows the workspace.
        ActiveRole,
        /// How many of its folders cannot open.
        UnavailableRole,
    };

    explicit WorkspaceListModel(QObject *parent = nullptr);

    /// The search as typed.
    void setSearch(const QString &search);
    QString search() const { return m_search; }
    bool isSearching() const;
    /// The workspace the manager's window shows.
    void setActiveID(const std::optional<QString> &id);
    /// How many folders of each workspace cannot open, by id.
    void setUnavailable(const QHash<QString, int> &counts);

    /// What the list shows.
    const QList<WorkspacesService::Workspace> &shown() const { return m_shown; }
    /// The row of a workspace; -1 when it is not shown.
    int rowOf(const QString &id) const;

    /// The workspaces whose name contains `search` (see above), in stored order. Pure.
    static QList<WorkspacesService::Workspace> filtered(const QList<WorkspacesService::Workspace> &all, const QString &search);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;
    /// Rows never go through the view: a drop moves them in the store, which the list follows.
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

private:
    void reload();

    QString m_search;
    QList<WorkspacesService::Workspace> m_shown;
    std::optional<QString> m_activeID;
    QHash<QString, int> m_unavailable;
};

} // namespace wf
