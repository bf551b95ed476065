#include "views/widgets/BackgroundContextCollectionView.h"

#include "app/AppState.h"
#include "settings/CommandID.h"
#include "window/CommandReadiness.h"
#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "browser/widgets/BrowserView.h"
#include "operations/PendingDrop.h"
#include "platform/Beep.h"
#include "settings/KeyboardShortcutBinding.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/FileViewMenus.h"
#include "views/widgets/GridAccessibility.h"
#include "views/widgets/MarqueeTableView.h"
#include "browser/ScrollMemory.h"
#include "model/SystemColors.h"
#include "operations/widgets/RenameTextField.h"
#include "platform/TimeSource.h"
#include "ui/FileViewScrolling.h"
#include "ui/widgets/ActivationRepaint.h"
#include "views/CellDecorations.h"
#include "views/FileGridSectionHeader.h"
#include "views/widgets/ThemedColor.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QStyleHints>
#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace wf {

namespace {

constexpr double kDragDistance = 4;
/// Where the folder's menu opens, from the view's corner, when the keyboard asks for it.
constexpr int kKeyboardMenuInset = 12;

double nowSeconds()
{
    return std::chrono::duration<double>(platform::bootTime()).count();
}

/// The animation phase the cells share, so every busy bar on screen swings together.
double animationPhase()
{
    const double seconds = nowSeconds();
    return seconds - std::floor(seconds);
}

} // namespace

BackgroundContextCollectionView::BackgroundContextCollectionView(QWidget *parent)
    : QAbstractItemView(parent)
    , m_timeSource(platform::TimeSource::system())
{
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(NoEditTriggers);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setAutoScroll(true);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    // The bars are the desktop style's own, as the list's are: always there while the grid is
    // longer than its view, never a faint line that shows only during a scroll.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragEnabled(true);
    FileViewScrolling::watch(this);
    GridAccessibility::install();
    connect(&m_layout, &DeferredReflowFlowLayout::reflowed, this, [this] {
        updateGeometries();
        updatePoolLimit();
        viewport()->update();
        updateRenameField();
        scrollToKeptOffset();
        revealKept();
    });
    // A drag of the bar or a click in its track is the person's own scroll.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_keptInView.reset(); });
    // Any scroll but the one a kept offset makes (a shorter grid clamping the bar to its end
    // is that one too) ends the keeping.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this](int value) {
        if (m_keptOffset && value != std::min(*m_keptOffset, verticalScrollBar()->maximum()))
            m_keptOffset.reset();
    });
}

BackgroundContextCollectionView::~BackgroundContextCollectionView()
{
    delete m_renameField;
    qDeleteAll(m_pool.records());
}

bool BackgroundContextCollectionView::springCountdownRunning() const
{
    return m_springTimer && m_springTimer->isActive();
}

BrowserState *BackgroundContextCollectionView::paneState() const
{
    return static_cast<BrowserState *>(m_paneState.data());
}

void BackgroundContextCollectionView::setPaneState(BrowserState *state)
{
    m_paneState = state;
}

void BackgroundContextCollectionView::setTimeSource(std::shared_ptr<platform::TimeSource> timeSource)
{
    cancelSpringLoading();
    m_springTimer.reset();
    m_timeSource = std::move(timeSource);
}

double BackgroundContextCollectionView::now() const
{
    return std::chrono::duration<double>(m_timeSource->now()).count();
}

void BackgroundContextCollectionView::setModel(QAbstractItemModel *model)
{
    if (this->model())
        disconnect(this->model(), &QAbstractItemModel::rowsRemoved, this, nullptr);
    QAbstractItemView::setModel(model);
    // The layout learns each removal once the row is gone, before the next one starts.
    if (model)
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { relayout(); });
    relayout();
}

void BackgroundContextCollectionView::setMetrics(const QSizeF &tileSize, double spacing)
{
    if (m_layout.tileSize() == tileSize && m_layout.spacing() == spacing)
        return;
    m_layout.setMetrics(tileSize, spacing);
    updateGeometries();
    updatePoolLimit();
    reconfigureAll();
    updateRenameField();
}

// MARK: Structure

QModelIndex BackgroundContextCollectionView::indexOf(const GridIndexPath &path) const
{
    if (!model())
        return {};
    const QModelIndex section = model()->index(path.section, 0);
    return section.isValid() ? model()->index(path.item, 0, section) : QModelIndex();
}

std::optional<GridIndexPath> BackgroundContextCollectionView::pathOf(const QModelIndex &index)
{
    if (!index.isValid() || !index.parent().isValid())
        return std::nullopt;
    return GridIndexPath{index.parent().row(), index.row()};
}

QUrl BackgroundContextCollectionView::urlOf(const GridIndexPath &path) const
{
    return indexOf(path).data(UrlRole).toUrl();
}

void BackgroundContextCollectionView::relayout()
{
    QList<DeferredReflowFlowLayout::Section> sections;
    if (QAbstractItemModel *m = model()) {
        const int count = m->rowCount();
        sections.reserve(count);
        for (int section = 0; section < count; ++section) {
            const QModelIndex index = m->index(section, 0);
            const bool titled = sectionHeader && sectionHeader(section).kind.has_value();
            sections.append({titled ? DeferredReflowFlowLayout::kHeaderHeight : 0, m->rowCount(index)});
        }
    }
    m_layout.setSections(sections);
    updateGeometries();
    viewport()->update();
}

void BackgroundContextCollectionView::reset()
{
    QAbstractItemView::reset();
    relayout();
    reconfigureAll();
    GridAccessibility::reset(this);
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (self)
            self->updateRenameField();
    });
}

void BackgroundContextCollectionView::restoreCurrentTile()
{
    // The keyboard's place is kept by URL, so a reload keeps it where the tile still is.
    if (!m_currentURL || !selectionModel())
        return;
    // Rows that came and went around it moved the current index with them.
    const QModelIndex held = selectionModel()->currentIndex();
    if (held.isValid() && held.parent().isValid() && held.data(UrlRole).toUrl() == *m_currentURL)
        return;
    const std::optional<GridIndexPath> path = pathFor(*m_currentURL);
    const QModelIndex current = path ? indexOf(*path) : QModelIndex();
    if (!current.isValid() || current == selectionModel()->currentIndex())
        return;
    const bool muted = std::exchange(m_muted, true);
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    m_muted = muted;
}

