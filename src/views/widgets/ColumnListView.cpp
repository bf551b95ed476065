#include "views/widgets/ColumnListView.h"

#include "browser/BrowserState.h"
#include "browser/ReleaseOnPool.h"
#include "model/DeviceImportIndex.h"
#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveEntryPromise.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/FileClipboard.h"
#include "operations/PendingDrop.h"
#include "platform/Paths.h"
#include "operations/widgets/RenameTextField.h"
#include "platform/TimeSource.h"
#include "terminal/GitStatusService.h"
#include "views/ColumnNameCell.h"
#include "views/RowDragData.h"
#include "views/widgets/ColumnContextTableView.h"
#include "views/widgets/PaneKeyboard.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <chrono>

namespace wf {

namespace {

using Coordinator = ColumnListView::Coordinator;

/// Whether the person is typing in `widget`: a line, text or plain-text editor (the rename
/// field is one).
bool isTextEditor(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
           || qobject_cast<const QPlainTextEdit *>(widget);
}

/// A widget placed in a shown window.
bool isInWindow(const QWidget *widget)
{
    return widget && widget->window()->isVisible();
}

size_t hashOf(const std::optional<QUrl> &url, size_t seed)
{
    return url ? qHashMulti(seed, true, *url) : qHashMulti(seed, false);
}

} // namespace

// MARK: Delegate

ColumnNameDelegate::ColumnNameDelegate(ColumnListView::Coordinator *coordinator, QTableView *table)
    : QStyledItemDelegate(table)
    , m_coordinator(coordinator)
    , m_table(table)
    , m_cells(kMaxCells)
{
}

ColumnNameCell *ColumnNameDelegate::recordFor(const QUrl &url) const
{
    return m_cells.take(url, [this] {
        auto *record = new ColumnNameCell(const_cast<ColumnNameDelegate *>(this));
        // A late icon repaints the row only while the record still shows the URL it came for.
        connect(record, &ColumnNameCell::changed, this, [this, record] {
            if (!m_table || !m_coordinator || !record->currentURL())
                return;
            if (const std::optional<int> row = m_coordinator->rowOf(*record->currentURL()))
                m_table->viewport()->update(m_table->visualRect(m_coordinator->index(*row, 0)));
        });
        return record;
    });
}

ColumnNameCell *ColumnNameDelegate::cell(int row) const
{
    const FileItem *item = m_coordinator ? m_coordinator->itemAt(row) : nullptr;
    if (!item)
        return nullptr;
    ColumnNameCell *record = recordFor(item->url);
    const ColumnListView &parent = m_coordinator->parent();
    record->configure(*item, m_coordinator->selectedURLs().contains(item->url), m_coordinator->isActiveColumn(),
                      parent.highlightTerm);
    const QPointer<ColumnListView::Coordinator> coordinator = m_coordinator;
    record->onCommitRename = [coordinator](const QUrl &url, const QString &name) {
        if (coordinator && coordinator->parent().onCommitRename)
            coordinator->parent().onCommitRename(url, name);
    };
    record->onCancelRename = [coordinator] {
        if (coordinator && coordinator->parent().onCancelRename)
            coordinator->parent().onCancelRename();
    };
    return record;
}

void ColumnNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    ++m_paintedRows;
    const ColumnNameCell *record = cell(index.row());
    if (!record)
        return;
    const double ratio = option.widget ? option.widget->devicePixelRatioF() : painter->device()->devicePixelRatioF();
    record->paint(*painter, option.rect, ratio);
}

QSize ColumnNameDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {Coordinator::kMinimumWidth, Coordinator::kRowHeight};
}

QWidget *ColumnNameDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const FileItem *item = m_coordinator ? m_coordinator->itemAt(index.row()) : nullptr;
    ColumnNameCell *record = item ? m_cells.find(item->url) : nullptr;
    if (!record || !record->isRenaming())
        return nullptr;
    auto *field = new RenameTextField(parent);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setInitialSelection(record->currentIsDirectory() ? RenameTextField::InitialSelection::fullName
                                                            : RenameTextField::InitialSelection::stemOnly);
    field->setSplitsExtension(!record->currentIsDirectory());
    field->setText(record->renameBinding());
    connectRenameField(field, record, &ColumnNameCell::setRenameBinding, &ColumnNameCell::commitRename,
                       &ColumnNameCell::cancelRename);
    return field;
}

void ColumnNameDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
    // The field shows the record's draft from its creation on; the model has nothing newer.
}

void ColumnNameDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
    // A rename is handed over by the commit callback, never written into the model.
}

void ColumnNameDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    const ColumnNameCell *record = cell(index.row());
    if (!record)
        return;
    editor->setGeometry(record->layout(option.rect.size()).renameHost.translated(option.rect.topLeft()).toAlignedRect());
}

bool ColumnNameDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Return and Escape belong to the rename field, whose commit and cancel reach the record;
    // the field stays until the renaming URL changes, so the stock filter must not close it.
    if (event->type() == QEvent::KeyPress && qobject_cast<RenameTextField *>(object)) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        default:
            break;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// MARK: Coordinator

ColumnListView::Coordinator::Coordinator(const ColumnListView &view, QObject *owner)
    : QAbstractTableModel(owner)
    , m_parent(view)
    , m_items(view.items)
    , m_selectedURLs(view.selectedURLs)
    , m_isActiveColumn(view.isActiveColumn)
    , m_rows(view.rows && view.rows->describes(view.items) ? view.rows : ColumnRows::of(view.items))
{
}

ColumnListView::Coordinator::~Coordinator() = default;

ColumnContextTableView *ColumnListView::Coordinator::makeTable(QWidget *parent)
{
    auto *table = new ColumnContextTableView(parent);
    table->setModel(this);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setMinimumSectionSize(kMinimumWidth);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDropIndicatorShown(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setAutoFillBackground(false);
    table->viewport()->setAutoFillBackground(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setScrollerStyle(MarqueeTableView::ScrollerStyle::legacy);
    // The cells draw the selection; the table's own row panel would fill selected rows from
    // edge to edge under them.
    QPalette palette = table->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
    table->setPalette(palette);
    m_delegate = new ColumnNameDelegate(this, table);
    table->setItemDelegate(m_delegate);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Coordinator::tableViewSelectionDidChange);
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { tableDidDoubleClick(index.isValid() ? index.row() : -1); });
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_editorURL.reset(); });
    m_tableView = table;
    connectTableCallbacks(table);
    return table;
}

void ColumnListView::Coordinator::connectTableCallbacks(ColumnContextTableView *table)
{
    const QPointer<Coordinator> self(this);
    // Each callback reads the latest inputs when it runs, and does nothing once the
    // coordinator is gone.
    const auto call = [self](std::function<void()> ColumnListView::*field) {
        return [self, field] {
            if (self && self->m_parent.*field)
                (self->m_parent.*field)();
        };
    };
    table->menuBuilder = [self](int row) -> QMenu * {
        if (self)
            self->contextClick(row);
        return nullptr; // the columns view opens its menus itself
    };
    table->backgroundMenuBuilder = call(&ColumnListView::onBackgroundContextMenu);
    table->onGoBack = call(&ColumnListView::onGoBack);
    table->onCancelCut = [] { return FileClipboard::shared().cancelCut(); };
    table->onRename = call(&ColumnListView::onRename);
    table->onPlainClick = [self](int row, bool wasSelected, QPoint point) {
        if (self)
            self->plainClick(row, wasSelected, point);
    };
    table->onFunctionKey = [self](QKeyEvent *event) {
        return self && self->m_parent.onFunctionKey && self->m_parent.onFunctionKey(event);
    };
    table->onQuickLook = call(&ColumnListView::onQuickLook);
    table->onOpen = call(&ColumnListView::onOpen);
    table->onGoUp = call(&ColumnListView::onGoUp);
    table->onOpenFolder = [self] { return self && self->m_parent.onOpenFolder && self->m_parent.onOpenFolder(); };
    table->folderURL = [self](int row) { return self ? self->springTarget(row) : std::nullopt; };
    table->onSpringLoad = [self](const QUrl &url) {
        if (self && self->m_parent.onSpringLoad)
            self->m_parent.onSpringLoad(url);
    };
    table->validateDrop = [self](int row, const QMimeData &data, Qt::DropActions allowed, Qt::KeyboardModifiers keys) {
        return self ? self->validateDrop(row, data, allowed, keys) : std::nullopt;
    };
    table->acceptDrop = [self](int row, const QMimeData &data, Qt::DropActions allowed, Qt::KeyboardModifiers keys) {
        return self && self->acceptDrop(row, data, allowed, keys);
    };
    table->onDragLeft = [self] {
        if (self)
            self->dragLeft();
    };
    table->onFocus = [self](bool focused) {
        if (!self)
            return;
        QTimer::singleShot(0, self.data(), [self, focused] {
            if (self && self->m_parent.onFocus)
                self->m_parent.onFocus(focused);
        });
    };
}

