/*
 * Shows one side's folders as a tree that draws its own rows and keeps its open folders in the
 * side's TreeStore instead of in the view. Clicks and keys end in openRow(), which navigates the
 * side, or toggleRow(), which changes the store. A new folder in the side comes back through
 * follow(), which unfolds the way to it and asks for a scroll. Row changes in the model run
 * rowsChanged(), which copies the store's expansion to the view and scrolls once the wanted row
 * exists. The model is replaced when the roots change, so work that outlasts a call holds URLs or
 * persistent indexes.
 */
#include "remote/widgets/ServerSideTree.h"

#include "remote/widgets/ServerSideTreeAccessibility.h"
#include "archives/ArchiveEntryPromise.h"
#include "browser/BrowserState.h"
#include "browser/PaneDrop.h"
#include "network/VolumesCache.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "operations/FileDropOperation.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/TreeStore.h"
#include "sidebar/widgets/FolderTreeExpansion.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QMimeData>
#include <QtCore/QVariantAnimation>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>

namespace wf {

namespace {

constexpr int kPaddingX = 8;
constexpr int kSpacing = 4;

/// Whether the row is a root after the first, which has kRootGap more room above it.
bool isLaterRoot(const QModelIndex &index)
{
    return index.isValid() && !index.parent().isValid() && index.row() > 0;
}

// Paints a whole row: tint, chevron, icon and name. Positions come from the tree's chevronRect(),
// so the chevron drawn is also the area that takes the click.
class SideTreeDelegate : public QStyledItemDelegate
{
public:
    explicit SideTreeDelegate(ServerSideTree *tree)
        : QStyledItemDelegate(tree)
        , m_tree(tree)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Only the height matters here, as paint() takes its width from the option's rectangle: 24
        // px for most rows, 24 + 6 = 30 px for a root after the first.
        return QSize(100, ServerSideTree::kRowHeight + (isLaterRoot(index) ? ServerSideTree::kRootGap : 0));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        FolderTreeModel &model = m_tree->folderModel();
        // Called from painting, so it reaches only rows the view actually draws.
        model.ensureShown(index);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The gap belongs to the item's rectangle but stays unpainted: tint, icon and text use the
        // 24 px line below it.
        const int gap = isLaterRoot(index) ? ServerSideTree::kRootGap : 0;
        const QRectF line(option.rect.x(), option.rect.y() + gap, option.rect.width(), ServerSideTree::kRowHeight);
        // The local side has an owner, and that owner records which side is active; the server
        // side has none and answers for itself. Without a side the tree counts as inactive.
        const bool sideActive = m_tree->side() && m_tree->side()->serverOwner()
                                    ? m_tree->side()->serverOwner()->serverSide() == BrowserState::ServerSide::local
                                    : m_tree->side() && m_tree->side()->serverSide() == BrowserState::ServerSide::server;
        const bool current = model.isCurrent(index);
        QColor fill;
        switch (model.tint(index)) {
        case FolderTreeModel::Tint::dropTargeted: fill = ControlColors::selection(); break;
        case FolderTreeModel::Tint::current: fill = sideActive ? ControlColors::selection() : ControlColors::selectionInactive(); break;
        case FolderTreeModel::Tint::hovered: fill = ControlColors::withOpacity(ControlColors::selectionInactive(), 0.45); break;
        case FolderTreeModel::Tint::none: break;
        }
        // A row without a tint leaves the colour invalid, and nothing is filled.
        if (fill.isValid())
            painter->fillRect(line, fill);
        // Whether the row is current is asked apart from its tint, so the current row of the
        // active side keeps white text while it is tinted as a drop target.
        const QColor text = current && sideActive ? QColor(Qt::white) : ControlColors::primary();
        const double ratio = m_tree->devicePixelRatioF();
        const QRect chevron = m_tree->chevronRect(index);
        const QUrl url = model.url(index);
        if (model.store().isExpandable(url)) {
            painter->save();
            // Moving the origin to the chevron's centre makes it turn in place; 90 degrees
            // clockwise takes it from pointing right to pointing down.
            painter->translate(QRectF(chevron).center());
            painter->rotate(m_tree->chevronTurn(index));
            constexpr int size = 9;
            painter->drawPixmap(QPointF(-size / 2.0, -size / 2.0),
                                symbolPixmap(QStringLiteral("chevron.right"), size, ControlColors::secondary(), ratio, true));
            painter->restore();
        }
        // QRect::right() is the last pixel inside, hence the 1. The slot is reserved even without
        // a chevron, so names on one level line up: on level 1 of a row starting at 0, the icon
        // begins at 8 + 14 + 16 = 38 and the name at 38 + 16 + 4 = 58.
        double x = chevron.right() + 1;
        const QRectF iconRect(x, line.center().y() - ServerSideTree::kIcon / 2.0, ServerSideTree::kIcon, ServerSideTree::kIcon);
        // The home root and the server's root carry their symbols; other rows their icons.
        const bool root = !index.parent().isValid();
        // Only a row without a parent can get the house, so the home folder met deeper under
        // another root keeps its ordinary icon.
        const bool homeRoot = root && url.isLocalFile()
                              && platform::localPathOrEmpty(url) == platform::canonicalPath(platform::homeFolderPath());
        if (homeRoot || (root && !url.isLocalFile())) {
            painter->drawPixmap(iconRect.topLeft(), symbolPixmap(homeRoot ? QStringLiteral("house") : QStringLiteral("server.rack"),
                                                                 ServerSideTree::kIcon, ControlColors::accent(), ratio));
        } else if (const std::optional<IconImage> icon = model.icon(index)) {
            painter->drawPixmap(iconRect.topLeft(), cellIconPixmap(*icon, ServerSideTree::kIcon, ratio));
        }
        x += ServerSideTree::kIcon + kSpacing;
        const QFont font = controlFont(ServerSideTree::kNameFont, current ? QFont::DemiBold : QFont::Normal);
        painter->setFont(font);
        painter->setPen(text);
        // In a narrow pane a deep row can start beyond the right edge; the room is then 0, not
        // negative.
        const double room = std::max(0.0, line.right() - kPaddingX - x);
        painter->drawText(QRectF(x, line.top(), room, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, room));
        painter->restore();
    }

private:
    ServerSideTree *m_tree;
};

} // namespace