void BackgroundContextCollectionView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    relayout();
}

void BackgroundContextCollectionView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                                  const QList<int> &roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    viewport()->update();
}

void BackgroundContextCollectionView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    viewport()->update();
    GridAccessibility::selectionChanged(this);
}

QList<GridIndexPath> BackgroundContextCollectionView::tilesOf() const
{
    QList<GridIndexPath> paths;
    if (!model())
        return paths;
    for (int section = 0; section < model()->rowCount(); ++section) {
        const int count = model()->rowCount(model()->index(section, 0));
        for (int item = 0; item < count; ++item)
            paths.append({section, item});
    }
    return paths;
}

// MARK: Records

void BackgroundContextCollectionView::reconfigureAll()
{
    ++m_round;
    viewport()->update();
}

QList<GridIndexPath> BackgroundContextCollectionView::visibleTiles() const
{
    QList<GridIndexPath> paths;
    for (const DeferredReflowFlowLayout::Hit &hit : m_layout.tilesIn(QRectF(viewport()->rect().translated(contentOffset()))))
        paths.append({hit.section, hit.item});
    return paths;
}

void BackgroundContextCollectionView::configureTile(const GridIndexPath &path)
{
    if (FileCollectionItem *item = record(path); item && item->configuredRound == m_round) {
        // Drawn already in this round: configured again now.
        if (configureItem)
            configureItem(*item, path);
    }
}

void BackgroundContextCollectionView::markRecordsStale(const std::function<bool(const FileCollectionItem &)> &which)
{
    const QList<GridIndexPath> visible = visibleTiles();
    QSet<QUrl> onScreen;
    for (const GridIndexPath &path : visible)
        onScreen.insert(urlOf(path));
    for (FileCollectionItem *item : m_pool.records())
        if (item->fileItem && !onScreen.contains(item->fileItem->url) && which(*item))
            item->configuredRound = 0;
}

FileCollectionItem *BackgroundContextCollectionView::record(const GridIndexPath &path)
{
    const QModelIndex index = indexOf(path);
    if (!index.isValid())
        return nullptr;
    const QUrl url = index.data(UrlRole).toUrl();
    bool made = false;
    FileCollectionItem *item = m_pool.take(url, [&] {
        made = true;
        // Held by the view, never its child: a record let go as the view takes a new size
        // would otherwise leave a freed child in the list Qt walks while it shows the view.
        return new FileCollectionItem;
    });
    const bool reused = !made && (!item->fileItem || item->fileItem->url != url);
    if (made || reused || item->configuredRound != m_round) {
        if (configureItem)
            configureItem(*item, path);
        item->configuredRound = m_round;
        // A picture that comes later repaints the tile where it then is.
        const QPointer<BackgroundContextCollectionView> self(this);
        item->cell().onImageChanged = [self] {
            if (self && !self->m_painting)
                self->viewport()->update();
        };
    }
    return item;
}

void BackgroundContextCollectionView::updatePoolLimit()
{
    const double pitch = m_layout.tileSize().height() + m_layout.spacing();
    const int rows = pitch > 0 ? int(std::ceil(viewport()->height() / pitch)) + 1 : 1;
    releaseRecords(m_pool.setLimit(qsizetype(rows + 2) * m_layout.columns()));
}

void BackgroundContextCollectionView::releaseRecords(const QList<FileCollectionItem *> &records)
{
    for (FileCollectionItem *item : records)
        delete item;
}

// MARK: Geometry

int BackgroundContextCollectionView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void BackgroundContextCollectionView::updateGeometries()
{
    const int content = int(std::ceil(m_layout.contentHeight()));
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(std::max(1, int(m_layout.tileSize().height() / 4)));
    verticalScrollBar()->setRange(0, std::max(0, content - page));
    QAbstractItemView::updateGeometries();
}

void BackgroundContextCollectionView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    if (QWidget *top = window(); top && top->windowHandle())
        m_layout.setWindow(top->windowHandle());
    m_layout.setWidth(viewport()->width());
    updateGeometries();
    updatePoolLimit();
    updateRenameField();
    scrollToKeptOffset();
    revealKept();
}

void BackgroundContextCollectionView::keepInView(const std::optional<QUrl> &url)
{
    m_keptOffset.reset();
    m_keptInView = url;
    revealKept();
}

void BackgroundContextCollectionView::keepOffset(std::optional<int> offset)
{
    m_keptInView.reset();
    m_keptOffset = offset;
    scrollToKeptOffset();
}

void BackgroundContextCollectionView::scrollToKeptOffset()
{
    if (m_keptOffset)
        verticalScrollBar()->setValue(std::min(*m_keptOffset, verticalScrollBar()->maximum()));
}

void BackgroundContextCollectionView::revealKept()
{
    // A reveal made before the view had its size (a window opened on a file) would otherwise
    // stay at a scroll worked out for another width, past the tile.
    if (!m_keptInView)
        return;
    if (const std::optional<GridIndexPath> path = pathFor(*m_keptInView))
        scrollTo(indexOf(*path));
}

void BackgroundContextCollectionView::wheelEvent(QWheelEvent *event)
{
    m_keptInView.reset();
    QAbstractItemView::wheelEvent(event);
}

QRect BackgroundContextCollectionView::visualRect(const QModelIndex &index) const
{
    if (const std::optional<GridIndexPath> path = pathOf(index))
        return m_layout.tileFrame(path->section, path->item).translated(-contentOffset()).toAlignedRect();
    if (index.isValid() && !index.parent().isValid())
        return m_layout.headerFrame(index.row()).translated(-contentOffset()).toAlignedRect();
    return {};
}