ColumnListView::Coordinator::UpdatePath ColumnListView::Coordinator::update(const ColumnListView &view)
{
    m_parent = view;
    if (auto *table = qobject_cast<MarqueeTableView *>(m_tableView.data())) {
        table->setPaneState(view.paneState.data());
        if (view.paneState)
            installPaneFocusObserver(table);
        table->setTakesPaneKeyboard(view.isActiveColumn);
    }
    serveKeyboardRequest();
    const size_t key = renderKey(view);
    if (!m_lastRenderKey || *m_lastRenderKey != key)
        return refresh(key);
    selectionOnlyUpdate();
    return UpdatePath::selectionOnly;
}

void ColumnListView::Coordinator::serveKeyboardRequest()
{
    const std::optional<KeyboardRequest> &request = m_parent.keyboard;
    if (!request || request->tick == m_keyboardTick)
        return;
    m_keyboardTick = request->tick;
    const QPointer<QTableView> table = m_tableView;
    if (!table)
        return;
    const bool force = request->force;
    QTimer::singleShot(0, table.data(), [table, force] {
        if (!table)
            return;
        if (!force) {
            claimPaneKeyboard(table.data(), kClaimAttempts, nullptr, false);
            return;
        }
        if (!isInWindow(table))
            return;
        if (!isTextEditor(table->window()->focusWidget()))
            table->setFocus(Qt::OtherFocusReason);
    });
}

size_t ColumnListView::Coordinator::renderKey(const ColumnListView &view)
{
    // A listing handed over again as the same shared list cannot have changed: its hash stands.
    if (m_hashedItems.constData() != view.items.constData() || m_hashedItems.size() != view.items.size()) {
        // Rows made beforehand for this very list bring its hash.
        const bool made = view.rows && view.rows->describes(view.items);
        m_itemsHash = made ? view.rows->itemsHash() : ColumnRows::hashOf(view.items);
        replaceReleasingOld(m_hashedItems, view.items);
        if (!made)
            ++m_itemHashes;
    }
    size_t key = qHashMulti(m_itemsHash, view.isActiveColumn, view.highlightTerm);
    key = hashOf(view.renamingURL, key);
    key = hashOf(view.revealURL, key);
    return qHashMulti(key, GitStatusService::shared().version(), DeviceImportIndex::shared().version());
}

ColumnListView::Coordinator::UpdatePath ColumnListView::Coordinator::refresh(size_t key)
{
    m_lastRenderKey = key;
    const QList<FileItem> &items = m_parent.items;
    bool sameURLs = items.size() == m_items.size();
    if (sameURLs && items.constData() != m_items.constData()) {
        for (qsizetype at = 0; at < items.size() && sameURLs; ++at)
            sameURLs = items[at].url == m_items[at].url;
    }
    m_isActiveColumn = m_parent.isActiveColumn;
    m_selectedURLs = m_parent.selectedURLs;
    if (sameURLs) {
        replaceReleasingOld(m_items, items);
        // The index of the rows made for the new list serves as well, and lets the old list go.
        if (m_parent.rows && m_parent.rows->describes(items))
            ColumnRows::replace(m_rows, m_parent.rows);
        refreshVisibleRows(nullptr, true);
    } else {
        beginResetModel();
        replaceReleasingOld(m_items, items);
        ColumnRows::replace(m_rows, m_parent.rows && m_parent.rows->describes(items) ? m_parent.rows
                                                                                    : ColumnRows::of(items, m_itemsHash));
        endResetModel();
        applyRenameField();
    }
    syncSelection();
    reveal();
    returnFocusAfterRename();
    return sameURLs ? UpdatePath::inPlace : UpdatePath::reload;
}

