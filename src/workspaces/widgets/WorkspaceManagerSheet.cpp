/*
 * Runs the dialog that lists the saved workspaces beside a detail pane and carries out creating,
 * duplicating, deleting, reordering and repairing them. The shared service owns the workspaces;
 * its change signal leads to refresh(), which updates header, list and counts and ends in
 * rebuildDetail(). The dialog itself keeps the selection, the search, the folder problems found
 * last, one toast and the delete that can still be undone. Folder checks, questions and the folder
 * chooser answer later, so their callbacks guard against the dialog being gone, and the repairs
 * read the record again by id before they write it.
 */
#include "workspaces/widgets/WorkspaceManagerSheet.h"

#include "browser/WindowRegistry.h"
#include "network/MountWatcher.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/FileChooser.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "platform/NotificationCenter.h"
#include "platform/TimeSource.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "window/PinnedTabsStore.h"
#include "window/widgets/EdgeTransition.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceListModel.h"
#include "workspaces/WorkspaceTexts.h"
#include "workspaces/widgets/WorkspaceDetailPane.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceManagerRowDelegate.h"
#include "workspaces/widgets/WorkspaceSearchField.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtCore/QTimer>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using Workspace = WorkspacesService::Workspace;
using namespace std::chrono_literals;

constexpr int kListWidth = 236;
// Distance from the toast's lower edge to the bottom of the dialog, used when it is placed and
// again on a resize.
constexpr int kToastAbove = 58;

// One slot for the whole process, created on first use and handed out by reference so that
// setTimeSource() can fill it. While it is empty, showToast() takes the system's clock.
std::shared_ptr<platform::TimeSource> &managerClock()
{
    static std::shared_ptr<platform::TimeSource> clock;
    return clock;
}

// The same kind of slot for the folder check: while the function is empty, refreshProblems() asks
// WorkspaceAvailability.
std::function<QFuture<WorkspaceManagerSheet::Problems>(const QList<QUrl> &)> &problemsCheck()
{
    static std::function<QFuture<WorkspaceManagerSheet::Problems>(const QList<QUrl> &)> check;
    return check;
}

/// The list's panel: the text colour at 4 % with an edge at 7 %, radius 18.
class ListPanel : public QWidget
{
public:
    explicit ListPanel(QWidget *parent)
        : QWidget(parent)
    {
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor text = ControlColors::primary();
        painter.setPen(QPen(ControlColors::withOpacity(text, 0.07), 0.5));
        painter.setBrush(ControlColors::withOpacity(text, 0.04));
        // The 0.5 px edge is centred on its path; the inset of 0.25 keeps all of it inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 18, 18);
    }
};

/// The empty state's symbol in its 54 px rounded square.
class EmptySymbol : public QWidget
{
public:
    explicit EmptySymbol(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(54, 54);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.06));
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
        // Centred: 14 + 26 + 14 = 54.
        painter.drawPixmap(QPointF(14, 14), symbolPixmap(QStringLiteral("square.stack.3d.up"), 26, ControlColors::secondary(),
                                                         devicePixelRatioF()));
    }
};

/// The shortcut's keys as this desktop writes them ("Ctrl+N").
QString keys(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

} // namespace

