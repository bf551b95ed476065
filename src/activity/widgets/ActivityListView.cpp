#include "activity/widgets/ActivityListView.h"

#include "activity/ActivityEntryTexts.h"
#include "activity/ActivityRowValues.h"
#include "activity/widgets/ActivityDetailViews.h"
#include "activity/widgets/ActivityRowPainters.h"
#include "activity/widgets/ActivityTransferRow.h"
#include "operations/FileTransferService.h"
#include "ui/widgets/PillButtonStyle.h"
#include "browser/BrowserState.h"
#include "operations/ActivityUndo.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"
#include "window/ActivityListModel.h"
#include "window/ActivityPageModel.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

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

/// The failed items a retry would take again: those not cancelled.
QList<ActivityItem> retriedItems(const ActivityEntry &entry)
{
    QList<ActivityItem> items;
    for (const ActivityItem &item : entry.items) {
        if (item.failed && !item.cancelled.value_or(false))
            items.append(item);
    }
    return items;
}

/// The indent of a card's explanation and buttons: under the row's text, past its time column.
int problemIndent() { return activityTimeColumnWidth() + 74; }

} // namespace

QList<ActivityListDelegate::ProblemButtonPlace> ActivityListDelegate::problemButtons(const ActivityEntry &entry, const ActivityRowFacts &facts,
                                                                                     const QRect &rect)
{
    QList<ProblemButtonPlace> places;
    if (facts.canRetry)
        //: Activity problem card: tries the failed files again; the placeholder counts them ("3 files")
        places.append({ProblemButton::retry, tr("Retry %1").arg(activityCountText(retriedItems(entry))), {}, true});
    if (facts.canCopyElsewhere)
        places.append({ProblemButton::copyElsewhere, tr("Copy to Another Location…"), {}, false});
    //: Activity problem card: takes the entry out of Needs Attention
    places.append({ProblemButton::dismiss, tr("Dismiss"), {}, false});
    const PillButtonStyle style{.compact = true};
    int x = rect.left() + problemIndent();
    const int top = rect.top() + kRowHeight + kExplanationHeight + (kButtonRowHeight - pillHeight(style)) / 2;
    for (ProblemButtonPlace &place : places) {
        place.prominent = place.button == ProblemButton::retry;
        const QSize size = pillSize(PillButtonStyle{.prominent = place.prominent, .compact = true}, place.title);
        place.rect = QRect(QPoint(x, top), size);
        x += size.width() + 8;
    }
    return places;
}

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
    case ItemKind::problem: return {width, kRowHeight + kExplanationHeight + kButtonRowHeight};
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
        const QPixmap chevron = symbolPixmap(item->open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 10,
                                             ControlColors::secondary(), painter->device()->devicePixelRatioF());
        painter->drawPixmap(rect.left() + 24, rect.center().y() - 5, chevron);
        painter->setFont(controlFont(13, QFont::DemiBold));
        painter->setPen(ControlColors::primary());
        QString text = item->title;
        if (item->problems > 0)
            //: Activity list: a section's problems; the placeholder is how many
            text += QStringLiteral("  ·  ") + tr("%1 problems").arg(item->problems);
        painter->drawText(rect.adjusted(42, 0, -24, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->setPen(ControlColors::secondary());
        painter->drawText(rect.adjusted(42, 0, -24, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(item->count));
        break;
    }
    case ItemKind::dayHeader:
    case ItemKind::inProgressHeader:
    case ItemKind::resolvedHeader: {
        const QRect text = rect.adjusted(24, item->tight ? 0 : 8, -24, 0);
        painter->setFont(controlFont(11, QFont::DemiBold));
        painter->setPen(ControlColors::secondary());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          item->title + QStringLiteral("  ") + QString::number(item->count));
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
        const QRect rowRect = item->kind == ItemKind::problem ? QRect(rect.topLeft(), QSize(rect.width(), kRowHeight)) : rect;
        ActivityEntryRowPainter(entry, facts, lineOf(*m_page, *item), item->kind == ItemKind::step).paint(*painter, rowRect, state);
        if (item->kind == ItemKind::problem)
            paintProblem(*painter, entry, facts, rect);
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

void ActivityListDelegate::paintProblem(QPainter &painter, const ActivityEntry &entry, const ActivityRowFacts &facts, const QRect &rect) const
{
    const QRect explanation(rect.left() + problemIndent(), rect.top() + kRowHeight, rect.width() - problemIndent() - 24, kExplanationHeight);
    painter.setFont(controlFont(11));
    painter.setPen(ControlColors::secondary());
    painter.drawText(explanation, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(entry.attentionExplanation(), Qt::ElideRight, explanation.width()));
    for (const ProblemButtonPlace &place : problemButtons(entry, facts, rect)) {
        const QRectF pill = QRectF(place.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(place.prominent ? Qt::NoPen : QPen(ControlColors::separator(), 1));
        painter.setBrush(place.prominent ? ControlColors::selection() : QColor(Qt::transparent));
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setFont(pillLabelFont(PillButtonStyle{.prominent = place.prominent, .compact = true}));
        painter.setPen(place.prominent ? QColor(Qt::white) : ControlColors::primary());
        painter.drawText(place.rect, Qt::AlignCenter | Qt::TextSingleLine, place.title);
    }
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
    if (item->kind == ItemKind::problem) {
        const ActivityEntry &entry = row.first();
        for (const ProblemButtonPlace &place : problemButtons(entry, m_page->facts().value(entry.id), option.rect)) {
            if (!place.rect.contains(mouse->position().toPoint()))
                continue;
            QWidget *window = option.widget ? option.widget->window() : nullptr;
            switch (place.button) {
            case ProblemButton::retry: ActivityActions::retry(entry); break;
            case ProblemButton::copyElsewhere: ActivityActions::copyFailedElsewhere(entry, window); break;
            case ProblemButton::dismiss: ActivityActions::setResolved(entry, true); break;
            }
            return true;
        }
    }
    ActivityRowPart part = ActivityRowPart::row;
    const ActivityRowLine line = lineOf(*m_page, *item);
    if (row.isSession()) {
        QList<ActivityRowFacts> facts;
        for (const ActivityEntry &step : row.entries())
            facts.append(m_page->facts().value(step.id));
        part = ActivitySessionRowPainter(row.entries(), facts, line).hitTest(mouse->position().toPoint(), option.rect, {true});
    } else {
        part = ActivityEntryRowPainter(row.first(), m_page->facts().value(row.first().id), line, item->kind == ItemKind::step)
                   .hitTest(mouse->position().toPoint(), option.rect, {true});
    }
    switch (part) {
    case ActivityRowPart::disclosure: m_list->toggleRow(row.id()); return true;
    case ActivityRowPart::undo: m_page->undo(row.first(), option.widget ? option.widget->window() : nullptr); return true;
    case ActivityRowPart::show: ActivityActions::reveal(row.first()); return true;
    case ActivityRowPart::retry: ActivityActions::retry(row.first()); return true;
    case ActivityRowPart::undoAll: m_page->undoAll(row, option.widget ? option.widget->window() : nullptr); return true;
    case ActivityRowPart::row:
        m_page->setSelected(row.id());
        // A click opens the inspector and takes the keys; the arrows only move the selection.
        if (BrowserState *pane = m_page->state())
            pane->setShowPreview(true);
        if (option.widget)
            const_cast<QWidget *>(option.widget)->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return false;
}

ActivityListView::ActivityListView(ActivityPageModel *page, QWidget *parent)
    : QListView(parent)
    , m_page(page)
    , m_list(new ActivityListModel(page, this))
{
    setObjectName(QStringLiteral("activity.list"));
    setModel(m_list);
    setItemDelegate(new ActivityListDelegate(page, m_list, this));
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
    connect(m_list, &QAbstractItemModel::modelReset, this, &ActivityListView::placeWidgets);
    connect(page, &ActivityPageModel::selectedChanged, viewport(), qOverload<>(&QWidget::update));
    connect(page, &ActivityPageModel::factsChanged, viewport(), qOverload<>(&QWidget::update));
}

void ActivityListView::placeWidgets()
{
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