void ColumnListView::Coordinator::selectionOnlyUpdate()
{
    if (m_parent.selectedURLs == m_selectedURLs)
        return;
    QSet<QUrl> changed = m_parent.selectedURLs;
    for (const QUrl &url : std::as_const(m_selectedURLs)) {
        if (!changed.remove(url))
            changed.insert(url);
    }
    m_selectedURLs = m_parent.selectedURLs;
    refreshVisibleRows(&changed, false);
    syncSelection();
}

std::pair<int, int> ColumnListView::Coordinator::visibleRows() const
{
    if (!m_tableView || m_items.isEmpty())
        return {0, -1};
    const int first = m_tableView->rowAt(0);
    if (first < 0)
        return {0, -1};
    int last = m_tableView->rowAt(m_tableView->viewport()->height() - 1);
    if (last < 0)
        last = int(m_items.size()) - 1;
    return {first, last};
}

void ColumnListView::Coordinator::refreshVisibleRows(const QSet<QUrl> *only, bool renameState)
{
    if (!m_tableView)
        return;
    const auto [first, last] = visibleRows();
    QRegion dirty;
    for (int row = first; row <= last; ++row) {
        if (only && !only->contains(m_items[row].url))
            continue;
        dirty += m_tableView->visualRect(index(row, 0));
    }
    if (!dirty.isEmpty())
        m_tableView->viewport()->update(dirty);
    if (renameState)
        applyRenameField();
}

void ColumnListView::Coordinator::applyRenameField()
{
    if (!m_tableView || !m_delegate)
        return;
    const std::optional<QUrl> &renaming = m_parent.renamingURL;
    std::optional<int> row;
    if (renaming)
        row = rowOf(*renaming);
    if (m_editorURL && (!row || m_editorURL != renaming)) {
        if (ColumnNameCell *record = m_delegate->cellFor(*m_editorURL))
            record->endRename();
        if (const std::optional<int> editorRow = rowOf(*m_editorURL)) {
            const QModelIndex at = index(*editorRow, 0);
            // The keyboard stays in this column rather than wandering to the next widget.
            if (QWidget *editor = m_tableView->indexWidget(at); editor && editor->hasFocus())
                m_tableView->setFocus(Qt::OtherFocusReason);
            m_tableView->closePersistentEditor(at);
        }
        m_editorURL.reset();
    }
    if (!row)
        return;
    const QModelIndex at = index(*row, 0);
    if (m_editorURL == renaming && m_tableView->isPersistentEditorOpen(at))
        return;
    ColumnNameCell *record = m_delegate->cell(*row);
    record->beginRename();
    m_editorURL = renaming;
    m_tableView->openPersistentEditor(at);
    if (QWidget *editor = m_tableView->indexWidget(at))
        editor->setFocus(Qt::OtherFocusReason);
}

void ColumnListView::Coordinator::syncSelection()
{
    if (!m_tableView || !m_tableView->selectionModel())
        return;
    QItemSelectionModel *model = m_tableView->selectionModel();
    const QModelIndexList selectedRows = model->selectedRows();
    if (selectedRows.size() == m_selectedURLs.size()) {
        const bool same = std::all_of(selectedRows.cbegin(), selectedRows.cend(), [this](const QModelIndex &at) {
            return at.row() < m_items.size() && m_selectedURLs.contains(m_items[at.row()].url);
        });
        if (same)
            return;
    }
    QList<int> target;
    target.reserve(m_selectedURLs.size());
    for (const QUrl &url : std::as_const(m_selectedURLs)) {
        if (const std::optional<int> row = rowOf(url))
            target.append(*row);
    }
    std::sort(target.begin(), target.end());
    QList<int> current;
    current.reserve(selectedRows.size());
    for (const QModelIndex &at : selectedRows)
        current.append(at.row());
    std::sort(current.begin(), current.end());
    if (target == current)
        return;
    QItemSelection selection;
    for (qsizetype at = 0; at < target.size();) {
        qsizetype end = at;
        while (end + 1 < target.size() && target[end + 1] == target[end] + 1)
            ++end;
        selection.select(index(target[at], 0), index(target[end], 0));
        at = end + 1;
    }
    const bool suppressed = std::exchange(m_suppressSelectionCallbacks, true);
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Arrow keys move from the current row: it follows the selection, without scrolling.
    if (!target.isEmpty() && !target.contains(model->currentIndex().row())) {
        const bool autoScroll = m_tableView->hasAutoScroll();
        m_tableView->setAutoScroll(false);
        model->setCurrentIndex(index(target.last(), 0), QItemSelectionModel::NoUpdate);
        m_tableView->setAutoScroll(autoScroll);
    }
    m_suppressSelectionCallbacks = suppressed;
}

