// The list table's callbacks: keys, presses on triangles and group rows, the slow click that
// renames, spring loading and the item menu, each answered from the pane.

#include "views/widgets/FileTableViewCoordinator.h"

#include "browser/BrowserState.h"
#include "platform/TimeSource.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/FileTableNameDelegate.h"

#include <QtGui/QFontMetricsF>
#include <QtWidgets/QScrollBar>

#include <chrono>

namespace wf {

// Each callback holds a QPointer instead of a bare this, because the table may call after the
// coordinator is gone. It then does nothing, or answers false or no value. The pane is likewise
// asked for at each call, so the callbacks follow a change of pane and tolerate having none.
void FileTableView::Coordinator::connectTableCallbacks(MarqueeTableView *table)
{
    const QPointer<Coordinator> self(this);
    table->onGoBack = [self] {
        BrowserState *state = self ? self->pane() : nullptr;
        if (state && !state->backStack().isEmpty())
            state->goBack();
    };
    table->onOpen = [self] {
        if (BrowserState *state = self ? self->pane() : nullptr)
            state->openSelection();
    };
    table->onGoUp = [self] {
        if (self)
            self->goUpOrFold();
    };
    table->onOpenFolder = [self] { return self && self->openOrUnfold(); };
    table->onDisclosureClick = [self](int row, bool altHeld, QPoint point) {
        return self && self->disclosureClick(row, altHeld, point);
    };
    table->onRename = [self] {
        if (BrowserState *state = self ? self->pane() : nullptr)
            state->renameSelection();
    };
    table->onPlainClick = [self](int row, bool wasSelected, QPoint point) {
        if (self)
            self->plainClick(row, wasSelected, point);
    };
    table->onQuickLook = [self] {
        if (BrowserState *state = self ? self->pane() : nullptr)
            state->quickLookSelection();
    };
    table->folderURL = [self](int row) { return self ? self->springTarget(row) : std::nullopt; };
    table->onSpringLoad = [self](const QUrl &url) {
        if (BrowserState *state = self ? self->pane() : nullptr)
            state->navigate(url, /*pushHistory=*/true, /*stayInPane=*/false);
    };
    table->onGroupRowClick = [self](int row) { return self && self->groupRowClick(row); };
    // Only a ContextMenuTableView has the drop callbacks; any other table keeps just the ones set
    // above.
    auto *dropTable = qobject_cast<ContextMenuTableView *>(table);
    if (!dropTable)
        return;
    dropTable->validateDrop = [self](int row, const QMimeData &data, Qt::DropActions allowed, Qt::KeyboardModifiers keys) {
        return self ? self->validateDrop(row, data, allowed, keys) : std::nullopt;
    };
    dropTable->acceptDrop = [self](int row, const QMimeData &data, Qt::DropActions allowed, Qt::KeyboardModifiers keys) {
        return self && self->acceptDrop(row, data, allowed, keys);
    };
    dropTable->onDragLeft = [self] {
        if (self)
            self->dragLeft();
    };
}

// Tries three steps and stops at the first that applies: fold the selected folders that are
// unfolded, move the selection from a single item to its parent row, or leave the folder. For a
// file inside an unfolded folder, the first press selects that folder, the second folds it and the
// third goes up. Without an outline it goes up at once.
void FileTableView::Coordinator::goUpOrFold()
{
    BrowserState *state = pane();
    if (!state)
        return;
    if (!state->canShowOutline()) {
        state->goUp();
        return;
    }
    // The URLs are gathered before the first fold, so the loop that folds does not walk a
    // selection or a set that folding may change.
    QList<QUrl> unfolded;
    for (const FileItem &item : state->selectedItems()) {
        if (state->expandedFolders().contains(item.url))
            unfolded.append(item.url);
    }
    if (!unfolded.isEmpty()) {
        for (const QUrl &url : std::as_const(unfolded))
            state->fold(url, /*deep=*/false);
        return;
    }
    // Several selected items have no single parent to move to, so they skip this step.
    if (state->selection().size() == 1) {
        if (const std::optional<QUrl> parent = state->outlineParent(*state->selection().cbegin())) {
            state->setSelection({*parent});
            state->setRevealTarget(*parent);
            return;
        }
    }
    // Holding Left climbs no further than one folder.
    const auto *table = qobject_cast<MarqueeTableView *>(m_tableView.data());
    if (table && !table->keyIsRepeat())
        state->goUp();
}

// With an outline, the first press unfolds the selection and a second press on a single unfolded
// folder opens it. Without one, only a single browsable folder is opened, and anything else
// returns false.
bool FileTableView::Coordinator::openOrUnfold()
{
    BrowserState *state = pane();
    if (!state)
        return false;
    const QList<FileItem> selected = state->selectedItems();
    if (!state->canShowOutline()) {
        if (selected.size() != 1 || !selected.first().isBrowsableFolder())
            return false;
        state->open(selected.first());
        return true;
    }
    const auto *table = qobject_cast<MarqueeTableView *>(m_tableView.data());
    // The repeat check keeps a held key from unfolding a folder and then entering it: repeats fall
    // through to unfold() below.
    if (selected.size() == 1 && state->expandedFolders().contains(selected.first().url) && table
        && !table->keyIsRepeat()) {
        state->open(selected.first());
        return true;
    }
    for (const FileItem &item : selected)
        state->unfold(item, /*deep=*/false);
    return true;
}

// Returns true only when the press folded or unfolded the row. Rows without an outline entry,
// cells scrolled out of view and presses beside the triangle return false and change nothing.
bool FileTableView::Coordinator::disclosureClick(int row, bool altHeld, QPoint viewportPoint)
{
    BrowserState *state = pane();
    const std::optional<FileTableNameCell::Outline> entry = outlineAt(row);
    const FileItem *item = itemAt(row);
    const int nameSection = sectionOf(Column::name);
    if (!state || !m_tableView || !m_hasTree || !entry || !entry->isExpanded || !item || nameSection < 0
        || !nameDelegate())
        return false;
    const QRect cellRect = m_tableView->visualRect(index(row, nameSection));
    if (!cellRect.intersects(m_tableView->viewport()->rect()))
        return false;
    FileTableNameCell *cell = nameDelegate()->cell(index(row, nameSection));
    const std::optional<QRectF> triangle = cell->layout(cellRect.size()).disclosure;
    if (!triangle)
        return false;
    // The triangle is small: a press a little beside it still means it.
    const QRectF target = triangle->adjusted(-3, -6, 3, 6);
    // Brings the press into the cell's coordinates, which the layout uses. In a cell at (20, 100),
    // a press at (30, 110) becomes (10, 10); a triangle starting at x 12 has its target start at
    // 9, so it is hit horizontally.
    const QPointF point = QPointF(viewportPoint) - QPointF(cellRect.topLeft());
    // The far edges belong to the target as well: 3 and 6 pixels off still hit.
    if (point.x() < target.left() || point.x() > target.right() || point.y() < target.top()
        || point.y() > target.bottom())
        return false;
    // The pane's own set of unfolded folders decides the direction, and Alt is passed on as the
    // deep flag.
    if (state->expandedFolders().contains(item->url))
        state->fold(item->url, altHeld);
    else
        state->unfold(*item, altHeld);
    return true;
}

void FileTableView::Coordinator::plainClick(int row, bool wasSelected, QPoint viewportPoint)
{
    const auto *table = qobject_cast<MarqueeTableView *>(m_tableView.data());
    const FileItem *item = itemAt(row);
    const int nameSection = sectionOf(Column::name);
    BrowserState *state = pane();
    if (!table || !item || nameSection < 0 || !nameDelegate())
        return;
    // The time comes from the table's own source, in seconds with fractions, so that successive
    // clicks are compared on one clock.
    const double now = std::chrono::duration<double>(table->timeSource()->now()).count();
    const QRect cellRect = table->visualRect(index(row, nameSection));
    if (!cellRect.intersects(table->viewport()->rect()))
        return;
    FileTableNameCell *cell = nameDelegate()->cell(index(row, nameSection));
    const QPointF point = QPointF(viewportPoint) - QPointF(cellRect.topLeft());
    // A click during a rename is recorded but cannot start another one.
    if (cell->isRenaming()) {
        slowClick.record(item->url, now);
        return;
    }
    const QRectF field = cell->layout(cellRect.size()).name;
    // The name's frame can be wider than its text, so the drawn width is measured and passed along
    // for the hit test.
    const double advance = QFontMetricsF(cell->font()).horizontalAdvance(cell->name().text);
    const bool onName = SlowClickRename::hitsName(field, advance, point);
    // noteClick() stands first in the condition so that the click is noted even when there is no
    // pane to rename in.
    if (slowClick.noteClick(item->url, wasSelected, onName, now) && state)
        state->beginInlineRename(item->url);
}

// m_renameFieldURL remembers which item the field was opened for, so repeated calls during one
// rename do not open it again. When the rename ends it is cleared, and the same item can be
// renamed later.
void FileTableView::Coordinator::openRenameField(bool afterReset)
{
    BrowserState *state = pane();
    const std::optional<QUrl> renaming = state ? state->renamingURL() : std::nullopt;
    if (!renaming || !m_tableView) {
        m_renameFieldURL.reset();
        return;
    }
    // A model reset destroyed the field: the draft in the row's record survives, so it opens
    // again with what was typed.
    if (m_renameFieldURL == renaming && !afterReset)
        return;
    // A new rename whose row is not in the list yet leaves without being remembered, so a later
    // call tries again.
    const std::optional<int> row = firstRowOf(*renaming);
    const int nameSection = sectionOf(Column::name);
    if (!row || nameSection < 0)
        return;
    // Set before edit(), so a call that comes back in while the editor opens returns early. edit()
    // leads to the delegate's createEditor(), which gives a field only if the row's record is
    // renaming.
    m_renameFieldURL = renaming;
    m_tableView->edit(index(*row, nameSection));
}

std::optional<QUrl> FileTableView::Coordinator::springTarget(int row) const
{
    // There are no packages here: every directory row is a target.
    const FileItem *item = itemAt(row);
    if (!item || !item->isDirectory)
        return std::nullopt;
    return item->url;
}

bool FileTableView::Coordinator::groupRowClick(int row)
{
    BrowserState *state = pane();
    if (!state || !isGroupRow(row))
        return false;
    // The parameter hides the method of the same name, hence this->.
    state->toggleGroupCollapsed(this->row(row).group);
    return true;
}

} // namespace wf
