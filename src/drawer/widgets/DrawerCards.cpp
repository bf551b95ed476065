/*
 * Builds the cards the Drawer shows: the Shelf card, the recent files, and a folder's rows with a
 * drop zone under them. The cards hold no file state of their own beyond the recent list they are
 * handed: they read DrawerService or the shared ShelfService and redraw when its signals fire.
 * Clicks go back to DrawerService through drawerRowClick(), whose highlight change returns as a
 * signal that relights the rows. Drops go to ShelfDrop or DrawerDrop, and the lists change only
 * when the services report it. In the folder card, rows exist only for the part in view, so
 * whatever scrolls or resizes it has to end in DrawerFolderRows::refresh().
 */
#include "drawer/widgets/DrawerCards.h"

#include "drawer/DrawerLayout.h"
#include "drawer/DrawerService.h"
#include "drawer/DrawerTree.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/DrawerControls.h"
#include "drawer/widgets/DrawerDragSource.h"
#include "drawer/widgets/ShelfIsland.h"
#include "operations/DrawerDrop.h"
#include "operations/ShelfDrop.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QMimeData>
#include <QtCore/QVariantAnimation>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

namespace wf {

namespace {

constexpr double kCardRadius = 24;

// Changes one role in a copy of the label's own palette, so its other colours stay as they are.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// The returned closure outlives this call and perhaps the list `item` came from, so it holds its
// own copy of the URL. The service is held through a QPointer, which turns null when the service
// is destroyed; a late click then does nothing.
std::function<void()> drawerRowClick(DrawerService &drawer, const FileItem &item, bool entersFolders)
{
    const QUrl url = item.url;
    QPointer<DrawerService> service(&drawer);
    // Both conditions are needed: Recents passes false, so a folder listed there is highlighted
    // and previewed like a file.
    if (entersFolders && item.isBrowsableFolder())
        return [service, url] {
            if (service)
                service->showFolder(url);
        };
    return [service, url] {
        if (!service)
            return;
        service->setHighlighted(url);
        service->quickLook(url);
    };
}

// ---- Shelf card -------------------------------------------------------------------------------

DrawerShelfModule::DrawerShelfModule(DrawerService &drawer, QWidget *parent)
    : SolidSurface(AnyInsettableShape::roundedRectangle(kCardRadius), false, parent)
{
    setObjectName(QStringLiteral("drawer.shelf"));
    setAcceptDrops(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    auto *tray = new QLabel(this);
    tray->setFixedSize(36, 36);
    tray->setAlignment(Qt::AlignCenter);
    tray->setPixmap(symbolPixmap(QStringLiteral("tray.full.fill"), 16, ControlColors::accent(), devicePixelRatioF(), true));
    row->addWidget(tray);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    //: Drawer: title of the Shelf card
    auto *title = new QLabel(tr("Shelf"), this);
    title->setFont(drawerFont(this, 13, QFont::DemiBold));
    texts->addWidget(title);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setFont(drawerFont(this, 11));
    setTextColor(m_summary, ControlColors::secondary());
    texts->addWidget(m_summary);
    row->addLayout(texts, 1);
    m_source = new DrawerDragSource(drawer, this);
    // The empty handler makes a click on the card do nothing; the source is here for dragging
    // alone.
    m_source->setOnClick([] {});
    setAccessibleName(title->text());
    // The signal tells only of later changes, so follow() also runs once by hand to fill the card
    // and set its first visibility.
    connect(&ShelfService::shared(), &ShelfService::itemsChanged, this, &DrawerShelfModule::follow);
    follow();
}

QList<QUrl> DrawerShelfModule::draggedURLs()
{
    QList<QUrl> urls;
    // Skipping keeps the order of the rest: with A, B and C on the Shelf and B missing, the drag
    // carries A, C.
    for (const ShelfService::Item &item : ShelfService::shared().items()) {
        if (!item.isMissing)
            urls.append(item.url);
    }
    return urls;
}

QString DrawerShelfModule::summaryText() const
{
    return m_summary->text();
}

// Brings the text, the drag's URLs and the visibility in line with the Shelf in one go. An item
// turning missing or ordinary again also arrives through itemsChanged(), so the URLs handed to the
// drag source follow that too.
void DrawerShelfModule::follow()
{
    const ShelfService &shelf = ShelfService::shared();
    //: Drawer: after the Shelf's summary on its card
    m_summary->setText(shelf.summary() + tr(" · drag to drop all"));
    setAccessibleDescription(m_summary->text());
    m_source->setUrls(draggedURLs());
    // Visibility goes by all items, missing ones included: a Shelf holding only missing files
    // still shows the card, with nothing in its drag list.
    setVisible(!shelf.items().isEmpty());
}

void DrawerShelfModule::dragEnterEvent(QDragEnterEvent *event)
{
    acceptShelfDrag(event);
}

void DrawerShelfModule::dragMoveEvent(QDragMoveEvent *event)
{
    acceptShelfDrag(event);
}

void DrawerShelfModule::dropEvent(QDropEvent *event)
{
    // The drag is checked again at the drop itself, and its data reaches the Shelf only when that
    // check passes.
    if (!acceptShelfDrag(event))
        return;
    ShelfDrop::receive(*event->mimeData());
}

// ---- Recents card -----------------------------------------------------------------------------

QString DrawerRecentsModule::emptyText()
{
    //: Drawer: note of the Recents card while it has no files
    return tr("Files you open, save or download show here.");
}

DrawerRecentsModule::DrawerRecentsModule(DrawerService &drawer, QWidget *parent)
    : SolidSurface(AnyInsettableShape::roundedRectangle(kCardRadius), false, parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.recents"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 10, 0, 10);
    m_stack->setSpacing(2);
    //: Drawer: header of the recent files
    auto *header = new DrawerHeader(tr("Recents"), this);
    header->setContentsMargins(16, 0, 16, 4);
    setAccessibleName(header->text());
    m_stack->addWidget(header);
    // The stretch stays the last entry of the layout and the header the first. rebuild() counts on
    // both when it works out where to insert.
    m_stack->addStretch();
    connect(&drawer, &DrawerService::highlightedChanged, this, &DrawerRecentsModule::followHighlight);
    rebuild();
}

void DrawerRecentsModule::setItems(const QList<FileItem> &items)
{
    // An equal list keeps the present rows; without this, each repeated call would throw them away
    // and build new ones.
    if (m_items == items)
        return;
    m_items = items;
    rebuild();
}

// Replaces everything between the header and the stretch. m_content holds each widget put there,
// the note or the rows, so that the next pass can remove it; m_rows holds the file rows alone, for
// followHighlight().
void DrawerRecentsModule::rebuild()
{
    // A row may be running its click now: the old parts leave the layout at once and go later.
    for (QWidget *widget : std::as_const(m_content)) {
        m_stack->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    m_content.clear();
    m_rows.clear();
    if (m_items.isEmpty()) {
        auto *note = new DrawerNote(QStringLiteral("clock"), emptyText(), this);
        note->setContentsMargins(10, 0, 10, 0);
        // count() - 1 is the place just before the stretch. With only header and stretch the count
        // is 2, so the first widget goes in at 1; the count is then 3 and the next goes in at 2,
        // which keeps the rows in list order.
        m_stack->insertWidget(m_stack->count() - 1, note);
        m_content.append(note);
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Only the front of the list gets rows, while m_items keeps all that was handed in.
    const qsizetype count = std::min<qsizetype>(m_items.size(), DrawerLimits::kRecentFiles);
    for (qsizetype i = 0; i < count; ++i) {
        const FileItem &item = m_items.at(i);
        auto *row = new DrawerFileRow(m_drawer, this);
        row->setLook({item, drawerFileDetail(item, true, now), QString(), m_drawer.highlighted() == item.url, i % 2 == 1},
                     drawerRowClick(m_drawer, item, false));
        m_stack->insertWidget(m_stack->count() - 1, row);
        m_content.append(row);
        m_rows.append(row);
    }
}

void DrawerRecentsModule::followHighlight()
{
    for (DrawerFileRow *row : std::as_const(m_rows)) {
        // With nothing highlighted the comparison is false for every row, so this pass also clears
        // the old highlight.
        const bool lit = m_drawer.highlighted() == row->item().url;
        row->setHighlighted(lit);
        if (lit)
            row->announceFocus();
    }
}

// ---- Drop zone ----------------------------------------------------------------------------------

QString DrawerDropZone::text()
{
    //: Drawer: the drop area under a folder's files
    return tr("Drop files here to save them in this folder.");
}

DrawerDropZone::DrawerDropZone(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("drawer.dropZone"));
    setAccessibleName(text());
    setFixedHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setDuration(int(kShelfDefaultAnimation.count()));
    m_animation->setEasingCurve(kShelfDefaultEasing);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        // The fixed height follows the progress, so the layout around the zone moves along with
        // each step: 64 px at 0, 80 at 0.5, 96 at 1. sizeHint() uses the same formula and must
        // stay in step with it.
        setFixedHeight(int(std::lround(64 + 32 * m_progress)));
        update();
    });
}

// Starts from the current progress rather than from an end, so turning back halfway does not jump:
// a drag that leaves at 0.4 runs from 0.4 down to 0.
void DrawerDropZone::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(targeted ? 1.0 : 0.0);
    m_animation->start();
}

QSize DrawerDropZone::sizeHint() const
{
    return {200, int(std::lround(64 + 32 * m_progress))};
}

void DrawerDropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Blends two colours channel by channel, alpha included, by the progress: 0 gives `from`, 1
    // gives `to`. Both are turned into RGB first, so that the channels read are those of the same
    // colour model.
    const auto mix = [this](const QColor &from, const QColor &to) {
        const QColor a = from.toRgb();
        const QColor b = to.toRgb();
        const double p = m_progress;
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * p), float(a.greenF() + (b.greenF() - a.greenF()) * p),
                                float(a.blueF() + (b.blueF() - a.blueF()) * p), float(a.alphaF() + (b.alphaF() - a.alphaF()) * p));
    };
    const QColor accent = ControlColors::accent();
    // The inset is half the 1.5 px pen, as the stroke is centred on the outline; without it the
    // outer half would be cut off at the widget's edge.
    const QRectF well = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setBrush(ControlColors::withOpacity(accent, 0.12 * m_progress));
    QPen border(mix(ControlColors::withOpacity(ControlColors::tertiary(), 0.6), accent), 1.5);
    // Qt measures dashes in pen widths, so dividing by 1.5 gives dashes of 5 px and gaps of 4 px.
    // A change of pen width has to change the divisors too.
    border.setDashPattern({5 / 1.5, 4 / 1.5});
    painter.setPen(border);
    painter.drawRoundedRect(well, 14, 14);

    const QColor foreground = mix(ControlColors::secondary(), accent);
    const int symbolSize = m_progress >= 0.5 ? 20 : 16;
    const QPixmap symbol = symbolPixmap(QStringLiteral("square.and.arrow.down"), symbolSize, foreground, devicePixelRatioF());
    const QFont font = drawerFont(this, 11.5);
    const QRectF textArea(12, 0, width() - 24, height());
    // Measured with the same width, font and flags as the drawText() call below, so the text wraps
    // there as it was measured here.
    const QRectF textBounds = QFontMetricsF(font).boundingRect(textArea, Qt::AlignHCenter | Qt::TextWordWrap, text());
    const QSizeF symbolSizeF = symbol.deviceIndependentSize();
    // Symbol, a 6 px gap and text are centred as one block. For a symbol 16 px high and text 14 px
    // high the total is 36, so in a 64 px zone the block starts at 14. The pixmap's
    // device-independent size keeps this right on scaled screens.
    const double total = symbolSizeF.height() + 6 + textBounds.height();
    const double top = (height() - total) / 2;
    painter.drawPixmap(QPointF((width() - symbolSizeF.width()) / 2, top), symbol);
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRectF(textArea.left(), top + symbolSizeF.height() + 6, textArea.width(), textBounds.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, text());
}

