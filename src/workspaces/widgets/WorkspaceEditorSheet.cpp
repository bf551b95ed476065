/*
 * Runs a window-modal sheet that makes a workspace from the current window or from chosen folders,
 * or edits a stored one. Everything it shows comes from one draft plus the source, the step and a
 * few flags; the methods that change these end in refresh(), which sets the texts and buttons
 * again and builds a new page only for another mode, source or step. prepare() fills the draft and
 * keeps a copy of it, against which an edit is compared. The primary button goes through
 * currentProblem() first, then on to the next step, commitNew() or commitEdit(). Cancelling and
 * finished commits meet in close(), which takes effect once.
 */
#include "workspaces/widgets/WorkspaceEditorSheet.h"

#include "browser/BrowserState.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/FileChooser.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "window/PinnedTabsStore.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceName.h"
#include "workspaces/WorkspaceTexts.h"
#include "workspaces/widgets/WorkspaceChoiceRow.h"
#include "workspaces/widgets/WorkspaceHomeFolderSection.h"
#include "workspaces/widgets/WorkspaceLayoutSection.h"
#include "workspaces/widgets/WorkspaceOtherPanesSection.h"
#include "workspaces/widgets/WorkspaceTabsAndLayoutSection.h"
#include "workspaces/widgets/WorkspaceTabsSection.h"
#include "workspaces/widgets/WorkspaceWhatWillBeSavedSection.h"
#include "workspaces/widgets/WorkspaceNameSection.h"
#include "workspaces/widgets/WorkspaceOptionsSection.h"
#include "workspaces/widgets/WorkspaceSummarySection.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using Source = WorkspaceEditorSheet::Source;

/// A start card: the radio mark beside the title over the detail, on a rounded fill in the
/// accent at 14 % when chosen, else the text colour at 5 %.
class StartCard : public WorkspaceChoice
{
public:
    StartCard(const QString &title, const QString &detail, QWidget *parent)
        : WorkspaceChoice(parent)
        , m_title(new WorkspaceText(title, 13, QFont::DemiBold, [] { return ControlColors::primary(); }, this))
        , m_detail(new WorkspaceText(detail, 11.5, QFont::Normal, &ControlColors::secondary, this))
    {
        setAccessibleName(title);
        // The labels let mouse events through, so a click on the text reaches the card beneath it
        // and chooses it.
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_detail->setWordWrap(true);
        auto *row = new QHBoxLayout(this);
        // The left margin of 37 keeps room for the mark that paintEvent() draws by hand: 12 to the
        // card's edge, 15 for the mark and 10 before the text. Change these numbers together with
        // the mark's rectangle there.
        row->setContentsMargins(12 + 15 + 10, 9, 12, 9);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(m_title);
        texts->addWidget(m_detail);
        row->addLayout(texts, 1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        followTheme(this);
    }
    void setDetail(const QString &detail) { m_detail->setText(detail); }
    // Both hints come from the layout, so they cover the two texts and the margin kept for the
    // painted mark.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChosen() ? ControlColors::withOpacity(ControlColors::accent(), 0.14)
                                    : ControlColors::withOpacity(ControlColors::primary(), 0.05));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        // The radio mark, level with the title, 1 below the top of the text.
        const QRectF mark(12, 9 + 1, 15, 15);
        painter.setBrush(isChosen() ? ControlColors::selection() : ControlColors::withOpacity(ControlColors::primary(), 0.08));
        painter.drawEllipse(mark);
        if (isChosen()) {
            painter.setBrush(ControlColors::onAccent());
            // The dot is 6 wide, so starting 3 left of and 3 above the centre keeps it concentric:
            // the mark's centre is (19.5, 17.5) and the dot starts at (16.5, 14.5).
            painter.drawEllipse(QRectF(mark.center() - QPointF(3, 3), QSizeF(6, 6)));
        }
        if (showsFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
            // A pen 2 wide paints 1 to either side of its path. Insetting the path by 1 keeps the
            // ring inside the widget, where it is not clipped, and the radius drops from 12 to 11
            // to stay parallel with the card's corner.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
        }
    }

private:
    WorkspaceText *m_title;
    WorkspaceText *m_detail;
};

/// One step of the folders flow: its badge (number, or a check when done) and its name.
class StepMark : public QWidget
{
public:
    // The index counts from 0 and the badge shows it plus one. The left margin of 23 leaves 17 for
    // the painted badge and 6 before the name.
    StepMark(int index, const QString &name, QWidget *parent)
        : QWidget(parent)
        , m_index(index)
        , m_name(new WorkspaceText(name, 12.5, QFont::Normal, &ControlColors::secondary, this))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(17 + 6, 0, 0, 0);
        row->addWidget(m_name);
        setMinimumHeight(17);
        setAccessibleName(name);
        followTheme(this);
    }
    /// -1 done, 0 current, 1 upcoming.
    void setState(int state)
    {
        m_state = state;
        // Starts from the label's own font, so that only the weight changes and the size given at
        // construction stays.
        QFont font = m_name->font();
        font.setWeight(state == 0 ? QFont::DemiBold : QFont::Normal);
        m_name->setFont(font);
        m_name->setColor(state == 0 ? std::function<QColor()>([] { return ControlColors::primary(); })
                                    : std::function<QColor()>(&ControlColors::secondary));
        update();
    }
    int state() const { return m_state; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres the badge vertically: in a mark 21 high it starts at y = 2, in one of the
        // minimum height at y = 0.
        const QRectF badge(0, (height() - 17) / 2.0, 17, 17);
        painter.setPen(Qt::NoPen);
        // Done and current steps share the strong fill and differ by the check or the number; only
        // an upcoming step gets the faint one.
        painter.setBrush(m_state > 0 ? ControlColors::withOpacity(ControlColors::primary(), 0.10) : ControlColors::selection());
        painter.drawEllipse(badge);
        if (m_state < 0) {
            painter.drawPixmap(QPointF(badge.center().x() - 4, badge.center().y() - 4),
                               symbolPixmap(QStringLiteral("checkmark"), 8, ControlColors::onAccent(), devicePixelRatioF()));
            // Leaves before the number, which would otherwise be drawn over the check.
            return;
        }
        painter.setFont(controlFont(10, QFont::Bold));
        painter.setPen(m_state > 0 ? ControlColors::secondary() : ControlColors::onAccent());
        painter.drawText(badge, Qt::AlignCenter, QString::number(m_index + 1));
    }