// Builds both bodies once, the empty state and the two columns; refresh() later only switches
// between them. The widgets created without a parent in the initialiser list get one when they are
// added to a layout or to the stack below.
WorkspaceManagerSheet::WorkspaceManagerSheet(AppState *app, QWidget *parent)
    : QDialog(parent)
    , m_app(app)
    , m_count(new WorkspaceText(QString(), 13, QFont::Normal, &ControlColors::secondary))
    //: The workspace manager's button that starts a new workspace from this window
    , m_new(new PillStyleButton(tr("New…"), PillButtonStyle{false, std::nullopt, true, false}))
    //: The workspace manager's button that closes it
    , m_done(new PillStyleButton(tr("Done"), PillButtonStyle{false, std::nullopt, true, false}))
    , m_body(new QStackedWidget)
    , m_empty(new QWidget)
    //: The workspace manager's empty state: saves this window as the first workspace
    , m_saveWindow(new PillStyleButton(tr("Save This Window…"), PillButtonStyle{true, std::nullopt, true, false}))
    , m_columns(new QWidget)
    , m_searchCapsule(nullptr)
    , m_list(new QListView)
    , m_model(new WorkspaceListModel(this))
    , m_noMatch(nullptr)
    , m_detail(new QWidget)
{
    setObjectName(QStringLiteral("workspaceManagerSheet"));
    //: Title of the workspace manager
    setWindowTitle(tr("Workspaces"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(kSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *title = new WorkspaceText(tr("Workspaces"), 17, QFont::Bold, [] { return ControlColors::primary(); }, this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    header->addWidget(title);
    header->addWidget(m_count);
    header->addStretch(1);
    m_new->setObjectName(QStringLiteral("workspaces.new"));
    m_new->setIcon(QIcon(symbolPixmap(QStringLiteral("plus"), 12, ControlColors::primary(), devicePixelRatioF())));
    //: Tooltip of the workspace manager's New… button; %1 is its keys
    m_new->setToolTip(tr("New Workspace (%1)").arg(keys(QKeySequence(Qt::CTRL | Qt::Key_N))));
    // In a dialog Return presses the default or an auto-default button; with this off it does not
    // start a new workspace.
    m_new->setAutoDefault(false);
    auto *newAction = new QAction(this);
    newAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    newAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(newAction, &QAction::triggered, this, [this] {
        // Without workspaces refresh() hides the New… button, and the shortcut keeps to the same
        // rule. The buttons of the empty state start the editor then.
        if (!WorkspacesService::shared().workspaces().isEmpty())
            startEditor(false);
    });
    addAction(newAction);
    connect(m_new, &QAbstractButton::clicked, this, [this] { startEditor(false); });
    header->addWidget(m_new);
    m_done->setObjectName(QStringLiteral("workspaces.done"));
    m_done->setAutoDefault(false);
    connect(m_done, &QAbstractButton::clicked, this, &WorkspaceManagerSheet::closeManager);
    header->addWidget(m_done);
    column->addLayout(header);

    // Empty state.
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(6);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new EmptySymbol(m_empty), 0, Qt::AlignHCenter);
    //: The workspace manager without workspaces
    emptyColumn->addWidget(new WorkspaceText(tr("No workspaces yet"), 16, QFont::DemiBold, [] { return ControlColors::primary(); },
                                             m_empty),
                           0, Qt::AlignHCenter);
    auto *about = new WorkspaceText(
        tr("A workspace saves a window’s folders, tabs and layout so you can get back to them in one click."), 13,
        QFont::Normal, &ControlColors::secondary, m_empty);
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignCenter);
    about->setMaximumWidth(380);
    emptyColumn->addWidget(about, 0, Qt::AlignHCenter);
    auto *emptyButtons = new QHBoxLayout;
    emptyButtons->setSpacing(8);
    //: The workspace manager's empty state: builds the first workspace from chosen folders
    auto *chooseFolders = new PillStyleButton(tr("Choose Folders…"), PillButtonStyle{false, std::nullopt, true, false}, m_empty);
    chooseFolders->setAutoDefault(false);
    connect(chooseFolders, &QAbstractButton::clicked, this, [this] { startEditor(true); });
    m_saveWindow->setObjectName(QStringLiteral("workspaces.saveWindow"));
    connect(m_saveWindow, &QAbstractButton::clicked, this, [this] { startEditor(false); });
    emptyButtons->addStretch(1);
    emptyButtons->addWidget(chooseFolders);
    emptyButtons->addWidget(m_saveWindow);
    emptyButtons->addStretch(1);
    emptyColumn->addSpacing(6);
    emptyColumn->addLayout(emptyButtons);
    emptyColumn->addStretch(1);
    m_body->addWidget(m_empty);

    // The list column and the detail column.
    auto *columns = new QHBoxLayout(m_columns);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(18);
    auto *panel = new ListPanel(m_columns);
    panel->setFixedWidth(kListWidth);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(8, 10, 8, 10);
    panelColumn->setSpacing(8);
    auto *search = new WorkspaceSearchField(13, panel);
    m_searchCapsule = search;
    m_search = search->field();
    m_search->setObjectName(QStringLiteral("workspaces.search"));
    //: Placeholder of the workspace manager's search field
    m_search->setPlaceholderText(tr("Find workspace"));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setSearch(text);
        // Dragging reorders the whole list, so it is off while a search hides rows: a place among
        // the matches does not say where the workspace belongs in the full order.
        // handleReorderKey() applies the same rule to the keys.
        m_list->setDragDropMode(text.isEmpty() ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
        refresh();
    });
    panelColumn->addWidget(m_searchCapsule);

    m_list->setObjectName(QStringLiteral("workspaces.list"));
    //: What assistive tools call the workspace manager's list
    m_list->setAccessibleName(tr("Workspaces"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new WorkspaceManagerRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // eventFilter() sees the list's key presses before the view does, which lets it keep Return
    // and Delete for itself.
    m_list->installEventFilter(this);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A scroll area reports this position in the coordinates of its viewport, so indexAt()
        // takes it as it is and the viewport maps it to the screen. A click below the last row
        // opens no menu.
        const QModelIndex index = m_list->indexAt(at);
        if (!index.isValid())
            return;
        if (QMenu *menu = makeMenu(index.data(WorkspaceListModel::IdRole).toString(), this)) {
            // popup() returns at once, so the menu outlives this call and deletes itself when it
            // closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_list->viewport()->mapToGlobal(at));
        }
    });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (const std::optional<Workspace> workspace = WorkspacesService::shared().workspace(index.data(WorkspaceListModel::IdRole).toString()))
            openHere(*workspace);
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // selectInList() moves the current row itself and sets m_selecting meanwhile, so that its
        // moves are not taken for a choice. An invalid index, as when the model is reset, leaves
        // the selected id alone.
        if (m_selecting || !current.isValid())
            return;
        setSelectedID(current.data(WorkspaceListModel::IdRole).toString());
    });
    // A reset makes the view lose its current row; the row is found again from the selected id.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { selectInList(); });
    panelColumn->addWidget(m_list, 1);
    //: The workspace manager's list while the search matches nothing
    auto *noMatch = new WorkspaceText(tr("No match"), 12, QFont::Normal, &ControlColors::secondary, m_list->viewport());
    // The label lies on the viewport outside any layout, so refresh() sets both its geometry and
    // its visibility.
    noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch = noMatch;
    columns->addWidget(panel);
    m_detailLayout = new QVBoxLayout(m_detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(m_detail, 1);
    m_body->addWidget(m_columns);
    column->addWidget(m_body, 1);

    // Undo of a delete, while its toast shows.
    m_undoShortcut = new QAction(this);
    m_undoShortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_undoShortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Off at the start; placeToast() switches it together with the toast that offers the undo.
    m_undoShortcut->setEnabled(false);
    connect(m_undoShortcut, &QAction::triggered, this, &WorkspaceManagerSheet::undoDelete);
    addAction(m_undoShortcut);

    connect(&WorkspacesService::shared(), &WorkspacesService::workspacesChanged, this, [this] {
        refresh();
        // The folders are checked again only if the stored texts differ from those checked last. A
        // new name starts no check, while another order of the list can, since the texts follow
        // that order.
        if (savedFolderStrings() != m_checkedFolders)
            refreshProblems();
    });
    // Without a window state no workspace counts as active, and openHere() does nothing.
    if (m_app) {
        connect(m_app, &AppState::activeWorkspaceIDChanged, this, &WorkspaceManagerSheet::refresh);
        // The out-of-date banner looks at the window again when it changes.
        connect(m_app, &AppState::contentsNoted, this, &WorkspaceManagerSheet::rebuildDetail);
    }
    // A volume that comes or goes changes which folders can be reached without touching a saved
    // workspace, so the service's signal would not start this check.
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount})
        platform::NotificationCenter::shared().addObserver(QLatin1String(name), this, [this](const platform::Notification &) {
            refreshProblems();
        });
    followTheme(this);
    // Tab: the search, the list, the detail, then the header's buttons.
    setTabOrder(m_search, m_list);
    setTabOrder(m_list, m_new);
    setTabOrder(m_new, m_done);

    // The selection comes first, so that refresh() finds a saved id and keeps it. The folder check
    // comes last; its answer runs refresh() once more.
    selectInitialWorkspace();
    refresh();
    refreshProblems();
}

