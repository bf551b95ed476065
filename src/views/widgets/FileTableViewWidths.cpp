// The list's column widths: the widths a folder arrives with, fitting the columns to the
// viewport, widths dragged by hand and the wait for the end of a live resize; and the header
// menu that switches columns and folder sizes.

#include "views/widgets/FileTableViewCoordinator.h"

#include "browser/BrowserState.h"
#include "diskspace/FolderSizeCache.h"
#include "platform/DefaultsStore.h"
#include "model/FolderViewStore.h"
#include "platform/LiveResizeTracker.h"
#include "window/ResizeInFlight.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableView>

#include <cmath>
#include <functional>
#include <utility>

namespace wf {

namespace {

using Coordinator = FileTableView::Coordinator;
using Column = FileTableView::Column;
using Spacing = FileTableView::Spacing;

/// Runs `body` with the coordinator's own-resize flag set, so that the header's resize signals
/// it causes are not taken for the person's.
template<typename Body>
void resizingColumns(bool &flag, Body &&body)
{
    const bool was = std::exchange(flag, true);
    body();
    flag = was;
}

/// Whether `x` (in the header's viewport) lies on a section handle: within the style's grip
/// margin of a boundary between two sections, or of the last section's right edge.
bool isOnHandle(const QHeaderView &header, int x)
{
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, &header);
    const int section = header.logicalIndexAt(x);
    if (section < 0)
        return false;
    const int left = header.sectionViewportPosition(section);
    const int right = left + header.sectionSize(section);
    return right - x <= margin || (x - left <= margin && header.visualIndex(section) > 0);
}

/// Calls back with every event of the object it watches; passes them all on.
class EventTap : public QObject
{
public:
    EventTap(QObject *watched, std::function<void(QEvent *)> tap)
        : QObject(watched)
        , m_tap(std::move(tap))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        m_tap(event);
        return false;
    }

private:
    std::function<void(QEvent *)> m_tap;
};

} // namespace

void FileTableView::Coordinator::followHeaderHandles(QHeaderView *header)
{
    const QPointer<Coordinator> self(this);
    new EventTap(header->viewport(), [self, header](QEvent *event) {
        if (!self)
            return;
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *press = static_cast<QMouseEvent *>(event);
            self->m_handleDragged = press->button() == Qt::LeftButton && isOnHandle(*header, int(press->position().x()));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            self->m_handleDragged = false;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            self->m_handleClickModifiers = static_cast<QMouseEvent *>(event)->modifiers();
        }
    });
    connect(header, &QHeaderView::sectionResized, this, &Coordinator::tableViewColumnDidResize, Qt::UniqueConnection);
    // The table's own answer to a double click on a divider sizes by every row's content and
    // takes no room from the others: ours replaces it.
    if (m_tableView)
        QObject::disconnect(header, SIGNAL(sectionHandleDoubleClicked(int)), m_tableView, nullptr);
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int section) {
        sizeColumnToFit(section, m_handleClickModifiers.testFlag(Qt::AltModifier));
    });
}

const QList<Column> &FileTableView::Coordinator::dropOrder()
{
    static const QList<Column> order = {Column::kind,        Column::group,    Column::owner,      Column::size,
                                        Column::permissions, Column::location, Column::lastOpened, Column::dateAdded};
    return order;
}

int FileTableView::Coordinator::columnWidth(int section) const
{
    const std::optional<Column> column = columnAt(section);
    if (!column || !m_tableView)
        return 0;
    const QHeaderView *header = m_tableView->horizontalHeader();
    if (header->isSectionHidden(section))
        return m_hiddenWidths.value(*column, traits(*column).initialWidth);
    return Spacing::columnWidth(header->sectionSize(section));
}

void FileTableView::Coordinator::setColumnWidth(int section, int width)
{
    const std::optional<Column> column = columnAt(section);
    if (!column || !m_tableView)
        return;
    width = std::max(width, traits(*column).minWidth);
    QHeaderView *header = m_tableView->horizontalHeader();
    if (header->isSectionHidden(section)) {
        m_hiddenWidths.insert(*column, width);
        return;
    }
    if (Spacing::columnWidth(header->sectionSize(section)) == width)
        return;
    resizingColumns(m_resizingColumns, [&] { header->resizeSection(section, Spacing::sectionWidth(width)); });
}