ServerSideTree::ServerSideTree(BrowserState *side, QWidget *parent)
    : QTreeView(parent)
    , m_side(side)
{
    // Must come before anything asks for this tree's accessible interface: Qt keeps the first one
    // it makes for an object, and that would be its standard tree view interface.
    ServerSideTreeAccessibility::install();
    setObjectName(QStringLiteral("server.tree"));
    setAccessibleName(tr("Folders"));
    refreshRoots();
    setItemDelegate(new SideTreeDelegate(this));
    setHeaderHidden(true);
    // The delegate draws chevrons and indentation, so the view's own are off. Rows then begin at
    // the left edge on every level, which chevronRect() counts on.
    setRootIsDecorated(false);
    setIndentation(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    // The view's unfolding animation stays off; the chevron's turn is the only movement.
    setAnimated(false);
    setExpandsOnDoubleClick(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    QPalette clear = palette();
    // With a transparent base and no filled viewport, whatever lies behind the tree shows through.
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    viewport()->setAutoFillBackground(false);
    connect(side, &BrowserState::currentURLChanged, this, &ServerSideTree::follow);
    // The roots of the local side change with the volumes, and either side's with its folder.
    if (side->serverOwner())
        connect(&VolumesCache::shared(), &VolumesCache::volumesChanged, this, &ServerSideTree::refreshRoots);
    m_model->setCurrentURL(TreeStore::canonicalURL(side->currentURL()));
    rowsChanged();
}

void ServerSideTree::refreshRoots()
{
    if (!m_side || !m_side->tree())
        return;
    const QList<QUrl> roots = m_side->serverOwner() ? m_side->serverTreeRoots() : QList<QUrl>{m_side->serverTreeTop()};
    // follow() comes here on every folder change. Keeping the model while the roots are equal
    // keeps the view's current row and scroll position too.
    if (m_model && roots == m_roots)
        return;
    m_roots = roots;
    FolderTreeModel *old = m_model;
    m_model = new FolderTreeModel(*m_side->tree(), roots, this);
    m_model->setShowsLoadingRow(false);
    m_model->setCurrentURL(TreeStore::canonicalURL(m_side->currentURL()));
    connect(m_model, &FolderTreeModel::shownRowsChanged, this, &ServerSideTree::rowsChanged);
    // The view moves to the new model before the old one is deleted, so it never points at a dead
    // model. Deleting the old one also makes m_pressed invalid, which cancels a click in progress.
    setModel(m_model);
    delete old;
    // setModel() forgets which rows were unfolded; this restores them from the store.
    rowsChanged();
}

ServerSideTree::~ServerSideTree() = default;

QRect ServerSideTree::chevronRect(const QModelIndex &index) const
{
    // The view's rectangle includes the gap above a later root, so it is added before centring the
    // 16 px slot in the 24 px line. A second root at top 48 has its chevron at x = 8 and y = 48 +
    // 6 + 4 = 58; on level 2, x is 8 + 28 = 36.
    const QRect row = visualRect(index);
    const int gap = isLaterRoot(index) ? kRootGap : 0;
    const int level = index.data(FolderTreeModel::LevelRole).toInt();
    return QRect(row.left() + kPaddingX + level * kIndent, row.top() + gap + (kRowHeight - kChevronSlot) / 2, kChevronSlot, kChevronSlot);
}

void ServerSideTree::showEvent(QShowEvent *event)
{
    QTreeView::showEvent(event);
    // Also requests a scroll, so a tree that is shown again returns to the current row even if it
    // had been scrolled away.
    follow();
}

void ServerSideTree::follow()
{
    if (!m_side || !m_side->tree())
        return;
    // First, because a new folder can mean new roots and so a new model, which the lines below
    // then use.
    refreshRoots();
    TreeStore &store = *m_side->tree();
    const QUrl current = TreeStore::canonicalURL(m_side->currentURL());
    m_model->setCurrentURL(current);
    const QUrl root = m_side->serverTreeTop();
    // The store only offers a toggle here, so calling it on a root that is already unfolded would
    // fold it.
    if (!store.expanded().contains(root))
        store.toggleExpanded(root);
    store.loadChildrenIfNeeded(root);
    // The root itself has no folders above it to unfold.
    if (!TreeStore::isSameLocation(root, current))
        store.reveal(current, root);
    // Set before rowsChanged(), which scrolls at once if the row is there. Otherwise the request
    // stays open until a later change of rows brings the row.
    m_scrollPending = true;
    rowsChanged();
}

void ServerSideTree::rowsChanged()
{
    // The expansion comes first: the scroll below and the screen reader's row count both depend on
    // which rows the view has unfolded.
    syncExpansion();
    ServerSideTreeAccessibility::rowsChanged(this);
    if (!m_scrollPending || !m_side)
        return;
    const QModelIndex at = m_model->indexOf(TreeStore::canonicalURL(m_side->currentURL()));
    // The folders above may still be loading; the request stays pending and the next change of
    // rows tries again.
    if (!at.isValid())
        return;
    // With the least movement, once the row is there.
    m_scrollPending = false;
    // The request is already cleared here, so later row changes do not pull the view back after
    // the user scrolls elsewhere.
    setCurrentIndex(at);
    scrollTo(at, QAbstractItemView::EnsureVisible);
}

void ServerSideTree::syncExpansion()
{
    syncFolderTreeExpansion(*this);
}

void ServerSideTree::openRow(const QModelIndex &index)
{
    if (!m_side || !index.isValid() || m_model->isCurrent(index))
        return;
    // Staying in the side: the local side never hands its folder to the server pane.
    m_side->navigate(m_model->url(index), true, true);
}

void ServerSideTree::toggleRow(const QModelIndex &index)
{
    if (!m_side || !m_side->tree() || !index.isValid())
        return;
    // A folder that turned out empty still folds; only unfolding needs something to show.
    TreeStore &store = *m_side->tree();
    const QUrl url = m_model->url(index);
    const bool unfolded = store.expanded().contains(url);
    if (!unfolded && !store.isExpandable(url))
        return;
    // Read before the store changes, since afterwards a resting chevron could already report its
    // new angle. A toggle at 40 degrees on the way to 90 thus runs from 40 back to 0.
    const double from = chevronTurn(index);
    store.toggleExpanded(url);
    // The chevron turns from where it stands, so a second toggle mid-turn turns it back.
    QVariantAnimation *&turn = m_turns[url];
    if (!turn) {
        turn = new QVariantAnimation(this);
        turn->setDuration(kTurnMs);
        turn->setEasingCurve(QEasingCurve::InOutQuad);
        connect(turn, &QVariantAnimation::valueChanged, this, [this, url] {
            // Looked up on each step, as rows may have moved or the model may have been replaced;
            // a row that is gone needs no repaint.
            const QModelIndex at = m_model->indexOf(url);
            if (at.isValid())
                viewport()->update(visualRect(at));
        });
        connect(turn, &QVariantAnimation::finished, this, [this, url] {
            // Once the entry is taken out, chevronTurn() goes back to the row's expanded role. The
            // deletion is deferred because the animation is still emitting this signal.
            if (QVariantAnimation *done = m_turns.take(url))
                done->deleteLater();
            const QModelIndex at = m_model->indexOf(url);
            if (at.isValid())
                viewport()->update(visualRect(at));
        });
    }
    // Stopping midway does not emit finished(), so the entry survives and the same animation can
    // be restarted with new ends.
    turn->stop();
    turn->setStartValue(from);
    turn->setEndValue(unfolded ? 0.0 : 90.0);
    turn->start();
}

double ServerSideTree::chevronTurn(const QModelIndex &index) const
{
    if (!index.isValid())
        return 0;
    // Only a running animation supplies the angle; at rest the model's expanded role decides
    // between 0 and 90.
    if (const QVariantAnimation *turn = m_turns.value(m_model->url(index)); turn && turn->state() == QAbstractAnimation::Running)
        return turn->currentValue().toDouble();
    return index.data(FolderTreeModel::ExpandedRole).toBool() ? 90 : 0;
}

bool ServerSideTree::isTurning(const QModelIndex &index) const
{
    const QVariantAnimation *turn = index.isValid() ? m_turns.value(m_model->url(index)) : nullptr;
    return turn && turn->state() == QAbstractAnimation::Running;
}

void ServerSideTree::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The tree view's own announcement counts a header row this tree does not have; the rows'
    // interfaces announce the move instead.
    QAbstractItemView::currentChanged(current, previous);
    ServerSideTreeAccessibility::currentChanged(this);
}

void ServerSideTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // The same count: the rows say whether they are current themselves.
    QAbstractItemView::selectionChanged(selected, deselected);
}

