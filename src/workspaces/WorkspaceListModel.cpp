/*
 * Turns the store's workspaces into list rows and turns a finished drag back into a reordering of
 * the store. The rows are a copy that only reload() replaces, on construction, on a new search and
 * on workspacesChanged, so a drop changes the store and leaves the copy alone. The active id and
 * the unavailable counts are held apart from the rows and keyed by id, so they outlast a reload.
 * Reordering depends on isSearching(): without search text, row numbers equal positions in the
 * stored list.
 */
#include "workspaces/WorkspaceListModel.h"

#include "platform/UserFolders.h"
#include "rules/RuleText.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceOutline.h"

#include <QtCore/QMimeData>

namespace wf {

namespace {

using Workspace = WorkspacesService::Workspace;

const QString kMimeType = QStringLiteral("application/x-wrenfold-workspace-ids");

} // namespace

WorkspaceListModel::WorkspaceListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    connect(&WorkspacesService::shared(), &WorkspacesService::workspacesChanged, this, &WorkspaceListModel::reload);
    reload();
}

QList<Workspace> WorkspaceListModel::filtered(const QList<Workspace> &all, const QString &search)
{
    // Both sides are brought to the same Unicode form, so a typed "é" finds a name that stores it
    // as "e" plus a combining accent. A search of only spaces or tabs ends up empty and matches
    // the whole list.
    const QString wanted = ruleText::trimmedBlanks(search, ruleText::Blanks::spacesAndTabs).normalized(QString::NormalizationForm_C);
    if (wanted.isEmpty())
        return all;
    QList<Workspace> found;
    for (const Workspace &workspace : all) {
        if (workspace.name.normalized(QString::NormalizationForm_C).contains(wanted, Qt::CaseInsensitive))
            found << workspace;
    }
    return found;
}

void WorkspaceListModel::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    reload();
}

bool WorkspaceListModel::isSearching() const
{
    // Any text counts, spaces too: the order is only changed on the whole list as it stands.
    return !m_search.isEmpty();
}

void WorkspaceListModel::reload()
{
    // The reset pair must enclose the assignment, since the number and order of rows may both
    // change. Views drop their indexes and selection here.
    beginResetModel();
    m_shown = filtered(WorkspacesService::shared().workspaces(), m_search);
    endResetModel();
}

void WorkspaceListModel::setActiveID(const std::optional<QString> &id)
{
    if (m_activeID == id)
        return;
    m_activeID = id;
    // No roles are named, so views refresh everything in the rows. The check for an empty list
    // avoids a range that ends at row -1.
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1));
}

void WorkspaceListModel::setUnavailable(const QHash<QString, int> &counts)
{
    if (m_unavailable == counts)
        return;
    m_unavailable = counts;
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1));
}

int WorkspaceListModel::rowOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        if (m_shown.at(i).id == id)
            return int(i);
    }
    return -1;
}

int WorkspaceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant WorkspaceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const Workspace &workspace = m_shown.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return workspace.name;
    case IdRole:
        return workspace.id;
    case ActiveRole:
        return m_activeID == workspace.id;
    case UnavailableRole:
        // An id without an entry in the hash reads as 0.
        return m_unavailable.value(workspace.id);
    case Qt::AccessibleDescriptionRole:
        //: What assistive tools read of the workspace this window shows, in the manager's list
        return m_activeID == workspace.id ? tr("Open in this window") : QString();
    case SecondLineRole: {
        const QList<Workspace> &all = WorkspacesService::shared().workspaces();
        // Names are compared exactly and over the whole store, not the shown rows, so a workspace
        // keeps its second line even when the search hides its namesake. The count includes the
        // workspace itself, hence 2 as the threshold.
        const auto same = std::count_if(all.begin(), all.end(), [&](const Workspace &other) { return other.name == workspace.name; });
        if (same < 2)
            return {};
        const std::optional<QUrl> home = WorkspaceOutline(workspace).homeURL();
        return home ? QVariant(WorkspaceLocation(*home, platform::homeFolderPath()).name) : QVariant(QString());
    }
    default:
        return {};
    }
}

Qt::ItemFlags WorkspaceListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (isSearching())
        return flags;
    // Rows can be dragged but not dropped on; only the invalid index, the space around the rows,
    // accepts drops. Views therefore offer places between rows.
    return index.isValid() ? flags | Qt::ItemIsDragEnabled : flags | Qt::ItemIsDropEnabled;
}

Qt::DropActions WorkspaceListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList WorkspaceListModel::mimeTypes() const
{
    return {kMimeType};
}

QMimeData *WorkspaceListModel::mimeData(const QModelIndexList &indexes) const
{
    QStringList ids;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && index.row() < m_shown.size())
            ids << m_shown.at(index.row()).id;
    }
    auto *data = new QMimeData;
    data->setData(kMimeType, ids.join(QLatin1Char('\n')).toUtf8());
    return data;
}

bool WorkspaceListModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int, const QModelIndex &) const
{
    return !isSearching() && action == Qt::MoveAction && data && data->hasFormat(kMimeType);
}

bool WorkspaceListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, 0, parent))
        return false;
    // Dropped on a row: before it; between rows: at that place; below the last: at the end.
    int destination = row;
    // Qt passes row -1 when the drop is not between two rows.
    if (destination < 0)
        destination = parent.isValid() ? parent.row() : int(m_shown.size());
    const QList<Workspace> &all = WorkspacesService::shared().workspaces();
    // Offsets are positions in the stored list, and the destination is counted with the dragged
    // rows still in place. Dragging A between C and D in A, B, C, D gives offset 0 and destination
    // 3. Ids not found in the store add nothing.
    QList<qsizetype> offsets;
    for (const QByteArray &id : data->data(kMimeType).split('\n')) {
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all.at(i).id == QString::fromUtf8(id))
                offsets << i;
        }
    }
    if (offsets.isEmpty())
        return false;
    WorkspacesService::shared().move(offsets, destination);
    return true;
}

bool WorkspaceListModel::removeRows(int, int, const QModelIndex &)
{
    // Qt's views ask for the dragged rows to be removed after a move; refusing leaves that to the
    // store.
    return false;
}

} // namespace wf
