#include "window/widgets/PaneView.h"

#include "activity/ActivityLog.h"
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/widgets/BrowserView.h"
#include "inspect/widgets/FloatingInspector.h"
#include "inspect/widgets/PreviewPanel.h"
#include "inspect/widgets/PreviewResizeHandle.h"
#include "model/MountTable.h"
#include "operations/widgets/BottomIslandRow.h"
#include "platform/DefaultsStore.h"
#include "remote/widgets/ServerSplitView.h"
#include "search/widgets/SearchOptionsPanel.h"
#include "share/ShareLinkService.h"
#include "terminal/widgets/TerminalPanel.h"
#include "ui/WindowMotion.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/PartMotion.h"
#include "window/PaneSlot.h"
#include "window/ToolbarLayoutRules.h"
#include "window/widgets/CompactInfoBar.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/MiniActionBar.h"
#include "window/widgets/MiniSearchRow.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>
#include <optional>

namespace wf {

namespace {

/// The thin line between stacked parts, drawn faint.
Divider *faintDivider(Qt::Orientation orientation, QWidget *parent)
{
    auto *divider = new Divider(orientation, parent);
    auto *effect = new QGraphicsOpacityEffect(divider);
    effect->setOpacity(PaneView::dividerOpacity);
    divider->setGraphicsEffect(effect);
    return divider;
}

using Edge = PartMotion::Edge;

/// Whether `part` is still on its way out, and can turn round.
bool stillLeaving(const QWidget *part)
{
    const PartMotion *motion = PartMotion::of(part);
    return part && !part->isHidden() && motion && !motion->entering();
}

/// Makes the part when it is wanted and missing, lets it go when it is there and not wanted:
/// with a move from or to `edge`, or at once without one. A part that leaves is no longer the
/// pane's (the pointer is cleared) while it moves out; given `leaving`, it is kept there, and
/// wanted again before it is gone it turns round where it is instead of starting over.
template<typename Part, typename Make>
void keepPart(QPointer<Part> &part, bool wanted, Make make, std::optional<Edge> edge, QPointer<Part> *leaving = nullptr)
{
    if (wanted && !part) {
        if (leaving && edge && stillLeaving(*leaving)) {
            part = leaving->data();
            leaving->clear();
            PartMotion::start(part, *edge, true);
            return;
        }
        part = make();
        part->show();
        if (edge)
            PartMotion::start(part, *edge, true);
    } else if (!wanted && part) {
        if (edge) {
            PartMotion::start(part, *edge, false);
            if (leaving) {
                // One already leaving that never turned round goes at once.
                if (*leaving)
                    delete leaving->data();
                *leaving = part.data();
            }
            part = nullptr;
        } else {
            delete part.data();
        }
    }
}

/// How much of `part` shows: its move's share while it moves, all of it at rest, none without it.
double shownShare(const QWidget *part)
{
    if (!part)
        return 0;
    const PartMotion *motion = PartMotion::of(part);
    return motion ? motion->presence() : 1;
}

/// The part without its widget.
template<typename Part>
void dropPart(QPointer<Part> &part)
{
    // Never deleted at once: a part may be dropped from inside its own event (a browser view
    // whose first load, started in its show event, makes the server companion that replaces
    // it), and deleting it there would pull the widget from under that event.
    if (Part *gone = part.data()) {
        part.clear();
        gone->hide();
        gone->deleteLater();
    }
}

/// The chrome that shows less of the two.
PaneChrome narrower(PaneChrome a, PaneChrome b)
{
    // The cases go from most to least chrome.
    return PaneChrome(std::max(int(a), int(b)));
}

bool embeddedTerminalOn()
{
    return platform::DefaultsStore::shared().boolValue(QLatin1String(PaneView::kEmbeddedTerminalKey)).value_or(false);
}

} // namespace

PaneView::PaneView(PaneSlot *slot, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QWidget(this))
{
    setObjectName(QStringLiteral("paneView"));
    m_stack->setObjectName(QStringLiteral("paneStack"));
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(kEmbeddedTerminalKey))
            recompose();
    });
    setSlot(slot);
}

PaneSlot *PaneView::slot() const
{
    return m_slot.data();
}

void PaneView::setSlot(PaneSlot *slot)
{
    if (m_slot == slot && (m_browser || m_server))
        return;
    disconnect(m_slotWatch);
    m_slot = slot;
    m_state = nullptr;
    if (slot)
        m_slotWatch = connect(slot, &PaneSlot::browserChanged, this, &PaneView::rebind);
    rebind();
}

