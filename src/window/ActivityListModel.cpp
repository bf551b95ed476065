/*
 * Flattens the activity page into one list of rows: headers, entries with their unfolded steps or
 * details, paging strips and resolved problems. The connected signals of the page and the transfer
 * service all lead to rebuild(), which derives the whole list anew and is the one place that
 * writes m_items. Actions go the other way: the toggles and fetchMore() change or ask the page and
 * leave the rows alone, which then follow from the page's signals.
 */
#include "window/ActivityListModel.h"

#include "activity/ActivityEntryTexts.h"
#include "activity/ActivityPlaceTexts.h"
#include "operations/FileTransferService.h"

#include <algorithm>

namespace wf {

ActivityListModel::ActivityListModel(ActivityPageModel *page, QObject *parent)
    : QAbstractListModel(parent)
    , m_page(page)
{
    // The braced list deduces a single element type, so a signal can join it only if it has the
    // same signature as the others.
    for (auto signal : {&ActivityPageModel::reloaded, &ActivityPageModel::loadedChanged, &ActivityPageModel::endedChanged,
                        &ActivityPageModel::openedChanged, &ActivityPageModel::expandedChanged, &ActivityPageModel::sectionsChanged,
                        &ActivityPageModel::resolvedChanged, &ActivityPageModel::pageChanged, &ActivityPageModel::dateChanged})
        connect(page, signal, this, &ActivityListModel::rebuild);
    connect(&FileTransferService::shared(), &FileTransferService::operationsChanged, this, &ActivityListModel::rebuild);
    // The page may hold entries already, and no signal would announce those.
    rebuild();
}

void ActivityListModel::rebuild()
{
    QList<Item> items;
    // Without a page the list comes out empty, and rows left from before are cleared by the reset
    // below.
    if (m_page) {
        const ActivityPageModel &page = *m_page;
        const QList<FileTransferOperation> transfers = page.runningTransfers();
        if (!transfers.isEmpty()) {
            items.append({ItemKind::inProgressHeader, tr("In Progress"), int(transfers.size())});
            for (const FileTransferOperation &operation : transfers) {
                Item transfer{ItemKind::transfer};
                transfer.transfer = operation.id;
                items.append(transfer);
            }
        }
        const bool attention = page.page() == ActivityPageModel::Page::attention;
        for (const ActivityPageModel::Section &section : page.sections()) {
            const bool open = page.isOpen(section);
            const bool collapsible = page.isCollapsible(section);
            if (collapsible) {
                Item header{ItemKind::sectionHeader, section.span.title(false), int(section.count), int(section.problems)};
                header.open = open;
                header.span = section.span;
                items.append(header);
            }
            // A closed section adds nothing past its header. Its paging strip is left out too, so
            // fetchMore() passes it over.
            if (!open)
                continue;
            const QList<ActivityPageModel::DayGroup> groups = page.dayGroups(page.loaded().value(section.span.kind));
            for (qsizetype g = 0; g < groups.size(); ++g) {
                Item day{ItemKind::dayHeader, groups.at(g).title, int(page.dayCount(section.span.kind, groups.at(g)))};
                // Marks the day that stands directly under a section header: of two days in a
                // collapsible section the first is tight and the second is not.
                day.tight = collapsible && g == 0;
                day.span = section.span;
                items.append(day);
                for (const ActivityRowItem &row : groups.at(g).rows) {
                    // The attention page comes first in this choice, so a session shows there as a
                    // problem too.
                    Item item{attention ? ItemKind::problem : row.isSession() ? ItemKind::session : ItemKind::entry};
                    item.row = row;
                    item.span = section.span;
                    // A problem card is never unfolded.
                    item.open = !attention && page.expanded().contains(row.id());
                    items.append(item);
                    if (!item.open)
                        continue;
                    if (row.isSession()) {
                        // A copy, since the reversal works in place; the steps are listed in the
                        // opposite order to the row's entries.
                        QList<ActivityEntry> steps = row.entries();
                        std::reverse(steps.begin(), steps.end());
                        for (const ActivityEntry &step : std::as_const(steps)) {
                            Item stepItem{ItemKind::step};
                            stepItem.row = ActivityRowItem::entry(step);
                            stepItem.span = section.span;
                            items.append(stepItem);
                        }
                    } else {
                        Item detail{ItemKind::detail};
                        detail.row = row;
                        detail.span = section.span;
                        items.append(detail);
                    }
                }
            }
            // The strip closes an open section that has more to read; canFetchMore() and
            // fetchMore() go by its presence alone.
            if (!page.ended().contains(section.span.kind)) {
                Item strip{ItemKind::pagingStrip};
                strip.span = section.span;
                items.append(strip);
            }
        }
        if (attention && !page.resolved().isEmpty()) {
            items.append({ItemKind::resolvedHeader, tr("Resolved"), int(page.resolved().size())});
            for (const ActivityEntry &entry : page.resolved()) {
                Item resolved{ItemKind::resolved};
                resolved.row = ActivityRowItem::entry(entry);
                items.append(resolved);
            }
        }
    }
    // Transfers and reloads come often with nothing new to show; a reset would rebuild every
    // row's widgets and lose what they hold (a files table shown in full, a card's focus).
    if (items == m_items)
        return;
    // Qt requires the change of rows to lie between these two calls, so that views drop their old
    // indexes before they read the new items.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

int ActivityListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant ActivityListModel::data(const QModelIndex &index, int role) const
{
    // Turns away indexes of other models, rows out of range and child indexes, so the at() below
    // stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item &item = m_items.at(index.row());
    switch (role) {
    case KindRole: return int(item.kind);
    // Headers, strips and transfers carry no row and give an invalid value. A detail gives the
    // same id as the row it belongs to.
    case RowIDRole: return item.row ? QVariant::fromValue<qlonglong>(item.row->id()) : QVariant();
    case TightRole: return item.tight;
    case OpenRole: return item.open;
    case CountRole: return item.count;
    case Qt::DisplayRole:
        // The first entry speaks for the whole row, also where a session holds several.
        if (item.row)
            return item.row->first().summary();
        return item.title;
    case Qt::AccessibleTextRole:
        // An unfolded row's detail lists its files: it is read as what it lists, not again as the row.
        if (item.kind == ItemKind::detail && item.row)
            return activityAccessibleText(activityCountText(item.row->first().items));
        return activityAccessibleText(item.row ? item.row->first().summary() : item.title);
    case Qt::AccessibleDescriptionRole:
        if (item.kind == ItemKind::sectionHeader || item.kind == ItemKind::dayHeader || item.kind == ItemKind::inProgressHeader
            || item.kind == ItemKind::resolvedHeader)
            return QString::number(item.count);
        return {};
    default: return {};
    }
}

bool ActivityListModel::canFetchMore(const QModelIndex &parent) const
{
    if (parent.isValid())
        return false;
    return std::any_of(m_items.cbegin(), m_items.cend(), [](const Item &item) { return item.kind == ItemKind::pagingStrip; });
}

void ActivityListModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_page)
        return;
    // Searches from the end, so with strips in two open sections the lower one is read on. One
    // call asks for one page at most.
    for (auto item = m_items.crbegin(); item != m_items.crend(); ++item) {
        if (item->kind != ItemKind::pagingStrip)
            continue;
        for (const ActivityPageModel::Section &section : m_page->sections()) {
            // A strip keeps only its span, so the page's current section is found by kind; if that
            // section is gone, the search goes on to the next strip above. Strips are built with a
            // span, so it is read here unchecked.
            if (section.span.kind == item->span->kind) {
                // Views ask while they lay out, even inside a reset: the page is asked for on
                // the next turn, since a read that is done at once lands in the list at once.
                QMetaObject::invokeMethod(m_page, [page = m_page, section] {
                    if (page)
                        page->loadPage(section);
                }, Qt::QueuedConnection);
                return;
            }
        }
    }
}

void ActivityListModel::toggleSection(const ActivitySpan &span)
{
    if (!m_page)
        return;
    QSet<ActivitySpan::Kind> opened = m_page->opened();
    // Taken before the set changes, since it also decides below whether a first page is needed.
    const bool unfolding = !opened.contains(span.kind);
    if (unfolding)
        opened.insert(span.kind);
    else
        opened.remove(span.kind);
    m_page->setOpened(opened);
    // Folding keeps what was read; a section never read gets its first page.
    if (unfolding && !m_page->loaded().contains(span.kind)) {
        for (const ActivityPageModel::Section &section : m_page->sections()) {
            if (section.span.kind == span.kind)
                m_page->loadPage(section);
        }
    }
}

void ActivityListModel::toggleRow(qint64 rowID)
{
    if (!m_page)
        return;
    QSet<qint64> expanded = m_page->expanded();
    // remove() tells whether the id was there, so one call both folds and tests: with 4 and 7
    // unfolded, toggling 7 leaves 4, and toggling it again puts 7 back.
    if (!expanded.remove(rowID))
        expanded.insert(rowID);
    m_page->setExpanded(expanded);
}

} // namespace wf