void BackgroundContextCollectionView::scrollTo(const QModelIndex &index, ScrollHint)
{
    const std::optional<GridIndexPath> path = pathOf(index);
    if (!path)
        return;
    const ScrollMemory::ScrollGeometry geometry{
        .origin = QPointF(0, verticalOffset()),
        .boundsSize = QSizeF(viewport()->size()),
        .documentSize = QSizeF(viewport()->width(), m_layout.contentHeight()),
        .insets = {},
    };
    if (const std::optional<QPointF> origin = ScrollMemory::reveal(m_layout.tileFrame(path->section, path->item), geometry))
        verticalScrollBar()->setValue(int(std::lround(origin->y())));
}

std::optional<GridIndexPath> BackgroundContextCollectionView::tileAt(const QPoint &viewportPoint) const
{
    const std::optional<DeferredReflowFlowLayout::Hit> hit = m_layout.hitAt(QPointF(viewportPoint + contentOffset()));
    if (!hit || hit->isHeader())
        return std::nullopt;
    return GridIndexPath{hit->section, hit->item};
}

std::optional<int> BackgroundContextCollectionView::headerAt(const QPoint &viewportPoint) const
{
    const std::optional<DeferredReflowFlowLayout::Hit> hit = m_layout.hitAt(QPointF(viewportPoint + contentOffset()));
    if (!hit || !hit->isHeader() || m_layout.headerFrame(hit->section).height() <= 0)
        return std::nullopt;
    return hit->section;
}

QModelIndex BackgroundContextCollectionView::indexAt(const QPoint &point) const
{
    const std::optional<GridIndexPath> path = tileAt(point);
    return path ? indexOf(*path) : QModelIndex();
}

bool BackgroundContextCollectionView::viewportEvent(QEvent *event)
{
    if (activationRepaintsNothing(*this, *event))
        return QAbstractScrollArea::viewportEvent(event);
    return QAbstractItemView::viewportEvent(event);
}

void BackgroundContextCollectionView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    QList<GridIndexPath> paths;
    for (const DeferredReflowFlowLayout::Hit &hit : m_layout.tilesIn(QRectF(rect.normalized().translated(contentOffset()))))
        paths.append({hit.section, hit.item});
    selectTiles(paths, command);
}

QRegion BackgroundContextCollectionView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        const std::optional<GridIndexPath> top = pathOf(range.topLeft());
        if (!top)
            continue;
        for (int item = range.top(); item <= range.bottom(); ++item) {
            const QRect rect = m_layout.tileFrame(top->section, item).translated(-contentOffset()).toAlignedRect();
            if (rect.intersects(area))
                region += rect;
        }
    }
    return region;
}

void BackgroundContextCollectionView::scrollContentsBy(int dx, int dy)
{
    QAbstractItemView::scrollContentsBy(dx, dy);
    updateRenameField();
}

// MARK: Selection

void BackgroundContextCollectionView::selectTiles(const QList<GridIndexPath> &paths, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    QItemSelection selection;
    // Neighbours in one section form one range, so a long run costs one range.
    for (qsizetype at = 0; at < paths.size();) {
        qsizetype end = at;
        while (end + 1 < paths.size() && paths[end + 1].section == paths[at].section && paths[end + 1].item == paths[end].item + 1)
            ++end;
        selection.select(indexOf(paths[at]), indexOf(paths[end]));
        at = end + 1;
    }
    selectionModel()->select(selection, command);
}

std::optional<GridIndexPath> BackgroundContextCollectionView::pathFor(const QUrl &url) const
{
    if (pathForURL)
        return pathForURL(url);
    for (const GridIndexPath &path : tilesOf())
        if (urlOf(path) == url)
            return path;
    return std::nullopt;
}

void BackgroundContextCollectionView::selectURLs(const QSet<QUrl> &urls)
{
    QList<GridIndexPath> paths;
    paths.reserve(urls.size());
    for (const QUrl &url : urls)
        if (const std::optional<GridIndexPath> path = pathFor(url))
            paths.append(*path);
    std::ranges::sort(paths, [](const GridIndexPath &a, const GridIndexPath &b) {
        return a.section < b.section || (a.section == b.section && a.item < b.item);
    });
    selectTiles(paths, QItemSelectionModel::ClearAndSelect);
}

void BackgroundContextCollectionView::applySelection(const QSet<QUrl> &urls)
{
    const bool muted = std::exchange(m_muted, true);
    selectURLs(urls);
    m_muted = muted;
}

QList<GridIndexPath> BackgroundContextCollectionView::tileRange(const GridIndexPath &from, const GridIndexPath &to) const
{
    const auto before = [](const GridIndexPath &a, const GridIndexPath &b) {
        return a.section < b.section || (a.section == b.section && a.item < b.item);
    };
    const GridIndexPath first = before(to, from) ? to : from;
    const GridIndexPath last = before(to, from) ? from : to;
    QList<GridIndexPath> paths;
    if (!model())
        return paths;
    for (int section = first.section; section <= last.section; ++section) {
        const int count = model()->rowCount(model()->index(section, 0));
        const int start = section == first.section ? first.item : 0;
        const int end = section == last.section ? last.item : count - 1;
        for (int item = start; item <= std::min(end, count - 1); ++item)
            paths.append({section, item});
    }
    return paths;
}

std::optional<GridIndexPath> BackgroundContextCollectionView::currentPath() const
{
    if (!selectionModel())
        return std::nullopt;
    if (const std::optional<GridIndexPath> path = pathOf(selectionModel()->currentIndex()))
        return path;
    // A selection made elsewhere (a command, the first file picked by a key) is where the
    // keyboard starts.
    std::optional<GridIndexPath> first;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        if (const std::optional<GridIndexPath> path = pathOf(index))
            if (!first || path->section < first->section || (path->section == first->section && path->item < first->item))
                first = path;
    return first;
}

std::optional<GridIndexPath> BackgroundContextCollectionView::anchorPath() const
{
    if (!m_anchorURL)
        return currentPath();
    if (const std::optional<GridIndexPath> path = pathFor(*m_anchorURL))
        return path;
    return currentPath();
}

