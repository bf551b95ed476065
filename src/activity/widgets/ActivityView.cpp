#include "activity/widgets/ActivityView.h"

#include "activity/widgets/ActivityEmptyState.h"
#include "activity/widgets/ActivityHeader.h"
#include "activity/widgets/ActivityInspector.h"
#include "activity/widgets/ActivityUndoSheet.h"
#include "activity/widgets/ActivityListView.h"
#include "activity/widgets/ActivityUndoToast.h"
#include "activity/ActivityLog.h"
#include "operations/ActivityUndo.h"
#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "rules/widgets/FolderRuleEditorSheet.h"
#include "ui/ControlColors.h"
#include "ui/widgets/FloatingSurface.h"
#include "ui/widgets/PartMotion.h"
#include "operations/FileTransferService.h"
#include "window/ActivityPageModel.h"
#include "window/PaneMetrics.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

ActivityView::ActivityView(BrowserState *state, QWidget *parent)
    : ActivityView(state, ActivityPageModel::Environment(), parent)
{
}

ActivityView::ActivityView(BrowserState *state, ActivityPageModel::Environment environment, QWidget *parent)
    : LocationPage(state, QStringLiteral("activity"), parent)
    , m_model(new ActivityPageModel(state, std::move(environment), this))
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (auto *title = findChild<QLabel *>(QStringLiteral("pageTitle"))) {
        column->removeWidget(title);
        delete title;
    }
    m_header = new ActivityHeader(m_model, this);
    column->addWidget(m_header);
    auto *list = new ActivityListView(m_model, this);
    // A problem card's buttons do what the inspector's do.
    list->setActionsFor([this](const ActivityRowItem &row) { return actionsFor(row); });
    m_list = list;
    column->addWidget(m_list, 1);
    // The header's form decides where the list starts, and so the room a toast needs.
    m_list->installEventFilter(this);
    connect(m_model, &ActivityPageModel::earlierNamesChanged, this, &ActivityView::showBanner);
    m_toastTimer = m_model->timeSource()->makeTimer();
    connect(&ActivityLog::shared(), &ActivityLog::lastUndoneChanged, this, &ActivityView::showToast);
    connect(m_model, &ActivityPageModel::chromeChanged, this, &ActivityView::placeToast);
    connect(m_model, &ActivityPageModel::compactHeaderChanged, this, &ActivityView::placeToast);
    m_empty = new ActivityEmptyState(m_model, this);
    column->addWidget(m_empty, 1);
    for (auto signal : {&ActivityPageModel::reloaded, &ActivityPageModel::pageChanged, &ActivityPageModel::dateChanged,
                        &ActivityPageModel::unreadableChanged, &ActivityPageModel::historyStateChanged})
        connect(m_model, signal, this, &ActivityView::showContent);
    if (state) {
        for (auto signal : {&BrowserState::activityFiltersChanged, &BrowserState::searchQueryChanged, &BrowserState::searchesPageChanged})
            connect(state, signal, this, &ActivityView::showContent);
    }
    connect(&FileTransferService::shared(), &FileTransferService::operationsChanged, this, &ActivityView::showContent);
    // A new selection builds a new inspector; facts worked out later change its buttons.
    for (auto signal : {&ActivityPageModel::selectedChanged, &ActivityPageModel::factsChanged, &ActivityPageModel::reloaded,
                        &ActivityPageModel::relatedChanged})
        connect(m_model, signal, this, &ActivityView::showInspector);
    if (state)
        connect(state, &BrowserState::showPreviewChanged, this, &ActivityView::showInspector);
    connect(m_model, &ActivityPageModel::pendingUndoChanged, this, &ActivityView::showUndoSheet);
    connect(m_model, &ActivityPageModel::editingRuleChanged, this, &ActivityView::showRuleEditor);
    showContent();
}

