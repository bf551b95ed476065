#include "views/widgets/MarqueeTableView.h"

#include "app/AppState.h"
#include "settings/CommandID.h"
#include "window/CommandReadiness.h"
#include "settings/HabitKeys.h"
#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "browser/ScrollMemory.h"
#include "browser/widgets/BrowserView.h"
#include "model/RawValue.h"
#include "operations/FileDropOperation.h"
#include "platform/Beep.h"
#include "platform/TimeSource.h"
#include "settings/KeyboardShortcutBinding.h"
#include "settings/ShortcutSettings.h"
#include "ui/FileViewScrolling.h"
#include "ui/widgets/ActivationRepaint.h"
#include "views/widgets/OverlayScrollerStyle.h"
#include "views/widgets/TableAccessibility.h"
#include "views/widgets/ThemedColor.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QStyleHints>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace wf {

namespace {

constexpr double kPlainClickDistance = 4.0;

double nowSeconds()
{
    return std::chrono::duration<double>(platform::bootTime()).count();
}

constexpr Qt::KeyboardModifiers kCommandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isPlain(const QKeyEvent &event)
{
    return !(event.modifiers() & kCommandModifiers);
}

} // namespace

MarqueeTableView::MarqueeTableView(QWidget *parent)
    : QTableView(parent)
    , m_timeSource(platform::TimeSource::system())
{
    TableAccessibility::install();
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    // Tab moves between the window's parts; rows are walked with the arrows.
    setTabKeyNavigation(false);
    // The desktop's style decides whether bars stay or float over the rows while scrolling:
    // the app's Fusion keeps them shown, which tells a long list at a glance.
    setScrollerStyle(ScrollerStyle::legacy);
    FileViewScrolling::watch(this);
}

MarqueeTableView::~MarqueeTableView() = default;

BrowserState *MarqueeTableView::paneState() const
{
    return static_cast<BrowserState *>(m_paneState.data());
}

void MarqueeTableView::setPaneState(BrowserState *state)
{
    m_paneState = state;
}

void MarqueeTableView::setScrollerStyle(ScrollerStyle style)
{
    m_scrollerStyle = style;
    // The scroll area and each bar ask the bar's own style whether bars are transient, so only
    // the bars get the proxy: the cells keep the application style's direct painting.
    QStyle *barStyle = style == ScrollerStyle::overlay ? overlayScrollerStyle() : nullptr;
    verticalScrollBar()->setStyle(barStyle);
    horizontalScrollBar()->setStyle(barStyle);
}

void MarqueeTableView::setTimeSource(std::shared_ptr<platform::TimeSource> timeSource)
{
    cancelSpringLoading();
    m_springTimer.reset();
    m_timeSource = std::move(timeSource);
}

std::optional<QRect> MarqueeTableView::marqueeRect() const
{
    if (!m_marqueeBand)
        return std::nullopt;
    return m_marqueeBand->translated(-contentOffset());
}

QPoint MarqueeTableView::contentOffset() const
{
    return {horizontalOffset(), verticalOffset()};
}

void MarqueeTableView::touchPointer()
{
    m_lastPointerInteraction = nowSeconds();
}

// MARK: Mouse

void MarqueeTableView::mousePressEvent(QMouseEvent *event)
{
    touchPointer();
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point.y());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    m_pendingClick.reset();

    m_middlePressRow.reset();
    if (event->button() == Qt::MiddleButton) {
        // Taken whole: a middle click opens a folder in a new tab and selects nothing.
        if (row >= 0)
            m_middlePressRow = row;
        return;
    }
    if (row < 0 && event->button() != Qt::LeftButton)
        return; // a secondary press on empty space keeps the selection for its menu
    if (row < 0) {
        m_marqueeOrigin = point + contentOffset();
        m_marqueeBand.reset();
        m_marqueeApplied.reset();
        m_marqueeExtends = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
        m_marqueeInitialSelection = m_marqueeExtends ? selectedRowRuns() : RowRuns{};
        setFocus(Qt::OtherFocusReason);
        return;
    }
    if (row >= 0) {
        if (onGroupRowClick && onGroupRowClick(row))
            return;
        if (onDisclosureClick && onDisclosureClick(row, modifiers & Qt::AltModifier, point))
            return;
    }
    const bool wasSelected = row >= 0 && selectionModel() && selectionModel()->isRowSelected(row, rootIndex());
    // Qt has no click count: a press soon after a double click, at its place, is the third
    // click of a multi-click.
    bool multiClick = false;
    if (m_lastDoubleClick) {
        const auto &[stamp, place] = *m_lastDoubleClick;
        const QPointF moved = event->scenePosition() - place;
        multiClick = event->timestamp() >= stamp
            && event->timestamp() - stamp <= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval())
            && std::hypot(moved.x(), moved.y()) <= QGuiApplication::styleHints()->mouseDoubleClickDistance();
        m_lastDoubleClick.reset();
    }
    const bool plain = !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (row >= 0 && plain && !multiClick && event->button() == Qt::LeftButton)
        m_pendingClick = PendingClick{row, wasSelected, event->scenePosition(), point};
    QTableView::mousePressEvent(event);
}

void MarqueeTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_marqueeOrigin) {
        if (event->buttons() != Qt::NoButton)
            touchPointer();
        QTableView::mouseMoveEvent(event);
        return;
    }
    touchPointer();
    dragMarquee(event->position().toPoint());
}

void MarqueeTableView::mouseReleaseEvent(QMouseEvent *event)
{
    touchPointer();
    if (m_marqueeOrigin) {
        endMarquee();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        const std::optional<int> pressed = std::exchange(m_middlePressRow, std::nullopt);
        const int row = rowAt(event->position().toPoint().y());
        const std::optional<QUrl> folder = pressed && *pressed == row && folderURL ? folderURL(row) : std::nullopt;
        if (BrowserState *state = paneState(); folder && state && state->host())
            state->host()->addTab(*folder);
        return;
    }
    const std::optional<PendingClick> pending = std::exchange(m_pendingClick, std::nullopt);
    QTableView::mouseReleaseEvent(event);
    if (!pending || event->button() != Qt::LeftButton || !onPlainClick)
        return;
    const QPointF moved = event->scenePosition() - pending->scenePoint;
    if (std::hypot(moved.x(), moved.y()) < kPlainClickDistance)
        onPlainClick(pending->row, pending->wasSelected, pending->viewportPoint);
}

void MarqueeTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    touchPointer();
    m_pendingClick.reset();
    m_lastDoubleClick = std::pair{event->timestamp(), event->scenePosition()};
    if (rowAt(event->position().toPoint().y()) < 0) {
        // Qt sends the second press of a double click as this event: on empty space it is a
        // press like any other, starting a band or clearing the selection.
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void MarqueeTableView::dragMarquee(QPoint viewportPoint)
{
    const QPoint current = viewportPoint + contentOffset();
    const QRect band = QRect(*m_marqueeOrigin, current).normalized();
    const std::optional<QRect> before = marqueeRect();
    const bool firstMove = !m_marqueeBand;
    m_marqueeBand = band;
    if (firstMove)
        setState(DragSelectingState); // lets the autoscroll timer feed moves back to us
    viewport()->update(bandDamage(before, *marqueeRect()));

    // Only the rows at the band's edges are looked up, so a band costs what it touches.
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    const int top = band.top() - verticalOffset();
    const int bottom = band.top() + band.height() - verticalOffset();
    int first = rowAt(top);
    int last = rowAt(bottom);
    const int contentHeight = verticalHeader()->length();
    if (rows == 0 || band.top() >= contentHeight || band.top() + band.height() < 0) {
        first = last = -1;
    } else {
        if (first < 0)
            first = 0;
        if (last < 0)
            last = rows - 1;
    }
    applyMarqueeRows(first, last);

    const QRect area = viewport()->rect();
    const int margin = autoScrollMargin();
    if (hasAutoScroll() && !area.adjusted(margin, margin, -margin, -margin).contains(viewportPoint))
        startAutoScroll();
}

namespace {

/// The band as painted: cut just outside the viewport, so that its hidden edges stay hidden.
QRect paintedBand(const QRect &band, const QRect &viewport)
{
    return band.intersected(viewport.adjusted(-2, -2, 2, 2));
}

QRegion borderRing(const QRect &rect)
{
    return QRegion(rect.adjusted(-1, -1, 1, 1)) - QRegion(rect.adjusted(2, 2, -2, -2));
}

} // namespace

QRegion MarqueeTableView::bandDamage(const std::optional<QRect> &before, const QRect &after) const
{
    // Only pixels whose fill or border changed: a band that grows past the viewport's edge
    // repaints nothing.
    const QRect area = viewport()->rect();
    const QRect now = paintedBand(after, area);
    if (!before)
        return QRegion(now.adjusted(-1, -1, 1, 1));
    const QRect old = paintedBand(*before, area);
    return QRegion(old).xored(QRegion(now)) + borderRing(old).xored(borderRing(now));
}

void MarqueeTableView::applyMarqueeRows(int first, int last)
{
    RowRuns runs;
    runs.reserve(m_marqueeInitialSelection.size() + 1);
    bool placed = first < 0;
    for (const auto &run : m_marqueeInitialSelection) {
        if (!placed && run.first > last + 1) {
            runs.emplace_back(first, last);
            placed = true;
        }
        if (!placed && run.second >= first - 1) {
            first = std::min(first, run.first);
            last = std::max(last, run.second);
            continue;
        }
        runs.push_back(run);
    }
    if (!placed)
        runs.emplace_back(first, last);
    if (m_marqueeApplied && *m_marqueeApplied == runs)
        return;
    const bool unchangedFromStart = !m_marqueeApplied && m_marqueeExtends && runs == m_marqueeInitialSelection;
    m_marqueeApplied = runs;
    if (unchangedFromStart || !selectionModel())
        return;
    QItemSelection selection;
    const int lastColumn = std::max(0, model()->columnCount(rootIndex()) - 1);
    for (const auto &[from, to] : runs)
        selection.select(model()->index(from, 0, rootIndex()), model()->index(to, lastColumn, rootIndex()));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void MarqueeTableView::endMarquee()
{
    const bool moved = m_marqueeBand.has_value();
    if (moved)
        viewport()->update(m_marqueeBand->translated(-contentOffset()).adjusted(-2, -2, 2, 2));
    m_marqueeOrigin.reset();
    m_marqueeBand.reset();
    m_marqueeApplied.reset();
    stopAutoScroll();
    setState(NoState);
    if (!moved && !m_marqueeExtends)
        clearSelection();
    m_marqueeInitialSelection.clear();
    m_marqueeExtends = false;
}

MarqueeTableView::RowRuns MarqueeTableView::selectedRowRuns() const
{
    RowRuns runs;
    if (!selectionModel())
        return runs;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        runs.emplace_back(range.top(), range.bottom());
    std::sort(runs.begin(), runs.end());
    RowRuns merged;
    for (const auto &run : runs) {
        if (!merged.empty() && run.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, run.second);
        else
            merged.push_back(run);
    }
    return merged;
}

void MarqueeTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    const std::optional<QRect> band = marqueeRect();
    if (!band)
        return;
    QColor fill = themedColor(&ThemeColors::accent, SystemColors::accent);
    QColor border = fill;
    fill.setAlphaF(0.18f);
    border.setAlphaF(0.55f);
    const QRect visible = paintedBand(*band, viewport()->rect());
    if (visible.isEmpty())
        return;
    QPainter painter(viewport());
    painter.fillRect(visible, fill);
    // The 0.5 px border as four thin rectangles that stop 1 px short of each corner, which
    // rounds the corners by 1 px. Stroking a rounded rectangle this large with antialiasing
    // would cost more than the rest of a drag step.
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(visible);
    constexpr double kBorder = 0.5;
    constexpr double kRadius = 1;
    painter.fillRect(QRectF(box.left() + kRadius, box.top(), box.width() - 2 * kRadius, kBorder), border);
    painter.fillRect(QRectF(box.left() + kRadius, box.bottom() - kBorder, box.width() - 2 * kRadius, kBorder), border);
    painter.fillRect(QRectF(box.left(), box.top() + kRadius, kBorder, box.height() - 2 * kRadius), border);
    painter.fillRect(QRectF(box.right() - kBorder, box.top() + kRadius, kBorder, box.height() - 2 * kRadius), border);
}

// MARK: Spring loading

void MarqueeTableView::dragMoveEvent(QDragMoveEvent *event)
{
    QTableView::dragMoveEvent(event);
    const int row = rowAt(event->position().toPoint().y());
    const std::optional<QUrl> folder = row >= 0 && folderURL ? folderURL(row) : std::nullopt;
    if (!folder) {
        cancelSpringLoading();
        return;
    }
    if (m_springRow == row)
        return;
    cancelSpringLoading();
    m_springRow = row;
    if (!FileDropOperation::springLoadingEnabled())
        return;
    if (!m_springTimer)
        m_springTimer = m_timeSource->makeTimer();
    const auto delay = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(FileDropOperation::springLoadingDelay()));
    QPointer<MarqueeTableView> self(this);
    m_springTimer->start(delay, [self, row, url = *folder] {
        if (!self || self->m_springRow != row)
            return;
        self->m_springRow.reset();
        if (self->onSpringLoad)
            self->onSpringLoad(url);
    });
}