double FileTableView::Coordinator::requiredWidth(const QSet<Column> &excluding) const
{
    double sum = 0;
    for (int section = 0; section < m_columns.size(); ++section) {
        const Column column = m_columns[section];
        if (excluding.contains(column))
            continue;
        sum += (column == Column::name ? traits(column).minWidth : columnWidth(section)) + Spacing::kIntercellSpacing;
    }
    return sum;
}

void FileTableView::Coordinator::applyFolderWidths(bool force)
{
    BrowserState *state = pane();
    if (!m_tableView || !state)
        return;
    const int arrival = state->folderViewArrivals();
    if (!force && arrival == widthsArrival)
        return;
    widthsArrival = arrival;
    // Widths the person dragged where nothing is stored last only until the next arrival.
    const bool draggedUnstored = std::exchange(sizedByHand, false) && !showsFolderWidths;
    measuredFolders.clear();

    std::optional<QMap<QString, double>> stored;
    if (state->usesFolderViews()) {
        if (const std::optional<FolderViewStore::Entry> entry = state->folderViews().entry(state->currentURL()))
            stored = entry->widths;
    }
    if (stored) {
        showsFolderWidths = true;
    } else {
        // Defaults, or what the fit made of them, are showing already.
        if (!showsFolderWidths && !narrowedForNames && !draggedUnstored)
            return;
        showsFolderWidths = false;
    }

    narrowedForNames = false;
    for (int section = 0; section < m_columns.size(); ++section) {
        const Column column = m_columns[section];
        if (column == Column::name)
            continue;
        double target = traits(column).initialWidth;
        if (stored) {
            if (const auto found = stored->constFind(rawValue(column)); found != stored->cend())
                target = *found;
        }
        setColumnWidth(section, int(std::lround(target)));
    }
    fitColumnsToClip(true);
}

void FileTableView::Coordinator::fitColumnsToClip(bool force)
{
    if (!m_tableView)
        return;
    QHeaderView *header = m_tableView->horizontalHeader();
    const double width = m_tableView->viewport()->width();
    if (width <= 1 || (!force && std::abs(width - lastFitWidth) <= 0.5))
        return;
    lastFitWidth = width;
    ++m_fitsRun;

    QSet<Column> dropped;
    for (const Column column : dropOrder()) {
        if (requiredWidth(dropped) > width)
            dropped.insert(column);
    }
    for (int section = 0; section < m_columns.size(); ++section) {
        const bool hide = dropped.contains(m_columns[section]);
        if (header->isSectionHidden(section) == hide)
            continue;
        // The header forgets nothing of a hidden section's width, but answers 0 for it: keep
        // the width where columnWidth() finds it, and give it back on showing.
        const int kept = columnWidth(section);
        resizingColumns(m_resizingColumns, [&] { header->setSectionHidden(section, hide); });
        if (hide)
            m_hiddenWidths.insert(m_columns[section], kept);
        else
            setColumnWidth(section, int(m_hiddenWidths.take(m_columns[section])));
    }

    const int nameSection = sectionOf(Column::name);
    if (nameSection < 0)
        return;
    widenKindToItsText(width);
    double taken = 0;
    for (int section = 0; section < m_columns.size(); ++section) {
        if (!header->isSectionHidden(section))
            taken += columnWidth(section) + Spacing::kIntercellSpacing;
    }
    const int minimum = traits(Column::name).minWidth;
    const double current = columnWidth(nameSection);
    const double target = std::max<double>(minimum, width - taken + current - tileOvershoot);
    if (std::abs(target - current) > 0.5)
        setColumnWidth(nameSection, int(std::lround(target)));

    // Should the header come out wider than the viewport, learn by how much and give it back
    // from Name; the next fits then land exactly.
    const double excess = header->length() - width;
    const double name = columnWidth(nameSection);
    if (excess > 0 && name - excess >= minimum) {
        tileOvershoot += excess;
        setColumnWidth(nameSection, int(std::lround(name - excess)));
    } else if (excess < 0 && tileOvershoot > 0) {
        tileOvershoot = std::max(0.0, tileOvershoot + excess);
    }
}