void BackgroundContextCollectionView::setCurrentTile(const GridIndexPath &path)
{
    const QModelIndex index = indexOf(path);
    if (!index.isValid() || !selectionModel())
        return;
    const QUrl url = urlOf(path);
    const bool moved = m_currentURL != url;
    m_currentURL = url;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (moved)
        GridAccessibility::currentChanged(this, path);
}

// MARK: Painting

void BackgroundContextCollectionView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRectF area = QRectF(event->rect()).translated(contentOffset());
    const double ratio = viewport()->devicePixelRatioF();
    const double phase = animationPhase();
    m_painting = true;
    if (model() && sectionHeader) {
        for (int section = 0; section < model()->rowCount(); ++section) {
            const QRectF frame = m_layout.headerFrame(section);
            if (frame.height() > 0 && frame.intersects(area))
                sectionHeader(section).paint(painter, frame.translated(-contentOffset()));
        }
    }
    for (const DeferredReflowFlowLayout::Hit &hit : m_layout.tilesIn(area)) {
        FileCollectionItem *item = record({hit.section, hit.item});
        if (!item || !item->gridCell)
            continue;
        item->gridCell->paint(painter, m_layout.tileFrame(hit.section, hit.item).translated(-contentOffset()), {ratio, phase});
    }
    m_painting = false;

    if (m_dropHighlight) {
        const QColor accent = themedColor(&ThemeColors::accent, SystemColors::accent);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        if (const std::optional<GridIndexPath> &tile = *m_dropHighlight) {
            // Over the tile's selection shape.
            const QRectF frame = m_layout.tileFrame(tile->section, tile->item).translated(-contentOffset());
            painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 14, 14);
        } else {
            painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), 5, 5);
        }
        painter.restore();
    }

    if (const std::optional<QRect> band = marqueeRect()) {
        QColor fill = themedColor(&ThemeColors::accent, SystemColors::accent);
        QColor border = fill;
        fill.setAlphaF(0.15f);
        painter.fillRect(*band, fill);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(*band).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// MARK: Pointer

void BackgroundContextCollectionView::touchPointer()
{
    m_lastPointerInteraction = nowSeconds();
}

std::optional<QRect> BackgroundContextCollectionView::marqueeRect() const
{
    if (!m_marquee || !m_marquee->band)
        return std::nullopt;
    return m_marquee->band->translated(-contentOffset());
}

void BackgroundContextCollectionView::mousePressEvent(QMouseEvent *event)
{
    m_keptInView.reset();
    touchPointer();
    const QPoint point = event->position().toPoint();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    m_narrowOnRelease.reset();
    m_marquee.reset();
    m_dragCandidate.reset();
    m_middlePressTile = event->button() == Qt::MiddleButton ? tileAt(point) : std::nullopt;
    if (event->button() != Qt::LeftButton) {
        // A secondary press leaves the selection to the menu it opens.
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (const std::optional<int> section = headerAt(point)) {
        if (onHeaderClick)
            onHeaderClick(*section);
        event->accept();
        return;
    }
    const std::optional<GridIndexPath> tile = tileAt(point);
    if (!tile) {
        Marquee marquee;
        marquee.origin = point + contentOffset();
        marquee.extends = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
        if (marquee.extends && selectionModel())
            for (const QModelIndex &index : selectionModel()->selectedIndexes())
                marquee.initial.insert(index.data(UrlRole).toUrl());
        m_marquee = marquee;
        event->accept();
        return;
    }
    const QModelIndex index = indexOf(*tile);
    const QUrl url = urlOf(*tile);
    FileCollectionItem *item = record(*tile);
    const QRectF frame = m_layout.tileFrame(tile->section, tile->item).translated(-contentOffset());
    const GridCellView::Frames parts = item && item->gridCell ? item->gridCell->layout(frame.size()) : GridCellView::Frames{};
    const QPointF inTile = QPointF(point) - frame.topLeft();
    if (item && item->gridCell && !item->gridCell->cloudBadge().isHidden() && parts.badge.contains(inTile)) {
        // The badge's click is the badge's: it downloads or stops, and selects nothing.
        item->gridCell->tapCloudBadge();
        event->accept();
        return;
    }
    // Read before this press changes anything: the second click of a slow rename must land on
    // a tile that was selected already.
    const bool wasSelected = selectionModel()->isSelected(index);
    const bool plain = !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Qt has no click count: a press soon after a double click, at its place, is its third click.
    bool multiClick = false;
    if (m_lastDoubleClick) {
        const auto &[stamp, place] = *m_lastDoubleClick;
        const QPointF moved = event->scenePosition() - place;
        multiClick = event->timestamp() >= stamp
                     && event->timestamp() - stamp <= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval())
                     && std::hypot(moved.x(), moved.y()) <= QGuiApplication::styleHints()->mouseDoubleClickDistance();
        m_lastDoubleClick.reset();
    }
    const bool replacing = std::exchange(m_replacing, !(modifiers & Qt::ControlModifier));
    if (modifiers & Qt::ShiftModifier) {
        const std::optional<GridIndexPath> anchor = anchorPath();
        selectTiles(tileRange(anchor.value_or(*tile), *tile), QItemSelectionModel::ClearAndSelect);
        if (!anchor)
            m_anchorURL = url;
    } else if (modifiers & Qt::ControlModifier) {
        selectionModel()->select(index, QItemSelectionModel::Toggle);
        m_anchorURL = url;
    } else if (selectionModel()->isSelected(index)) {
        // Kept for a drag of the whole selection; a click without a drag narrows it on release.
        m_narrowOnRelease = url;
        m_anchorURL = url;
    } else {
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        m_anchorURL = url;
    }
    m_replacing = replacing;
    setCurrentTile(*tile);
    if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        m_dragCandidate = std::pair{point, *tile};
    if (plain && !multiClick && item) {
        const bool inName = item->gridCell && !item->isRenaming() && parts.name.contains(inTile);
        item->registerSingleClick(wasSelected, inName, now());
    }
    event->accept();
}

void BackgroundContextCollectionView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton)
        touchPointer();
    if (m_marquee && (event->buttons() & Qt::LeftButton)) {
        dragMarquee(event->position().toPoint());
        return;
    }
    if (m_dragCandidate && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_dragCandidate->first).manhattanLength() >= QApplication::startDragDistance()) {
        // The press selected its tile already (an unselected one alone); the drag carries the
        // whole selection.
        m_narrowOnRelease.reset();
        startDrag(outsideDragActions);
        m_dragCandidate.reset();
        return;
    }
    event->accept();
}