private:
    int m_index;
    int m_state = 1;
    WorkspaceText *m_name;
};

} // namespace

// The app and both callbacks may be absent, and the code below tests for them before use. Widgets
// made here without a parent get one when the layouts take them in. prepare() has to come last,
// because it ends in refresh(), which writes to the title, cards, step marks, scroll area and
// footer buttons.
WorkspaceEditorSheet::WorkspaceEditorSheet(const AppState::WorkspaceSheetRequest &request, AppState *app,
                                           std::function<void(const Workspace &)> onCreated, std::function<void()> onClose,
                                           QWidget *parent)
    : QDialog(parent)
    , m_request(request)
    , m_app(app)
    , m_onCreated(std::move(onCreated))
    , m_onClose(std::move(onClose))
    , m_title(new WorkspaceText(QString(), 15, QFont::Bold, [] { return ControlColors::primary(); }))
    , m_subtitle(new WorkspaceText(QString(), 12.5, QFont::Normal, &ControlColors::secondary))
    //: Assistive name of the two cards a new workspace starts from
    , m_startChoice(new WorkspaceChoiceRow(tr("Start from"), 8))
    , m_steps(new QWidget)
    , m_scroll(new QScrollArea)
    //: Workspace editor footer: back to the first step of a workspace made from folders
    , m_back(new PillStyleButton(tr("Back"), PillButtonStyle{false, std::nullopt, true, false}))
    , m_status(new WorkspaceText(QString(), 12, QFont::Normal, &ControlColors::secondary))
    //: Workspace editor footer
    , m_cancel(new PillStyleButton(tr("Cancel"), PillButtonStyle{false, std::nullopt, true, false}))
    , m_primary(new PillStyleButton(QString(), PillButtonStyle{true, std::nullopt, true, false}))
{
    setObjectName(QStringLiteral("workspaceEditorSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(kSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(22, 18, 22, 4);
    headerColumn->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(m_title);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_subtitle);
    headerColumn->addLayout(titles);
    //: Workspace editor start card: save the window as it is
    auto *windowCard = new StartCard(tr("Save this window"), QString(), m_startChoice);
    //: Workspace editor start card: build a workspace from chosen folders
    auto *foldersCard = new StartCard(tr("Choose folders"), tr("Build it from scratch, one folder at a time."), m_startChoice);
    // The order of the cards carries meaning: index 0 is the window and index 1 the folders, both
    // in the handler below and in refresh(), which also casts the first choice to StartCard to set
    // its detail.
    m_startChoice->addChoice(windowCard, 1);
    m_startChoice->addChoice(foldersCard, 1);
    connect(m_startChoice, &WorkspaceChoiceRow::chosen, this,
            [this](int index) { setSource(index == 0 ? Source::window : Source::folders); });
    headerColumn->addWidget(m_startChoice);
    auto *stepRow = new QHBoxLayout(m_steps);
    stepRow->setContentsMargins(0, 0, 0, 0);
    stepRow->setSpacing(16);
    //: Workspace editor: the first step of a workspace made from folders
    m_stepMarks << new StepMark(0, tr("Folders and Layout"), m_steps);
    //: Workspace editor: the second step of a workspace made from folders
    m_stepMarks << new StepMark(1, tr("Name and Options"), m_steps);
    // The list holds plain QWidget pointers, and stepStates() and refresh() cast them back to
    // StepMark. Put nothing but a StepMark into it.
    for (QWidget *mark : std::as_const(m_stepMarks))
        stepRow->addWidget(mark);
    stepRow->addStretch(1);
    headerColumn->addWidget(m_steps);
    column->addWidget(header);

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_scroll, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(18, 12, 18, 16);
    footer->setSpacing(8);
    footer->addWidget(m_back);
    footer->addWidget(m_status, 1);
    footer->addWidget(m_cancel);
    m_primary->setObjectName(QStringLiteral("workspace.primary"));
    m_cancel->setObjectName(QStringLiteral("workspace.cancel"));
    m_back->setObjectName(QStringLiteral("workspace.back"));
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_primary->setDefault(true);
    footer->addWidget(m_primary);
    column->addLayout(footer);
    // Only the primary button is the default: Return anywhere in the sheet presses it once.
    m_back->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_back, &QAbstractButton::clicked, this, &WorkspaceEditorSheet::goBack);
    connect(m_cancel, &QAbstractButton::clicked, this, &WorkspaceEditorSheet::cancel);
    connect(m_primary, &QAbstractButton::clicked, this, &WorkspaceEditorSheet::primaryAction);

    // Whether this window shows the edited workspace decides the subtitle, so a change of the
    // active workspace has to refresh the sheet.
    if (m_app)
        connect(m_app, &AppState::activeWorkspaceIDChanged, this, &WorkspaceEditorSheet::refresh);
    // The subtitle also reads the stored record's auto-save setting. A refresh from here leaves
    // the draft alone, so edits in progress survive a change to the stored workspaces.
    connect(&WorkspacesService::shared(), &WorkspacesService::workspacesChanged, this, &WorkspaceEditorSheet::refresh);
    followTheme(this);
    prepare();
}

