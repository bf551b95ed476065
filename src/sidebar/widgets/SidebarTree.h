#pragma once

#include "sidebar/SidebarGeometry.h"
#include "sidebar/TreeRowDrop.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QTreeView>

#include <memory>
#include <optional>

class QMenu;
class QTimer;
class QVariantAnimation;

namespace wf {

class BrowserState;
class FolderTreeModel;
class TreeStore;

/// The sidebar's folder tree ("Folders"): an outline of folders under its roots (the home
/// folder), unfolded with a chevron, each line opening its folder in the pane it drives, with
/// a menu, and a drop target for files and archive entries that passes section drags on to the
/// enclosing section. The folders, what is unfolded and what is loading are the window's
/// TreeStore; only shown rows are drawn, each 24 px plus a 1 px gap. The view has no scroll
/// bars: it is as tall as its rows, inside the sidebar's scroll area. GUI thread only.
class SidebarTree : public QTreeView
{
    Q_OBJECT
public:
    static constexpr int kLineHeight = SidebarTreeMetrics::kLineHeight;
    static constexpr int kGap = SidebarTreeMetrics::kGap;
    static constexpr int kIndent = SidebarTreeMetrics::kIndent;
    static constexpr int kDisclosure = SidebarTreeMetrics::kDisclosure;
    static constexpr int kIcon = SidebarTreeMetrics::kIcon;
    static constexpr int kPaddingX = SidebarTreeMetrics::kPaddingX;
    static constexpr int kSpacing = SidebarTreeMetrics::kSpacing;
    static constexpr double kRadius = 6;
    static constexpr double kNameFont = SidebarTreeMetrics::kNameFont;
    static constexpr double kLoadingFont = 11;
    static constexpr int kTurnMs = 120;

    SidebarTree(TreeStore &store, BrowserState *browser, std::optional<SectionDropProxy> sectionDrop, const QList<QUrl> &roots,
                QWidget *parent = nullptr);
    ~SidebarTree() override;

    FolderTreeModel &folderModel() const { return *m_model; }
    /// The pane the tree drives (the active pane, or the server pane its companion belongs to).
    void setBrowser(BrowserState *browser);
    BrowserState *browser() const;

    /// The line's menu: "Open", "Open in New Tab", "Collapse" or "Expand", a divider, "Show in
    /// File Manager" (while the setting shows it and another file manager is reachable), "Copy
    /// Path", "Get Info". A middle click on a line opens its folder in a new tab.
    std::unique_ptr<QMenu> menuFor(const QModelIndex &index);
    /// Opens a line's folder in the pane the tree drives, as a click does.
    void openLine(const QModelIndex &index);
    /// Whether a line shows its subfolders, and unfolding or folding it, as its chevron does.
    bool isLineExpanded(const QModelIndex &index) const;
    void setLineExpanded(const QModelIndex &index, bool expanded);
    /// Where a line's disclosure lies, in viewport coordinates.
    QRect disclosureRect(const QModelIndex &index) const;
    /// A line's name as drawn: whole, or cut at its end to what the line leaves it. `line` is
    /// the line's rectangle in viewport coordinates (its visual rectangle when none).
    QString shownName(const QModelIndex &index, const std::optional<QRectF> &line = std::nullopt) const;
    /// The name's font: semibold on the current folder's line.
    QFont nameFont(const QModelIndex &index) const;
    /// How far the chevron of `url` has turned towards open (0 closed, 1 open).
    double chevronTurn(const QUrl &url) const;

    /// A line's file drop into `folder`: archive entries copied out first, then the plain files
    /// through FileOperations::transfer (copy kind: it moves what shares the folder's volume),
    /// then, whatever was dropped, the pane reloads and the folder is listed again. Returns at once.
    static void dropFiles(const QList<QUrl> &urls, const QUrl &folder, BrowserState *pane, TreeStore &store);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TreeRowDrop lineDrop(const QModelIndex &index, bool *targeted);
    double topInSection(const QModelIndex &index) const;
    void open(const QModelIndex &index);
    void openInNewTab(const QModelIndex &index);
    void toggle(const QModelIndex &index);
    void syncExpansion();
    void rowsChanged();

    TreeStore &m_store;
    FolderTreeModel *m_model;
    QPointer<BrowserState> m_browser;
    QMetaObject::Connection m_currentConnection;
    std::optional<SectionDropProxy> m_sectionDrop;
    QPersistentModelIndex m_pressed;
    Qt::MouseButton m_pressedButton = Qt::NoButton;
    QPersistentModelIndex m_dragOver;
    QTimer *m_spinner;
    QVariantAnimation *m_turn;
    QUrl m_turning;
    double m_turnProgress = 1;
};

} // namespace wf