void ServerSideTree::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex at = currentIndex();
    // Asks the store, not the view, because the store is what toggleRow() changes.
    const auto unfolded = [&](const QModelIndex &index) {
        return m_side && m_side->tree() && m_side->tree()->expanded().contains(m_model->url(index));
    };
    switch (event->key()) {
    // Left and Right end here even when they do nothing. The tree view's own handling would fold
    // rows in the view alone and leave the store behind.
    case Qt::Key_Right:
        if (at.isValid()) {
            if (!unfolded(at))
                toggleRow(at);
            else if (m_model->rowCount(at) > 0)
                setCurrentIndex(m_model->index(0, 0, at));
        }
        return;
    case Qt::Key_Left:
        if (at.isValid()) {
            if (unfolded(at))
                toggleRow(at);
            else if (at.parent().isValid())
                setCurrentIndex(at.parent());
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no current row this does nothing, as openRow() rejects an invalid index.
        openRow(at);
        return;
    default: break;
    }
    // Up, Down and the remaining keys move the current row as in any tree view, without opening
    // its folder.
    QTreeView::keyPressEvent(event);
}

void ServerSideTree::mousePressEvent(QMouseEvent *event)
{
    // The pressed row is held persistently, so rows inserted above it before the release do not
    // shift the click to another folder. Any other button clears it.
    m_pressed = event->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(event->position().toPoint())) : QPersistentModelIndex();
    if (m_pressed.isValid())
        setCurrentIndex(m_pressed);
    event->accept();
}