WorkspaceEditorSheet::~WorkspaceEditorSheet()
{
    // The id is nonzero while the discard question is on screen. Aborting it here keeps the
    // question from outlasting the sheet it asks about.
    if (m_discardAlert)
        platform::AlertService::shared().abort(m_discardAlert);
}

// ---- State ----------------------------------------------------------------------------------

void WorkspaceEditorSheet::setDraft(const WorkspaceDraft &draft)
{
    // Leaves m_original as it is, so while editing, a draft that differs from it counts as unsaved
    // changes at once.
    m_draft = draft;
    refresh();
}

// Folds or unfolds at once, without the animation that toggleTabEditing() uses on a visible sheet.
void WorkspaceEditorSheet::setEditingTabs(bool editing)
{
    m_editingTabs = editing;
    foldTabEditor(false);
    refresh();
}

WorkspaceDraft::View WorkspaceEditorSheet::activeView() const
{
    // Without an app or tabs the default view settings stand in. With tabs but no active one, the
    // first tab provides them.
    if (!m_app || m_app->tabs().isEmpty())
        return {};
    const BrowserState *tab = m_app->activeTab() ? m_app->activeTab() : m_app->tabs().first();
    return tab->ambientViewSettings();
}

WorkspaceDraft WorkspaceEditorSheet::foldersDraft() const
{
    WorkspaceDraft draft;
    draft.setView(activeView());
    return draft;
}

// Counts what the "Save this window" card announces: pinned tabs are left out, so a window with
// one pinned and three other tabs gives 3.
qsizetype WorkspaceEditorSheet::unpinnedTabCount() const
{
    if (!m_app)
        return 0;
    const QList<BrowserState *> tabs = m_app->tabs();
    return std::count_if(tabs.begin(), tabs.end(), [](const BrowserState *tab) { return !tab->isPinned(); });
}

QString WorkspaceEditorSheet::homeFolderName() const
{
    // The first tab is the home folder. While the draft has no tabs, the name comes from the
    // folder a new tab would start in, or from the user's home folder when there is no app.
    if (!m_draft.tabs.isEmpty())
        return WorkspaceLocation(m_draft.tabs.first(), platform::homeFolderPath()).name;
    const QUrl start = m_app ? m_app->defaultStartURL() : platform::fileUrl(platform::homeFolderPath());
    return platform::displayText(platform::lastPathComponent(platform::localPathOrEmpty(start)));
}

QList<int> WorkspaceEditorSheet::stepStates() const
{
    QList<int> states;
    for (QWidget *mark : m_stepMarks)
        states << static_cast<StepMark *>(mark)->state();
    return states;
}

// ---- The flow -------------------------------------------------------------------------------

void WorkspaceEditorSheet::prepare()
{
    if (!m_request.editing) {
        if (m_request.fromFolders) {
            m_source = Source::folders;
            m_draft = foldersDraft();
        } else {
            m_source = Source::window;
            captureWindowDraft();
        }
    } else {
        m_draft = WorkspaceDraft(*m_request.editing, activeView());
    }
    // Taken after the draft is filled, so that an edit starts out with no changes. cancel(),
    // commitEdit(), the footer and the primary button compare against this copy.
    m_original = m_draft;
    refresh();
    // Comes after refresh(), which builds the page holding the name field. A new workspace from
    // folders is left out because its first step has no such field.
    if (m_source == Source::window || isEditing())
        focusName();
}

void WorkspaceEditorSheet::captureWindowDraft()
{
    if (!m_app)
        return;
    // The snapshot is kept beside the draft. commitNew() later takes from it the parts that the
    // draft does not carry, such as favorites and the sidebar, as they were at this moment and not
    // at the time of the click on Create Workspace.
    m_captured = m_app->captureWorkspaceContents(true);
    WorkspaceDraft draft;
    for (const QString &text : std::as_const(m_captured->urls)) {
        if (const std::optional<QUrl> url = savedLocation(text))
            draft.tabs << *url;
    }
    // Unlike a tab, a pane whose text gives no location keeps its place as an empty entry, because
    // the position tells which pane a folder belongs to. Three texts with an unusable second one
    // become first folder, none, third folder.
    for (const QString &text : std::as_const(m_captured->paneURLs))
        draft.paneFolders << savedLocation(text);
    // A stored layout value that matches no known layout falls back to a single pane.
    draft.layout = fromRawValue<PaneLayout>(m_captured->paneLayout).value_or(PaneLayout::single);
    draft.activeIndex = m_captured->activeIndex;
    draft.keepsView = true;
    draft.setView(activeView());
    if (const std::optional<QString> suggested = draft.suggestedName()) {
        draft.name = *suggested;
        // Marks the name as proposed and not typed; typeName() clears the mark with the first
        // edit.
        m_nameSuggested = true;
    }
    m_draft = draft;
}