bool FileTableView::Coordinator::widenKindToItsText(double clipWidth)
{
    const int kindSection = sectionOf(Column::kind);
    const int nameSection = sectionOf(Column::name);
    if (!m_tableView || kindSection < 0 || nameSection < 0 || sizedByHand || showsFolderWidths
        || m_tableView->horizontalHeader()->isSectionHidden(kindSection))
        return false;
    const QList<int> rows = visibleRowList();
    if (rows.isEmpty())
        return false;
    // What Name can give: all it has above its minimum.
    double taken = 0;
    for (int section = 0; section < m_columns.size(); ++section) {
        if (!m_tableView->horizontalHeader()->isSectionHidden(section) && section != nameSection)
            taken += columnWidth(section) + Spacing::kIntercellSpacing;
    }
    const double current = columnWidth(kindSection);
    const double room = clipWidth - taken - Spacing::kIntercellSpacing - traits(Column::name).minWidth + current;
    const double wanted = std::max<double>(traits(Column::kind).initialWidth, measuredWidth(kindSection, rows));
    const double target = std::max<double>(traits(Column::kind).initialWidth, std::min(wanted, room));
    if (target <= current + 0.5)
        return false;
    setColumnWidth(kindSection, int(std::ceil(target)));
    return true;
}

void FileTableView::Coordinator::recordWidthsByHand()
{
    sizedByHand = true;
    BrowserState *state = pane();
    if (!m_tableView || !state || !state->usesFolderViews())
        return;
    QMap<QString, double> widths;
    for (int section = 0; section < m_columns.size(); ++section) {
        if (m_columns[section] != Column::name)
            widths.insert(rawValue(m_columns[section]), std::round(double(columnWidth(section))));
    }
    showsFolderWidths = true;
    state->folderViews().update(state->currentURL(), [widths](FolderViewStore::Entry &entry) { entry.widths = widths; });
}

// MARK: Events

void FileTableView::Coordinator::tableViewColumnDidResize()
{
    if (m_resizingColumns || !m_handleDragged)
        return;
    recordWidthsByHand();
}

void FileTableView::Coordinator::tableDidScroll()
{
    hidePill();
    fitColumnsToClip(false);
    if (!m_tableView)
        return;
    const QPointF origin(m_tableView->horizontalScrollBar()->value(), m_tableView->verticalScrollBar()->value());
    if (lastScrollOrigin != origin) {
        lastScrollOrigin = origin;
        updatePathCapsule(true);
    }
}

void FileTableView::Coordinator::clipFrameChanged()
{
    if (!m_tableView)
        return;
    const QWidget *window = m_tableView->window();
    const bool live = resizeInFlight()
                      || (window && platform::LiveResizeTracker::shared().isInLiveResize(window->windowHandle()));
    if (live) {
        // The rows' painter reaches the viewport's right edge, so no gap shows while the
        // sections fall short of a growing viewport.
        needsFitAfterResize = true;
        return;
    }
    fitColumnsToClip(false);
}

void FileTableView::Coordinator::resizeDidEnd(QObject *window)
{
    if (!needsFitAfterResize || !m_tableView)
        return;
    if (window) {
        const QWidget *own = m_tableView->window();
        if (!own || own->windowHandle() != window)
            return;
    }
    needsFitAfterResize = false;
    fitColumnsToClip(true);
}

// MARK: Header menu

void FileTableView::Coordinator::updateHeaderMenu()
{
    if (!m_headerMenu)
        return;
    const bool offersNothing = m_parent.layout == TableLayout::server || m_parent.layout == TableLayout::mail;
    const QSet<Column> switchedOn = storedOptionalColumns(m_parent.layout, platform::DefaultsStore::shared());
    for (QAction *action : m_headerMenu->actions()) {
        action->setVisible(!offersNothing);
        if (action->objectName() == QLatin1String("calculateFolderSizes"))
            action->setChecked(FolderSizeCache::calculatesFolderSizes());
        else if (const std::optional<Column> column = FileTableView::column(action->data().toString()))
            action->setChecked(switchedOn.contains(*column));
    }
}

void FileTableView::Coordinator::toggleColumn(Column column)
{
    if (!m_tableView)
        return;
    toggleStoredColumn(column, m_parent.layout, platform::DefaultsStore::shared());
    setUpColumnsAgain();
}

void FileTableView::Coordinator::setUpColumnsAgain()
{
    if (!m_tableView)
        return;
    m_parent.applyColumns(m_tableView);
    fitColumnsToClip(true);
    reloadRows();
}

void FileTableView::Coordinator::toggleFolderSizes()
{
    const bool wasOn = FolderSizeCache::calculatesFolderSizes();
    FolderSizeCache::shared().setCalculatesFolderSizes(!wasOn);
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    if (!wasOn && !storedOptionalColumns(m_parent.layout, defaults).contains(Column::size))
        toggleStoredColumn(Column::size, m_parent.layout, defaults);
    setUpColumnsAgain();
}

void FileTableView::Coordinator::folderSizesSettingChanged()
{
    if (m_tableView)
        reloadRows();
}

} // namespace wf