void ColumnListView::Coordinator::reveal()
{
    if (!m_parent.revealURL || !m_tableView)
        return;
    const std::optional<int> row = rowOf(*m_parent.revealURL);
    if (!row)
        return;
    m_tableView->scrollTo(index(*row, 0));
    QTimer::singleShot(0, this, [revealed = m_parent.onRevealed] {
        if (revealed)
            revealed();
    });
}

void ColumnListView::Coordinator::returnFocusAfterRename()
{
    const bool wasRenaming = m_lastRenamingURL.has_value();
    const std::optional<QUrl> &renaming = m_parent.renamingURL;
    m_lastRenamingURL = renaming && rowOf(*renaming) ? renaming : std::nullopt;
    if (!wasRenaming || m_lastRenamingURL)
        return;
    const QPointer<QTableView> table = m_tableView;
    QTimer::singleShot(0, this, [table] {
        if (!table || !isInWindow(table))
            return;
        QWidget *window = table->window();
        QWidget *focused = window->focusWidget();
        if (!focused || focused == window || isTextEditor(focused))
            table->setFocus(Qt::OtherFocusReason);
    });
}

const FileItem *ColumnListView::Coordinator::itemAt(int row) const
{
    return row >= 0 && row < m_items.size() ? &m_items[row] : nullptr;
}

std::optional<int> ColumnListView::Coordinator::rowOf(const QUrl &url) const
{
    return m_rows ? m_rows->rowOf(url) : std::nullopt;
}

// MARK: The table's events

void ColumnListView::Coordinator::tableViewSelectionDidChange()
{
    if (m_suppressSelectionCallbacks || !m_tableView)
        return;
    QSet<QUrl> urls;
    for (const QModelIndex &at : m_tableView->selectionModel()->selectedRows()) {
        if (const FileItem *item = itemAt(at.row()))
            urls.insert(item->url);
    }
    if (urls == m_selectedURLs || !m_parent.onSelectionChange)
        return;
    const auto *table = qobject_cast<const MarqueeTableView *>(m_tableView.data());
    m_parent.onSelectionChange(urls, table && table->keyIsRepeat());
}

void ColumnListView::Coordinator::tableDidDoubleClick(int row)
{
    slowClick.last.reset();
    if (const FileItem *item = itemAt(row); item && m_parent.onActivate)
        m_parent.onActivate(*item);
}

void ColumnListView::Coordinator::plainClick(int row, bool wasSelected, QPoint viewportPoint)
{
    const auto *table = qobject_cast<const MarqueeTableView *>(m_tableView.data());
    const FileItem *item = itemAt(row);
    ColumnNameCell *cell = item && m_delegate ? m_delegate->cellFor(item->url) : nullptr;
    if (!table || !cell)
        return;
    const FileItem clicked = *item;
    const double now = std::chrono::duration<double>(table->timeSource()->now()).count();
    if (cell->isRenaming()) {
        slowClick.record(clicked.url, now);
        return;
    }
    const QRect rect = table->visualRect(index(row, 0));
    const QPointF point = QPointF(viewportPoint) - QPointF(rect.topLeft());
    const bool onName = SlowClickRename::hitsName(cell->layout(rect.size()).name, cell->nameAdvance(), point);
    if (slowClick.noteClick(clicked.url, wasSelected, onName, now) && m_parent.onClickRename)
        m_parent.onClickRename(clicked);
}

void ColumnListView::Coordinator::contextClick(int row)
{
    const FileItem *item = itemAt(row);
    if (!item)
        return;
    const FileItem clicked = *item;
    if (!m_parent.selectedURLs.contains(clicked.url) && m_parent.onSelectionChange)
        m_parent.onSelectionChange({clicked.url}, false);
    if (m_parent.onContextMenu)
        m_parent.onContextMenu(clicked);
}

