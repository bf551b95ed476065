/*
 * Presents the folder tree to assistive tools as a flat list of its shown rows. One interface
 * stands for the widget and hands out one per folder, which finds its row by URL each time it is
 * asked. The tree reports moves and row changes through currentChanged() and rowsChanged(), which
 * turn them into Qt accessibility events. Child numbers in both directions come from shownRows(),
 * so an event and a lookup agree on which row is meant. The factory has to be installed before a
 * tree's interface is first requested.
 */
#include "remote/widgets/ServerSideTreeAccessibility.h"

#include "browser/BrowserState.h"
#include "remote/widgets/ServerSideTree.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/TreeStore.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QWindow>
#include <QtWidgets/QAccessibleWidget>

namespace wf {

namespace {

/// The shown rows, top to bottom.
QList<QModelIndex> shownRows(const ServerSideTree &tree)
{
    QList<QModelIndex> rows;
    if (!tree.model())
        return rows;
    // Follows the view's unfolded rows, so children of folded folders are left out while rows
    // scrolled out of sight are included. The walk covers the whole list on each call.
    for (QModelIndex at = tree.model()->index(0, 0); at.isValid(); at = tree.indexBelow(at))
        rows.append(at);
    return rows;
}

// Stands for a folder, not a position. It survives rows moving and the model being replaced, and
// is invalid while its folder is not in the model, so each answer starts by looking up the index
// again.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RowAccessible(ServerSideTree *tree, const QUrl &url)
        : m_tree(tree)
        , m_url(url)
    {
    }

    QUrl url() const { return m_url; }
    QModelIndex index() const { return m_tree ? m_tree->folderModel().indexOf(m_url) : QModelIndex(); }