void BackgroundContextCollectionView::mouseReleaseEvent(QMouseEvent *event)
{
    touchPointer();
    m_dragCandidate.reset();
    if (event->button() == Qt::MiddleButton) {
        // A middle click opens a folder in a new tab, as a browser opens a link.
        const std::optional<GridIndexPath> pressed = std::exchange(m_middlePressTile, std::nullopt);
        const std::optional<GridIndexPath> tile = tileAt(event->position().toPoint());
        const std::optional<QUrl> folder = pressed && tile && *pressed == *tile && folderURL ? folderURL(*tile) : std::nullopt;
        if (BrowserState *state = paneState(); folder && state && state->host())
            state->host()->addTab(*folder);
        return;
    }
    if (m_marquee) {
        endMarquee();
        return;
    }
    if (const std::optional<QUrl> narrow = std::exchange(m_narrowOnRelease, std::nullopt)) {
        if (const std::optional<GridIndexPath> tile = tileAt(event->position().toPoint()); tile && urlOf(*tile) == *narrow) {
            const bool replacing = std::exchange(m_replacing, true);
            selectionModel()->select(indexOf(*tile), QItemSelectionModel::ClearAndSelect);
            m_replacing = replacing;
        }
    }
    event->accept();
}

void BackgroundContextCollectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    touchPointer();
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPoint point = event->position().toPoint();
    if (const std::optional<GridIndexPath> tile = tileAt(point)) {
        m_narrowOnRelease.reset();
        m_lastDoubleClick = std::pair{event->timestamp(), event->scenePosition()};
        // The tile opens first, once; the selection of the first press stays.
        if (FileCollectionItem *item = record(*tile))
            item->handleDoubleClick();
        event->accept();
        return;
    }
    // The second press of a double click on empty space or a header is a press like any other.
    mousePressEvent(event);
}

void BackgroundContextCollectionView::dragMarquee(const QPoint &viewportPoint)
{
    const QPoint current = viewportPoint + contentOffset();
    if (!m_marquee->band && (current - m_marquee->origin).manhattanLength() < kDragDistance)
        return;
    const std::optional<QRect> before = marqueeRect();
    m_marquee->band = QRect(m_marquee->origin, current).normalized();
    QSet<QUrl> urls = m_marquee->initial;
    for (const DeferredReflowFlowLayout::Hit &hit : m_layout.tilesIn(QRectF(*m_marquee->band)))
        urls.insert(urlOf({hit.section, hit.item}));
    const bool replacing = std::exchange(m_replacing, !m_marquee->extends);
    selectURLs(urls);
    m_replacing = replacing;
    QRect damage = *marqueeRect();
    if (before)
        damage = damage.united(*before);
    viewport()->update(damage.adjusted(-2, -2, 2, 2));
    const QRect area = viewport()->rect();
    if (!area.adjusted(8, 8, -8, -8).contains(viewportPoint)) {
        // Near an edge the grid scrolls along with the band.
        const int stepBy = viewportPoint.y() < area.top() + 8 ? -20 : viewportPoint.y() > area.bottom() - 8 ? 20 : 0;
        if (stepBy != 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + stepBy);
    }
}

void BackgroundContextCollectionView::endMarquee()
{
    const bool dragged = m_marquee->band.has_value();
    if (dragged)
        viewport()->update(marqueeRect()->adjusted(-2, -2, 2, 2));
    const bool extends = m_marquee->extends;
    m_marquee.reset();
    if (!dragged && !extends && selectionModel()) {
        const bool replacing = std::exchange(m_replacing, true);
        selectionModel()->clearSelection();
        m_replacing = replacing;
    }
}

void BackgroundContextCollectionView::contextMenuEvent(QContextMenuEvent *event)
{
    touchPointer();
    event->accept();
    if (event->reason() != QContextMenuEvent::Mouse) {
        // The keyboard asks for the selection's menu, at the tile it is for, whatever lies
        // under the pointer; only without a selection is it the folder's.
        if (const std::optional<GridIndexPath> tile = keyboardMenuTile()) {
            scrollTo(indexOf(*tile));
            const QRect frame = visualRect(indexOf(*tile));
            const FileViewMenus::MenuPoint at(viewport()->mapToGlobal(frame.center()));
            if (FileCollectionItem *item = record(*tile))
                item->showContextMenu();
            return;
        }
        const FileViewMenus::MenuPoint at(viewport()->mapToGlobal(QPoint(kKeyboardMenuInset, kKeyboardMenuInset)));
        if (onBackgroundContextMenu)
            onBackgroundContextMenu();
        return;
    }
    const QPoint point = event->pos();
    if (const std::optional<GridIndexPath> tile = tileAt(point)) {
        if (FileCollectionItem *item = record(*tile))
            item->showContextMenu();
        return;
    }
    if (headerAt(point))
        return;
    if (onBackgroundContextMenu)
        onBackgroundContextMenu();
}

std::optional<GridIndexPath> BackgroundContextCollectionView::keyboardMenuTile() const
{
    if (!selectionModel() || !model())
        return std::nullopt;
    const QModelIndex current = selectionModel()->currentIndex();
    if (const std::optional<GridIndexPath> path = pathOf(current); path && selectionModel()->isSelected(current))
        return path;
    // A selection made without moving the current tile (Select All, a selection handed over
    // from another view): its first tile as shown.
    for (int section = 0; section < model()->rowCount(); ++section) {
        const QModelIndex parent = model()->index(section, 0);
        for (int row = 0; row < model()->rowCount(parent); ++row)
            if (selectionModel()->isSelected(model()->index(row, 0, parent)))
                return GridIndexPath{section, row};
    }
    return std::nullopt;
}