WorkspaceEditorSheet *WorkspaceManagerSheet::editorSheet() const
{
    return m_editorSheet.data();
}

WorkspaceDetailPane *WorkspaceManagerSheet::detailPane() const
{
    return m_pane.data();
}

WorkspaceManagerSheet::~WorkspaceManagerSheet()
{
    // Ends the editor while the members of this object still exist; child widgets are otherwise
    // deleted by the base class, after the members are gone. With no editor open this deletes
    // null, which does nothing.
    delete m_editorSheet;
}

void WorkspaceManagerSheet::setTimeSource(std::shared_ptr<platform::TimeSource> time)
{
    managerClock() = std::move(time);
}

void WorkspaceManagerSheet::setProblemsCheckForTesting(std::function<QFuture<Problems>(const QList<QUrl> &)> check)
{
    problemsCheck() = std::move(check);
}

// ---- State ----------------------------------------------------------------------------------

void WorkspaceManagerSheet::setSelectedID(const std::optional<QString> &id)
{
    // Choosing the selected workspace again leaves its unfolded tab list and its filter as they
    // are.
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    // Another workspace starts with its tab list folded and unfiltered.
    m_showingAll.clear();
    m_tabFilter.clear();
    selectInList();
    rebuildDetail();
}

QString WorkspaceManagerSheet::search() const
{
    return m_search->text();
}

void WorkspaceManagerSheet::setSearch(const QString &search)
{
    // The work is done by the textChanged handler: it filters the model, sets the drag mode and
    // refreshes. An unchanged text emits nothing and so does nothing.
    m_search->setText(search);
}

void WorkspaceManagerSheet::setShowingAll(const QSet<QString> &ids)
{
    m_showingAll = ids;
    rebuildDetail();
}

void WorkspaceManagerSheet::setTabFilter(const QString &filter)
{
    m_tabFilter = filter;
    rebuildDetail();
}

QList<Workspace> WorkspaceManagerSheet::filteredWorkspaces() const
{
    return WorkspaceListModel::filtered(WorkspacesService::shared().workspaces(), search());
}

QList<WorkspaceOutline::Entry> WorkspaceManagerSheet::unavailableEntries(const Workspace &workspace) const
{
    QList<WorkspaceOutline::Entry> entries;
    // Compares the entries with the result of the last finished check, so a folder not checked yet
    // does not count as unavailable. Two entries with the same URL are both listed.
    for (const WorkspaceOutline::Entry &entry : WorkspaceOutline(workspace).entries()) {
        if (m_problems.contains(entry.url))
            entries << entry;
    }
    return entries;
}

bool WorkspaceManagerSheet::isActive(const Workspace &workspace) const
{
    return m_app && m_app->activeWorkspaceID() == workspace.id;
}

// ---- Operations -----------------------------------------------------------------------------

void WorkspaceManagerSheet::selectInitialWorkspace()
{
    const QList<Workspace> &saved = WorkspacesService::shared().workspaces();
    std::optional<QString> chosen;
    // The window's workspace is taken only while it is still saved. Otherwise the first of the
    // list is chosen, and with an empty list the choice stays empty.
    if (m_app && m_app->activeWorkspaceID() && WorkspacesService::shared().workspace(*m_app->activeWorkspaceID()))
        chosen = m_app->activeWorkspaceID();
    else if (!saved.isEmpty())
        chosen = saved.first().id;
    // The first choice is no change of selection: nothing to fold or clear yet.
    m_selectedID = chosen;
    selectInList();
    rebuildDetail();
}

QStringList WorkspaceManagerSheet::savedFolderStrings() const
{
    // Flattens the `urls` and `paneURLs` of the workspaces, as stored, into one list that can be
    // compared with the one checked last. The separator matters: folders a, b in one workspace and
    // c in the next give a, b, separator, c, separator, which differs from a, separator, b, c,
    // separator. Without it, a folder that moved from one workspace to its neighbour would go
    // unnoticed.
    QStringList strings;
    for (const Workspace &workspace : WorkspacesService::shared().workspaces()) {
        strings << workspace.urls;
        if (workspace.paneURLs)
            strings << *workspace.paneURLs;
        strings << QString(); // keeps one workspace's folders apart from the next one's
    }
    return strings;
}

void WorkspaceManagerSheet::refreshProblems()
{
    // Noted before the check starts, so that a change signal arriving while it runs compares with
    // what is being checked and does not start the same check twice.
    m_checkedFolders = savedFolderStrings();
    QList<QUrl> urls;
    QSet<QUrl> seen;
    for (const Workspace &workspace : WorkspacesService::shared().workspaces()) {
        for (const WorkspaceOutline::Entry &entry : WorkspaceOutline(workspace).entries()) {
            // Folders shared by several workspaces are checked once. The set finds the repeats,
            // and the list keeps the order of first appearance.
            if (!seen.contains(entry.url)) {
                seen << entry.url;
                urls << entry.url;
            }
        }
    }
    // Each check takes the next number, and its answer counts only while that number is the
    // latest. If check 5 starts while 4 still runs, the answer to 4 is dropped whenever it comes,
    // because 4 != 5.
    const quint64 generation = ++m_checkGeneration;
    QFuture<Problems> check = problemsCheck() ? problemsCheck()(urls) : WorkspaceAvailability::problems(urls);
    const QPointer<WorkspaceManagerSheet> self(this);
    platform::whenFinished(check, this, [self, generation](const Problems &found) {
        // A check overtaken by a newer one describes folders that are no longer the saved ones.
        if (!self || generation != self->m_checkGeneration)
            return;
        // Stored before the two calls below, since both read it through unavailableEntries() or
        // the pane.
        self->m_problems = found;
        self->refresh();
        self->rebuildDetail();
    });
}