ActivityView::~ActivityView()
{
    // The sheets answer as they go; the page they would tell is going first.
    for (QDialog *sheet : {static_cast<QDialog *>(m_sheet), static_cast<QDialog *>(m_ruleEditor)}) {
        if (sheet) {
            disconnect(sheet, nullptr, this, nullptr);
            delete sheet;
        }
    }
    disappear();
    // A leaving toast would ask for the list's room as it goes, after the list.
    for (ActivityUndoToast *toast : findChildren<ActivityUndoToast *>(Qt::FindDirectChildrenOnly))
        disconnect(toast, nullptr, this, nullptr);
}

void ActivityView::showEvent(QShowEvent *event)
{
    LocationPage::showEvent(event);
    appear();
}

void ActivityView::hideEvent(QHideEvent *event)
{
    LocationPage::hideEvent(event);
    disappear();
}

void ActivityView::resizeEvent(QResizeEvent *event)
{
    LocationPage::resizeEvent(event);
    m_model->setWidth(event->size().width());
    // The page fills its pane: the pane's chrome follows from the same width.
    m_model->setChrome(PaneMetrics::forPaneWidth(event->size().width()).chrome);
    placeToast();
    placeInspector();
}

bool ActivityView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::Move)
        keepRoomForToast();
    return LocationPage::eventFilter(watched, event);
}

void ActivityView::showToast()
{
    m_toastTimer->stop();
    const std::optional<ActivityEntry> &undone = ActivityLog::shared().lastUndone();
    if (m_toast) {
        // A toast that goes rises and fades; one a newer undo replaces goes at once, under it.
        // The rows keep their room under a leaving toast until it is gone.
        if (!undone || !m_model->isShown()) {
            connect(m_toast, &QObject::destroyed, this, &ActivityView::keepRoomForToast);
            PartMotion::start(m_toast, PartMotion::Edge::top, false);
        } else {
            delete m_toast;
        }
        m_toast = nullptr;
    }
    if (!undone || !m_model->isShown())
        return;
    const ActivityEntry entry = *undone;
    const auto clear = [] { ActivityLog::shared().setLastUndone(std::nullopt); };
    m_toast = new ActivityUndoToast(
        entry, [entry] { ActivityPageModel::redoThenForget(entry); }, [entry] { ActivityActions::reveal(entry); }, clear, this);
    placeToast();
    m_toast->show();
    m_toast->raise();
    PartMotion::start(m_toast, PartMotion::Edge::top, true);
    // A newer undo replaced this toast and gets its own time.
    m_toastTimer->start(kToastTime, [id = entry.id] {
        const std::optional<ActivityEntry> &shown = ActivityLog::shared().lastUndone();
        if (shown && shown->id == id)
            ActivityLog::shared().setLastUndone(std::nullopt);
    });
}

void ActivityView::placeToast()
{
    if (!m_toast)
        return;
    const int top = m_model->usesOneLineHeader() ? kToastTopOneLine : kToastTopFull;
    const int width = std::min(ActivityUndoToast::kMaximumWidth, std::max(0, this->width() - 40));
    const int height = m_toast->sizeHint().height();
    PartMotion::place(m_toast, QRect((this->width() - width) / 2, top, width, height));
    keepRoomForToast();
}

void ActivityView::keepRoomForToast()
{
    auto *list = static_cast<ActivityListView *>(m_list);
    if (!m_toast) {
        list->setTopRoom(0);
        return;
    }
    // The toast lies over the list's top: the rows start under it, where its title and
    // buttons cover none of them, the first one's title included.
    const int bottom = (m_model->usesOneLineHeader() ? kToastTopOneLine : kToastTopFull) + m_toast->sizeHint().height();
    list->setTopRoom(bottom + kToastGap - list->geometry().top());
}

