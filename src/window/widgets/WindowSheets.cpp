#include "window/widgets/WindowSheets.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "remote/widgets/ServerSheet.h"
#include "rules/FolderRulesService.h"
#include "rules/widgets/BatchRenameSheet.h"
#include "rules/widgets/FolderRuleEditorSheet.h"
#include "rules/widgets/FolderRulePassSheet.h"
#include "rules/widgets/OrganizeSheet.h"
#include "window/PaneSlot.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceManagerSheet.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

namespace wf {

namespace {

// The control the person was at when a sheet opened: the focus of the active window, or of the
// window a popup menu stands over (a menu row goes with its menu).
QWidget *currentControl()
{
    QWidget *active = QApplication::activeWindow();
    while (active && (active->windowFlags() & Qt::Popup) == Qt::Popup && active->parentWidget())
        active = active->parentWidget()->window();
    return active ? active->focusWidget() : nullptr;
}

// A sheet takes the keyboard from whatever had it: the window is activated, and its first
// control (the focus chain's first, or the one it gave the focus itself) gets it.
void takeFocus(QDialog *dialog)
{
    dialog->activateWindow();
    QWidget *focused = dialog->focusWidget();
    if (focused && dialog->isAncestorOf(focused)) {
        focused->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    for (QWidget *next = dialog->nextInFocusChain(); next && next != dialog; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(dialog) && next->isEnabled() && dialog->isAncestorOf(next)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    dialog->setFocus(Qt::ActiveWindowFocusReason);
}

// Back to where the person was, when that control is still there to take it.
void giveBackFocus(const QPointer<QWidget> &control)
{
    if (!control || !control->isVisible() || !control->isEnabled())
        return;
    control->window()->activateWindow();
    control->setFocus(Qt::OtherFocusReason);
}

template<typename Request>
QString keyOf(const std::optional<Request> &request)
{
    return request ? request->id.toString(QUuid::WithoutBraces) : QString();
}

} // namespace

WindowSheets::WindowSheets(AppState *app, QWidget *host)
    : QObject(host)
    , m_app(app)
    , m_host(host)
{
    const auto changed = [this] { sync(); };
    connect(app, &AppState::workspaceSheetChanged, this, changed);
    connect(app, &AppState::showWorkspaceManagerChanged, this, changed);
    connect(app, &AppState::pendingServerConnectChanged, this, changed);
    connect(app, &AppState::pendingBatchRenameChanged, this, changed);
    connect(app, &AppState::pendingOrganizeChanged, this, changed);
    // Which shared rules requests this window shows follows the panes it holds.
    connect(app, &AppState::tabsChanged, this, changed);
    connect(app, &AppState::panesChanged, this, [this] {
        watchPaneSlots();
        sync();
    });
    FolderRulesService &rules = FolderRulesService::shared();
    connect(&rules, &FolderRulesService::pendingPassChanged, this, changed);
    connect(&rules, &FolderRulesService::pendingEditorChanged, this, changed);
    watchPaneSlots();
    sync();
}

WindowSheets::~WindowSheets()
{
    // Closing with the window answers nothing: the requests stay for a window that shows them.
    for (Open &open : m_open)
        close(open);
}

QDialog *WindowSheets::sheet(Kind kind) const
{
    return m_open[size_t(kind)].dialog;
}

void WindowSheets::watchPaneSlots()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_slotWatches))
        disconnect(watch);
    m_slotWatches.clear();
    if (!m_app)
        return;
    for (PaneSlot *slot : m_app->panes())
        m_slotWatches << connect(slot, &PaneSlot::browserChanged, this, [this] { sync(); });
}