void WorkspaceManagerSheet::startEditor(bool fromFolders)
{
    openEditor(AppState::WorkspaceSheetRequest{QUuid::createUuid(), std::nullopt, fromFolders});
}

void WorkspaceManagerSheet::startEditor(const Workspace &editing)
{
    openEditor(AppState::WorkspaceSheetRequest{QUuid::createUuid(), editing, false});
}

void WorkspaceManagerSheet::openEditor(const AppState::WorkspaceSheetRequest &request)
{
    m_editorRequest = request;
    // At most one editor exists: an earlier one, even if it is hidden and waiting for its
    // deletion, goes before the next is made.
    delete m_editorSheet;
    const QPointer<WorkspaceManagerSheet> self(this);
    // Over the manager, which stays open below it; closing clears the request.
    m_editorSheet = new WorkspaceEditorSheet(
        request, m_app,
        [self](const Workspace &made) {
            if (self)
                self->workspaceCreated(made);
        },
        [self] {
            if (!self)
                return;
            // The editor itself calls this function, so it is hidden now and deleted from the
            // event loop, after its own code has returned.
            self->m_editorRequest.reset();
            if (self->m_editorSheet) {
                self->m_editorSheet->hide();
                self->m_editorSheet->deleteLater();
            }
        },
        this);
    m_editorSheet->open();
}

void WorkspaceManagerSheet::workspaceCreated(const Workspace &workspace)
{
    setSelectedID(workspace.id);
    // Decides the second line of the toast: whether this window already shows the new workspace or
    // it still has to be opened.
    const bool here = m_app && m_app->activeWorkspaceID() == workspace.id;
    //: Toast of the workspace manager after creating a workspace; %1 is its name
    showToast(ManagerToast{QUuid::createUuid(), tr("Created “%1”").arg(workspace.name),
                           here
                               //: Detail of that toast when this window shows the new workspace
                               ? tr("This window is now this workspace")
                               //: Detail of that toast otherwise
                               : tr("Open it from here or from Workspaces in the tab bar"),
                           false});
}

void WorkspaceManagerSheet::openHere(const Workspace &workspace)
{
    if (isActive(workspace) || !m_app)
        return;
    // The manager closes first and the window opens the workspace after that. The local guarded
    // pointer means that no member of this dialog is read after closeManager(); `workspace` must
    // stay valid past that call too.
    const QPointer<AppState> app = m_app;
    closeManager();
    if (app)
        app->openWorkspace(workspace, false);
}

void WorkspaceManagerSheet::duplicate(const Workspace &workspace)
{
    const std::optional<Workspace> copy = WorkspacesService::shared().duplicate(workspace.id);
    if (!copy)
        return;
    setSelectedID(copy->id);
    //: Toast of the workspace manager after duplicating; %1 is the copy's name
    showToast(ManagerToast{QUuid::createUuid(), tr("Duplicated as “%1”").arg(copy->name), std::nullopt, false});
}

void WorkspaceManagerSheet::confirmDelete(const Workspace &workspace)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    //: Question before deleting a workspace in the manager; %1 is its name
    alert.title = tr("Delete “%1”?").arg(workspace.name);
    const WorkspaceOutline outline(workspace);
    // Counts the entries of the first pane only; an outline without panes counts as 0.
    const qsizetype tabs = outline.panes.isEmpty() ? 0 : outline.panes.first().size();
    //: Text of that question; %1 is "3 tabs"
    alert.message = tr("This removes the saved setup: %1, the layout and its settings. Folders and files aren’t touched.")
                        .arg(workspaceTabCountText(tabs));
    if (WindowRegistry::shared().entryForWorkspaceID(workspace.id))
        //: Added to that text when a window shows the workspace
        alert.message += QLatin1Char(' ') + tr("The window that shows it stays as it is.");
    //: Buttons of that question
    alert.buttons = {tr("Delete Workspace"), tr("Cancel")};
    alert.cancelButton = 1;
    alert.window = this;
    const QPointer<WorkspaceManagerSheet> self(this);
    // The answer arrives later, so the workspace is captured by value and the dialog is guarded.
    // Button 0 is the first of `alert.buttons`; any other answer deletes nothing.
    platform::AlertService::shared().show(alert, this, [self, workspace](int button) {
        if (self && button == 0)
            self->deleteWorkspace(workspace);
    });
}

void WorkspaceManagerSheet::deleteWorkspace(const Workspace &workspace)
{
    // The window that shows it keeps its tabs and panes, shows no workspace, and never writes it.
    QPointer<AppState> window;
    if (const WindowEntry *entry = WindowRegistry::shared().entryForWorkspaceID(workspace.id))
        window = static_cast<AppState *>(entry->appState());
    // The order matters: the waiting sync stops and the window lets go of the workspace before the
    // record is removed. The other way round, the window would for a moment still claim a
    // workspace that is gone.
    if (window) {
        if (window->workspaceSyncTask)
            window->workspaceSyncTask->stop();
        window->setActiveWorkspaceID(std::nullopt);
        window->applyWorkspaceServerVisibility();
    }
    const std::optional<qsizetype> index = WorkspacesService::shared().remove(workspace.id);
    if (!index)
        return;
    // Holds what undoDelete() needs: the whole record, its old place and the window that showed
    // it, if there was one. A second delete overwrites this, so only the latest can be undone.
    m_undo = DeletedWorkspace{workspace, *index, window};
    const QList<Workspace> &left = WorkspacesService::shared().workspaces();
    // Selects the workspace that moved up into the gap, or the last one if the end was removed.
    // With three left, a delete at index 1 selects 1, and one at index 3 selects min(3, 2) = 2.
    if (left.isEmpty())
        setSelectedID(std::nullopt);
    else
        setSelectedID(left.at(std::min<qsizetype>(*index, left.size() - 1)).id);
    //: Toast of the workspace manager after a delete; %1 is the workspace's name
    showToast(ManagerToast{QUuid::createUuid(), tr("Deleted “%1”").arg(workspace.name),
                           //: Detail of that toast
                           tr("Folders weren’t touched"), true});
}

