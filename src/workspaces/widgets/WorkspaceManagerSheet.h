#pragma once

#include "app/AppState.h"
#include "workspaces/WorkspaceAvailability.h"
#include "workspaces/WorkspaceOutline.h"
#include "workspaces/widgets/WorkspaceManagerToast.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class QVBoxLayout;

namespace wf {

namespace platform {
class TimeSource;
class Timer;
}

class EdgeTransition;
class WorkspaceDetailPane;
class PillStyleButton;
class WorkspaceEditorSheet;
class WorkspaceListModel;
class WorkspaceText;

/// The sheet over a window in which the person sees every saved workspace, finds one, opens it
/// here, and creates, edits, duplicates, reorders and deletes workspaces, with Undo for a delete
/// while its toast shows. A window-modal dialog of 800 × 560: the header ("Workspaces", the
/// count, New…, Done), then the list column beside the selected workspace's detail, or the empty
/// state. The saved folders are checked off the GUI thread whenever they change. GUI thread.
class WorkspaceManagerSheet : public QDialog
{
    Q_OBJECT
public:
    using Workspace = WorkspacesService::Workspace;
    using Problems = QHash<QUrl, WorkspaceAvailability::Problem>;
    static constexpr QSize kSize{800, 560};
    static constexpr int kSearchFrom = 9;

    /// What a delete keeps so that Undo can put it back.
    struct DeletedWorkspace {
        std::optional<Workspace> workspace;
        qsizetype index = 0;
        QPointer<AppState> window;
    };

    WorkspaceManagerSheet(AppState *app, QWidget *parent = nullptr);
    ~WorkspaceManagerSheet() override;

    // ---- State ----------------------------------------------------------------------------
    const std::optional<QString> &selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QString> &id);
    QString search() const;
    void setSearch(const QString &search);
    const QSet<QString> &showingAll() const { return m_showingAll; }
    void setShowingAll(const QSet<QString> &ids);
    const QString &tabFilter() const { return m_tabFilter; }
    void setTabFilter(const QString &filter);
    const Problems &problems() const { return m_problems; }
    const std::optional<AppState::WorkspaceSheetRequest> &editor() const { return m_editorRequest; }
    WorkspaceEditorSheet *editorSheet() const;
    const std::optional<ManagerToast> &toast() const { return m_toast; }
    const DeletedWorkspace &undo() const { return m_undo; }
    AppState *app() const { return m_app; }

    /// The workspaces the list shows.
    QList<Workspace> filteredWorkspaces() const;
    /// The entries of a workspace's outline whose folder cannot open, in outline order.
    QList<WorkspaceOutline::Entry> unavailableEntries(const Workspace &workspace) const;
    /// Whether this window shows the workspace.
    bool isActive(const Workspace &workspace) const;

    // ---- Operations -----------------------------------------------------------------------
    void selectInitialWorkspace();
    /// Checks every saved folder again, off the GUI thread; only the newest check is applied.
    void refreshProblems();
    void startEditor(bool fromFolders);
    void startEditor(const Workspace &editing);
    void workspaceCreated(const Workspace &workspace);
    /// Closes the sheet and opens the workspace from this window; nothing for its own workspace.
    void openHere(const Workspace &workspace);
    void duplicate(const Workspace &workspace);
    /// Asks first, modal to the sheet; a confirmed answer deletes.
    void confirmDelete(const Workspace &workspace);
    void deleteWorkspace(const Workspace &workspace);
    void undoDelete();
    /// Alt+Up (-1) and Alt+Down (+1) in the list: taken unless there is a search or no selection.
    bool handleReorderKey(int key, Qt::KeyboardModifiers modifiers);
    void closeManager();
    void showToast(const ManagerToast &toast);