ActivityInspectorActions ActivityView::actionsFor(const ActivityRowItem &row)
{
    const QPointer<ActivityPageModel> page(m_model);
    const QPointer<QWidget> window(this->window());
    const ActivityEntry lead = row.first();
    ActivityInspectorActions actions;
    actions.show = [page, row, lead] {
        if (page)
            page->showFiles(row, lead);
    };
    actions.quickLook = [page, lead] {
        if (page)
            page->quickLook(lead);
    };
    actions.undo = [page, lead, window] {
        if (page)
            page->undo(lead, window.data());
    };
    if (row.isSession()) {
        actions.undoAll = [page, row, window] {
            if (page)
                page->undoAll(row, window.data());
        };
    }
    actions.redo = [lead] { ActivityActions::redo(lead); };
    actions.retry = [lead] { ActivityActions::retry(lead); };
    actions.copyElsewhere = [lead, window] { ActivityActions::copyFailedElsewhere(lead, window.data()); };
    actions.resolve = [lead](bool resolved) { ActivityActions::setResolved(lead, resolved); };
    actions.folderActivity = [page](const QString &folder) {
        if (page)
            page->showFolderActivity(folder);
    };
    actions.editRule = [page](const QString &id) {
        if (page)
            page->editRule(id);
    };
    actions.select = [page](qint64 id) {
        if (page)
            page->setSelected(id);
    };
    actions.close = [page] {
        if (page)
            page->closeInspector();
    };
    return actions;
}

void ActivityView::showInspector()
{
    const std::optional<ActivityRowItem> row = m_model->selectedRow();
    const bool wanted = row && state() && state()->showPreview();
    if (!wanted) {
        // It slides back out the way it came; a floating one fades with its surface.
        const bool floating = width() < kDockedWidth;
        if (m_inspector)
            PartMotion::start(m_inspector, PartMotion::Edge::trailing, false, floating);
        if (m_inspectorSurface)
            PartMotion::start(m_inspectorSurface, PartMotion::Edge::trailing, false);
        m_inspector = nullptr;
        m_inspectorSurface = nullptr;
        placeInspector();
        return;
    }
    // One facts per entry of the row, the empty facts where the page has none yet.
    QList<ActivityRowFacts> facts;
    for (const ActivityEntry &entry : row->entries())
        facts.append(m_model->facts().value(entry.id));
    // The same row with the same facts and related entries keeps its inspector, so a reload
    // does not rebuild it.
    if (m_inspector && m_inspector->row() == *row && m_inspector->facts() == facts && m_inspector->related() == m_model->related())
        return;
    // Only an inspector that was not there slides in: another row's takes its place at once.
    const bool arriving = !m_inspector;
    // The same row's, built again because its facts or related entries came in (at once, when
    // the pool was quicker than the selection), carries on with any slide it was in.
    const QPointer<ActivityInspector> rebuilt = m_inspector && m_inspector->row().id() == row->id() ? m_inspector : nullptr;
    // The old one may be the sender of the click that led here: it goes once that has returned.
    if (m_inspector)
        m_inspector->deleteLater();
    // The page's clock and day boundaries, so that the inspector's "Today" is the list's.
    const auto now = [model = QPointer(m_model)] { return model ? model->now() : QDateTime::currentDateTime(); };
    const ActivityInspectorClock clock{m_model->timeSource(), now, m_model->zone()};
    m_inspector = new ActivityInspector(*row, facts, m_model->related(), actionsFor(*row), this, clock);
    placeInspector();
    m_inspector->show();

    if (arriving)
        slideInInspector();
    else if (rebuilt)
        PartMotion::handOver(rebuilt, m_inspector);
}

void ActivityView::slideInInspector()
{
    // Docked, it slides in from the trailing edge; floating, it fades in as it slides.
    const bool floating = width() < kDockedWidth;
    PartMotion::start(m_inspector, PartMotion::Edge::trailing, true, floating);
    if (m_inspectorSurface)
        PartMotion::start(m_inspectorSurface, PartMotion::Edge::trailing, true);
}

