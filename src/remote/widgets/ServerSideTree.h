#pragma once

#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QTreeView>

#include <optional>

class QMimeData;

namespace wf {

class BrowserState;
class FolderTreeModel;

/// The folder tree of one side of a server split, over the side's own TreeStore: the server
/// side's one root (serverTreeTop()), the local side's home, volumes and top
/// (serverTreeRoots(), rebuilt as volumes come and go). It follows the side's folder (the primary root and every folder above
/// the current one unfolded and listed, the current row scrolled into view once it exists); a
/// click on a row opens its folder in the same side, a click on its chevron only folds or
/// unfolds it. Up and Down move; Right unfolds or goes to the first child; Left folds or goes to
/// the parent; Return and Space open. Files dropped on a row go into its folder through the
/// side's dropItems() (Shift moves, Ctrl copies), the row tinted while they hover. Rows of 24 px,
/// a root after the first 6 px further down. GUI thread only.
class ServerSideTree : public QTreeView
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 24;
    static constexpr int kRootGap = 6;
    static constexpr int kIndent = 14;
    static constexpr int kChevronSlot = 16;
    static constexpr int kIcon = 16;
    static constexpr double kNameFont = 12.5;

    explicit ServerSideTree(BrowserState *side, QWidget *parent = nullptr);
    ~ServerSideTree() override;

    FolderTreeModel &folderModel() const { return *m_model; }
    BrowserState *side() const { return m_side.data(); }
    /// Where a row's chevron lies, in viewport coordinates.
    QRect chevronRect(const QModelIndex &index) const;
    /// Opens the row's folder in the side, with history and staying in the side; nothing for
    /// the current row.
    void openRow(const QModelIndex &index);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void follow();
    /// The side's roots now; a new row model when they changed (the side went under another
    /// root, a volume came or went).
    void refreshRoots();
    void rowsChanged();
    void syncExpansion();
    void toggle(const QModelIndex &index);
    /// The row files at `at` would go into, and whether the drag carries any; none otherwise.
    std::optional<QUrl> dropRow(const QPoint &at, const QMimeData *data) const;

    QPointer<BrowserState> m_side;
    FolderTreeModel *m_model = nullptr;
    QList<QUrl> m_roots;
    QPersistentModelIndex m_pressed;
    bool m_scrollPending = false;
};

} // namespace wf