void PaneView::setState(BrowserState *state)
{
    if (!m_slot && m_state == state && (m_browser || m_server))
        return;
    disconnect(m_slotWatch);
    m_slot = nullptr;
    m_state = state;
    rebind();
}

BrowserState *PaneView::state() const
{
    return m_slot ? m_slot->browser() : m_state.data();
}

AppState *PaneView::app() const
{
    const BrowserState *state = this->state();
    return state ? qobject_cast<AppState *>(state->host()) : nullptr;
}

void PaneView::setAllowPreview(bool allow)
{
    if (allow == m_allowPreview)
        return;
    m_allowPreview = allow;
    compose(false);
}

void PaneView::setLayoutMode(LayoutMode mode)
{
    if (mode == m_layoutMode)
        return;
    m_layoutMode = mode;
    compose(false);
}

void PaneView::setDerivesLayoutFromWidth(bool derives)
{
    if (derives == m_derivesLayout)
        return;
    m_derivesLayout = derives;
    if (derives)
        m_metrics = PaneMetrics::forPaneWidth(width());
    compose(false);
}

BrowserView *PaneView::browserView() const
{
    return m_browser.data();
}

ServerSplitView *PaneView::serverSplitView() const
{
    return m_server.data();
}

SearchOptionsPanel *PaneView::searchOptionsPanel() const
{
    return m_filters.data();
}

PreviewResizeHandle *PaneView::previewHandle() const
{
    return m_previewHandle.data();
}

PreviewPanel *PaneView::sidePreview() const
{
    return m_preview.data();
}

FloatingInspector *PaneView::floatingInspector() const
{
    return m_inspector.data();
}

CompactInfoBar *PaneView::infoBar() const
{
    return m_infoBar.data();
}

TerminalPanel *PaneView::terminalPanel() const
{
    return m_terminal.data();
}

MiniSearchRow *PaneView::miniSearchRow() const
{
    return m_miniSearch.data();
}

MiniActionBar *PaneView::miniActionBar() const
{
    return m_miniActions.data();
}

LayoutMode PaneView::effectiveMode() const
{
    return m_derivesLayout ? m_metrics.mode : m_layoutMode;
}

PaneChrome PaneView::baseChrome() const
{
    return m_derivesLayout ? m_metrics.chrome : PaneChrome::full;
}

PaneSlot *PaneView::dockSlot() const
{
    if (m_slot)
        return m_slot.data();
    const AppState *app = this->app();
    return app && !app->panes().isEmpty() ? app->panes().front() : nullptr;
}

void PaneView::rebind()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    // The parts made for the model shown before go with it.
    dropPart(m_miniSearch);
    dropPart(m_filters);
    dropPart(m_preview);
    dropPart(m_previewLeaving);
    dropPart(m_previewHandle);
    dropPart(m_infoBar);
    dropPart(m_terminalLeaving);
    // The terminal's shell outlives a tab switch: the panel follows the new tab instead.
    if (m_terminal) {
        if (BrowserState *next = this->state())
            m_terminal->setState(next);
        else
            dropPart(m_terminal);
    }
    dropPart(m_inspector);
    dropPart(m_miniActions);

    BrowserState *state = this->state();
    if (state) {
        const auto reshape = [this] { recompose(); };
        for (const auto signal :
             {&BrowserState::currentURLChanged, &BrowserState::selectionChanged, &BrowserState::viewModeChanged,
              &BrowserState::showPreviewChanged, &BrowserState::previewWidthChanged, &BrowserState::showSearchOptionsChanged,
              &BrowserState::searchQueryChanged, &BrowserState::searchOptionsChanged, &BrowserState::serverCompanionChanged})
            m_watches << connect(state, signal, this, reshape);
        m_watches << connect(state, &BrowserState::searchFocusTokenChanged, this, &PaneView::openMiniSearch);
        m_watches << connect(state, &BrowserState::hostChanged, this, &PaneView::rebind);
        if (AppState *app = this->app()) {
            m_watches << connect(app, &AppState::miniSearchExpandedChanged, this, reshape);
            m_watches << connect(app, &AppState::panesChanged, this, [this] {
                watchDock();
                recompose();
            });
        }
    }
    watchDock();
    compose(false);
}

void PaneView::watchDock()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_dockWatches))
        disconnect(watch);
    m_dockWatches.clear();
    if (PaneSlot *dock = dockSlot())
        m_dockWatches << connect(dock, &PaneSlot::terminalChanged, this, &PaneView::recompose);
    // The terminal panel sizes itself from the slot showing this pane, which may be another.
    if (const AppState *app = this->app()) {
        for (PaneSlot *slot : app->panes()) {
            if (slot != dockSlot() && slot->browser() == state())
                m_dockWatches << connect(slot, &PaneSlot::terminalChanged, this, &PaneView::layOut);
        }
    }
}