// ---- Folder rows ----------------------------------------------------------------------------------

DrawerFolderRows::DrawerFolderRows(DrawerService &drawer, QWidget *parent)
    : QWidget(parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.folderRows"));
}

QList<DrawerFileRow *> DrawerFolderRows::madeRows() const
{
    return m_pool;
}

// A scroll area scrolls by moving its content widget, so a move means that other rows have come
// into view.
void DrawerFolderRows::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    refresh();
}

void DrawerFolderRows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

// A parent that grows or shrinks shows more or fewer rows even when this widget keeps its own
// size. The event is only observed and goes on to its receiver.
bool DrawerFolderRows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

// Works out which items are in view and binds the pooled rows to them. A pool row belongs to no
// fixed item: after scrolling, the same widget may show another file, so geometry, look and click
// are set anew on each pass.
void DrawerFolderRows::refresh()
{
    // The parent is watched from here because the folder card creates this widget without one. The
    // property on the parent keeps later passes from installing the filter again.
    if (parentWidget() && !parentWidget()->property("wf.drawerRowsWatched").toBool()) {
        parentWidget()->installEventFilter(this);
        parentWidget()->setProperty("wf.drawerRowsWatched", true);
    }
    const QList<FileItem> &items = m_drawer.folderItems();
    const int viewHeight = parentWidget() ? parentWidget()->height() : height();
    // y() is negative once scrolled, so -y() is the first visible pixel of the content.
    const int top = std::max(0, -y());
    const qsizetype first = std::min<qsizetype>(items.size(), top / DrawerFileRow::kHeight);
    // Rounds up so that a partly visible last row counts. If rows were 40 px high, a 100 px view
    // scrolled by 50 would give first = 50 / 40 = 1 and last = (50 + 100 + 39) / 40 = 4: rows 1 to
    // 3, covering 40 to 160. Both ends are capped at the item count, so an empty folder needs no
    // rows.
    const qsizetype last = std::min<qsizetype>(items.size(), (top + viewHeight + DrawerFileRow::kHeight - 1) / DrawerFileRow::kHeight);
    const qsizetype needed = last - first;
    while (m_pool.size() < needed)
        m_pool.append(new DrawerFileRow(m_drawer, this));
    // A row may be running its click right now: it goes once the event is over.
    while (m_pool.size() > needed) {
        DrawerFileRow *spare = m_pool.takeLast();
        spare->hide();
        spare->deleteLater();
    }
    // One reading of the clock for every row of this pass.
    const QDateTime now = QDateTime::currentDateTime();
    const std::optional<QUrl> &highlighted = m_drawer.highlighted();
    for (qsizetype i = first; i < last; ++i) {
        const FileItem &item = items.at(i);
        DrawerFileRow *row = m_pool.at(i - first);
        // Position and stripe come from the item's index, not the pool's, so a file keeps its
        // place and shade whichever widget shows it.
        row->setGeometry(0, int(i) * DrawerFileRow::kHeight, width(), DrawerFileRow::kHeight);
        row->setLook({item, drawerFileDetail(item, false, now), QString(), highlighted == item.url, i % 2 == 1},
                     drawerRowClick(m_drawer, item, true));
        row->show();
    }
}

