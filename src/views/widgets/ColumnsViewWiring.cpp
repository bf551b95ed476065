// What the columns view hands each column's table and what it does with the table's
// requests: selection, opening, renaming, menus, drops, spring loading, reveals, single keys,
// and the keyboard's moves between columns.

#include "views/widgets/ColumnsView.h"

#include "app/AppState.h"
#include "browser/ComparablePath.h"
#include "browser/widgets/BrowserView.h"
#include "browser/WindowRegistry.h"
#include "settings/KeyboardShortcutBinding.h"
#include "window/FileContextMenuModel.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>

namespace wf {

std::optional<int> ColumnsView::deepestSelectedColumn() const
{
    for (int i = int(m_columns.size()) - 1; i >= 0; --i) {
        if (!m_columns[i].selectedURLs.isEmpty())
            return i;
    }
    return std::nullopt;
}

ColumnListView ColumnsView::columnInputs(int i)
{
    ColumnListView view;
    if (i < 0 || i >= m_columns.size())
        return view;
    const ColumnNode &node = m_columns[i];
    const QPointer<ColumnsView> self(this);
    const QPointer<BrowserState> pane = m_state;
    const QUuid id = node.id;
    view.items = node.shown;
    view.rows = node.rows;
    view.paneState = pane;
    view.selectedURLs = node.selectedURLs;
    view.isActiveColumn = deepestSelectedColumn() == i;
    if (pane && pane->isSearching())
        view.highlightTerm = pane->searchQuery();
    view.onSelectionChange = [self, i](const QSet<QUrl> &urls, bool isRepeat) {
        if (self)
            self->selectionChanged(urls, i, isRepeat);
    };
    view.onActivate = [pane](const FileItem &item) {
        if (pane)
            pane->open(item);
    };
    view.onContextMenu = [self](const FileItem &item) {
        if (self)
            self->showFileContextMenu(item);
    };
    view.onBackgroundContextMenu = [self] {
        if (self)
            self->showBackgroundMenu();
    };
    view.onDrop = [self](const QUrl &destination, const QList<QUrl> &urls, FileDropOperation operation) {
        if (self)
            self->dropIntoColumn(urls, destination, operation == FileDropOperation::copy);
    };
    view.onGoBack = [pane] {
        if (pane && !pane->backStack().isEmpty())
            pane->goBack();
    };
    view.onRename = [pane] {
        if (pane)
            pane->renameSelection();
    };
    view.onQuickLook = [pane] {
        if (pane)
            pane->quickLookSelection();
    };
    view.onOpen = [pane] {
        if (pane)
            pane->openSelection();
    };
    view.onSpringLoad = [self, i](const QUrl &url) {
        if (self)
            self->springLoad(url, i);
    };
    if (pane)
        view.renamingURL = pane->renamingURL();
    view.onCommitRename = [self, pane, id](const QUrl &url, const QString &name) {
        // A field left over from a rename that ended elsewhere commits nothing.
        if (!self || !pane || pane->renamingURL() != url)
            return;
        for (const ColumnNode &column : self->m_columns) {
            if (column.id != id)
                continue;
            for (const FileItem &item : column.shown) {
                if (item.url == url) {
                    pane->commitInlineRename(item, name);
                    return;
                }
            }
        }
    };
    view.onCancelRename = [pane] {
        if (pane)
            pane->cancelInlineRename();
    };
    view.revealURL = revealURL(i);
    view.onRevealed = [pane] {
        if (pane)
            pane->setRevealTarget(std::nullopt);
    };
    view.onFunctionKey = [self](QKeyEvent *event) { return self && self->handleFunctionKey(event); };
    view.onGoUp = [self, i] {
        if (self)
            self->goLeft(i);
    };
    view.onOpenFolder = [self, i] { return self && self->goRight(i); };
    view.onFocus = [self, id](bool focused) {
        if (self)
            self->columnFocusChanged(focused, id);
    };
    view.onClickRename = [pane](const FileItem &item) {
        // The pane's own rule decides, as for the list and the grid: one selected item, in a
        // place and of a kind that can be renamed.
        if (pane)
            pane->beginInlineRename(item.url);
    };
    if (m_keyboard.column == i)
        view.keyboard = ColumnListView::KeyboardRequest{m_keyboard.tick, m_keyboard.force};
    return view;
}

void ColumnsView::goLeft(int column)
{
    if (column > 0 && column < m_columns.size()) {
        m_selectsFirstIn.reset();
        m_columns.resize(column + 1);
        m_columns[column].selectedURLs.clear();
        cancelPendingPreview();
        setPreviewItem(std::nullopt);
        if (m_state) {
            m_state->setSelection(m_columns[column - 1].selectedURLs);
            if (m_columns[column].url != m_state->currentURL())
                m_state->setCurrentURL(m_columns[column].url);
        }
        setKeyboard({column - 1, m_keyboard.tick + 1, true});
        Q_EMIT columnsChanged();
        return;
    }
    if (!m_state)
        return;
    if (!m_columns.isEmpty() && m_columns.first().url != m_state->currentURL())
        m_state->setCurrentURL(m_columns.first().url);
    m_state->goUp();
}

bool ColumnsView::goRight(int column)
{
    if (column < 0 || column + 1 >= m_columns.size() || m_columns[column].selectedURLs.size() != 1
        || *m_columns[column].selectedURLs.cbegin() != m_columns[column + 1].url)
        return false;
    setKeyboard({column + 1, m_keyboard.tick + 1, true});
    const ColumnNode &next = m_columns[column + 1];
    if (!next.selectedURLs.isEmpty())
        return true;
    if (!next.shown.isEmpty())
        selectionChanged({next.shown.constFirst().url}, column + 1, false);
    else
        m_selectsFirstIn = next.id;
    return true;
}

void ColumnsView::columnFocusChanged(bool focused, const QUuid &id)
{
    if (focused)
        m_focusedColumn = id;
    else if (m_focusedColumn == id)
        m_focusedColumn.reset();
    else
        return;
    Q_EMIT columnsChanged();
}

void ColumnsView::springLoad(const QUrl &url, int column)
{
    selectionChanged({url}, column, false);
}

std::optional<QUrl> ColumnsView::revealURL(int column) const
{
    if (!m_state || !m_state->revealTarget() || column < 0 || column >= m_columns.size())
        return std::nullopt;
    const QUrl &target = *m_state->revealTarget();
    const QString key = comparablePath(target);
    for (const FileItem &item : m_columns[column].items) {
        if (comparablePath(item.url) == key)
            return item.url;
    }
    // Otherwise the last column gets the target itself, and scrolls only once it holds it.
    return column == m_columns.size() - 1 ? std::optional(target) : std::nullopt;
}

bool ColumnsView::handleFunctionKey(QKeyEvent *event)
{
    if (!event || !m_state)
        return false;
    const std::optional<KeyboardShortcutBinding> binding = KeyboardShortcutBinding::fromEvent(*event);
    return binding && BrowserView::handlePlainKey(*binding, *m_state);
}

void ColumnsView::showFileContextMenu(const FileItem &item)
{
    BrowserState *state = m_state.data();
    const FileContextMenuModel menu(item, state, state ? qobject_cast<AppState *>(state->host()) : nullptr,
                                    FileContextMenuModel::windowOpener(), [] { ContextMenuPanel::shared().dismiss(); });
    // Where the click was, read now: by the next turn the pointer may be elsewhere.
    const QPoint at = QCursor::pos();
    QTimer::singleShot(0, this, [menu, at] { ContextMenuPanel::shared().show(menu, at); });
}

} // namespace wf