PaneView::Wanted PaneView::wanted() const
{
    Wanted wanted;
    const BrowserState *state = this->state();
    if (!state)
        return wanted;
    const AppState *app = this->app();
    const LayoutMode mode = effectiveMode();
    const ViewMode viewMode = state->viewMode();
    const bool previewable = m_allowPreview && !state->serverCompanion() && state->showPreview()
                             && viewMode != ViewMode::columns && viewMode != ViewMode::gallery;
    const bool inspectable = previewable && !state->selection().isEmpty();
    const QUrl &url = state->currentURL();

    wanted.filters = state->showSearchOptions();
    // The Activity and Links You Sent pages show their own inspector where the preview would be.
    wanted.sidePreview = !wanted.filters && mode == LayoutMode::regular && previewable && !isNetworkPageLocation(url)
                         && !ActivityLog::isActivityURL(url) && url.adjusted(QUrl::StripTrailingSlash) != ShareLinkService::pageURL();
    // The inspector takes a column of its own beside the content: it never lies over the
    // content's columns, header or sort buttons. Where the content beside it would drop to the
    // compact chrome (its header gone, its list's columns cut), it does not show.
    wanted.inspector = mode == LayoutMode::floating && inspectable && inspectorColumnFits();
    wanted.infoBar = mode == LayoutMode::rail && inspectable;

    // The mini search row takes no options panel of its own into account.
    const bool searchEngaged = ToolbarLayoutRules::searchEngaged(app && app->miniSearchExpanded(), state->searchQuery(),
                                                                 state->searchOptions(), false);
    wanted.miniSearch = mode == LayoutMode::mini && searchEngaged;
    wanted.miniActions = mode == LayoutMode::mini;

    const PaneSlot *dock = dockSlot();
    // In mini the panel only hides: a narrower window for a moment must not end its shell.
    wanted.terminal = embeddedTerminalOn() && dock && dock->terminal().isVisible;
    wanted.terminalShown = wanted.terminal && mode != LayoutMode::mini;
    return wanted;
}

bool PaneView::inspectorColumnFits() const
{
    return PaneMetrics::forPaneWidth(width() - FloatingInspector::totalWidth).chrome != PaneChrome::compact;
}

void PaneView::recompose()
{
    // What the model, the window or the settings toggle moves in and out where it is seen,
    // unless a stored arrangement is being applied.
    compose(isVisible() && WindowMotion::moves(true));
}