void ServerSideTree::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // A click counts only if it ends on the row where it began; dragging off a row cancels it.
    if (event->button() == Qt::LeftButton && at.isValid() && at == QModelIndex(m_pressed)) {
        if (chevronRect(at).contains(event->position().toPoint()))
            toggleRow(at);
        else
            openRow(at);
    }
    m_pressed = QPersistentModelIndex();
    event->accept();
}

void ServerSideTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a double click here. The first release has cleared m_pressed
    // and it is not set again, so the second release does nothing and a double click acts once.
    event->accept();
}

void ServerSideTree::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // Over empty space the hover is cleared, not left on the last row. Moves without a pressed
    // button arrive because mouse tracking is on.
    m_model->setHoveredURL(at.isValid() ? std::optional<QUrl>(m_model->url(at)) : std::nullopt);
    QTreeView::mouseMoveEvent(event);
}

void ServerSideTree::leaveEvent(QEvent *event)
{
    m_model->setHoveredURL(std::nullopt);
    QTreeView::leaveEvent(event);
}

std::optional<QUrl> ServerSideTree::dropRow(const QPoint &at, const QMimeData *data) const
{
    const QModelIndex index = indexAt(at);
    // Drags without URLs and points below the last row have no target.
    if (!data || !index.isValid() || ArchiveEntryPromise::droppedURLs(*data).isEmpty())
        return std::nullopt;
    return m_model->url(index);
}