void MarqueeTableView::dragLeaveEvent(QDragLeaveEvent *event)
{
    cancelSpringLoading();
    QTableView::dragLeaveEvent(event);
}

void MarqueeTableView::dropEvent(QDropEvent *event)
{
    cancelSpringLoading();
    QTableView::dropEvent(event);
}

void MarqueeTableView::cancelSpringLoading()
{
    if (m_springTimer)
        m_springTimer->stop();
    m_springRow.reset();
}

// MARK: Reveal

void MarqueeTableView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    // The least move is computed in pixels; a table scrolled by items is left to Qt.
    if (!index.isValid() || index.row() < 0 || index.row() >= rows || index.parent() != rootIndex()
        || verticalScrollMode() != ScrollPerPixel) {
        QTableView::scrollTo(index, hint);
        return;
    }
    const int row = index.row();
    const QRectF rect(horizontalOffset(), rowViewportPosition(row) + verticalOffset(), viewport()->width(), rowHeight(row));
    const ScrollMemory::ScrollGeometry geometry{
        .origin = QPointF(horizontalOffset(), verticalOffset()),
        .boundsSize = QSizeF(viewport()->size()),
        .documentSize = QSizeF(horizontalHeader()->length(), verticalHeader()->length()),
        .insets = {},
    };
    if (const std::optional<QPointF> origin = ScrollMemory::reveal(rect, geometry))
        verticalScrollBar()->setValue(int(std::lround(origin->y())));
}