void WorkspaceManagerSheet::undoDelete()
{
    if (!m_undo.workspace)
        return;
    // A copy, because m_undo is cleared further down.
    const Workspace restored = *m_undo.workspace;
    WorkspacesService::shared().insert(restored, m_undo.index);
    // The window shows the workspace again only if it still exists and has taken up no other
    // workspace since the delete.
    if (AppState *window = m_undo.window; window && !window->activeWorkspaceID()) {
        window->setActiveWorkspaceID(restored.id);
        window->applyWorkspaceServerVisibility();
    }
    setSelectedID(restored.id);
    m_undo = {};
    // With m_toast empty, placeToast() sends the view away and switches the undo shortcut off.
    m_toast.reset();
    m_toastTimer.reset();
    placeToast();
}

bool WorkspaceManagerSheet::handleReorderKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Returning false hands the key on to the list: without Alt, for keys other than Up and Down,
    // with nothing selected and during a search, when neighbouring rows need not be neighbours in
    // the saved order.
    if (!(modifiers & Qt::AltModifier) || (key != Qt::Key_Up && key != Qt::Key_Down) || !m_selectedID
        || !search().isEmpty())
        return false;
    // A move the service refuses beeps but still counts as handled, so the list does not move its
    // current row instead.
    if (!WorkspacesService::shared().move(*m_selectedID, key == Qt::Key_Up ? -1 : 1))
        platform::beep();
    // The workspace may now stand in another row, so the row is looked up again by id.
    selectInList();
    return true;
}

void WorkspaceManagerSheet::closeManager()
{
    // The window's flag is cleared first. Whoever follows the flag may hide this dialog in
    // response, which is why isVisible() is asked only afterwards and the dialog is not ended
    // twice.
    if (m_app && m_app->showWorkspaceManager())
        m_app->setShowWorkspaceManager(false);
    // A sheet shown by other means than the window's flag ends here too.
    if (isVisible())
        QDialog::done(QDialog::Accepted);
}

// QDialog turns Escape into reject(). Going through closeManager() clears the window's flag as
// well, which would otherwise stay set with the dialog closed.
void WorkspaceManagerSheet::reject()
{
    closeManager();
}

// Each pair is a label and whether the item is enabled; Open is off for the workspace this window
// shows. makeMenu() matches actions to items by position, so a change of order here needs the same
// change there.
QList<std::pair<QString, bool>> WorkspaceManagerSheet::menuItems(const Workspace &workspace) const
{
    //: Row menu of the workspace manager
    return {{tr("Open"), !isActive(workspace)},
            {tr("Edit…"), true},
            {tr("Duplicate"), true},
            //: Row menu of the workspace manager; %1 is the workspace's name
            {tr("Delete “%1”…").arg(workspace.name), true}};
}

// Returns null for an id that is not saved. The menu holds on to the id, not the record: an action
// looks the workspace up when it is triggered, so it works with changes made since the menu opened
// and does nothing if the workspace has been deleted.
QMenu *WorkspaceManagerSheet::makeMenu(const QString &id, QWidget *parent)
{
    const std::optional<Workspace> workspace = WorkspacesService::shared().workspace(id);
    if (!workspace)
        return nullptr;
    auto *menu = new QMenu(parent);
    const QList<std::pair<QString, bool>> items = menuItems(*workspace);
    const QPointer<WorkspaceManagerSheet> self(this);
    // Turns a member function into an action's handler that checks the dialog and looks the
    // workspace up before the call.
    const auto with = [self, id](void (WorkspaceManagerSheet::*act)(const Workspace &)) {
        return [self, id, act] {
            if (!self)
                return;
            if (const std::optional<Workspace> current = WorkspacesService::shared().workspace(id))
                (self->*act)(*current);
        };
    };
    // In the order of menuItems(). Slot 1, for Edit…, is null and never called, because the loop
    // connects that item in a branch of its own.
    const std::array<void (WorkspaceManagerSheet::*)(const Workspace &), 4> acts{
        &WorkspaceManagerSheet::openHere, nullptr, &WorkspaceManagerSheet::duplicate, &WorkspaceManagerSheet::confirmDelete};
    for (qsizetype i = 0; i < items.size(); ++i) {
        QAction *action = menu->addAction(items.at(i).first);
        action->setEnabled(items.at(i).second);
        if (i == 1) {
            connect(action, &QAction::triggered, this, [self, id] {
                if (!self)
                    return;
                if (const std::optional<Workspace> current = WorkspacesService::shared().workspace(id))
                    self->startEditor(*current);
            });
        } else {
            connect(action, &QAction::triggered, this, with(acts[size_t(i)]));
        }
    }
    return menu;
}

void WorkspaceManagerSheet::showToast(const ManagerToast &toast)
{
    m_toast = toast;
    m_toastTimer.reset();
    const std::shared_ptr<platform::TimeSource> clock = managerClock() ? managerClock() : platform::TimeSource::system();
    m_toastTimer = clock->makeTimer();
    // Ties the expiry to this toast: a late one finds another id in m_toast and leaves the newer
    // toast alone.
    const QUuid id = toast.id;
    m_toastTimer->start(toast.offersUndo ? std::chrono::nanoseconds(5s) : std::chrono::nanoseconds(2800ms), [this, id] {
        if (!m_toast || m_toast->id != id)
            return;
        // Read before the reset, which empties the toast. When a toast with an undo runs out, the
        // remembered workspace is dropped with it, and the delete becomes final.
        const bool undoable = m_toast->offersUndo;
        m_toast.reset();
        if (undoable)
            m_undo = {};
        placeToast();
    });
    placeToast();
}

// ---- What it shows --------------------------------------------------------------------------