    // ---- The detail pane's repairs and banners ----------------------------------------------
    /// What changed in this window since it was saved into `workspace` (bits 1 tabs, 2 layout, 4
    /// pane folders, 8 view), when the out-of-date banner applies: this window shows it, it does
    /// not save itself, and the person did not keep the saved version for the window as it is.
    int outOfDateChanges(const Workspace &workspace) const;
    /// "The tabs changed and the view changed. The workspace still has the version from 14:05."
    static QString changeMessage(int changes, const Workspace &workspace);
    void updateFromWindow(const Workspace &workspace);
    void keepSavedVersion();
    /// Asks where a folder that cannot open is now.
    void locate(const WorkspaceOutline::Entry &entry, const Workspace &workspace);
    /// Writes the chosen folder into the entry's place in the record as it is now.
    void useLocatedFolder(const std::optional<QUrl> &folder, const WorkspaceOutline::Entry &entry, const Workspace &workspace);
    /// Drops the unavailable tabs (never the home folder) and gives unavailable panes the home
    /// folder.
    void removeUnavailable(const QList<WorkspaceOutline::Entry> &entries, const Workspace &workspace);
    void toggleShowAll(const Workspace &workspace);
    /// The folder a pane without one of its own opens.
    QString emptyPaneName(const Workspace &workspace) const;

    /// The row menu's items for a workspace, with whether each is enabled.
    QList<std::pair<QString, bool>> menuItems(const Workspace &workspace) const;
    QMenu *makeMenu(const QString &id, QWidget *parent);

    // ---- What it shows --------------------------------------------------------------------
    QListView *list() const { return m_list; }
    WorkspaceListModel *model() const { return m_model; }
    QLineEdit *searchField() const { return m_search; }
    QWidget *searchCapsule() const { return m_searchCapsule; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *noMatch() const { return m_noMatch; }
    QWidget *detailColumn() const { return m_detail; }
    /// The selected workspace's detail; none while nothing is selected.
    WorkspaceDetailPane *detailPane() const;
    WorkspaceManagerToastView *toastView() const { return m_toastView; }
    PillStyleButton *newButton() const { return m_new; }
    PillStyleButton *doneButton() const { return m_done; }
    PillStyleButton *saveWindowButton() const { return m_saveWindow; }
    WorkspaceText *countLabel() const { return m_count; }

    /// The clock the toasts time themselves on; none puts the system clock back (tests).
    static void setTimeSource(std::shared_ptr<platform::TimeSource> time);
    /// What checks the folders; none puts WorkspaceAvailability::problems() back (tests hold a
    /// check back with it).
    static void setProblemsCheckForTesting(std::function<QFuture<Problems>(const QList<QUrl> &)> check);

public Q_SLOTS:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void openEditor(const AppState::WorkspaceSheetRequest &request);
    void refresh();
    void rebuildDetail();
    void selectInList();
    void placeToast();
    QStringList savedFolderStrings() const;

    QPointer<AppState> m_app;
    std::optional<QString> m_selectedID;
    QSet<QString> m_showingAll;
    QString m_tabFilter;
    Problems m_problems;
    QStringList m_checkedFolders;
    quint64 m_checkGeneration = 0;
    std::optional<AppState::WorkspaceSheetRequest> m_editorRequest;
    QPointer<WorkspaceEditorSheet> m_editorSheet;
    std::optional<ManagerToast> m_toast;
    DeletedWorkspace m_undo;
    std::unique_ptr<platform::Timer> m_toastTimer;
    bool m_selecting = false;

    WorkspaceText *m_count;
    PillStyleButton *m_new;
    PillStyleButton *m_done;
    QStackedWidget *m_body;
    QWidget *m_empty;
    PillStyleButton *m_saveWindow;
    QWidget *m_columns;
    QWidget *m_searchCapsule;
    QLineEdit *m_search;
    QListView *m_list;
    WorkspaceListModel *m_model;
    QWidget *m_noMatch;
    QWidget *m_detail;
    QVBoxLayout *m_detailLayout;
    QPointer<WorkspaceDetailPane> m_pane;
    QPointer<QWidget> m_placeholder;
    QPointer<WorkspaceManagerToastView> m_toastView;
    QPointer<EdgeTransition> m_toastMove;
    QAction *m_undoShortcut = nullptr;
};

} // namespace wf