// MARK: Keys

std::optional<GridIndexPath> BackgroundContextCollectionView::step(const GridIndexPath &from, CursorAction action) const
{
    if (!model())
        return std::nullopt;
    const int sections = model()->rowCount();
    const auto countOf = [&](int section) { return model()->rowCount(model()->index(section, 0)); };
    const int columns = std::max(1, m_layout.columns());
    switch (action) {
    case MoveRight:
    case MoveNext: {
        if (from.item + 1 < countOf(from.section))
            return GridIndexPath{from.section, from.item + 1};
        for (int section = from.section + 1; section < sections; ++section)
            if (countOf(section) > 0)
                return GridIndexPath{section, 0};
        return std::nullopt;
    }
    case MoveLeft:
    case MovePrevious: {
        if (from.item > 0)
            return GridIndexPath{from.section, from.item - 1};
        for (int section = from.section - 1; section >= 0; --section)
            if (const int count = countOf(section); count > 0)
                return GridIndexPath{section, count - 1};
        return std::nullopt;
    }
    case MoveDown: {
        const int count = countOf(from.section);
        const int row = from.item / columns;
        const int column = from.item % columns;
        const int lastRow = (count - 1) / columns;
        if (row < lastRow)
            return GridIndexPath{from.section, std::min((row + 1) * columns + column, count - 1)};
        for (int section = from.section + 1; section < sections; ++section)
            if (const int next = countOf(section); next > 0)
                return GridIndexPath{section, std::min(column, next - 1)};
        return std::nullopt;
    }
    case MoveUp: {
        const int row = from.item / columns;
        const int column = from.item % columns;
        if (row > 0)
            return GridIndexPath{from.section, (row - 1) * columns + column};
        for (int section = from.section - 1; section >= 0; --section)
            if (const int previous = countOf(section); previous > 0) {
                const int lastRowStart = ((previous - 1) / columns) * columns;
                return GridIndexPath{section, std::min(lastRowStart + column, previous - 1)};
            }
        return std::nullopt;
    }
    case MoveHome:
        for (int section = 0; section < sections; ++section)
            if (countOf(section) > 0)
                return GridIndexPath{section, 0};
        return std::nullopt;
    case MoveEnd:
        for (int section = sections - 1; section >= 0; --section)
            if (const int count = countOf(section); count > 0)
                return GridIndexPath{section, count - 1};
        return std::nullopt;
    case MovePageDown:
    case MovePageUp: {
        const double pitch = m_layout.tileSize().height() + m_layout.spacing();
        const int rows = std::max(1, int(viewport()->height() / std::max(pitch, 1.0)));
        GridIndexPath at = from;
        for (int moved = 0; moved < rows; ++moved) {
            const std::optional<GridIndexPath> next = step(at, action == MovePageDown ? MoveDown : MoveUp);
            if (!next)
                break;
            at = *next;
        }
        return at == from ? std::nullopt : std::optional(at);
    }
    }
    return std::nullopt;
}

QModelIndex BackgroundContextCollectionView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const std::optional<GridIndexPath> from = currentPath();
    if (!from) {
        const std::optional<GridIndexPath> first = step({0, -1}, MoveHome);
        return first ? indexOf(*first) : QModelIndex();
    }
    const std::optional<GridIndexPath> to = step(*from, action);
    return indexOf(to.value_or(*from));
}

void BackgroundContextCollectionView::keyPressEvent(QKeyEvent *event)
{
    m_keptInView.reset();
    if (handleKey(event))
        event->accept();
    else
        event->ignore();
}

bool BackgroundContextCollectionView::event(QEvent *event)
{
    // Keys the grid takes must reach it before a window shortcut bound to the same chord.
    if (event->type() == QEvent::ShortcutOverride && ownsKey(*static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QAbstractItemView::event(event);
}

namespace {

constexpr Qt::KeyboardModifiers kCommandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

/// Whether typed text starts a type-to-select: a letter, a number or a punctuation mark, by its
/// first character; never a space. "+" and "$" are symbols and pass on.
bool typesToSelect(const QString &text)
{
    const QList<uint> scalars = text.toUcs4();
    if (scalars.isEmpty() || scalars.first() == ' ')
        return false;
    const char32_t first = scalars.first();
    return QChar::isLetter(first) || QChar::isNumber(first) || QChar::isPunct(first);
}

constexpr quint64 kTypeSelectPause = 600; // ms

} // namespace

bool BackgroundContextCollectionView::ownsKey(const QKeyEvent &event) const
{
    const bool plain = !(event.modifiers() & kCommandModifiers);
    if (plain && event.key() == Qt::Key_Backspace)
        return bool(onGoBack);
    if ((event.modifiers() & Qt::ControlModifier) && event.key() == Qt::Key_Down)
        return bool(onOpen);
    const std::optional<CommandID> command = MarqueeTableView::rowCommand(event);
    const std::function<void()> *callback = command ? rowCommandCallback(*command) : nullptr;
    return callback && *callback;
}

const std::function<void()> *BackgroundContextCollectionView::rowCommandCallback(CommandID command) const
{
    switch (command) {
    case CommandID::openSelection: return &onOpen;
    case CommandID::quickLook: return &onQuickLook;
    case CommandID::rename: return &onRename;
    default: return nullptr;
    }
}

bool BackgroundContextCollectionView::handleKey(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & kCommandModifiers);
    // Backspace goes back; without history it is still the grid's (Forward Delete is not).
    if (plain && event->key() == Qt::Key_Backspace) {
        if (!onGoBack)
            return moveByKey(event);
        onGoBack();
        return true;
    }
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_Down && onOpen) {
        onOpen();
        return true;
    }
    // The first command bound to the key decides; only open, Quick Look and rename are the
    // grid's own, any other goes to the window's shortcuts.
    if (const std::optional<CommandID> command = MarqueeTableView::rowCommand(*event)) {
        const std::function<void()> *callback = rowCommandCallback(*command);
        if (callback && *callback) {
            const BrowserState *state = paneState();
            // A command waiting for its feature answers its keys as its greyed menu item does.
            if (missingFeature(*command, state ? qobject_cast<AppState *>(state->host()) : nullptr))
                platform::beep();
            else
                (*callback)();
            return true;
        }
    }
    BrowserState *state = paneState();
    if (state) {
        const std::optional<KeyboardShortcutBinding> binding = KeyboardShortcutBinding::fromEvent(*event);
        if (binding && BrowserView::handleShortcutKey(*binding, *state))
            return true;
    }
    if (onFunctionKey && onFunctionKey(event))
        return true;
    if (state && BrowserView::handleHabitKey(event->keyCombination(), *state))
        return true;
    if (plain) {
        if (event->key() == Qt::Key_Escape && onCancelCut && onCancelCut())
            return true;
        if (isArrow(event->key()) && selectionModel() && !selectionModel()->hasSelection() && onPickFirst && onPickFirst())
            return true;
        if (typesToSelect(event->text())) {
            const quint64 stamp = event->timestamp();
            if (!m_lastTypeTimestamp || stamp < *m_lastTypeTimestamp || stamp - *m_lastTypeTimestamp > kTypeSelectPause)
                m_typeBuffer.clear();
            m_lastTypeTimestamp = stamp;
            m_typeBuffer += event->text();
            if (onTypeAhead)
                onTypeAhead(m_typeBuffer);
            return true;
        }
    }
    return moveByKey(event);
}