// MARK: Keys

void MarqueeTableView::keyPressEvent(QKeyEvent *event)
{
    m_keyIsRepeat = event->isAutoRepeat();
    const bool handled = handleKey(event);
    m_keyIsRepeat = false;
    if (handled)
        event->accept();
}

bool MarqueeTableView::viewportEvent(QEvent *event)
{
    if (activationRepaintsNothing(*this, *event))
        return QAbstractScrollArea::viewportEvent(event);
    return QTableView::viewportEvent(event);
}

bool MarqueeTableView::event(QEvent *event)
{
    // Keys the owner takes here must reach keyPressEvent before a window shortcut bound to
    // the same chord fires.
    if (event->type() == QEvent::ShortcutOverride && ownsKey(*static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

bool MarqueeTableView::ownsKey(const QKeyEvent &event) const
{
    const bool plain = isPlain(event);
    if (plain && event.key() == Qt::Key_Left)
        return bool(onGoUp);
    if (plain && event.key() == Qt::Key_Backspace)
        return bool(onGoBack);
    if (plain && event.key() == Qt::Key_Right)
        return bool(onOpenFolder);
    if ((event.modifiers() & Qt::ControlModifier) && event.key() == Qt::Key_Down)
        return bool(onOpen);
    const std::optional<CommandID> command = rowCommand(event);
    return command && rowCommandCallback(*command) && *rowCommandCallback(*command);
}

std::optional<CommandID> MarqueeTableView::rowCommand(const QKeyEvent &event)
{
    const ShortcutSettings &settings = ShortcutSettings::shared();
    const std::optional<KeyboardShortcutBinding> binding = KeyboardShortcutBinding::fromEvent(event);
    if (const std::optional<CommandID> bound = binding ? settings.commandBoundTo(*binding) : std::nullopt)
        return bound;
    // F2 renames and Alt+Down opens as Return and Ctrl+Down do.
    return habitCommand(event.keyCombination(), settings);
}

const std::function<void()> *MarqueeTableView::rowCommandCallback(CommandID command) const
{
    switch (command) {
    case CommandID::openSelection:
        return &onOpen;
    case CommandID::quickLook:
        return &onQuickLook;
    case CommandID::rename:
        return &onRename;
    default:
        return nullptr;
    }
}

bool MarqueeTableView::handleKey(QKeyEvent *event)
{
    const bool plain = isPlain(*event);
    const auto passOn = [&] {
        // Typed text goes to type-to-select; its clock says whether a space continues it.
        if (plain && !event->text().isEmpty() && event->text().front().isPrint())
            m_typeSelectClock.start();
        tableKeyPressEvent(event);
        return false;
    };
    // A space typed while a name is being typed is part of the name ("my file"), not Quick Look.
    if (plain && event->key() == Qt::Key_Space && m_typeSelectClock.isValid()
        && m_typeSelectClock.elapsed() < QApplication::keyboardInputInterval()) {
        passOn();
        return true;
    }
    const auto run = [&](const std::function<void()> &callback) {
        if (!callback)
            return passOn();
        callback();
        return true;
    };
    // With nothing selected, the first Up or Down selects the first row: Qt's focus puts the
    // current row there unselected, and moving from it would skip it or seem to do nothing.
    if (plain && !(event->modifiers() & Qt::ShiftModifier) && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)
        && selectionModel() && !selectionModel()->hasSelection() && model() && model()->rowCount(rootIndex()) > 0) {
        const QModelIndex first = QTableView::moveCursor(MoveHome, Qt::ControlModifier);
        if (first.isValid()) {
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(first);
            return true;
        }
    }
    if (plain && event->key() == Qt::Key_Left)
        return run(onGoUp);
    if (plain && event->key() == Qt::Key_Backspace)
        return run(onGoBack);
    if (plain && event->key() == Qt::Key_Right)
        return onOpenFolder && onOpenFolder() ? true : passOn();
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_Down)
        return run(onOpen);

    if (const std::optional<CommandID> command = rowCommand(*event)) {
        const std::function<void()> *callback = rowCommandCallback(*command);
        if (callback && *callback) {
            // A command waiting for its feature answers its keys as its greyed menu item does.
            const BrowserState *state = paneState();
            if (missingFeature(*command, state ? qobject_cast<AppState *>(state->host()) : nullptr))
                platform::beep();
            else
                (*callback)();
            return true;
        }
    }
    if (BrowserState *state = paneState()) {
        const std::optional<KeyboardShortcutBinding> binding = KeyboardShortcutBinding::fromEvent(*event);
        if (binding && BrowserView::handleShortcutKey(*binding, *state))
            return true;
    }
    if (onFunctionKey && onFunctionKey(event))
        return true;
    if (BrowserState *state = paneState(); state && BrowserView::handleHabitKey(event->keyCombination(), *state))
        return true;
    if (plain && event->key() == Qt::Key_Escape && onCancelCut && onCancelCut())
        return true;
    return passOn();
}

void MarqueeTableView::tableKeyPressEvent(QKeyEvent *event)
{
    QTableView::keyPressEvent(event);
}

QModelIndex MarqueeTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Rows are selected whole, so Home and End go to the first and last row (a table's
    // Ctrl+Home and Ctrl+End) rather than to the row's first and last cell; Shift still extends.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

// MARK: Focus

void MarqueeTableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Qt announces the table itself once this returns; the reader's place is its current cell.
    QMetaObject::invokeMethod(this, [table = QPointer<MarqueeTableView>(this)] {
        if (table && table->hasFocus())
            TableAccessibility::focusIn(table);
    }, Qt::QueuedConnection);
    BrowserState *state = paneState();
    if (!state)
        return;
    if (auto *app = qobject_cast<AppState *>(state->host()))
        app->focusPaneShowing(state);
}

} // namespace wf