// ---- Folder card ----------------------------------------------------------------------------------

DrawerFolderModule::DrawerFolderModule(DrawerService &drawer, QWidget *parent)
    : SolidSurface(AnyInsettableShape::roundedRectangle(kCardRadius), false, parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.folder"));
    // The card takes the drops, not the zone, which only shows the state; a drag may be let go
    // anywhere on the card.
    setAcceptDrops(true);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 10, 0, 10);
    stack->setSpacing(8);
    m_rows = new DrawerFolderRows(drawer);
    m_scroll = new HuggingScroll(m_rows, 0.0, this);
    stack->addWidget(m_scroll);
    m_zone = new DrawerDropZone(this);
    auto *zoneRow = new QHBoxLayout;
    zoneRow->setContentsMargins(10, 0, 10, 0);
    zoneRow->addWidget(m_zone);
    stack->addLayout(zoneRow);
    stack->addStretch();
    connect(&drawer, &DrawerService::folderItemsChanged, this, &DrawerFolderModule::followItems);
    connect(&drawer, &DrawerService::folderChanged, this, &DrawerFolderModule::followItems);
    connect(&drawer, &DrawerService::highlightedChanged, this, &DrawerFolderModule::followHighlight);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_rows, &DrawerFolderRows::refresh);
    followItems();
}