void ActivityView::placeInspector()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    const bool docked = width() >= kDockedWidth;
    column->setContentsMargins(0, 0, m_inspector && docked ? ActivityInspector::kWidth : 0, 0);
    if (!m_inspector || docked) {
        delete m_inspectorSurface;
        m_inspectorSurface = nullptr;
    }
    if (!m_inspector)
        return;
    m_inspector->setFloating(!docked);
    if (docked) {
        PartMotion::place(m_inspector, QRect(width() - ActivityInspector::kWidth, 0, ActivityInspector::kWidth, height()));
    } else {
        const QRect card(width() - ActivityInspector::kWidth - kFloatingMargin, kFloatingMargin, ActivityInspector::kWidth,
                         std::max(0, height() - 2 * kFloatingMargin));
        PartMotion::place(m_inspector, card);
        // A floating surface of the same shape lies under the card and casts its shadow.
        if (!m_inspectorSurface) {
            QColor border = ControlColors::separator();
            border.setAlphaF(border.alphaF() * 0.7);
            m_inspectorSurface = new GlassPanel(12, border, this);
        }
        PartMotion::place(m_inspectorSurface, card);
        m_inspectorSurface->show();
        m_inspectorSurface->raise();
    }
    m_inspector->raise();
    if (m_toast)
        m_toast->raise();
}

void ActivityView::showUndoSheet()
{
    const std::optional<ActivityPendingUndo> &pending = m_model->pendingUndo();
    if (m_sheet && (!pending || m_sheet->pending().id != pending->id)) {
        // Closing answers cancel, which counts only when the sheet had not answered yet.
        ActivityUndoSheet *old = m_sheet;
        m_sheet = nullptr;
        old->close();
    }
    if (!pending || m_sheet)
        return;
    m_sheet = new ActivityUndoSheet(*pending, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    const QUuid id = pending->id;
    connect(m_sheet, &QDialog::finished, this, [this, id, sheet = m_sheet] {
        if (m_sheet == sheet)
            m_sheet = nullptr;
        if (m_model->pendingUndo() && m_model->pendingUndo()->id == id)
            m_model->setPendingUndo(std::nullopt);
    });
    m_sheet->open();
}

void ActivityView::showRuleEditor()
{
    const std::optional<FolderRule> &rule = m_model->editingRule();
    if (m_ruleEditor && (!rule || m_ruleEditor->request().existing != rule)) {
        FolderRuleEditorSheet *old = m_ruleEditor;
        m_ruleEditor = nullptr;
        old->close();
    }
    if (!rule || m_ruleEditor)
        return;
    FolderRulesService::EditorRequest request;
    request.id = QUuid::createUuid();
    request.folder = platform::fileUrl(rule->folderPath);
    request.state = state();
    request.existing = rule;
    m_ruleEditor = new FolderRuleEditorSheet(request, this);
    m_ruleEditor->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_ruleEditor, &QDialog::finished, this, [this, sheet = m_ruleEditor] {
        if (m_ruleEditor != sheet)
            return;
        m_ruleEditor = nullptr;
        m_model->setEditingRule(std::nullopt);
    });
    m_ruleEditor->open();
}

void ActivityView::appear()
{
    m_model->setReportWindow(window());
    if (BrowserState *pane = state())
        pane->setActivityPage(m_model->hooks());
    m_model->appeared();
    showToast();
}

void ActivityView::disappear()
{
    // A newer page of the same pane may have registered its hooks already: leave those alone.
    BrowserState *pane = state();
    if (pane && pane->activityPage() == m_model->hooks())
        pane->setActivityPage(nullptr);
    const bool wasShown = m_model->isShown();
    m_model->disappeared();
    // Leaving the page lets the toast go with it.
    if (wasShown && ActivityLog::existing() && ActivityLog::shared().lastUndone())
        ActivityLog::shared().setLastUndone(std::nullopt);
}

void ActivityView::showBanner()
{
    delete m_banner;
    m_banner = nullptr;
    const QString text = m_model->earlierNameBanner();
    if (text.isEmpty())
        return;
    // Under the header, 20 px in from the sides: the folder's earlier name, 30 px high.
    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("activity.banner"));
    auto *row = new QHBoxLayout(m_banner);
    row->setContentsMargins(20, 0, 20, 6);
    QWidget *label = ActivityHeader::infoLabel(text, m_banner);
    label->setFixedHeight(30);
    row->addWidget(label);
    static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->indexOf(m_header) + 1, m_banner);
}

void ActivityView::showContent()
{
    const bool listed = m_model->hasContent();
    if (m_list)
        m_list->setVisible(listed);
    m_empty->setVisible(!listed);
    if (!listed)
        m_empty->refresh();
}

} // namespace wf
