#pragma once

#include "app/AppState.h"
#include "workspaces/WorkspaceDraft.h"
#include "workspaces/WorkspaceTabOrder.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace wf {

class PillStyleButton;
class WorkspaceChoiceRow;
class WorkspaceText;

/// The sheet in which a person saves the window as a workspace, builds one from chosen
/// folders, or edits a saved one: a window-modal dialog of 620 × 680 with its header (title,
/// subtitle, the two start cards, the step indicator), the page of sections in a scroll area, and
/// the footer with the status and the buttons. Everything it changes lives in its draft until
/// the person commits; a commit stores the record and closes the sheet. Escape, Cancel and the
/// window manager's close all go through cancel(), which asks before dropping changes to a saved
/// workspace. Return runs primaryAction() once, through the default button. GUI thread.
class WorkspaceEditorSheet : public QDialog
{
    Q_OBJECT
public:
    using Workspace = WorkspacesService::Workspace;
    enum class Source { window, folders };
    enum class Blocker { nameMissing, noFolders };

    static constexpr QSize kSize{620, 680};

    /// `onCreated` hears of a new workspace after it is stored; `onClose` closes the sheet in
    /// place of clearing the window's request. The window gives neither.
    WorkspaceEditorSheet(const AppState::WorkspaceSheetRequest &request, AppState *app,
                         std::function<void(const Workspace &)> onCreated = {}, std::function<void()> onClose = {},
                         QWidget *parent = nullptr);
    ~WorkspaceEditorSheet() override;

    const AppState::WorkspaceSheetRequest &request() const { return m_request; }
    bool isEditing() const { return m_request.editing.has_value(); }

    const WorkspaceDraft &draft() const { return m_draft; }
    /// The sections' edits (and tests'); the view follows.
    void setDraft(const WorkspaceDraft &draft);
    const WorkspaceDraft &original() const { return m_original; }
    Source source() const { return m_source; }
    int step() const { return m_step; }
    bool triedToContinue() const { return m_triedToContinue; }
    bool nameTouched() const { return m_nameTouched; }
    bool nameSuggested() const { return m_nameSuggested; }
    bool editingTabs() const { return m_editingTabs; }
    void setEditingTabs(bool editing);
    const std::optional<AppState::WorkspaceContents> &captured() const { return m_captured; }
    AppState *app() const { return m_app; }

    // ---- The flow -------------------------------------------------------------------------
    /// Makes the draft for the request; runs when the sheet is made.
    void prepare();
    /// The draft of the window as it is now, with the suggested name.
    void captureWindowDraft();
    /// The start card the person chose: a fresh draft for it, whatever was entered before.
    void setSource(Source source);
    /// The primary button: marks what is missing, moves on a step, or commits.
    void primaryAction();
    void cancel();
    /// Ends the sheet, saving nothing.
    void close();
    void goBack();
    void commitNew();
    void commitEdit();
    // ---- Folders and layout -----------------------------------------------------------------
    /// Asks for a folder and makes it the first tab (the only one when there is none).
    void chooseHomeFolder();
    void setHomeFolder(const QList<QUrl> &urls);
    /// Asks for folders and appends them as tabs.
    void addFolders();
    /// Appends every folder in order, one already a tab a second time.
    void appendFolders(const QList<QUrl> &urls);
    /// The tab order as drags, keys and menus change it; the active tab is followed.
    void removeTab(qsizetype index);
    void moveTabUp(qsizetype index);
    void moveTabDown(qsizetype index);
    /// Alt+Up and Alt+Down on a tab row: true (taken) whether or not anything moved; false for
    /// any other key.
    bool moveTab(qsizetype index, int key, Qt::KeyboardModifiers modifiers);
    /// The tab dragged from `source` dropped on the row at `target`: false when refused.
    bool dropTab(qsizetype source, qsizetype target);
    /// Asks for the folder of pane `pane` (1 to 5).
    void choosePaneFolder(int pane);
    /// The folder of pane `pane` (1 to 5; others change nothing): the list is padded with nils,
    /// and folders beyond the layout's panes are kept for when it grows again.
    void setPaneFolder(int pane, const QList<QUrl> &urls);
    /// The window's tabs, active tab, layout and pane folders, with nothing else of the draft
    /// changed; a beep and no change for a window without tabs of its own.
    void useThisWindow();
    /// Unfolds or folds the folders-and-layout sections of an edit.
    void toggleTabEditing();

    /// The person typed in the name field: kept to 80 characters, touched, no longer suggested.
    void typeName(const QString &text);
    /// Moves the keyboard focus to the name field.
    void focusName();

    // ---- What the sheet shows -------------------------------------------------------------
    std::optional<Blocker> currentProblem() const;
    QString title() const;
    QString subtitle() const;
    QString primaryTitle() const;
    bool primaryIsDimmed() const;
    bool primaryIsEnabled() const;
    QString footerStatus() const;
    /// Whether the status shows in the error colour.
    bool footerStatusIsError() const;
    /// The name of what a pane without a folder of its own opens.
    QString homeFolderName() const;
    /// How many of the window's tabs are not pinned.
    qsizetype unpinnedTabCount() const;

    QWidget *page() const { return m_page; }
    WorkspaceChoiceRow *startChoice() const { return m_startChoice; }
    QWidget *stepIndicator() const { return m_steps; }
    /// The steps' states, first to last: -1 done, 0 current, 1 upcoming.
    QList<int> stepStates() const;
    WorkspaceText *subtitleLabel() const { return m_subtitle; }
    PillStyleButton *primaryButton() const { return m_primary; }
    PillStyleButton *cancelButton() const { return m_cancel; }
    PillStyleButton *backButton() const { return m_back; }
    WorkspaceText *statusLabel() const { return m_status; }
    /// The id of the discard question while it is shown, else 0.
    quint64 discardAlert() const { return m_discardAlert; }

public Q_SLOTS:
    void reject() override;

Q_SIGNALS:
    /// The draft or the sheet's flags changed.
    void changed();

private:
    WorkspaceDraft foldersDraft() const;
    WorkspaceDraft::View activeView() const;
    void refresh();
    void rebuildPage();
    void setOrder(const WorkspaceTabOrder &order);
    void foldTabEditor(bool animated);

    AppState::WorkspaceSheetRequest m_request;
    QPointer<AppState> m_app;
    std::function<void(const Workspace &)> m_onCreated;
    std::function<void()> m_onClose;
    WorkspaceDraft m_draft;
    WorkspaceDraft m_original;
    Source m_source = Source::window;
    int m_step = 0;
    bool m_triedToContinue = false;
    bool m_nameTouched = false;
    bool m_nameSuggested = false;
    bool m_editingTabs = false;
    quint64 m_discardAlert = 0;
    std::optional<AppState::WorkspaceContents> m_captured;
    QString m_pageKey;
    bool m_closed = false;

    WorkspaceText *m_title;
    WorkspaceText *m_subtitle;
    WorkspaceChoiceRow *m_startChoice;
    QWidget *m_steps;
    QList<QWidget *> m_stepMarks;
    QScrollArea *m_scroll;
    QWidget *m_page = nullptr;
    QWidget *m_tabEditor = nullptr; ///< the folders-and-layout sections inside an edit
    PillStyleButton *m_back;
    WorkspaceText *m_status;
    PillStyleButton *m_cancel;
    PillStyleButton *m_primary;
};

} // namespace wf
