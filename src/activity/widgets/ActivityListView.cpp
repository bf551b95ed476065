#include "activity/widgets/ActivityListView.h"

#include "activity/ActivityRowValues.h"
#include "activity/widgets/ActivityDetailViews.h"
#include "activity/widgets/ActivityListAccessibility.h"
#include "activity/widgets/ActivityProblemCard.h"
#include "activity/widgets/ActivityRowPainters.h"
#include "activity/widgets/ActivityTransferRow.h"
#include "operations/FileTransferService.h"
#include "browser/BrowserState.h"
#include "operations/ActivityUndo.h"
#include "platform/CountedText.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"
#include "window/ActivityListModel.h"
#include "window/ActivityPageModel.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

using ItemKind = ActivityListModel::ItemKind;

constexpr int kRowHeight = 28;
constexpr int kTransferHeight = 32;
/// Below this page width the inspector floats over the list.
constexpr double kFloatingBelow = 1000;

const ActivityListModel::Item *itemAt(const ActivityListModel *list, const QModelIndex &index)
{
    if (!list || !index.isValid() || index.row() >= list->items().size())
        return nullptr;
    return &list->items().at(index.row());
}

ActivityRowLine lineOf(const ActivityPageModel &page, const ActivityListModel::Item &item)
{
    ActivityRowLine line;
    line.canExpand = item.kind == ItemKind::entry || item.kind == ItemKind::session;
    line.isExpanded = item.open;
    line.isSelected = item.row && page.selected() == item.row->id();
    line.dimmed = item.kind == ItemKind::resolved;
    line.date = item.row ? std::optional(item.row->first().date) : std::nullopt;
    line.height = kRowHeight;
    line.narrow = page.width() < 760;
    return line;
}

/// Where an item's row is painted: a card's row is its top line, over the card's widget.
QRect rowRect(const ActivityListModel::Item &item, const QRect &rect)
{
    return item.kind == ItemKind::problem ? QRect(rect.topLeft(), QSize(rect.width(), kRowHeight)) : rect;
}

} // namespace

ActivityListDelegate::ActivityListDelegate(ActivityPageModel *page, ActivityListModel *list, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_page(page)
    , m_list(list)
{
}

QSize ActivityListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ActivityListModel::Item *item = itemAt(m_list, index);
    if (!item)
        return {};
    const int width = option.rect.width();
    switch (item->kind) {
    case ItemKind::sectionHeader: return {width, 32};
    case ItemKind::dayHeader:
    case ItemKind::inProgressHeader:
    case ItemKind::resolvedHeader: return {width, item->tight ? 20 : 24 + 8};
    case ItemKind::pagingStrip: return {width, 1};
    case ItemKind::transfer: return {width, kTransferHeight};
    case ItemKind::detail: {
        // The files table sits over the item: the item is as tall as the table wants.
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const QWidget *table = view ? view->indexWidget(index) : nullptr;
        return {width, table ? table->sizeHint().height() : kRowHeight};
    }
    case ItemKind::problem: {
        // The card's widget lies under its row and sets the rest of the height.
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const QWidget *card = view ? view->indexWidget(index) : nullptr;
        return {width, kRowHeight + (card ? card->sizeHint().height()
                                          : ActivityProblemCard::kExplanationHeight + ActivityProblemCard::kButtonRowHeight)};
    }
    default: return {width, kRowHeight};
    }
}

void ActivityListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ActivityListModel::Item *item = itemAt(m_list, index);
    if (!item || !m_page)
        return;
    const QRect rect = option.rect;
    painter->save();
    switch (item->kind) {
    case ItemKind::sectionHeader: {
        // The chevron points right while folded and turns down as the section unfolds.
        const QVariantAnimation *turn = item->span ? chevronTurn(item->span->kind) : nullptr;
        const qreal angle = turn ? turn->currentValue().toReal() : item->open ? 90 : 0;
        const QPixmap chevron =
            symbolPixmap(QStringLiteral("chevron.right"), 10, ControlColors::secondary(), painter->device()->devicePixelRatioF());
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(rect.left() + 29, rect.center().y());
        painter->rotate(angle);
        painter->drawPixmap(QPointF(-5, -5), chevron);
        painter->restore();
        painter->setFont(controlFont(13, QFont::DemiBold));
        painter->setPen(ControlColors::primary());
        QString text = item->title;
        if (item->problems > 0)
            //: Activity list: a section's problems; plural-aware
            text += QStringLiteral("  ·  ") + tr("%n problems", nullptr, item->problems);
        painter->drawText(rect.adjusted(42, 0, -24, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->setPen(ControlColors::secondary());
        painter->drawText(rect.adjusted(42, 0, -24, 0), Qt::AlignRight | Qt::AlignVCenter, platform::localNumber(item->count));
        break;
    }
    case ItemKind::dayHeader:
    case ItemKind::inProgressHeader:
    case ItemKind::resolvedHeader: {
        const QRect text = rect.adjusted(24, item->tight ? 0 : 8, -24, 0);
        painter->setFont(controlFont(11, QFont::DemiBold));
        painter->setPen(ControlColors::secondary());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          item->title + QStringLiteral("  ") + platform::localNumber(item->count));
        break;
    }
    case ItemKind::entry:
    case ItemKind::step:
    case ItemKind::problem:
    case ItemKind::resolved: {
        const ActivityEntry &entry = item->row->first();
        const ActivityRowFacts facts = m_page->facts().value(entry.id);
        ActivityRowState state;
        state.hovered = option.state & QStyle::State_MouseOver;
        ActivityEntryRowPainter(entry, facts, lineOf(*m_page, *item), item->kind == ItemKind::step)
            .paint(*painter, rowRect(*item, rect), state);
        break;
    }
    case ItemKind::session: {
        QList<ActivityRowFacts> facts;
        for (const ActivityEntry &step : item->row->entries())
            facts.append(m_page->facts().value(step.id));
        ActivityRowState state;
        state.hovered = option.state & QStyle::State_MouseOver;
        ActivitySessionRowPainter(item->row->entries(), facts, lineOf(*m_page, *item)).paint(*painter, rect, state);
        break;
    }
    case ItemKind::detail:
    case ItemKind::transfer:
        // Their widgets lie over them.
        break;
    case ItemKind::pagingStrip: break;
    }
    painter->restore();
}

void ActivityListDelegate::turnChevron(const ActivitySpan::Kind &section, bool open)
{
    QVariantAnimation *&turn = m_turns[section];
    const qreal from = turn ? turn->currentValue().toReal() : open ? 0 : 90;
    const qreal to = open ? 90 : 0;
    if (!turn) {
        turn = new QVariantAnimation(this);
        turn->setEasingCurve(QEasingCurve::InOutQuad);
        connect(turn, &QVariantAnimation::valueChanged, this, [this, section] { updateSection(section); });
        connect(turn, &QVariantAnimation::finished, this, [this, section] {
            if (QVariantAnimation *done = m_turns.take(section))
                done->deleteLater();
            updateSection(section);
        });
    }
    turn->stop();
    // A turn reversed halfway takes half the time back.
    turn->setDuration(std::max(1, int(std::lround(kChevronTurnMs * std::abs(to - from) / 90))));
    turn->setStartValue(from);
    turn->setEndValue(to);
    turn->start();
}

void ActivityListDelegate::updateSection(const ActivitySpan::Kind &section)
{
    auto *view = qobject_cast<QAbstractItemView *>(parent());
    if (!view || !m_list)
        return;
    for (qsizetype k = 0; k < m_list->items().size(); ++k) {
        const ActivityListModel::Item &item = m_list->items().at(k);
        if (item.kind == ItemKind::sectionHeader && item.span && item.span->kind == section) {
            view->update(m_list->index(int(k)));
            return;
        }
    }
}

void ActivityListDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The widgets take their whole item, bar a card's row, which stays painted and clickable.
    const ActivityListModel::Item *item = itemAt(m_list, index);
    QRect rect = option.rect;
    if (item && item->kind == ItemKind::problem)
        rect.setTop(rect.top() + kRowHeight);
    editor->setGeometry(rect);
}

bool ActivityListDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const ActivityListModel::Item *item = itemAt(m_list, index);
    if (!item || !m_page || event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (item->kind == ItemKind::sectionHeader) {
        const ActivitySpan span = *item->span;
        m_list->toggleSection(span);
        return true;
    }
    if (!item->row)
        return false;
    const ActivityRowItem row = *item->row;
    ActivityRowPart part = ActivityRowPart::row;
    const ActivityRowLine line = lineOf(*m_page, *item);
    if (row.isSession()) {
        QList<ActivityRowFacts> facts;
        for (const ActivityEntry &step : row.entries())
            facts.append(m_page->facts().value(step.id));
        part = ActivitySessionRowPainter(row.entries(), facts, line).hitTest(mouse->position().toPoint(), option.rect, {true});
    } else {
        const QRect rect = rowRect(*item, option.rect);
        if (!rect.contains(mouse->position().toPoint()))
            return false;
        part = ActivityEntryRowPainter(row.first(), m_page->facts().value(row.first().id), line, item->kind == ItemKind::step)
                   .hitTest(mouse->position().toPoint(), rect, {true});
    }
    return act(index, part, const_cast<QWidget *>(option.widget));
}

QList<std::pair<ActivityRowPart, QRect>> ActivityListDelegate::buttonsOf(const QModelIndex &index, const QRect &rect) const
{
    const ActivityListModel::Item *item = itemAt(m_list, index);
    QList<std::pair<ActivityRowPart, QRect>> buttons;
    // A detail and a transfer carry their row's item but draw no row: their widgets lie over them.
    if (!item || !item->row || !m_page || item->kind == ItemKind::detail || item->kind == ItemKind::transfer)
        return buttons;
    const ActivityRowLine line = lineOf(*m_page, *item);
    if (item->kind == ItemKind::session) {
        QList<ActivityRowFacts> facts;
        for (const ActivityEntry &step : item->row->entries())
            facts.append(m_page->facts().value(step.id));
        const ActivitySessionRowPainter painter(item->row->entries(), facts, line);
        for (const ActivityRowPart part : painter.buttons())
            buttons.append({part, painter.partRect(part, rect)});
    } else {
        const ActivityEntryRowPainter painter(item->row->first(), m_page->facts().value(item->row->first().id), line,
                                              item->kind == ItemKind::step);
        for (const ActivityRowPart part : painter.buttons())
            buttons.append({part, painter.partRect(part, rowRect(*item, rect))});
    }
    return buttons;
}

