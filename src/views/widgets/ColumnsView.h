#pragma once

#include "browser/BrowserState.h"
#include "views/ColumnNode.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

/// The columns view of a pane: a chain of columns, the first showing the folder the pane
/// listed and each further one the single folder selected in the column before it. This is
/// the chain's logic; it draws nothing, so tests drive it without a window.
///
/// The pane's location and selection follow the columns: selecting one folder moves the pane
/// there with a history entry but no load (the view lists its own columns), and a new listing
/// of the pane re-roots the chain when no column shows the listed folder.
///
/// Every task of the view (a column's listing, the start listing, the delayed preview) holds
/// it weakly and is checked against the chain when it ends: a result for a column that went
/// away, moved or changed folder meanwhile is dropped. GUI thread only.
class ColumnsView : public QWidget
{
    Q_OBJECT
public:
    /// The settings the columns are derived under; a change re-derives every column.
    struct Arrangement {
        bool oneRow = false; ///< compact header with full chrome: every column acts as "all"
        ListingOrder order;  ///< the pane's sort keys, directions and folders-on-top flag
        friend bool operator==(const Arrangement &, const Arrangement &) = default;
    };

    /// A pending request for keyboard focus in one column (-1: none), renewed by a new tick.
    struct KeyboardRequest {
        int column = -1;
        int tick = 0;
        bool force = false;
        friend bool operator==(const KeyboardRequest &, const KeyboardRequest &) = default;
    };

    /// A column's listing, or the failure that left it empty.
    struct Listing {
        QList<FileItem> items;
        std::optional<QString> error;
    };

    /// How long the selection must rest on a file while a key repeats before it is previewed.
    static constexpr int kRepeatPreviewDelayMs = 160;

    explicit ColumnsView(BrowserState *state, QWidget *parent = nullptr);
    ~ColumnsView() override;

    BrowserState *state() const { return m_state; }
    const QList<ColumnNode> &columns() const { return m_columns; }
    const std::optional<FileItem> &previewItem() const { return m_previewItem; }
    const KeyboardRequest &keyboard() const { return m_keyboard; }
    const std::optional<QUuid> &selectsFirstIn() const { return m_selectsFirstIn; }
    void setSelectsFirstIn(const std::optional<QUuid> &id) { m_selectsFirstIn = id; }
    const std::optional<QUuid> &focusedColumn() const { return m_focusedColumn; }
    void setFocusedColumn(const std::optional<QUuid> &id) { m_focusedColumn = id; }
    /// Whether a delayed preview is waiting.
    bool hasPendingPreview() const { return m_pendingPreview.isActive(); }

    /// Whether the pane shows its full chrome.
    // TODO(stand-in): the pane's chrome (full, medium, compact) comes from the pane layout once
    // it hands it to its views; until then the pane layout or a test sets it here.
    bool fullChrome() const { return m_fullChrome; }
    void setFullChrome(bool full);
    /// The compact pane header setting ("Wrenfold.settings.compactHeader").
    static bool compactHeader();

    Arrangement arrangement() const;

    /// Recents, Pinned, the Tags page and a tag's page: their columns take the pane's items.
    static bool takesItemsFromPane(const QUrl &url);
    /// Whether two URLs denote the same folder: equal, or equal comparison keys.
    static bool sameFolder(const QUrl &a, const QUrl &b);

    /// The folder's listing without hidden files: from a server session, an archive, the cloud
    /// drive's root or the disk. A failure gives an empty list and the lister's description.
    /// Virtual so that tests can gate or record listings.
    virtual QCoro::Task<Listing> loadItems(QUrl url);

    /// The items of a real folder as a column shows them: every folder, then the files that
    /// `filter` keeps, each group in the pane's order.
    QList<FileItem> foldersFirst(const QList<FileItem> &items, KindFilter filter) const;
    /// A node's shown list for `items`.
    QList<FileItem> shownItems(const QList<FileItem> &items, const ColumnNode &node) const;
    /// Sets a column's listing (index valid), with the failure that emptied it, if any.
    void setItems(const QList<FileItem> &items, int column, std::optional<QString> error = std::nullopt);