void WorkspaceEditorSheet::setSource(Source source)
{
    // Choosing the current card again must not start over: the draft, the name and the step stay.
    // Only a real change of source below drops them and fills a new draft.
    if (source == m_source) {
        refresh();
        return;
    }
    m_source = source;
    m_step = 0;
    m_triedToContinue = m_nameTouched = m_nameSuggested = false;
    if (source == Source::folders) {
        // Drops the window's snapshot, which has no part in a workspace made from folders. Going
        // back to the window card captures a new one.
        m_captured.reset();
        m_draft = foldersDraft();
    } else {
        captureWindowDraft();
    }
    m_original = m_draft;
    refresh();
}

std::optional<WorkspaceEditorSheet::Blocker> WorkspaceEditorSheet::currentProblem() const
{
    // The first step of the folders flow asks only for a folder, since its page has no name field.
    // The second step, the window flow and editing ask only for a name.
    if (!isEditing() && m_source == Source::folders && m_step == 0)
        return m_draft.tabs.isEmpty() ? std::optional(Blocker::noFolders) : std::nullopt;
    return m_draft.hasName() ? std::nullopt : std::optional(Blocker::nameMissing);
}

void WorkspaceEditorSheet::primaryAction()
{
    if (const std::optional<Blocker> problem = currentProblem()) {
        // From now on the footer shows the problem as an error. Until a first failed press it
        // stays neutral, so an untouched sheet does not open with a complaint.
        m_triedToContinue = true;
        if (*problem == Blocker::nameMissing) {
            m_nameTouched = true;
            refresh();
            focusName();
        } else {
            refresh();
        }
        return;
    }
    if (isEditing()) {
        commitEdit();
        return;
    }
    if (m_source == Source::folders && m_step == 0) {
        m_step = 1;
        // The next step starts neutral. If the flag stayed set after an earlier press without
        // folders, the name step could open with an error before anything was tried there.
        m_triedToContinue = false;
        // Suggests a name only when there is none. One that was typed or suggested before going
        // Back is still in the draft and is kept.
        if (m_draft.name.trimmed().isEmpty()) {
            if (const std::optional<QString> suggested = m_draft.suggestedName()) {
                m_draft.name = *suggested;
                m_nameSuggested = true;
            }
        }
        // The refresh builds the second page, and only then is there a name field to focus.
        refresh();
        focusName();
        return;
    }
    commitNew();
}

void WorkspaceEditorSheet::cancel()
{
    if (m_discardAlert)
        return; // the question is on screen already
    // A new workspace closes without a question, even when its draft has content. Only an edit
    // that differs from its starting point asks first.
    if (!isEditing() || m_draft == m_original) {
        close();
        return;
    }
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    //: Question when leaving the workspace editor with unsaved changes; %1 is the workspace's name
    alert.title = tr("Discard changes to “%1”?").arg(m_request.editing ? m_request.editing->name : QString());
    alert.message = tr("Your edits haven’t been saved. The workspace stays as it was.");
    //: Buttons of the question when leaving the workspace editor with unsaved changes
    alert.buttons = {tr("Keep Editing"), tr("Discard Changes")};
    // Refers to the button list above: 0 is Keep Editing, and the handler closes only for 1,
    // Discard Changes. Reordering the buttons means changing both numbers.
    alert.cancelButton = 0;
    alert.window = this;
    m_discardAlert = platform::AlertService::shared().show(alert, this, [this](int button) {
        // Cleared before close(), so that the destructor has no finished alert to abort and, after
        // Keep Editing, Cancel can ask again.
        m_discardAlert = 0;
        if (button == 1)
            close();
    });
}

// QDialog calls this for Escape and when the window is closed, so those ways out ask about unsaved
// changes just as the Cancel button does.
void WorkspaceEditorSheet::reject()
{
    cancel();
}

void WorkspaceEditorSheet::close()
{
    // The exchange sets the flag and returns its old value, so the first call goes on and any
    // later one returns, even one made from within m_onClose. The folder choosers also read the
    // flag and drop a result that arrives after closing.
    if (std::exchange(m_closed, true))
        return;
    if (m_onClose)
        m_onClose();
    else if (m_app)
        m_app->setWorkspaceSheet(std::nullopt);
    // A sheet shown by other means than the window's request ends here too.
    if (isVisible())
        QDialog::done(QDialog::Accepted);
}

void WorkspaceEditorSheet::goBack()
{
    // Only the step changes. Folders, name and options remain in the draft, so continuing again
    // picks up where the person was.
    if (m_step == 0)
        return;
    --m_step;
    m_triedToContinue = false;
    refresh();
}