std::optional<QUrl> ColumnListView::Coordinator::springTarget(int row) const
{
    // Linux has no packages: every directory row is a folder a drag may open.
    const FileItem *item = itemAt(row);
    if (!item || !item->isDirectory)
        return std::nullopt;
    return item->url;
}

// MARK: Drag and drop

Qt::DropActions ColumnListView::Coordinator::dragActions(const QList<FileItem> &items, bool forLocal)
{
    std::optional<QUrl> folder;
    if (!items.isEmpty())
        folder = items.first().url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    const bool mail = folder && folder->isLocalFile()
                      && platform::localPath(*folder) == QString::fromLatin1(MailAttachmentsService::kPagePath);
    if (mail)
        return Qt::CopyAction;
    // X11 and Wayland drags have no delete action: local items offer copy, link and move.
    if (forLocal || !folder || folder->isLocalFile())
        return Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
    return Qt::CopyAction | Qt::LinkAction;
}

std::optional<FileDropOperation> ColumnListView::Coordinator::validateDrop(int row, const QMimeData &data,
                                                                          Qt::DropActions allowed,
                                                                          Qt::KeyboardModifiers keys)
{
    const std::optional<QUrl> destination = springTarget(row);
    if (!destination)
        return std::nullopt;
    if (!ArchiveEntryPromise::entryURLs(data).isEmpty()) {
        // Entries are written out where they land: only into real folders, and always copied.
        if (destination->isLocalFile() && destination->scheme() != QLatin1StringView(kArchiveEntryScheme))
            return FileDropOperation::copy;
        return std::nullopt;
    }
    const QList<QUrl> urls = PendingDrop::fileURLs(data);
    if (!m_told)
        PendingDrop::tellWhyRefused(urls);
    m_told = true;
    // A drag that carries no file, or none of this computer, is no drop, whatever the rule
    // would answer for it.
    if (urls.isEmpty() || PendingDrop::takesNothing(urls) || m_selfCheck.holds(*destination, urls))
        return std::nullopt;
    return FileDropOperation::resolve(urls, *destination, keys, allowed);
}

bool ColumnListView::Coordinator::acceptDrop(int row, const QMimeData &data, Qt::DropActions allowed,
                                             Qt::KeyboardModifiers keys)
{
    const std::optional<QUrl> destination = springTarget(row);
    if (!destination)
        return false;
    if (const QList<QUrl> entries = ArchiveEntryPromise::entryURLs(data); !entries.isEmpty()) {
        if (!destination->isLocalFile() || destination->scheme() == QLatin1StringView(kArchiveEntryScheme))
            return false;
        if (m_parent.onDrop)
            m_parent.onDrop(*destination, entries, FileDropOperation::copy);
        return true;
    }
    const QList<QUrl> urls = PendingDrop::fileURLs(data);
    if (urls.isEmpty() || PendingDrop::takesNothing(urls))
        return false;
    // Links may have changed since the drag came in: look again.
    m_selfCheck.forget();
    const bool intoItself = m_selfCheck.holds(*destination, urls);
    m_selfCheck.forget();
    if (intoItself)
        return false;
    // The same rule as while dragging: what the cursor showed is what happens, and a drop
    // that rule refuses is refused, not turned into a copy.
    const std::optional<FileDropOperation> operation = FileDropOperation::resolve(urls, *destination, keys, allowed);
    if (!operation)
        return false;
    if (m_parent.onDrop)
        m_parent.onDrop(*destination, urls, *operation);
    return true;
}

QStringList ColumnListView::Coordinator::mimeTypes() const
{
    return PendingDrop::readableTypes();
}

QMimeData *ColumnListView::Coordinator::mimeData(const QModelIndexList &indexes) const
{
    return makeRowDragData(indexes, [this](int row) { return itemAt(row); }, dragActions(m_items, true));
}

Qt::DropActions ColumnListView::Coordinator::supportedDragActions() const
{
    return dragActions(m_items, false);
}

// MARK: Model

int ColumnListView::Coordinator::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int ColumnListView::Coordinator::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ColumnListView::Coordinator::data(const QModelIndex &index, int role) const
{
    const FileItem *item = index.isValid() && index.column() == 0 ? itemAt(index.row()) : nullptr;
    if (!item || role != Qt::DisplayRole)
        return {};
    return item->displayName();
}

Qt::ItemFlags ColumnListView::Coordinator::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

} // namespace wf