    /// What the view does when it appears: makes the first column and starts the start task.
    void appear();
    /// Makes the first column for the pane's listing when the pane listed its current folder
    /// and no column shows it.
    void syncRootToListing();
    /// The start task: lists the current folder itself when the pane still lists another one.
    void seedFirstColumn();

    void rearrangeColumns(int first, int last);
    void rearrangeColumns(const QList<int> &indices);

    std::optional<int> activeColumnIndex() const;
    KindFilter activeColumnFilter() const;
    void setActiveColumnFilter(KindFilter filter);

    /// A column's selection changed (by its table, or by keyboard navigation).
    void selectionChanged(const QSet<QUrl> &urls, int column, bool keyIsRepeat);
    /// A new column's listing arrived: applied only while a column with `id` is at `index`.
    void finishColumnLoad(int index, const Listing &listing, const QUuid &id);
    /// Previews `item` once the selection has rested on it for the repeat delay.
    void showPreviewAfterDelay(const FileItem &item, int column);

    // ---- Keeping the chain current ------------------------------------------------------------

    void paneItemsChanged(const QList<FileItem> &items);
    void cloudItemsArrived();
    void loadingChanged(bool isLoading);
    void applyFolderRename(const BrowserState::FolderRename &rename);
    void dropIntoColumn(const QList<QUrl> &urls, const QUrl &destination, bool forceCopy);
    /// Reloads, one after another, the columns showing one of `folders`.
    QCoro::Task<> reloadColumns(QSet<QUrl> folders);
    /// Reloads one column after a rename; `moved` says whether its folder's URL changed.
    QCoro::Task<> reloadColumn(QUuid id, QUrl url, bool moved);
    static QUrl remappedURL(const QUrl &url, const BrowserState::FolderRename &rename);

    /// A context click on a column's empty space: the folder menu of the pane opens where the
    /// pointer was at the click, one turn later, even when the pointer has moved meanwhile.
    void showBackgroundMenu();

Q_SIGNALS:
    void columnsChanged();
    void previewItemChanged();
    void keyboardChanged();

protected:
    void showEvent(QShowEvent *event) override;
    /// The pane's drop; virtual so that tests can answer which folders changed.
    virtual QCoro::Task<QSet<QUrl>> dropOnPane(QList<QUrl> urls, QUrl destination, bool forceCopy);

private:
    void setPreviewItem(const std::optional<FileItem> &item);
    void setKeyboard(const KeyboardRequest &request);
    void cancelPendingPreview();
    void previewDelayEnded();
    void arrangementMayHaveChanged();
    void startColumnLoad(int index);
    /// Stores a reload's listing (pruning the selection after a drop): a failure keeps the
    /// listing and selection the column has, unless its folder moved, since a passing fault
    /// must not blank a good listing.
    void applyReload(int column, const Listing &listing, bool moved, bool prune);

    // The view's tasks; each holds the view weakly and checks it after every wait.
    static QCoro::Task<> runSeed(QPointer<ColumnsView> view);
    static QCoro::Task<> runColumnLoad(QPointer<ColumnsView> view, int index, QUuid id, QUrl url);
    static QCoro::Task<> runReloadColumn(QPointer<ColumnsView> view, QUuid id, QUrl url, bool moved);
    static QCoro::Task<> runDrop(QPointer<ColumnsView> view, QList<QUrl> urls, QUrl destination, bool forceCopy);
    static QCoro::Task<> runReloadColumns(QPointer<ColumnsView> view, QSet<QUrl> folders);

    QPointer<BrowserState> m_state;
    bool m_fullChrome = true;
    bool m_appeared = false;
    QList<ColumnNode> m_columns;
    std::optional<FileItem> m_previewItem;
    KeyboardRequest m_keyboard;
    std::optional<QUuid> m_selectsFirstIn;
    std::optional<QUuid> m_focusedColumn;
    QTimer m_pendingPreview;
    std::optional<std::pair<FileItem, int>> m_previewWaitsFor;
    Arrangement m_arrangement;
};

} // namespace wf