// The folders flow builds the record from the draft alone. The window flow lays the draft over a
// new record and then adds what was captured from the window; it also makes the new workspace the
// active one, which the folders flow does not.
void WorkspaceEditorSheet::commitNew()
{
    if (m_source == Source::folders) {
        Workspace made = m_draft.makeWorkspace();
        made.savedAt = QDateTime::currentDateTimeUtc();
        WorkspacesService::shared().add(made);
        // Closing may lead to the sheet's deletion, after which its members are gone. The app and
        // the callback are therefore copied to locals first, and the QPointer turns null should
        // the app itself go away. The toast appears only when no callback takes the new workspace.
        const QPointer<AppState> app = m_app;
        const std::function<void(const Workspace &)> onCreated = m_onCreated;
        close();
        if (onCreated)
            onCreated(made);
        else if (app)
            app->setWorkspaceToast(AppState::WorkspaceToast{QUuid::createUuid(),
                                                            AppState::WorkspaceToast::Kind::created(made.name, made.color, made.symbol)});
        return;
    }
    if (!m_app)
        return;
    // Prefers the snapshot the draft was filled from; a new capture is made only when there is
    // none.
    const AppState::WorkspaceContents snapshot = m_captured ? *m_captured : m_app->captureWorkspaceContents(true);
    // A window without a tab to save gives no workspace: it beeps and the sheet stays open with
    // its draft.
    if (snapshot.urls.isEmpty()) {
        platform::beep();
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // apply() lays the draft over the record it is given. Here that is an empty one with a new id,
    // while commitEdit() passes the stored record to the same method.
    Workspace made = m_draft.apply([] {
        Workspace fresh;
        fresh.id = WorkspacesService::newID();
        return fresh;
    }());
    // Set after apply(), so the captured texts are what the record ends up with for the panes.
    made.paneURLs = snapshot.paneURLs;
    made.secondaryURL = snapshot.secondaryURL;
    // Without keepsView the captured view and sort order stay out of the record. The second pane's
    // direction is stored only together with its sort key, since a direction without a key would
    // say nothing.
    if (m_draft.keepsView) {
        made.viewMode = snapshot.viewMode;
        made.sortKey = snapshot.sortKey;
        made.sortAscending = snapshot.sortAscending;
        made.secondarySortKey = snapshot.secondarySortKey;
        made.secondarySortAscending = snapshot.secondarySortKey ? snapshot.secondarySortAscending : std::nullopt;
    }
    made.favorites = snapshot.favorites;
    made.sectionOrder = snapshot.sectionOrder;
    made.toolbarItems = snapshot.toolbarItems;
    made.hiddenServers = snapshot.hiddenServers;
    made.collapsedSections = snapshot.collapsedSections;
    made.sidebarHidden = snapshot.sidebarHidden;
    made.placesOrder = snapshot.placesOrder;
    made.showsPreview = snapshot.showsPreview;
    made.previewWidth = snapshot.previewWidth;
    made.lastUsed = now;
    made.savedAt = now;
    // The record is added before its id becomes the layout owner and the active workspace, so code
    // that reacts to the id can already look the workspace up.
    WorkspacesService::shared().add(made);
    platform::DefaultsStore::shared().setString(QLatin1StringView(AppState::kLayoutOwnerKey), made.id);
    const QPointer<AppState> app = m_app;
    const std::function<void(const Workspace &)> onCreated = m_onCreated;
    app->setActiveWorkspaceID(made.id);
    close();
    if (onCreated)
        onCreated(made);
}

void WorkspaceEditorSheet::commitEdit()
{
    // With nothing changed the sheet stays open. If the workspace was deleted while the sheet was
    // open, the lookup below finds nothing: the edit is not stored, the workspace is not created
    // again, and the sheet closes.
    if (m_draft == m_original || !m_request.editing)
        return;
    // The record as it is now: what changed it while the sheet was open (its window's automatic
    // save, a hidden server, a use) stays.
    if (const std::optional<Workspace> current = WorkspacesService::shared().workspace(m_request.editing->id))
        WorkspacesService::shared().replace(m_draft.apply(*current));
    close();
}

// ---- Folders and layout ---------------------------------------------------------------------

void WorkspaceEditorSheet::chooseHomeFolder()
{
    platform::FileChooserOptions options;
    //: Title of the folder chooser of a workspace's home folder
    options.title = tr("Choose Home Folder");
    options.window = this;
    const QPointer<WorkspaceEditorSheet> self(this);
    platform::whenFinished(platform::FileChooser::shared().chooseFolder(options), this, [self](const std::optional<QUrl> &folder) {
        // Applied to the draft as it is now; a sheet closed meanwhile takes nothing.
        if (self && !self->m_closed && folder)
            self->setHomeFolder({*folder});
    });
}

void WorkspaceEditorSheet::setHomeFolder(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    // Replaces the first tab and inserts nothing: tabs A, B with the new home C become C, B. The
    // active index therefore still fits. Only the first of several URLs is used.
    if (m_draft.tabs.isEmpty())
        m_draft.tabs << urls.first();
    else
        m_draft.tabs[0] = urls.first();
    refresh();
}

void WorkspaceEditorSheet::addFolders()
{
    platform::FileChooserOptions options;
    //: Title of the folder chooser that adds tabs to a workspace
    options.title = tr("Add Folders");
    options.window = this;
    const QPointer<WorkspaceEditorSheet> self(this);
    platform::whenFinished(platform::FileChooser::shared().chooseFolders(options), this, [self](const QList<QUrl> &folders) {
        if (self && !self->m_closed)
            self->appendFolders(folders);
    });
}

void WorkspaceEditorSheet::appendFolders(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    // Adds at the end, so the home folder and the active index keep their places. A folder that is
    // already in the list is added a second time.
    m_draft.tabs << urls;
    refresh();
}

void WorkspaceEditorSheet::setOrder(const WorkspaceTabOrder &order)
{
    // Tabs and active index are taken together, because removing or moving a tab can shift the
    // position of the active one.
    m_draft.tabs = order.tabs;
    m_draft.activeIndex = order.activeIndex;
    refresh();
}

void WorkspaceEditorSheet::removeTab(qsizetype index)
{
    // Index 0 is the home folder. It can be replaced through setHomeFolder() but not removed here.
    if (index <= 0 || index >= m_draft.tabs.size())
        return;
    setOrder(WorkspaceTabOrder{m_draft.tabs, m_draft.activeIndex}.removed(index));
}

void WorkspaceEditorSheet::moveTabUp(qsizetype index)
{
    // Index 1 is refused too, since moving it up would swap it with the home folder. Of three tabs
    // only index 2 can move up.
    if (index <= 1 || index >= m_draft.tabs.size())
        return;
    setOrder(WorkspaceTabOrder{m_draft.tabs, m_draft.activeIndex}.swapped(index, -1));
}

void WorkspaceEditorSheet::moveTabDown(qsizetype index)
{
    // The home folder does not move and the last tab has nowhere to go. Of three tabs only index 1
    // can move down.
    if (index < 1 || index + 1 >= m_draft.tabs.size())
        return;
    setOrder(WorkspaceTabOrder{m_draft.tabs, m_draft.activeIndex}.swapped(index, 1));
}

// Handles Alt with the Up or Down arrow and returns whether the key was one of these. It returns
// true even when the tab could not move, so at the end of the list the key still counts as
// handled. The limits are left to swapped(), and an unchanged order causes no refresh.
bool WorkspaceEditorSheet::moveTab(qsizetype index, int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::AltModifier) || (key != Qt::Key_Up && key != Qt::Key_Down))
        return false;
    const WorkspaceTabOrder before{m_draft.tabs, m_draft.activeIndex};
    const WorkspaceTabOrder after = before.swapped(index, key == Qt::Key_Up ? -1 : 1);
    if (after != before)
        setOrder(after);
    return true;
}

