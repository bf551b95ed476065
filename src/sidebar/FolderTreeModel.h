#pragma once

#include "model/icons/IconImage.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace wf {

class TreeStore;

/// The sidebar's folder tree as an item model over the window's TreeStore: one row per shown
/// folder, the children of a folder only while the store has it unfolded (its known child
/// folders, or one loading row while a listing runs and nothing is known). Rows are identified
/// by their folder URL: a listing that changes moves rows, never a row's icon or tint onto
/// another folder. The store's coarse change signals are turned into inserts, removes and data
/// changes. Icons start from the icon cache and are made (then the folder probed) when a view
/// first asks for a row's look (ensureShown()), so only shown rows cost anything. Core code,
/// one column, GUI thread only.
class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        UrlRole = Qt::UserRole + 1,
        LevelRole,           ///< int: 0 for a root
        LoadingRole,         ///< bool: the "Loading…" row
        HasSubfoldersRole,   ///< bool: the disclosure shows
        ExpandedRole,        ///< bool
        TintRole,            ///< int, a Tint
    };
    /// The line's colour, first match wins.
    enum class Tint { none, hovered, current, dropTargeted };

    FolderTreeModel(TreeStore &store, QList<QUrl> roots, QObject *parent = nullptr);
    ~FolderTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    TreeStore &store() const { return m_store; }
    /// The row of a folder among the shown rows; invalid when it is not shown.
    QModelIndex indexOf(const QUrl &url) const;
    QUrl url(const QModelIndex &index) const;
    bool isLoadingRow(const QModelIndex &index) const;
    /// The folder's icon as far as it is known.
    std::optional<IconImage> icon(const QModelIndex &index) const;
    /// The home folder as a root shows the login name; "/" as a root the root volume's title;
    /// another local root its localized name; the root of a server's tree "user@host", or the
    /// host alone;
    /// every other line its last component.
    static QString displayName(const QUrl &url, bool isRoot);
    /// Whether an unfolded folder not listed yet shows the "Loading…" row (the default) or
    /// nothing.
    void setShowsLoadingRow(bool shows);

    /// A view is about to draw the row: its icon is made when missing (then the folder is
    /// probed), and a folder that is unfolded with nothing known or running is listed.
    void ensureShown(const QModelIndex &index);
    /// Lists each root whose children are neither known nor loading (the tree came into view).
    void loadRoots();

    void setCurrentURL(const QUrl &url);
    void setHoveredURL(const std::optional<QUrl> &url);
    void setDropTargetURL(const std::optional<QUrl> &url);
    Tint tint(const QModelIndex &index) const;
    /// The row is the pane's current folder (its name is semibold).
    bool isCurrent(const QModelIndex &index) const { return index.isValid() && !isLoadingRow(index) && url(index) == m_current; }

    /// The shown rows, depth first (tests, the view's height).
    int shownRowCount() const;

Q_SIGNALS:
    /// Rows were inserted or removed anywhere.
    void shownRowsChanged();

private:
    struct Node;
    Node *node(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    /// The rows the store wants under `node` now: child URLs, or none, and whether the loading
    /// row shows.
    struct Wanted {
        QList<QUrl> children;
        bool loadingRow = false;
    };
    Wanted wanted(const Node &node) const;
    void sync();
    void sync(Node &node);
    void emitRowChanged(const QUrl &url);
    void iconArrived(const QUrl &url, const IconImage &icon);

    TreeStore &m_store;
    std::unique_ptr<Node> m_root;
    QHash<QUrl, IconImage> m_icons;
    QSet<QUrl> m_iconsAsked;
    QUrl m_current;
    std::optional<QUrl> m_hovered;
    std::optional<QUrl> m_dropTarget;
    bool m_showsLoadingRow = true;
};

} // namespace wf