bool BackgroundContextCollectionView::moveByKey(QKeyEvent *event)
{
    const auto action = [&]() -> std::optional<CursorAction> {
        switch (event->key()) {
        case Qt::Key_Left: return MoveLeft;
        case Qt::Key_Right: return MoveRight;
        case Qt::Key_Up: return MoveUp;
        case Qt::Key_Down: return MoveDown;
        case Qt::Key_Home: return MoveHome;
        case Qt::Key_End: return MoveEnd;
        case Qt::Key_PageUp: return MovePageUp;
        case Qt::Key_PageDown: return MovePageDown;
        default: return std::nullopt;
        }
    }();
    // Home and End go to the first and last tile already, so Ctrl+Home and Ctrl+End, the list's
    // keys for that, do the same.
    const bool homeOrEnd = action == MoveHome || action == MoveEnd;
    const Qt::KeyboardModifiers commands = (homeOrEnd ? Qt::NoModifier : Qt::ControlModifier) | Qt::AltModifier | Qt::MetaModifier;
    if (!action || (event->modifiers() & commands) || !selectionModel())
        return false;
    const std::optional<GridIndexPath> from = currentPath();
    const QModelIndex target = moveCursor(*action, event->modifiers());
    const std::optional<GridIndexPath> to = pathOf(target);
    if (!to || (from && *to == *from && selectionModel()->isSelected(target)))
        return true;
    const bool replacing = std::exchange(m_replacing, true);
    if (event->modifiers() & Qt::ShiftModifier) {
        const std::optional<GridIndexPath> anchor = anchorPath();
        selectTiles(tileRange(anchor.value_or(*to), *to), QItemSelectionModel::ClearAndSelect);
        if (!anchor)
            m_anchorURL = urlOf(*to);
    } else {
        selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
        m_anchorURL = urlOf(*to);
    }
    m_replacing = replacing;
    setCurrentTile(*to);
    scrollTo(target);
    return true;
}

void BackgroundContextCollectionView::focusInEvent(QFocusEvent *event)
{
    QAbstractItemView::focusInEvent(event);
    BrowserState *state = paneState();
    if (!state)
        return;
    if (auto *app = qobject_cast<AppState *>(state->host()))
        app->focusPaneShowing(state);
}

// MARK: Drags out