bool WorkspaceEditorSheet::dropTab(qsizetype source, qsizetype target)
{
    // An empty result means that the drop is not possible; the draft then stays as it was and the
    // caller gets false.
    const std::optional<WorkspaceTabOrder> after = WorkspaceTabOrder{m_draft.tabs, m_draft.activeIndex}.dropped(source, target);
    if (!after)
        return false;
    setOrder(*after);
    return true;
}

void WorkspaceEditorSheet::choosePaneFolder(int pane)
{
    // Panes count from 0 here and from 1 in the title, so pane 1 is announced as Pane 2. Pane 0 is
    // refused because paneFolders starts with pane 1.
    if (pane < 1 || pane > 5)
        return;
    platform::FileChooserOptions options;
    //: Title of the folder chooser of one pane of a workspace; %1 is the pane's number
    options.title = tr("Choose Folder for Pane %1").arg(pane + 1);
    options.window = this;
    const QPointer<WorkspaceEditorSheet> self(this);
    platform::whenFinished(platform::FileChooser::shared().chooseFolder(options), this, [self, pane](const std::optional<QUrl> &folder) {
        if (self && !self->m_closed && folder)
            self->setPaneFolder(pane, {*folder});
    });
}

void WorkspaceEditorSheet::setPaneFolder(int pane, const QList<QUrl> &urls)
{
    if (pane < 1 || pane > 5)
        return;
    // Fills the gap with empty entries up to the wanted pane. With an empty list and pane 3, the
    // list grows to three entries and the folder goes to index 2, leaving panes 1 and 2 without
    // one. An empty URL list clears the pane's folder.
    while (m_draft.paneFolders.size() < pane)
        m_draft.paneFolders << std::nullopt;
    m_draft.paneFolders[pane - 1] = urls.isEmpty() ? std::nullopt : std::optional(urls.first());
    refresh();
}

void WorkspaceEditorSheet::useThisWindow()
{
    if (!m_app)
        return;
    // Takes over the window's tabs, panes and layout into the draft; its name, options and view
    // settings stay. The capture is checked before anything is cleared, so an empty one leaves the
    // draft whole.
    const AppState::WorkspaceContents snapshot = m_app->captureWorkspaceContents(false);
    if (snapshot.urls.isEmpty()) {
        platform::beep();
        return;
    }
    m_draft.tabs.clear();
    for (const QString &text : snapshot.urls) {
        if (const std::optional<QUrl> url = savedLocation(text))
            m_draft.tabs << *url;
    }
    m_draft.activeIndex = snapshot.activeIndex;
    m_draft.layout = fromRawValue<PaneLayout>(snapshot.paneLayout).value_or(PaneLayout::single);
    m_draft.paneFolders.clear();
    for (const QString &text : snapshot.paneURLs)
        m_draft.paneFolders << savedLocation(text);
    refresh();
}

void WorkspaceEditorSheet::toggleTabEditing()
{
    m_editingTabs = !m_editingTabs;
    // Animates only on a visible sheet; otherwise the new state is set at once.
    foldTabEditor(isVisible());
    refresh();
}