void PaneView::compose(bool moving)
{
    BrowserState *state = this->state();
    showFolderContent(state);
    if (!state)
        return;
    AppState *app = this->app();
    const Wanted wanted = this->wanted();

    const auto from = [moving](Edge edge) { return moving ? std::optional(edge) : std::nullopt; };
    keepPart(m_miniSearch, wanted.miniSearch, [&] { return new MiniSearchRow(app, state, m_stack); }, from(Edge::top));
    keepPart(m_miniSearchDivider, wanted.miniSearch, [&] { return faintDivider(Qt::Horizontal, m_stack); }, from(Edge::top));
    keepPart(m_filters, wanted.filters, [&] { return new SearchOptionsPanel(state, m_stack); }, from(Edge::trailing));
    keepPart(m_filtersDivider, wanted.filters, [&] { return faintDivider(Qt::Vertical, m_stack); }, from(Edge::trailing));
    keepPart(m_preview, wanted.sidePreview, [&] {
        auto *panel = new PreviewPanel(state, m_stack);
        // The islands of the window (the Shelf's card) keep clear of the Information rows.
        BottomIslandRow::standBeside(panel);
        return panel;
    }, from(Edge::trailing), &m_previewLeaving);
    if (m_preview)
        m_preview->setState(state);
    // The handle stands at the content's edge wherever the preview is on its way.
    keepPart(m_previewHandle, wanted.sidePreview, [&] {
        QPointer<BrowserState> bound(state);
        return new PreviewResizeHandle([bound] { return bound ? bound->previewWidth() : previewMinimumWidth; },
                                       [bound](double width) {
                                           if (bound)
                                               bound->setPreviewWidth(width);
                                       },
                                       {previewMinimumWidth, previewMaximumWidth}, true, [this] { previewDragEnded(); }, m_stack);
    }, std::nullopt);
    keepPart(m_infoBar, wanted.infoBar, [&] {
        auto *bar = new CompactInfoBar(state, m_stack);
        // A bar with nothing to describe gives its room back.
        connect(bar, &CompactInfoBar::emptyChanged, this, &PaneView::layOut);
        return bar;
    }, from(Edge::bottom));
    keepPart(m_infoBarDivider, wanted.infoBar, [&] { return faintDivider(Qt::Horizontal, m_stack); }, from(Edge::bottom));
    // In mini the panel is hidden, and comes and goes without moving.
    keepPart(m_terminal, wanted.terminal, [&] {
        auto *panel = new TerminalPanel(app, state, m_stack);
        // The islands of the window sit above the prompt, never over what is typed.
        BottomIslandRow::standOn(panel);
        return panel;
    },
             effectiveMode() != LayoutMode::mini ? from(Edge::bottom) : std::nullopt, &m_terminalLeaving);
    if (m_terminal)
        m_terminal->setVisible(wanted.terminalShown);
    // The keyboard leaves a panel on its way out for the content, as it would a hidden one.
    QWidget *focused = QApplication::focusWidget();
    for (QWidget *leaving : {static_cast<QWidget *>(m_previewLeaving.data()), static_cast<QWidget *>(m_terminalLeaving.data())}) {
        if (leaving && focused && leaving->isAncestorOf(focused)) {
            if (QWidget *target = m_browser ? m_browser->keyboardTarget() : nullptr)
                target->setFocus(Qt::OtherFocusReason);
            else
                focused->clearFocus();
        }
    }
    // The content gives up the room of the preview and the terminal, and takes it back, as they
    // move: each step of their move lays the pane out.
    for (QWidget *panel : {static_cast<QWidget *>(m_preview.data()), static_cast<QWidget *>(m_previewLeaving.data()),
                           static_cast<QWidget *>(m_terminal.data()), static_cast<QWidget *>(m_terminalLeaving.data())}) {
        if (const PartMotion *motion = PartMotion::of(panel))
            connect(motion->animation(), &QVariantAnimation::valueChanged, this, &PaneView::layOut, Qt::UniqueConnection);
    }
    // The overlays lie outside the stack and keep the chrome of the pane's host.
    keepPart(m_inspector, wanted.inspector, [&] {
        QPointer<BrowserState> bound(state);
        return new FloatingInspector(state, [bound] {
            if (bound)
                bound->setShowPreview(false);
        }, this);
    }, from(Edge::trailing));
    // The action bar comes with the mode, which comes from the width: it never moves.
    keepPart(m_miniActions, wanted.miniActions, [&] { return new MiniActionBar(app, state, this); }, std::nullopt);

    applyChrome();
    layOut();
}

void PaneView::showFolderContent(BrowserState *state)
{
    const std::shared_ptr<BrowserState> companion = state ? state->serverCompanion() : nullptr;
    if (!state || companion) {
        if (m_browser)
            m_browser->removeEventFilter(this);
        dropPart(m_browser);
    }
    if (!state || !companion || (m_server && (m_server->server() != state || m_server->local() != companion.get())))
        dropPart(m_server);
    if (!state)
        return;
    if (companion) {
        if (!m_server) {
            m_server = new ServerSplitView(state, companion, m_stack);
            m_server->show();
        }
        return;
    }
    if (m_browser) {
        m_browser->setState(state);
        return;
    }
    m_browser = new BrowserView(state, m_stack);
    // Its own width decides its chrome beside the Filters panel.
    m_browser->installEventFilter(this);
    m_browser->show();
}

void PaneView::applyChrome()
{
    const PaneChrome base = baseChrome();
    EnvironmentValues::setPaneChrome(m_stack, base);
    if (m_browser) {
        const BrowserState *state = this->state();
        const bool beside = state && (state->showSearchOptions() || m_inspector);
        EnvironmentValues::setPaneChrome(m_browser, beside ? narrower(base, m_besideFilters) : base);
    }
}

bool PaneView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_browser.data() && event->type() == QEvent::Resize)
        measureFolderContent(static_cast<QResizeEvent *>(event)->size().width());
    return QWidget::eventFilter(watched, event);
}

void PaneView::measureFolderContent(int width)
{
    // Measured whatever the mode, so that the value is current when the Filters panel opens.
    const PaneChrome chrome = PaneMetrics::forPaneWidth(width).chrome;
    if (chrome == m_besideFilters)
        return;
    m_besideFilters = chrome;
    applyChrome();
}

void PaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_derivesLayout) {
        const PaneMetrics metrics = PaneMetrics::forPaneWidth(width());
        if (metrics != m_metrics) {
            m_metrics = metrics;
            compose(false);
            return;
        }
    }
    // The inspector comes and goes as its column fits.
    if (wanted().inspector != bool(m_inspector)) {
        compose(false);
        return;
    }
    layOut();
}

void PaneView::layOut()
{
    const int w = width();
    const int h = height();
    m_stack->setGeometry(rect());

    int top = 0;
    if (m_miniSearch) {
        PartMotion::place(m_miniSearch, QRect(0, 0, w, MiniSearchRow::rowHeight));
        PartMotion::place(m_miniSearchDivider, QRect(0, MiniSearchRow::rowHeight, w, 1));
        top = MiniSearchRow::rowHeight + 1;
    }
    int bottom = h;
    for (TerminalPanel *terminal : {m_terminal.data(), m_terminalLeaving.data()}) {
        if (!terminal || !terminal->isVisibleTo(this))
            continue;
        const int terminalHeight = int(std::lround(terminal->panelHeight()));
        PartMotion::place(terminal, QRect(0, h - terminalHeight, w, terminalHeight));
        bottom = std::min(bottom, h - int(std::lround(terminalHeight * shownShare(terminal))));
    }
    if (m_infoBar) {
        m_infoBar->setVisible(!m_infoBar->isEmpty());
        m_infoBarDivider->setVisible(!m_infoBar->isEmpty());
    }
    if (m_infoBar && !m_infoBar->isEmpty()) {
        bottom -= CompactInfoBar::barHeight;
        PartMotion::place(m_infoBar, QRect(0, bottom, w, CompactInfoBar::barHeight));
        bottom -= 1;
        PartMotion::place(m_infoBarDivider, QRect(0, bottom, w, 1));
    }
    const QRect row(0, top, w, std::max(0, bottom - top));

    int contentWidth = w;
    if (m_filters) {
        contentWidth = std::max(0, w - 1 - SearchOptionsPanel::panelWidth);
        PartMotion::place(m_filtersDivider, QRect(contentWidth, row.y(), 1, row.height()));
        PartMotion::place(m_filters, QRect(contentWidth + 1, row.y(), SearchOptionsPanel::panelWidth, row.height()));
    } else if (m_preview || m_previewLeaving) {
        const BrowserState *state = this->state();
        const int previewWidth = int(std::lround(state ? state->previewWidth() : previewMinimumWidth));
        // The preview keeps its width while it moves: only the content beside it is laid out
        // again, the column with its divider that the preview shows.
        for (PreviewPanel *preview : {m_preview.data(), m_previewLeaving.data()}) {
            if (!preview)
                continue;
            PartMotion::place(preview, QRect(w - previewWidth, row.y(), previewWidth, row.height()));
            contentWidth = std::min(contentWidth, w - int(std::lround((previewWidth + 1) * shownShare(preview))));
        }
        contentWidth = std::max(0, contentWidth);
        // The handle reaches over both neighbours; its divider is the column between them.
        if (m_previewHandle) {
            m_previewHandle->setGeometry(QRect(contentWidth - PreviewResizeHandle::handleWidth / 2, row.y(),
                                               PreviewResizeHandle::handleWidth, row.height()));
            m_previewHandle->raise();
        }
    }
    if (m_inspector)
        contentWidth = std::max(0, w - FloatingInspector::totalWidth);
    const QRect content(0, row.y(), contentWidth, row.height());
    if (m_browser)
        m_browser->setGeometry(content);
    if (m_server)
        m_server->setGeometry(content);

    if (m_inspector) {
        // Its column, as high as the pane's content; the card keeps its own room around it.
        const QRect frame(contentWidth, row.y(), FloatingInspector::totalWidth, row.height());
        PartMotion::place(m_inspector, frame);
        m_inspector->raise();
    }
    if (m_miniActions) {
        m_miniActions->setRestingPosition(QPoint((w - m_miniActions->width()) / 2, h - miniActionBarBottomSpace - m_miniActions->height()));
        m_miniActions->raise();
    }
}

void PaneView::openMiniSearch()
{
    AppState *app = this->app();
    if (app && effectiveMode() == LayoutMode::mini)
        app->setMiniSearchExpanded(true);
}

void PaneView::previewDragEnded()
{
    if (const BrowserState *state = this->state())
        platform::DefaultsStore::shared().setDouble(QLatin1String(kPreviewWidthKey), state->previewWidth());
}

} // namespace wf