QPixmap BackgroundContextCollectionView::dragPixmap(const GridIndexPath &pressed, int count)
{
    FileCollectionItem *item = record(pressed);
    const double ratio = devicePixelRatioF();
    const double size = item && item->gridCell ? item->gridCell->iconSize() : 64;
    QPixmap pixmap(QSize(int(std::ceil((size + 12) * ratio)), int(std::ceil((size + 12) * ratio))));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (item && item->gridCell) {
        const QPixmap picture = item->gridCell->picture(ratio);
        const QSizeF drawn = picture.deviceIndependentSize();
        painter.drawPixmap(QPointF((size + 12 - drawn.width()) / 2, (size + 12 - drawn.height()) / 2), picture);
    }
    if (count > 1) {
        const QString text = QString::number(count);
        QFont font = GridOptions::gridFont(11, QFont::DemiBold);
        painter.setFont(font);
        const double width = std::max(20.0, QFontMetricsF(font).horizontalAdvance(text) + 10);
        const QRectF badge(size + 12 - width, 0, width, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themedColor(&ThemeColors::accent, SystemColors::accent));
        painter.drawRoundedRect(badge, 10, 10);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
    painter.end();
    return pixmap;
}

void BackgroundContextCollectionView::startDrag(Qt::DropActions supportedActions)
{
    QMimeData *data = dragData ? dragData() : nullptr;
    if (!data) {
        // Nothing to carry: a drag that never ran still ends as a refused one.
        handleDragEnded(Qt::IgnoreAction, true);
        return;
    }
    const int count = selectionModel() ? int(selectionModel()->selectedIndexes().size()) : 1;
    std::optional<GridIndexPath> pressed = m_dragCandidate ? std::optional(m_dragCandidate->second) : currentPath();
    QPixmap picture;
    QPoint hotSpot;
    if (pressed) {
        picture = dragPixmap(*pressed, count);
        hotSpot = QPoint(int(picture.deviceIndependentSize().width() / 2), int(picture.deviceIndependentSize().height() / 2));
    }
    // The pane may go to another folder while the drag runs (a spring-loaded row): nothing of
    // this view is used after the drag.
    runViewDrag(this, data, picture, hotSpot, supportedActions, Qt::IgnoreAction);
}

// MARK: Drops and spring-loaded folders

void BackgroundContextCollectionView::setDropHighlight(const DropTarget &target)
{
    if (m_dropHighlight == target)
        return;
    m_dropHighlight = target;
    viewport()->update();
}

void BackgroundContextCollectionView::dragEnterEvent(QDragEnterEvent *event)
{
    // Taken in, so that moves over the tiles arrive; each move decides on its own tile.
    event->setAccepted(event->mimeData() != nullptr);
}

void BackgroundContextCollectionView::dragMoveEvent(QDragMoveEvent *event)
{
    const std::optional<GridIndexPath> tile = tileAt(event->position().toPoint());
    const std::optional<QUrl> folder = tile && folderURL ? folderURL(*tile) : std::nullopt;
    trackSpringTarget(folder ? tile : std::nullopt);
    // The operation shown is the drop's, whether or not a countdown runs.
    ContextMenuTableView::answerDrop(event, askDrop(*event, false));
}

void BackgroundContextCollectionView::dragLeaveEvent(QDragLeaveEvent *event)
{
    cancelSpringLoading();
    dragEnded();
    event->accept();
}

void BackgroundContextCollectionView::dropEvent(QDropEvent *event)
{
    cancelSpringLoading();
    const std::optional<FileDropOperation> operation = askDrop(*event, true);
    dragEnded();
    ContextMenuTableView::answerDropToSource(event, operation);
}

std::optional<FileDropOperation> BackgroundContextCollectionView::askDrop(const QDropEvent &event, bool accept)
{
    const QMimeData *data = event.mimeData();
    if (!data || !validateDrop)
        return std::nullopt;
    const std::optional<GridIndexPath> tile = tileAt(event.position().toPoint());
    const Qt::DropActions allowed = PendingDrop::allowedActions(*data, event.possibleActions());
    const Qt::KeyboardModifiers keys = FileDropOperation::currentKeys();
    const std::optional<FileDropOperation> operation = validateDrop(tile, *data, allowed, keys);
    if (!accept || !operation)
        return operation;
    return acceptDrop && acceptDrop(tile, *data, allowed, keys) ? operation : std::nullopt;
}

void BackgroundContextCollectionView::dragEnded()
{
    setDropHighlight(std::nullopt);
    if (onDragLeft)
        onDragLeft();
}

void BackgroundContextCollectionView::trackSpringTarget(const std::optional<GridIndexPath> &candidate)
{
    // The same tile keeps its countdown; nothing restarts it.
    if (candidate == m_springTarget)
        return;
    if (m_springTimer)
        m_springTimer->stop();
    m_springTarget = candidate;
    // Whether springing is on is read at each change of target; the target is tracked anyway.
    if (!candidate || !FileDropOperation::springLoadingEnabled() || !folderURL)
        return;
    const std::optional<QUrl> folder = folderURL(*candidate);
    if (!folder)
        return;
    if (!m_springTimer)
        m_springTimer = m_timeSource->makeTimer();
    const auto delay = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(FileDropOperation::springLoadingDelay()));
    const QPointer<BackgroundContextCollectionView> self(this);
    m_springTimer->start(delay, [self, tile = *candidate, url = *folder] {
        if (!self || self->m_springTarget != tile)
            return;
        self->m_springTarget.reset();
        if (self->onSpringLoad)
            self->onSpringLoad(url);
    });
}

void BackgroundContextCollectionView::cancelSpringLoading()
{
    if (m_springTimer)
        m_springTimer->stop();
    m_springTarget.reset();
}

// MARK: Rename in place

RenameTextField *BackgroundContextCollectionView::renameField() const
{
    return m_renameField;
}

void BackgroundContextCollectionView::closeRenameField()
{
    if (!m_renameField)
        return;
    const bool hadFocus = m_renameField->hasFocus();
    m_renameField->hide();
    m_renameField->deleteLater();
    m_renameField = nullptr;
    m_renameFieldURL.reset();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void BackgroundContextCollectionView::updateRenameField()
{
    BrowserState *state = paneState();
    const std::optional<QUrl> renaming = state ? state->renamingURL() : std::nullopt;
    if (!renaming) {
        closeRenameField();
        return;
    }
    const std::optional<GridIndexPath> path = pathFor(*renaming);
    if (!path) {
        closeRenameField();
        return;
    }
    const QRectF tile = m_layout.tileFrame(path->section, path->item).translated(-contentOffset());
    FileCollectionItem *item = record(*path);
    if (!item || !item->isRenaming()) {
        closeRenameField();
        return;
    }
    if (m_renameField && m_renameFieldURL != *renaming)
        closeRenameField();
    if (!m_renameField) {
        auto *field = new RenameTextField(viewport());
        field->setText(item->gridCell->renameDraft);
        field->setAlignment(Qt::AlignHCenter);
        field->setFont(GridOptions::gridFont(GridCellView::sharedOptions().textSize, QFont::Medium));
        const bool folder = item->fileItem && item->fileItem->isDirectory;
        field->setInitialSelection(folder ? RenameTextField::InitialSelection::fullName
                                          : RenameTextField::InitialSelection::stemOnly);
        field->setSplitsExtension(!folder);
        connectRenameField(field, item, &FileCollectionItem::setRenameDraft, &FileCollectionItem::commitRename,
                           &FileCollectionItem::cancelRename);
        m_renameField = field;
        m_renameFieldURL = *renaming;
    }
    const QRectF frame = item->gridCell->layout(tile.size()).renameField.translated(tile.topLeft());
    m_renameField->setGeometry(frame.toAlignedRect());
    // Scrolled out of view, the field waits hidden; the draft lives in the tile's record.
    m_renameField->setVisible(frame.intersects(QRectF(viewport()->rect())));
}

} // namespace wf