// Shows or hides the tab editor to match m_editingTabs by way of its maximum height. Pages other
// than the edit page have no tab editor, and the call then does nothing.
void WorkspaceEditorSheet::foldTabEditor(bool animated)
{
    if (!m_tabEditor)
        return;
    // The animation is a child of the editor and is reused from one toggle to the next. It is
    // stopped before anything else, or a running one would go on writing heights over the state
    // set here.
    auto *animation = m_tabEditor->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    if (animation)
        animation->stop();
    // Asks the layout for its wish, because the editor's present height is held down by the
    // maximum while it is folded or moving.
    const int full = m_tabEditor->layout() ? m_tabEditor->layout()->sizeHint().height() : m_tabEditor->sizeHint().height();
    if (!animated) {
        m_tabEditor->setVisible(m_editingTabs);
        // Lifting the limit altogether, and not setting the present full height, lets the editor
        // grow when tabs are added later. The finished handler below does the same.
        m_tabEditor->setMaximumHeight(m_editingTabs ? QWIDGETSIZE_MAX : 0);
        return;
    }
    if (!animation) {
        animation = new QVariantAnimation(m_tabEditor);
        animation->setDuration(150);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation, &QVariantAnimation::valueChanged, m_tabEditor,
                [editor = m_tabEditor](const QVariant &value) { editor->setMaximumHeight(value.toInt()); });
    }
    // Needed in both directions: unfolding starts from a hidden editor, and folding has to stay
    // visible until the finished handler hides it.
    m_tabEditor->setVisible(true);
    const QPointer<QWidget> editor = m_tabEditor;
    const bool unfolding = m_editingTabs;
    // The handler remembers its direction, so the one from the previous toggle has to go.
    // Otherwise an unfold after a fold would run both at its end, and the old one would set the
    // height to 0 and hide the editor.
    disconnect(animation, &QVariantAnimation::finished, nullptr, nullptr);
    connect(animation, &QVariantAnimation::finished, m_tabEditor, [editor, unfolding] {
        if (!editor)
            return;
        editor->setMaximumHeight(unfolding ? QWIDGETSIZE_MAX : 0);
        editor->setVisible(unfolding);
    });
    // Folding starts from the height reached so far: an unfold stopped at 120 of 400 folds back
    // from 120 without a jump. Unfolding starts from 0.
    animation->setStartValue(unfolding ? 0 : std::min(m_tabEditor->height(), full));
    animation->setEndValue(unfolding ? full : 0);
    animation->start();
}

void WorkspaceEditorSheet::typeName(const QString &text)
{
    // Cut to the limit before it reaches the draft, so the draft holds no longer name from typing.
    // An empty text is accepted here and reported by currentProblem().
    m_draft.name = leadingGraphemes(text, kWorkspaceNameLimit);
    m_nameTouched = true;
    m_nameSuggested = false;
    refresh();
}

void WorkspaceEditorSheet::focusName()
{
    // Does nothing when there is no page yet or the page has no name section, as on the first step
    // of the folders flow.
    if (auto *section = m_page ? m_page->findChild<WorkspaceNameSection *>() : nullptr)
        section->focusName();
}

// ---- What the sheet shows -------------------------------------------------------------------

QString WorkspaceEditorSheet::title() const
{
    //: Title of the workspace editor
    return isEditing() ? tr("Edit Workspace") : tr("New Workspace");
}

QString WorkspaceEditorSheet::subtitle() const
{
    if (isEditing()) {
        const bool openHere = m_app && m_app->activeWorkspaceID() == m_request.editing->id;
        if (openHere) {
            // Reads the stored record first, because its auto-save setting can change while the
            // sheet is open. The copy from the request serves only when the record is gone.
            const std::optional<Workspace> current = WorkspacesService::shared().workspace(m_request.editing->id);
            if (current ? current->autoSync : m_request.editing->autoSync)
                //: Workspace editor subtitle: editing the auto-saving workspace this window shows
                return tr("It’s open in this window and saves itself. Saved changes show here at once.");
            //: Workspace editor subtitle: editing the workspace this window shows
            return tr("It’s open in this window. Saved changes apply the next time you open it.");
        }
        //: Workspace editor subtitle: editing a workspace
        return tr("Changes are kept only when you click Save Changes.");
    }
    if (m_source == Source::folders)
        //: Workspace editor subtitle: a new workspace from folders
        return tr("A workspace remembers a set of folders and how they’re arranged.");
    //: Workspace editor subtitle: a new workspace from this window
    return tr("Save how this window is set up now, so you can come back to it later.");
}

QString WorkspaceEditorSheet::primaryTitle() const
{
    if (isEditing())
        //: Workspace editor's primary button while editing
        return tr("Save Changes");
    if (m_source == Source::folders && m_step == 0)
        //: Workspace editor's primary button on the first step of a workspace from folders
        return tr("Continue");
    //: Workspace editor's primary button for a new workspace
    return tr("Create Workspace");
}

// A new workspace with something missing gets a button that looks dimmed but can still be pressed,
// so that the press can say what is missing. While editing, the button is not dimmed but really
// disabled, by primaryIsEnabled().
bool WorkspaceEditorSheet::primaryIsDimmed() const
{
    return !isEditing() && currentProblem().has_value();
}

bool WorkspaceEditorSheet::primaryIsEnabled() const
{
    return !isEditing() || (m_draft != m_original && m_draft.hasName());
}

QString WorkspaceEditorSheet::footerStatus() const
{
    // Computed anew at each refresh, so an error goes away as soon as a folder or a name is there,
    // although m_triedToContinue is still set. Errors come before the neutral texts, which would
    // otherwise hide them.
    const std::optional<Blocker> problem = currentProblem();
    if (m_triedToContinue && problem == Blocker::noFolders)
        //: Workspace editor footer after a try without folders
        return tr("Add at least one folder.");
    if (m_triedToContinue && problem == Blocker::nameMissing)
        //: Workspace editor footer after a try without a name
        return tr("Enter a name to continue.");
    if (isEditing())
        //: Workspace editor footer while editing
        return m_draft == m_original ? tr("No changes") : tr("Unsaved changes");
    if (m_source == Source::folders)
        //: Workspace editor footer: where the person is in the folders flow; %1 is the step
        return tr("Step %1 of 2").arg(m_step + 1);
    //: Workspace editor footer for a new workspace from the window
    return tr("From the current window");
}

bool WorkspaceEditorSheet::footerStatusIsError() const
{
    return m_triedToContinue && currentProblem().has_value();
}