    bool isValid() const override { return index().isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_tree && m_tree->window() ? m_tree->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return m_tree ? QAccessible::queryAccessibleInterface(m_tree.data()) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    void setText(QAccessible::Text, const QString &) override { }

    QString text(QAccessible::Text kind) const override
    {
        const QModelIndex at = index();
        if (!at.isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: return at.data(Qt::DisplayRole).toString();
        case QAccessible::Value:
            // Current is tested first: an unfolded current row reads as "current", and its
            // expansion is still reported by state().
            if (m_tree->folderModel().isCurrent(at))
                //: Screen reader: the folder tree's row of the folder the side shows
                return ServerSideTree::tr("current");
            if (at.data(FolderTreeModel::ExpandedRole).toBool())
                //: Screen reader: a folder tree row that is unfolded
                return ServerSideTree::tr("expanded");
            return {};
        default: return {};
        }
    }

    QRect rect() const override
    {
        const QModelIndex at = index();
        if (!at.isValid())
            return {};
        const QRect local = m_tree->visualRect(at);
        // visualRect() counts from the viewport, so the viewport, not the tree, does the mapping
        // to the screen.
        return QRect(m_tree->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QModelIndex at = index();
        if (!at.isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        // Selected marks the folder the side shows, focused the row the keyboard is on. They
        // differ after Up or Down until the row is opened.
        state.selected = m_tree->folderModel().isCurrent(at);
        state.focused = m_tree->hasFocus() && m_tree->currentIndex() == at;
        const bool unfolded = at.data(FolderTreeModel::ExpandedRole).toBool();
        // An unfolded row counts as expandable even if the store finds nothing to show in it,
        // because toggleRow() still lets it fold.
        const bool expandable = unfolded || (m_tree->side() && m_tree->side()->tree() && m_tree->side()->tree()->isExpandable(m_url));
        state.expandable = expandable;
        state.expanded = unfolded;
        state.collapsed = expandable && !unfolded;
        // Covers rows scrolled out of the viewport as well as rows under a folded folder, whose
        // rectangle is empty.
        state.invisible = !m_tree->viewport()->rect().intersects(m_tree->visualRect(at));
        state.offscreen = state.invisible;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt reaches the action methods only through this cast.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        // Folding is offered only where the row can fold or unfold; opening is always offered.
        if (state().expandable)
            names << toggleAction();
        return names;
    }
    void doAction(const QString &action) override
    {
        // The folder may have left the tree since the tool read its actions. Otherwise the action
        // takes the same route as a click.
        const QModelIndex at = index();
        if (!at.isValid())
            return;
        if (action == pressAction())
            m_tree->openRow(at);
        else if (action == toggleAction())
            m_tree->toggleRow(at);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<ServerSideTree> m_tree;
    QUrl m_url;
};

class TreeAccessible : public QAccessibleWidget
{
public:
    explicit TreeAccessible(ServerSideTree *tree)
        : QAccessibleWidget(tree, QAccessible::Tree)
    {
    }
    ~TreeAccessible() override
    {
        // Registered interfaces belong to Qt's accessibility cache, so the rows have to be given
        // back by id when the tree's interface goes.
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    ServerSideTree *tree() const { return static_cast<ServerSideTree *>(widget()); }

    // Counts shown rows on every level, so a grandchild is a direct child of the tree here.
    int childCount() const override { return int(shownRows(*tree()).size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QModelIndex> rows = shownRows(*tree());
        if (index < 0 || index >= rows.size())
            return nullptr;
        return rowFor(tree()->folderModel().url(rows[index]));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const RowAccessible *>(child);
        if (!row)
            return -1;
        // A row whose folder is gone has an invalid index, which is not in the list, so the answer
        // is -1 as for a foreign interface.
        return int(shownRows(*tree()).indexOf(row->index()));
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates, while indexAt() expects the viewport's.
        const QPoint at = tree()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = tree()->indexAt(at);
        return index.isValid() ? rowFor(tree()->folderModel().url(index)) : nullptr;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        return state;
    }

    /// The row's interface, made once per folder and kept while the tree stands.
    QAccessibleInterface *rowFor(const QUrl &url) const
    {
        if (const auto found = m_rows.constFind(url); found != m_rows.cend())
            return QAccessible::accessibleInterface(*found);
        auto *row = new RowAccessible(tree(), url);
        // Registering hands the row to Qt's cache; keeping the id instead of a pointer lets the
        // lookup above and the destructor go through that cache.
        m_rows.insert(url, QAccessible::registerAccessibleInterface(row));
        return row;
    }

private:
    mutable QHash<QUrl, QAccessible::Id> m_rows;
};

QAccessibleInterface *treeAccessible(const QString &, QObject *object)
{
    if (auto *tree = qobject_cast<ServerSideTree *>(object))
        return new TreeAccessible(tree);
    // A null result lets Qt ask its other factories, so other widgets keep their usual interfaces.
    return nullptr;
}

TreeAccessible *existing(ServerSideTree *tree)
{
    // Asking for the interface creates it if there is none yet. The cast gives null if some other
    // interface serves the tree.
    return tree ? dynamic_cast<TreeAccessible *>(QAccessible::queryAccessibleInterface(tree)) : nullptr;
}

} // namespace

namespace ServerSideTreeAccessibility {

void install()
{
    // The static's initialiser runs once, however many trees are built.
    static const bool installed = [] {
        QAccessible::installFactory(treeAccessible);
        return true;
    }();
    (void)installed;
}

void currentChanged(ServerSideTree *tree)
{
    // Without keyboard focus a move of the current row, such as one made by follow(), is not
    // announced as a focus change.
    if (!QAccessible::isActive() || !tree || !tree->hasFocus())
        return;
    const QModelIndex current = tree->currentIndex();
    TreeAccessible *accessible = existing(tree);
    if (!accessible || !current.isValid())
        return;
    const int child = int(shownRows(*tree).indexOf(current));
    // A current row inside a folded folder is not shown and so has no child number to report.
    if (child < 0)
        return;
    QAccessibleEvent event(tree, QAccessible::Focus);
    // The event names the tree and a child number, which child() resolves to the row's interface.
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void rowsChanged(ServerSideTree *tree)
{
    // The activity test comes first so that no interface is created while no assistive tool is
    // listening.
    if (!QAccessible::isActive() || !existing(tree))
        return;
    QAccessibleEvent event(tree, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace ServerSideTreeAccessibility
} // namespace wf