void WindowSheets::sync()
{
    if (!m_app)
        return;
    AppState *app = m_app;
    QWidget *host = m_host;
    present(Kind::workspaceEditor, keyOf(app->workspaceSheet()),
            [&] { return new WorkspaceEditorSheet(*app->workspaceSheet(), app, {}, {}, host); });
    present(Kind::workspaceManager, app->showWorkspaceManager() ? QStringLiteral("shown") : QString(),
            [&] { return new WorkspaceManagerSheet(app, host); });
    present(Kind::server, keyOf(app->pendingServerConnect()),
            [&] { return new ServerSheet(*app->pendingServerConnect(), app->activeBrowser(), app, host); });
    present(Kind::batchRename, keyOf(app->pendingBatchRename()),
            [&] { return new BatchRenameSheet(*app->pendingBatchRename(), host); });
    present(Kind::organize, keyOf(app->pendingOrganize()), [&] { return new OrganizeSheet(*app->pendingOrganize(), app, host); });

    // The shared requests show only where their pane is; a pane gone is nowhere.
    const FolderRulesService &rules = FolderRulesService::shared();
    std::optional<FolderRulesService::Pass> pass = rules.pendingPass();
    if (pass && !app->holdsPane(pass->state))
        pass.reset();
    // The pass's undo is the step of the window showing the sheet.
    present(Kind::rulePass, keyOf(pass), [&] { return new FolderRulePassSheet(*pass, &app->undoManager(), host); });
    std::optional<FolderRulesService::EditorRequest> editor = rules.pendingEditor();
    if (editor && !app->holdsPane(editor->state))
        editor.reset();
    present(Kind::ruleEditor, keyOf(editor), [&] { return new FolderRuleEditorSheet(*editor, host); });
}

void WindowSheets::present(Kind kind, const QString &key, const std::function<QDialog *()> &make)
{
    Open &open = m_open[size_t(kind)];
    if (open.dialog && open.key == key)
        return;
    close(open);
    if (key.isEmpty())
        return;
    const QPointer<QWidget> returnTo(currentControl());
    QDialog *dialog = make();
    open = {dialog, key, returnTo};
    connect(dialog, &QDialog::finished, this, [this, kind, dialog, returnTo] {
        dialog->deleteLater();
        giveBackFocus(returnTo);
        Open &current = m_open[size_t(kind)];
        if (current.dialog != dialog)
            return;
        current = {};
        dismissed(kind);
    });
    dialog->open();
    takeFocus(dialog);
    // A popup closing after this turn (the menu that asked for a pass) hands the activation
    // back to its window: the sheet takes it again once that is over.
    QTimer::singleShot(0, dialog, [dialog] {
        if (dialog->isVisible() && !dialog->isActiveWindow())
            takeFocus(dialog);
    });
}

void WindowSheets::close(Open &open)
{
    // A sheet closed because its request went away or was replaced writes nothing back.
    if (QDialog *dialog = open.dialog) {
        disconnect(dialog, nullptr, this, nullptr);
        const bool hadFocus = dialog->isActiveWindow();
        dialog->hide();
        dialog->deleteLater();
        if (hadFocus)
            giveBackFocus(open.returnTo);
    }
    open = {};
}

void WindowSheets::dismissed(Kind kind)
{
    if (!m_app)
        return;
    switch (kind) {
    case Kind::workspaceEditor: m_app->setWorkspaceSheet(std::nullopt); break;
    case Kind::workspaceManager: m_app->setShowWorkspaceManager(false); break;
    case Kind::server: m_app->setPendingServerConnect(std::nullopt); break;
    case Kind::batchRename: m_app->setPendingBatchRename(std::nullopt); break;
    case Kind::organize: m_app->setPendingOrganize(std::nullopt); break;
    case Kind::rulePass: {
        FolderRulesService &rules = FolderRulesService::shared();
        const std::optional<FolderRulesService::Pass> pending = rules.pendingPass();
        if (pending && m_app->holdsPane(pending->state))
            rules.declinePass(*pending);
        break;
    }
    case Kind::ruleEditor: FolderRulesService::shared().setPendingEditor(std::nullopt); break;
    }
}

} // namespace wf