void WorkspaceManagerSheet::placeToast()
{
    // Brings the view into line with m_toast: a view whose toast is gone or differs leaves, and a
    // new one is made if a toast is wanted. A view that already shows this toast stays. While the
    // dialog is hidden, both happen without animation.
    const bool animated = isVisible();
    if (m_toastView && (!m_toast || m_toastView->toast() != *m_toast)) {
        // The members are cleared first, so that the old view can finish leaving while a new one
        // takes their place. It goes through deleteLater() because this call may come from its own
        // undo button.
        WorkspaceManagerToastView *leaving = m_toastView;
        m_toastView.clear();
        if (m_toastMove) {
            EdgeTransition *move = m_toastMove;
            m_toastMove.clear();
            connect(move, &EdgeTransition::progressChanged, leaving, [leaving](double progress) {
                if (progress <= 0)
                    leaving->deleteLater();
            });
            move->setShown(false, animated);
            // Without a running move no progress signal may follow, so the view is removed here.
            // Calling deleteLater() a second time is harmless.
            if (!move->isMoving())
                leaving->deleteLater();
        } else {
            leaving->deleteLater();
        }
    }
    // Set ahead of the early return, so that it is also switched off when no toast is left.
    m_undoShortcut->setEnabled(m_toast && m_toast->offersUndo);
    if (!m_toast || m_toastView)
        return;
    m_toastView = new WorkspaceManagerToastView(*m_toast, [this] { undoDelete(); }, this);
    m_toastMove = new EdgeTransition(m_toastView, EdgeTransition::Edge::bottom, true);
    m_toastView->adjustSize();
    const QSize size = m_toastView->sizeHint();
    // Centred, with its lower edge 58 px above the bottom: in a dialog of 700 × 500 a toast of 240
    // × 44 would rest at ((700 − 240) / 2, 500 − 58 − 44) = (230, 398).
    m_toastMove->setRestingGeometry(QRect(QPoint((width() - size.width()) / 2, height() - kToastAbove - size.height()), size));
    m_toastMove->setShown(true, animated);
    m_toastView->raise();
}

void WorkspaceManagerSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list takes the keys: Return opens, Delete deletes, Alt+arrows reorder.
    if (!WorkspacesService::shared().workspaces().isEmpty())
        m_list->setFocus(Qt::OtherFocusReason);
}

void WorkspaceManagerSheet::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The resting place depends on the dialog's size, so it is worked out again with the formula
    // of placeToast(); the two must stay the same.
    if (m_toastView && m_toastMove) {
        const QSize size = m_toastView->sizeHint();
        m_toastMove->setRestingGeometry(QRect(QPoint((width() - size.width()) / 2, height() - kToastAbove - size.height()), size));
    }
}