bool ActivityListDelegate::act(const QModelIndex &index, ActivityRowPart part, QWidget *widget)
{
    const ActivityListModel::Item *item = itemAt(m_list, index);
    if (!item || !item->row || !m_page)
        return false;
    const ActivityRowItem row = *item->row;
    switch (part) {
    case ActivityRowPart::disclosure: m_list->toggleRow(row.id()); return true;
    case ActivityRowPart::undo:
    case ActivityRowPart::redo: m_page->undo(row.first(), widget ? widget->window() : nullptr); return true;
    case ActivityRowPart::show: ActivityActions::reveal(row.first()); return true;
    case ActivityRowPart::retry: ActivityActions::retry(row.first()); return true;
    case ActivityRowPart::undoAll: m_page->undoAll(row, widget ? widget->window() : nullptr); return true;
    case ActivityRowPart::row:
        m_page->setSelected(row.id());
        // A click opens the inspector and takes the keys; the arrows only move the selection.
        if (BrowserState *pane = m_page->state())
            pane->setShowPreview(true);
        if (widget)
            widget->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return false;
}

ActivityListView::ActivityListView(ActivityPageModel *page, QWidget *parent)
    : QListView(parent)
    , m_page(page)
    , m_list(new ActivityListModel(page, this))
{
    ActivityListAccessibility::install();
    setObjectName(QStringLiteral("activity.list"));
    setModel(m_list);
    m_delegate = new ActivityListDelegate(page, m_list, this);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false);
    // Rows take the list's width: when the inspector docks and narrows it, they lay out again
    // instead of running past its edge.
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // The widgets on the items go with a reset: what the person unfolded in them is kept.
    connect(m_list, &QAbstractItemModel::modelAboutToBeReset, this, &ActivityListView::keepWidgetStates);
    connect(m_list, &QAbstractItemModel::modelReset, this, &ActivityListView::placeWidgets);
    connect(m_list, &QAbstractItemModel::modelReset, this, &ActivityListView::turnChevrons);
    turnChevrons();
    connect(page, &ActivityPageModel::selectedChanged, viewport(), qOverload<>(&QWidget::update));
    connect(page, &ActivityPageModel::selectedChanged, this, [this] { ActivityListAccessibility::selectionMoved(this); });
    connect(page, &ActivityPageModel::factsChanged, viewport(), qOverload<>(&QWidget::update));
    connect(page, &ActivityPageModel::factsChanged, this, &ActivityListView::updateCards);
}

void ActivityListView::setTopRoom(int room)
{
    room = std::max(0, room);
    if (room != viewportMargins().top())
        setViewportMargins(0, room, 0, 0);
}

void ActivityListView::setActionsFor(std::function<ActivityInspectorActions(const ActivityRowItem &)> actionsFor)
{
    m_actionsFor = std::move(actionsFor);
    placeWidgets();
}

void ActivityListView::turnChevrons()
{
    QHash<ActivitySpan::Kind, bool> open;
    for (const ActivityListModel::Item &item : m_list->items()) {
        if (item.kind != ItemKind::sectionHeader || !item.span)
            continue;
        open.insert(item.span->kind, item.open);
        // A header seen for the first time has always looked this way.
        const auto was = m_sectionsOpen.constFind(item.span->kind);
        if (was != m_sectionsOpen.constEnd() && *was != item.open)
            m_delegate->turnChevron(item.span->kind, item.open);
    }
    // A header that was hidden (a date chosen) comes back as it stands, without a turn.
    m_sectionsOpen = open;
}

void ActivityListView::updateCards()
{
    if (!m_page)
        return;
    for (qsizetype k = 0; k < m_list->items().size(); ++k) {
        const ActivityListModel::Item &item = m_list->items().at(k);
        if (item.kind != ItemKind::problem || !item.row)
            continue;
        if (auto *card = qobject_cast<ActivityProblemCard *>(indexWidget(m_list->index(int(k)))))
            card->setFacts(m_page->facts().value(item.row->first().id));
    }
}

void ActivityListView::keepWidgetStates()
{
    m_filesShownInFull.clear();
    for (qsizetype k = 0; k < m_list->items().size(); ++k) {
        const ActivityListModel::Item &item = m_list->items().at(k);
        if (item.kind != ItemKind::detail || !item.row)
            continue;
        QWidget *widget = indexWidget(m_list->index(int(k)));
        auto *table = widget ? qobject_cast<ActivityFilesTable *>(widget) : nullptr;
        if (widget && !table)
            table = widget->findChild<ActivityFilesTable *>();
        if (table && table->showsAll())
            m_filesShownInFull.insert(item.row->first().id);
    }
}