void ServerSideTree::dragEnterEvent(QDragEnterEvent *event)
{
    // Judges only what the drag carries; whether there is a row under it is decided on every move.
    if (!event->mimeData() || ArchiveEntryPromise::droppedURLs(*event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void ServerSideTree::dragMoveEvent(QDragMoveEvent *event)
{
    const std::optional<QUrl> row = dropRow(event->position().toPoint(), event->mimeData());
    // Set before the check, so the tint also disappears when the drag moves off the rows.
    m_model->setDropTargetURL(row);
    if (!row) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void ServerSideTree::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_model->setDropTargetURL(std::nullopt);
    QTreeView::dragLeaveEvent(event);
}

void ServerSideTree::dropEvent(QDropEvent *event)
{
    // Cleared before any return, so a refused drop leaves no row tinted.
    m_model->setDropTargetURL(std::nullopt);
    const std::optional<QUrl> row = dropRow(event->position().toPoint(), event->mimeData());
    if (!row || !m_side) {
        event->ignore();
        return;
    }
    // Archive entries are read as entries, never through the files their drag would make.
    const QList<QUrl> urls = ArchiveEntryPromise::droppedURLs(*event->mimeData());
    // Archive entries are copied whatever keys are held; for other files the target row and the
    // modifiers decide.
    const bool copy = ArchiveEntryPromise::carriesEntries(*event->mimeData())
                      || FileDropOperation::resolve(urls, *row, event->modifiers()) == FileDropOperation::copy;
    // The resolved action can differ from the proposed one, so it is set explicitly and followed
    // by accept(); acceptProposedAction() would overwrite it.
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    startDrop(m_side.data(), urls, *row, copy);
}

} // namespace wf