// Sets the full content height although few rows exist, so that the scroll range matches the whole
// folder. An empty folder gets height 0 and leaves just the drop zone.
void DrawerFolderModule::followItems()
{
    // A screen reader hears the card as the folder it lists.
    setAccessibleName(m_drawer.folder() ? DrawerTree::displayName(*m_drawer.folder()) : QString());
    const qsizetype count = m_drawer.folderItems().size();
    const int height = int(count) * DrawerFileRow::kHeight;
    m_rows->setFixedHeight(height);
    m_scroll->setContentHeight(double(height));
    // Needed besides the resize: when the new items are as many as the old ones the height stays
    // the same, and no resize event would rebind the rows.
    m_rows->refresh();
}

// The order matters: scroll to the item, refresh so that it has a row, then announce that row.
// Announced earlier, an item outside the view would have no row to speak for it. An item that is
// not in this folder leaves the scroll position alone.
void DrawerFolderModule::followHighlight()
{
    const std::optional<QUrl> &highlighted = m_drawer.highlighted();
    if (highlighted) {
        const QList<FileItem> &items = m_drawer.folderItems();
        const auto found = std::find_if(items.cbegin(), items.cend(), [&](const FileItem &item) { return item.url == *highlighted; });
        if (found != items.cend()) {
            const int index = int(found - items.cbegin());
            // The rectangle is computed from the index because the item's row may not exist yet.
            m_scroll->reveal(QRect(0, index * DrawerFileRow::kHeight, m_rows->width(), DrawerFileRow::kHeight));
        }
    }
    m_rows->refresh();
    if (highlighted) {
        for (DrawerFileRow *row : m_rows->madeRows()) {
            if (row->item().url == *highlighted)
                row->announceFocus();
        }
    }
}

void DrawerFolderModule::setDropTargeted(bool targeted)
{
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    m_zone->setTargeted(targeted);
}

void DrawerFolderModule::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Any data with at least one format lights the zone; whether it can be stored is decided at
    // the drop.
    if (!data || data->formats().isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void DrawerFolderModule::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void DrawerFolderModule::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTargeted(false);
    event->accept();
}

void DrawerFolderModule::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the zone has to be put to rest here, whatever the
    // outcome.
    setDropTargeted(false);
    const QMimeData *data = event->mimeData();
    const Qt::DropAction action = data ? DrawerDrop::accept(m_drawer, *data, event->possibleActions()) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The action carried out may differ from the proposed one, so it is set explicitly before
    // accepting; the drag's source is told this action.
    event->setDropAction(action);
    event->accept();
}

} // namespace wf