void WorkspaceManagerSheet::selectInList()
{
    // True until this method returns by either way out, so the handler of currentChanged ignores
    // the moves made here.
    const QScopedValueRollback<bool> quiet(m_selecting, true);
    const int row = m_selectedID ? m_model->rowOf(*m_selectedID) : -1;
    // A workspace hidden by the search has no row. The list then shows no selection, while
    // m_selectedID and the detail pane stay as they are.
    if (row < 0) {
        m_list->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

void WorkspaceManagerSheet::refresh()
{
    // Reads everything anew from the service, so it can be called after any change: of the saved
    // workspaces, the search, the window's workspace or the result of a folder check.
    const QList<Workspace> &saved = WorkspacesService::shared().workspaces();
    //: The workspace manager's count of saved workspaces
    m_count->setText(tr("%1 saved").arg(saved.size()));
    m_count->setVisible(!saved.isEmpty());
    m_new->setVisible(!saved.isEmpty());
    m_body->setCurrentWidget(saved.isEmpty() ? m_empty : m_columns);
    // In the empty state Return saves this window; once there are workspaces the button gives the
    // default up.
    m_saveWindow->setDefault(saved.isEmpty());
    m_searchCapsule->setVisible(saved.size() >= kSearchFrom);
    m_model->setActiveID(m_app ? m_app->activeWorkspaceID() : std::nullopt);
    // Only workspaces with at least one unavailable folder get an entry here.
    QHash<QString, int> unavailable;
    for (const Workspace &workspace : saved) {
        const int count = int(unavailableEntries(workspace).size());
        if (count > 0)
            unavailable.insert(workspace.id, count);
    }
    m_model->setUnavailable(unavailable);
    // No rows although workspaces are saved means that the search matches none of them.
    m_noMatch->setVisible(!saved.isEmpty() && m_model->rowCount() == 0);
    // The label covers the upper half of the viewport, so its centred text stands a quarter of the
    // way down: at 400 px the label is 200 high and the text sits near 100.
    m_noMatch->setGeometry(QRect(QPoint(0, 0), m_list->viewport()->size()).adjusted(0, 0, 0, -m_list->viewport()->height() / 2));
    // A selection no longer saved (deleted elsewhere) goes.
    if (m_selectedID && !WorkspacesService::shared().workspace(*m_selectedID))
        setSelectedID(saved.isEmpty() ? std::nullopt : std::optional(saved.first().id));
    // Needed even if the selection is unchanged, since what the pane shows may have changed. After
    // setSelectedID() above, the new pane is already in place and is only refreshed.
    rebuildDetail();
}

void WorkspaceManagerSheet::rebuildDetail()
{
    const std::optional<Workspace> shown = m_selectedID ? WorkspacesService::shared().workspace(*m_selectedID) : std::nullopt;
    // The same workspace keeps its pane, which is refreshed in place; a new widget at each refresh
    // would lose whatever state the pane holds.
    if (shown && m_pane && m_pane->workspaceID() == shown->id) {
        m_pane->refresh();
        return;
    }
    // deleteLater() leaves the old pane alive until control is back in the event loop, so it is
    // taken out of the layout and hidden at once. Deleting it directly would be wrong when the
    // call comes from the pane itself.
    if (m_pane) {
        m_detailLayout->removeWidget(m_pane);
        m_pane->hide();
        m_pane->deleteLater();
        m_pane = nullptr;
    }
    // The column shows either a pane or the placeholder, so both are cleared before one of them is
    // made.
    if (m_placeholder) {
        m_detailLayout->removeWidget(m_placeholder);
        m_placeholder->hide();
        m_placeholder->deleteLater();
        m_placeholder = nullptr;
    }
    if (shown) {
        m_pane = new WorkspaceDetailPane(this, shown->id, m_detail);
        m_detailLayout->addWidget(m_pane);
        m_pane->show();
        return;
    }
    //: The workspace manager's detail column with nothing selected
    auto *none = new WorkspaceText(tr("Select a workspace."), 13, QFont::Normal, &ControlColors::secondary, m_detail);
    none->setAlignment(Qt::AlignCenter);
    m_placeholder = none;
    m_detailLayout->addWidget(none);
    none->show();
}

// ---- The detail pane's repairs and banners ----------------------------------------------------

int WorkspaceManagerSheet::outOfDateChanges(const Workspace &workspace) const
{
    // Returns the differences as the bits changeMessage() reads, or 0 when no banner is due. Only
    // the workspace this window shows can be out of date, and one with autoSync on is not
    // reported.
    if (!m_app || m_app->activeWorkspaceID() != workspace.id)
        return 0;
    const std::optional<Workspace> record = m_app->activeWorkspace();
    if (!record || record->autoSync)
        return 0;
    const int changes = m_app->captureWorkspaceContents(record->keepsView()).drift(*record);
    if (changes == 0)
        return 0;
    // keepSavedVersion() stored the window's fingerprint. The banner stays away as long as the
    // window still has that fingerprint and comes back once it differs.
    if (m_app->dismissedWorkspaceDrift && *m_app->dismissedWorkspaceDrift == m_app->workspaceFingerprint())
        return 0;
    return changes;
}

QString WorkspaceManagerSheet::changeMessage(int changes, const Workspace &workspace)
{
    // `changes` is a set of bits: 1 for the tabs, 2 for the layout, 4 for a pane's folder and 8
    // for the view. The value 5 = 1 + 4 therefore gives "the tabs changed" and "a pane shows
    // another folder".
    QStringList phrases;
    //: Part of the out-of-date banner's message
    if (changes & 1)
        phrases << tr("the tabs changed");
    //: Part of the out-of-date banner's message
    if (changes & 2)
        phrases << tr("the layout changed");
    //: Part of the out-of-date banner's message
    if (changes & 4)
        phrases << tr("a pane shows another folder");
    //: Part of the out-of-date banner's message
    if (changes & 8)
        phrases << tr("the view changed");
    QString joined = joinedList(phrases);
    // The phrases start in lower case so that they can stand anywhere in the list; only the first
    // letter of the joined text is raised. The test protects at(0) when no known bit is set.
    if (!joined.isEmpty())
        joined[0] = joined.at(0).toUpper();
    // The time of saving is preferred, and lastUsed stands in for a record without one. With
    // neither, the message names no time.
    const std::optional<QDateTime> when = workspace.savedAt ? workspace.savedAt : workspace.lastUsed;
    if (!when)
        //: End of the out-of-date banner's message; %1 is what changed
        return tr("%1. The workspace still has the saved version.").arg(joined);
    //: End of the out-of-date banner's message; %1 is what changed, %2 a time of day
    return tr("%1. The workspace still has the version from %2.")
        .arg(joined, QLocale().toString(when->toLocalTime().time(), QLocale::ShortFormat));
}

void WorkspaceManagerSheet::updateFromWindow(const Workspace &workspace)
{
    if (!m_app)
        return;
    // The window's present state is written into the record. An earlier dismissal referred to a
    // difference that this settles, so it is dropped.
    if (const std::optional<Workspace> record = m_app->activeWorkspace()) {
        m_app->syncActiveWorkspace(*record);
        m_app->dismissedWorkspaceDrift.reset();
    }
    //: Toast of the workspace manager after writing the window into its workspace; %1 is its name
    showToast(ManagerToast{QUuid::createUuid(), tr("“%1” updated from this window").arg(workspace.name), std::nullopt, false});
    rebuildDetail();
}

void WorkspaceManagerSheet::keepSavedVersion()
{
    if (!m_app)
        return;
    // Remembers the state the window is in now, so that outOfDateChanges() reports nothing until
    // that state changes.
    m_app->dismissedWorkspaceDrift = m_app->workspaceFingerprint();
    //: Toast of the workspace manager after keeping the saved version of a workspace
    showToast(ManagerToast{QUuid::createUuid(), tr("Kept the saved version"),
                           //: Detail of that toast
                           tr("This window stays as it is"), false});
    // The dismissal changes no saved workspace, so the pane is refreshed here for its banner to
    // go.
    rebuildDetail();
}

void WorkspaceManagerSheet::locate(const WorkspaceOutline::Entry &entry, const Workspace &workspace)
{
    platform::FileChooserOptions options;
    //: Title of the folder chooser that finds a workspace's folder again; %1 is the folder's name
    options.title = tr("Where is “%1” now?").arg(WorkspaceLocation(entry.url, platform::homeFolderPath()).name);
    options.message = options.title;
    options.window = this;
    const QPointer<WorkspaceManagerSheet> self(this);
    // The chooser answers later, so entry and workspace are captured by value. A cancelled chooser
    // gives no folder, and useLocatedFolder() then changes nothing.
    platform::whenFinished(platform::FileChooser::shared().chooseFolder(options), this, [self, entry, workspace](const std::optional<QUrl> &folder) {
        if (self)
            self->useLocatedFolder(folder, entry, workspace);
    });
}

namespace {

/// Whether the record's second pane comes from its older `secondaryURL` field.
bool paneFromSecondary(const Workspace &record)
{
    // `secondaryURL` counts only if the record's layout is missing or its raw value is not a known
    // one; with a known layout the folders are in `paneURLs`. Both repairs ask this before they
    // write, so that the text lands in the field that is in use.
    const bool knownLayout = record.paneLayout && fromRawValue<PaneLayout>(*record.paneLayout);
    return !knownLayout && record.secondaryURL.has_value();
}

} // namespace

void WorkspaceManagerSheet::useLocatedFolder(const std::optional<QUrl> &folder, const WorkspaceOutline::Entry &entry,
                                             const Workspace &workspace)
{
    if (!folder)
        return;
    // The record as it is now: it may have changed while the chooser was open.
    std::optional<Workspace> record = WorkspacesService::shared().workspace(workspace.id);
    // The workspace may have been deleted while the chooser was open; there is nothing to write
    // then.
    if (!record)
        return;
    const QString text = savedLocationString(*folder);
    // The entry's own slot in the stored lists, which unreadable texts before it do not shift.
    bool written = false;
    // A tab goes into `urls`, a pane into `secondaryURL` or `paneURLs`. The entry's index dates
    // from before the chooser opened, so it is checked against the list as it is now. If it no
    // longer fits, nothing is saved and no toast claims that it was.
    if (entry.source.kind == WorkspaceOutline::Entry::Kind::tab) {
        if (entry.storedIndex >= 0 && entry.storedIndex < record->urls.size()) {
            record->urls[entry.storedIndex] = text;
            written = true;
        }
    } else if (paneFromSecondary(*record)) {
        record->secondaryURL = text;
        written = true;
    } else if (record->paneURLs && entry.storedIndex >= 0 && entry.storedIndex < record->paneURLs->size()) {
        (*record->paneURLs)[entry.storedIndex] = text;
        written = true;
    }
    if (!written)
        return;
    WorkspacesService::shared().replace(*record);
    //: Toast of the workspace manager after finding a folder again; %1 is the folder's name
    showToast(ManagerToast{QUuid::createUuid(), tr("Found “%1”").arg(platform::displayText(platform::lastPathComponent(
                                                                      platform::localPathOrEmpty(*folder)))),
                           std::nullopt, false});
}

void WorkspaceManagerSheet::removeUnavailable(const QList<WorkspaceOutline::Entry> &entries, const Workspace &workspace)
{
    std::optional<Workspace> record = WorkspacesService::shared().workspace(workspace.id);
    if (!record)
        return;
    // Taken from the current record and before anything is removed, because the home folder is
    // needed below to fill the panes.
    const WorkspaceOutline outline(*record);
    const std::optional<QString> home = outline.homeURL() ? std::optional(savedLocationString(*outline.homeURL())) : std::nullopt;
    QSet<qsizetype> dropped;
    QList<WorkspaceOutline::Entry> panes;
    // Sorts the entries by how they are repaired: tabs are removed, panes get another folder. The
    // tab with source index 0 is never removed. `dropped` holds positions in the stored list, not
    // tab numbers, and positions outside that list are left out.
    for (const WorkspaceOutline::Entry &entry : entries) {
        if (entry.source.kind == WorkspaceOutline::Entry::Kind::tab) {
            if (entry.source.index > 0 && entry.storedIndex >= 0 && entry.storedIndex < record->urls.size())
                dropped << entry.storedIndex;
        } else {
            panes << entry;
        }
    }
    qsizetype count = dropped.size();
    QStringList kept;
    // The positions are collected first and the list is rebuilt in one pass; removing one at a
    // time would shift those that follow. From a, b, c, d with positions 1 and 3 dropped, a and c
    // remain.
    for (qsizetype i = 0; i < record->urls.size(); ++i) {
        if (!dropped.contains(i))
            kept << record->urls.at(i);
    }
    record->urls = kept;
    // Keeps the index inside the shortened list: 3 with two tabs left becomes 1. For an empty list
    // the upper bound is held at 0, since clamp needs it to be no smaller than the lower one.
    record->activeIndex = std::clamp<qint64>(record->activeIndex, 0, std::max<qint64>(0, kept.size() - 1));
    // A pane is never left without a folder: an unavailable one opens the home folder.
    if (home) {
        // The folder is replaced in its slot, because taking the slot out would hand each later
        // folder to the pane before it. Without a home folder the panes stay as they are and are
        // not counted.
        for (const WorkspaceOutline::Entry &pane : std::as_const(panes)) {
            if (paneFromSecondary(*record)) {
                record->secondaryURL = *home;
                ++count;
            } else if (record->paneURLs && pane.storedIndex >= 0 && pane.storedIndex < record->paneURLs->size()) {
                (*record->paneURLs)[pane.storedIndex] = *home;
                ++count;
            }
        }
    }
    // `count` covers removed tabs and redirected panes: two tabs and one pane make 3. At 0 the
    // record is unchanged, so it is neither saved nor announced.
    if (count == 0)
        return;
    WorkspacesService::shared().replace(*record);
    //: Toast of the workspace manager after removing folders; %1 is "2 folders", %2 the workspace's name
    showToast(ManagerToast{QUuid::createUuid(), tr("Removed %1 from “%2”").arg(workspaceFolderCountText(count), workspace.name),
                           std::nullopt, false});
}

void WorkspaceManagerSheet::toggleShowAll(const Workspace &workspace)
{
    if (m_showingAll.contains(workspace.id))
        m_showingAll.remove(workspace.id);
    else
        m_showingAll.insert(workspace.id);
    // Cleared both on folding and on unfolding, so the list starts unfiltered either way.
    m_tabFilter.clear();
    rebuildDetail();
}

QString WorkspaceManagerSheet::emptyPaneName(const Workspace &workspace) const
{
    // The workspace's own home folder comes first, then the folder in which the window starts by
    // default, and without a window the user's home folder.
    if (const std::optional<QUrl> home = WorkspaceOutline(workspace).homeURL())
        return WorkspaceLocation(*home, platform::homeFolderPath()).name;
    const QUrl start = m_app ? m_app->defaultStartURL() : platform::fileUrl(platform::homeFolderPath());
    return platform::displayText(platform::lastPathComponent(platform::localPathOrEmpty(start)));
}

bool WorkspaceManagerSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps a key from the list. Reordering is asked first; the keys it declines
    // are then tried as Return or Delete, and the rest go on as usual.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (handleReorderKey(key->key(), key->modifiers()))
            return true;
        const std::optional<Workspace> selected = m_selectedID ? WorkspacesService::shared().workspace(*m_selectedID) : std::nullopt;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (selected)
                openHere(*selected);
            return true; // never the dialog's default button
        }
        // Leads to the question and not straight to the delete. The key is taken even if nothing
        // is selected.
        if ((key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) && key->modifiers() == Qt::NoModifier) {
            if (selected)
                confirmDelete(*selected);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace wf