void ActivityListView::placeWidgets()
{
    ActivityListAccessibility::reset(this);
    if (!m_page)
        return;
    const QList<FileTransferOperation> transfers = m_page->runningTransfers();
    for (qsizetype k = 0; k < m_list->items().size(); ++k) {
        const ActivityListModel::Item &item = m_list->items().at(k);
        const QModelIndex index = m_list->index(int(k));
        QWidget *widget = nullptr;
        if (item.kind == ItemKind::transfer) {
            for (const FileTransferOperation &operation : transfers) {
                if (operation.id == item.transfer)
                    widget = new ActivityTransferRow(operation, kTransferHeight, FileTransferService::shared());
            }
        } else if (item.kind == ItemKind::detail && item.row) {
            const ActivityEntry &entry = item.row->first();
            auto *table = new ActivityFilesTable(entry, m_page->facts().value(entry.id).now, false);
            if (m_filesShownInFull.contains(entry.id))
                table->showAll();
            widget = table;
            if (entry.receipt) {
                // A receipt goes above the files it names.
                widget = new QWidget;
                auto *stack = new QVBoxLayout(widget);
                stack->setContentsMargins(0, 0, 0, 0);
                stack->setSpacing(0);
                stack->addWidget(new ActivityReceiptView(entry, *entry.receipt, widget));
                stack->addWidget(table);
            }
            // "Show all" makes the table taller: the items lay out again.
            widget->installEventFilter(this);
        } else if (item.kind == ItemKind::problem && item.row) {
            const ActivityEntry &entry = item.row->first();
            const ActivityInspectorActions actions = m_actionsFor ? m_actionsFor(*item.row) : ActivityInspectorActions();
            widget = new ActivityProblemCard(entry, m_page->facts().value(entry.id), actions);
            widget->installEventFilter(this);
        }
        if (widget)
            setIndexWidget(index, widget);
    }
}

bool ActivityListView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && watched != viewport())
        scheduleDelayedItemsLayout();
    return QListView::eventFilter(watched, event);
}

void ActivityListView::keyPressEvent(QKeyEvent *event)
{
    if (!m_page)
        return QListView::keyPressEvent(event);
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::AltModifier) {
        m_page->clearFilters();
        return;
    }
    const std::optional<ActivityRowItem> selected = m_page->selectedRow();
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (selected && plain && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left || event->key() == Qt::Key_Return
                              || event->key() == Qt::Key_Enter)) {
        const bool open = m_page->expanded().contains(selected->id());
        const bool wanted = event->key() == Qt::Key_Right ? true : event->key() == Qt::Key_Left ? false : !open;
        if (wanted != open)
            m_list->toggleRow(selected->id());
        return;
    }
    if (selected && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::ControlModifier) {
        ActivityActions::reveal(selected->first());
        return;
    }
    if (selected && event->key() == Qt::Key_Space && plain) {
        m_page->quickLook(selected->first());
        return;
    }
    // A floating inspector covers part of the list: Escape hides it before it clears anything.
    BrowserState *pane = m_page->state();
    if (event->key() == Qt::Key_Escape && plain && selected && pane && pane->showPreview() && m_page->width() < kFloatingBelow) {
        m_page->closeInspector();
        return;
    }
    if (event->key() == Qt::Key_Escape && plain && m_page->selected()) {
        m_page->setSelected(std::nullopt);
        return;
    }
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        const QList<ActivityRowItem> rows = m_page->visibleRows();
        if (rows.isEmpty())
            return;
        qsizetype at = -1;
        for (qsizetype k = 0; k < rows.size(); ++k) {
            if (m_page->selected() == rows.at(k).id())
                at = k;
        }
        const bool down = event->key() == Qt::Key_Down;
        // A step of an unfolded session is not among the walked rows: from it, Down starts over.
        const qsizetype next = at < 0 ? (down ? 0 : rows.size() - 1) : std::clamp(at + (down ? 1 : -1), qsizetype(0), rows.size() - 1);
        m_page->setSelected(rows.at(next).id());
        for (qsizetype k = 0; k < m_list->items().size(); ++k) {
            const auto &item = m_list->items().at(k);
            if (item.row && item.row->id() == rows.at(next).id() && item.kind != ItemKind::step && item.kind != ItemKind::detail)
                scrollTo(m_list->index(int(k)), QAbstractItemView::EnsureVisible);
        }
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace wf