// Brings the whole sheet in line with the draft, source, step and flags. It can run after any
// change, since the page is kept when its kind stays the same. changed() is sent last, when the
// page and the footer already match the new state.
void WorkspaceEditorSheet::refresh()
{
    m_title->setText(title());
    setWindowTitle(title());
    m_subtitle->setText(subtitle());
    // The cards can be used only on the first step of a new workspace; on the second, the way back
    // to them is the Back button.
    const bool starting = !isEditing() && m_step == 0;
    m_startChoice->setVisible(starting);
    m_startChoice->setChosenIndex(m_source == Source::window ? 0 : 1);
    //: Workspace editor start card: what saving the window keeps; %1 is "3 tabs"
    static_cast<StartCard *>(m_startChoice->choices().first())
        ->setDetail(tr("Keeps its %1, panes and view as they are now.").arg(workspaceTabCountText(unpinnedTabCount())));
    m_steps->setVisible(!isEditing() && m_source == Source::folders);
    // Steps before the current one are done, later ones upcoming: at m_step 1 the marks get -1 and
    // 0, at m_step 0 they get 0 and 1.
    for (qsizetype i = 0; i < m_stepMarks.size(); ++i)
        static_cast<StepMark *>(m_stepMarks.at(i))->setState(i < m_step ? -1 : i == m_step ? 0 : 1);

    m_back->setVisible(!isEditing() && m_source == Source::folders && m_step >= 1);
    m_status->setText(footerStatus());
    m_status->setColor(footerStatusIsError() ? std::function<QColor()>(&ControlColors::error)
                                             : std::function<QColor()>(&ControlColors::secondary));
    m_primary->setText(primaryTitle());
    m_primary->setDimmed(primaryIsDimmed());
    m_primary->setEnabled(primaryIsEnabled());
    rebuildPage();
    Q_EMIT changed();
}

void WorkspaceEditorSheet::rebuildPage()
{
    // The key holds what decides which sections the page has: editing or not, the source and the
    // step. Typing a name or adding a folder changes none of these, so the page stays, and with it
    // the cursor in the name field and the scroll position.
    const QString key = QStringLiteral("%1/%2/%3").arg(isEditing()).arg(int(m_source)).arg(m_step);
    if (m_page && key == m_pageKey)
        return;
    m_pageKey = key;
    // Asked before the old page goes, so that the focus can be given to the new page's name field
    // at the end.
    const bool hadNameFocus = m_page && m_page->findChild<WorkspaceNameSection *>()
        && m_page->findChild<WorkspaceNameSection *>()->isAncestorOf(focusWidget());
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(22, 14, 22, 22);
    column->setSpacing(20);
    // "Other panes" hides itself while the layout has one pane.
    const auto foldersAndLayout = [this](QVBoxLayout *into) {
        into->addWidget(new WorkspaceHomeFolderSection(this));
        into->addWidget(new WorkspaceTabsSection(this));
        into->addWidget(new WorkspaceOtherPanesSection(this));
        into->addWidget(new WorkspaceLayoutSection(this));
    };
    // The old editor goes with the old page, so the pointer is cleared first. Only the edit page
    // sets it again, and foldTabEditor() relies on null everywhere else.
    m_tabEditor = nullptr;
    if (isEditing()) {
        column->addWidget(new WorkspaceNameSection(this));
        column->addWidget(new WorkspaceTabsAndLayoutSection(this));
        m_tabEditor = new QWidget(page);
        m_tabEditor->setObjectName(QStringLiteral("workspace.tabEditor"));
        auto *folded = new QVBoxLayout(m_tabEditor);
        folded->setContentsMargins(0, 0, 0, 0);
        folded->setSpacing(20);
        foldersAndLayout(folded);
        column->addWidget(m_tabEditor);
        // A new editor would show unfolded; this puts it in the state that m_editingTabs asks for,
        // without an animation.
        foldTabEditor(false);
        column->addWidget(new WorkspaceOptionsSection(this));
    } else if (m_source == Source::window) {
        column->addWidget(new WorkspaceNameSection(this));
        column->addWidget(new WorkspaceWhatWillBeSavedSection(this));
        column->addWidget(new WorkspaceOptionsSection(this));
    } else if (m_step == 0) {
        foldersAndLayout(column);
    } else {
        column->addWidget(new WorkspaceNameSection(this));
        column->addWidget(new WorkspaceOptionsSection(this));
        column->addWidget(new WorkspaceSummarySection(this));
    }
    column->addStretch(1);
    // QScrollArea deletes its present widget at once when it gets another. Taking the old page out
    // first allows a deferred deletion, which matters because the rebuild may have been started by
    // a control on that very page, still inside its signal.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(page);
    m_page = page;

    // Tab order: the start cards, the page's controls in reading order, then the footer.
    QList<QWidget *> chain;
    // Asks whether the cards would show once the sheet does. During construction the sheet itself
    // is still hidden, so isVisible() would leave them out of the chain.
    if (m_startChoice->isVisibleTo(this))
        chain << m_startChoice;
    if (auto *name = page->findChild<WorkspaceNameSection *>())
        chain << name->tabChain();
    if (auto *options = page->findChild<WorkspaceOptionsSection *>())
        chain << options->tabChain();
    chain << m_back << m_cancel << m_primary;
    // Links each neighbouring pair. QWidget::setTabOrder() needs both widgets in the same window,
    // so this has to follow setWidget(), which brings the new page into the sheet.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain.at(i), chain.at(i + 1));
    if (hadNameFocus)
        focusName();
}

} // namespace wf
