#pragma once

#include <QtCore/QHash>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QTreeView>

#include <optional>

class QMimeData;
class QVariantAnimation;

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
    /// How long a chevron takes to turn as its row folds or unfolds.
    static constexpr int kTurnMs = 120;

    explicit ServerSideTree(BrowserState *side, QWidget *parent = nullptr);
    ~ServerSideTree() override;

    FolderTreeModel &folderModel() const { return *m_model; }
    BrowserState *side() const { return m_side.data(); }
    /// Where a row's chevron lies, in viewport coordinates.
    QRect chevronRect(const QModelIndex &index) const;
    /// Opens the row's folder in the side, with history and staying in the side; nothing for
    /// the current row.
    void openRow(const QModelIndex &index);
    /// Folds or unfolds the row, its chevron turning; a folder known to hold no subfolder
    /// does not unfold.
    void toggleRow(const QModelIndex &index);
    /// How far the row's chevron is turned now, in degrees: 0 folded, 90 unfolded, between
    /// while it turns.
    double chevronTurn(const QModelIndex &index) const;
    /// Whether the row's chevron is turning (tests).
    bool isTurning(const QModelIndex &index) const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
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
    /// The row files at `at` would go into, and whether the drag carries any; none otherwise.
    std::optional<QUrl> dropRow(const QPoint &at, const QMimeData *data) const;

    QPointer<BrowserState> m_side;
    FolderTreeModel *m_model = nullptr;
    QList<QUrl> m_roots;
    QPersistentModelIndex m_pressed;
    QHash<QUrl, QVariantAnimation *> m_turns;
    bool m_scrollPending = false;
};

} // namespace wf
