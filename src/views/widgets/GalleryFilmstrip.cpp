/*
 * Draws the gallery's horizontal strip of thumbnails and turns clicks, chevrons and wheel turns
 * into selection, opening and scrolling. The panel passes listings and the current address down to
 * the list, whose model holds the items and whose delegate paints them from a bounded pool of
 * thumbnail records. Clicks come back up through the onTap and onRightClick callbacks, and the
 * panel applies them to the pane; the highlight moves when setCurrent is called, not on the click
 * itself. While shown, the panel also filters the application's wheel events, so a vertical wheel
 * over it scrolls sideways.
 */
#include "views/widgets/GalleryFilmstrip.h"

#include "browser/BrowserState.h"
#include "platform/TimeSource.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SymbolButton.h"
#include "views/CellRecordPool.h"
#include "views/ElidedFileName.h"
#include "views/ThumbnailViewState.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QEasingCurve>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyledItemDelegate>

#include <cmath>

namespace wf {

namespace {

// Measures of one cell. From top to bottom the height adds up to 6 + 52 + 4 + 14 + 6 = 82, and
// paint places the frame and the name by the same numbers, so they must change together. The
// kCellWidth here is the panel's constant of that name plus an inset on both sides; the name may
// fill just the panel's width.
constexpr int kInset = 6;
constexpr int kFrame = 52;
constexpr int kThumbnail = 48;
constexpr int kNameHeight = 14;
constexpr qreal kNamePixels = 10.5;
constexpr int kCellWidth = GalleryFilmstrip::kCellWidth + 2 * kInset;
constexpr int kCellHeight = kInset + kFrame + 4 + kNameHeight + kInset;
constexpr int kCellGap = 8;

// Used both to paint a name and to measure it for shortening, so that the shortened text fits the
// weight it is drawn in.
QFont nameFont(bool current)
{
    return controlFont(kNamePixels, current ? QFont::DemiBold : QFont::Normal);
}

// One count for all strips in the program, kept in step with each strip's m_wheelInstalled.
int &installedFilters()
{
    static int count = 0;
    return count;
}

} // namespace

// ---- The strip's model and cells -------------------------------------------------------

class FilmstripList::Model : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Replace this through reset, so that the view hears of the change and drops its stale
    // indexes.
    DisplayedListing items;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(items.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= items.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return items[index.row()].displayName();
        return {};
    }
    // A model reset clears the view's selection and current index; setItems puts them back
    // afterwards.
    void reset(const DisplayedListing &next)
    {
        beginResetModel();
        items = next;
        endResetModel();
    }
};

// Paints the cells and owns the thumbnail records it hands to the pool. It does not use the
// style's selection state: the highlight comes from comparing addresses with current.
class FilmstripList::Delegate : public QStyledItemDelegate
{
public:
    // What is kept for an item between paints. Nothing is renamed in the strip, so isRenaming is
    // constantly false.
    struct Record {
        ThumbnailViewState thumbnail{kThumbnail};
        bool isRenaming() const { return false; }
    };

    Delegate(FilmstripList *list)
        : QStyledItemDelegate(list)
        , m_list(list)
        , m_pool(8)
    {
    }
    // The records are plain pointers made in record(), so those still in the pool are deleted
    // here.
    ~Delegate() override
    {
        for (Record *record : m_pool.records())
            delete record;
    }

    // The address, not the row, marks the current cell, so it stays valid when a new listing moves
    // the item. It may name an item that is not in the listing; then no cell is highlighted.
    std::optional<QUrl> current;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {kCellWidth, kCellHeight}; }

    /// Enough records for the cells a strip of `width` shows, and a few either side.
    void fitPool(int width)
    {
        // The width is counted in cells plus gaps and rounded up, with four to spare: a strip 4.2
        // steps wide gets 5 + 4 = 9 records, and one of width 0 gets 4.
        const qsizetype limit = qsizetype(std::ceil(double(width) / (kCellWidth + kCellGap))) + 4;
        // The records that setLimit returns have left the pool, and this is where they are freed.
        for (Record *record : m_pool.setLimit(std::max<qsizetype>(limit, 4)))
            delete record;
    }
    qsizetype recordCount() const { return m_pool.size(); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Relies on this delegate being set on a view whose model is the strip's own Model, as the
        // FilmstripList constructor does.
        const auto *model = static_cast<const Model *>(index.model());
        if (index.row() >= model->items.size())
            return;
        const FileItem &item = model->items[index.row()];
        const bool isCurrent = current && *current == item.url;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the one-pixel outline on pixel centres, so it is not
        // smeared over two rows and stays inside the cell.
        const QRectF cell = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isCurrent) {
            QPainterPath rounded;
            rounded.addRoundedRect(cell, 8, 8);
            painter->fillPath(rounded, ControlColors::withOpacity(ControlColors::accent(), 0.22));
            painter->setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 1));
            painter->drawPath(rounded);
        }
        // paint is const, but fetching a record may create one and changes the pool.
        Record *record = const_cast<Delegate *>(this)->record(item);
        // QRect::center() counts to the last pixel, left + width - 1, so the half pixel makes up
        // for that.
        const QRectF frame(option.rect.center().x() - kFrame / 2.0 + 0.5, option.rect.top() + kInset, kFrame, kFrame);
        record->thumbnail.paint(*painter, frame);
        painter->setFont(nameFont(isCurrent));
        painter->setPen(isCurrent ? ControlColors::primary() : ControlColors::secondary());
        // With the cell's top at 0 the frame spans 6 to 58 and the name 62 to 76, which leaves the
        // inset of 6 below.
        const QRect name(option.rect.left() + kInset, int(frame.bottom()) + 4, GalleryFilmstrip::kCellWidth, kNameHeight);
        painter->drawText(name, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                          FilmstripList::shownName(item.displayName(), isCurrent));
        painter->restore();
    }

private:
    // Finds or makes the record for the item's address and brings it up to date. The change
    // callback is set before the item, so a change announced while the item is set already has a
    // listener. It just schedules a repaint, so it cannot re-enter paint, and the QPointer covers
    // a change that arrives once the list is gone.
    Record *record(const FileItem &item)
    {
        Record *record = m_pool.take(item.url, [] { return new Record; });
        record->thumbnail.setOnChange([list = QPointer<FilmstripList>(m_list)] {
            if (list)
                list->viewport()->update();
        });
        record->thumbnail.setItem(item);
        return record;
    }

    FilmstripList *m_list;
    CellRecordPool<Record> m_pool;
};

// The current name is measured in the heavier font, so the same name may be shortened more when
// its cell becomes current.
QString FilmstripList::shownName(const QString &name, bool current)
{
    return elidedFileName(name, QFontMetricsF(nameFont(current)), GalleryFilmstrip::kCellWidth);
}

FilmstripList::FilmstripList(QWidget *parent)
    : QListView(parent)
    , m_model(new Model(this))
    , m_delegate(new Delegate(this))
{
    setObjectName(QStringLiteral("galleryFilmstripList"));
    setAccessibleName(tr("Filmstrip", "Accessible name of the gallery's strip of items"));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setUniformItemSizes(true);
    setSpacing(kCellGap / 2);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    // A click on the strip leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The list's own spacing already leaves 4 above the cells, so a top margin of 8 - 8 / 2 = 4
    // brings the total to 8.
    setViewportMargins(4, 8 - kCellGap / 2, 4, 0);
    setModel(m_model);
    setItemDelegate(m_delegate);
}

FilmstripList::~FilmstripList() = default;

void FilmstripList::setItems(const DisplayedListing &items)
{
    // The reset loses the selection, so the stored address is looked up again in the new items. If
    // it is absent nothing is selected, but the address is kept and matches again once a later
    // listing contains it.
    m_model->reset(items);
    setCurrent(m_delegate->current);
}

const DisplayedListing &FilmstripList::items() const
{
    return m_model->items;
}

// Sets the painted highlight by address and the list's selection by row. The argument may be the
// delegate's own current, as setItems passes it; assigning it to itself changes nothing. The
// search stops at the first match, and a null or unlisted address clears the selection.
void FilmstripList::setCurrent(const std::optional<QUrl> &url)
{
    m_delegate->current = url;
    // The current cell is the list's selection, for screen readers.
    int row = -1;
    if (url)
        for (qsizetype at = 0; at < m_model->items.size(); ++at)
            if (m_model->items[at].url == *url) {
                row = int(at);
                break;
            }
    if (row >= 0)
        selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
    viewport()->update();
}

std::optional<QUrl> FilmstripList::current() const
{
    return m_delegate->current;
}

qsizetype FilmstripList::recordCount() const
{
    return m_delegate->recordCount();
}

// The shared path of single and double presses. The event is accepted before the cell is looked
// up, so a press between cells does not travel on to the parent.
void FilmstripList::press(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    event->accept();
    if (!index.isValid() || index.row() >= m_model->items.size())
        return;
    // A copy, because the callback changes the pane's selection and may lead to a new listing
    // while the item is still in use.
    const FileItem item = m_model->items[index.row()];
    if (event->button() == Qt::LeftButton && onTap)
        onTap(item);
    else if (event->button() == Qt::RightButton && onRightClick)
        onRightClick(item);
}

// QListView's own handler is not called, so a press does not select a cell by itself; the
// selection follows setCurrent.
void FilmstripList::mousePressEvent(QMouseEvent *event)
{
    press(event);
}

void FilmstripList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a quick pair arrives as a double click; the tap rule decides.
    press(event);
}

void FilmstripList::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

// Kept from QListView, where a drag could move the selection away from the current cell.
void FilmstripList::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void FilmstripList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Runs after the base class has handled the resize, and sizes the pool for the viewport, not
    // the whole widget.
    m_delegate->fitPool(viewport()->width());
}

// ---- The panel --------------------------------------------------------------------------

GalleryFilmstrip::GalleryFilmstrip(BrowserState *state, QWidget *parent)
    : GalleryPanelBackground(16, parent)
    , m_state(state)
    , m_time(platform::TimeSource::system())
{
    setObjectName(QStringLiteral("galleryFilmstrip"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(4);
    m_left = new SymbolButton(QStringLiteral("chevron.left"), 12, 24, this);
    m_left->setFixedSize(24, 60);
    m_left->setObjectName(QStringLiteral("filmstripPageLeft"));
    m_left->setAccessibleName(tr("Scroll Left", "Accessible name of the filmstrip's left chevron"));
    m_right = new SymbolButton(QStringLiteral("chevron.right"), 12, 24, this);
    m_right->setFixedSize(24, 60);
    m_right->setObjectName(QStringLiteral("filmstripPageRight"));
    m_right->setAccessibleName(tr("Scroll Right", "Accessible name of the filmstrip's right chevron"));
    m_list = new FilmstripList(this);
    row->addWidget(m_left);
    row->addWidget(m_list, 1);
    row->addWidget(m_right);
    connect(m_left, &QAbstractButton::clicked, this, [this] { page(-1); });
    connect(m_right, &QAbstractButton::clicked, this, [this] { page(+1); });
    m_list->onTap = [this](const FileItem &item) { tap(item); };
    m_list->onRightClick = [this](const FileItem &item) { rightClick(item); };
    // One animation serves every page step: page reads its end value while it runs, and centre
    // stops it.
    m_paging = new QPropertyAnimation(m_list->horizontalScrollBar(), "value", this);
    m_paging->setDuration(kPageDuration);
    m_paging->setEasingCurve(QEasingCurve::OutCubic);
}

GalleryFilmstrip::~GalleryFilmstrip()
{
    // The filter sits on the application object and is counted across strips, so it must be taken
    // off even if no hide event came first.
    removeWheelFilter();
}

std::chrono::nanoseconds GalleryFilmstrip::now() const
{
    return m_time ? m_time->now() : platform::bootTime();
}

void GalleryFilmstrip::setItems(const DisplayedListing &items)
{
    m_list->setItems(items);
}

void GalleryFilmstrip::setCurrent(const std::optional<QUrl> &url)
{
    m_list->setCurrent(url);
}

void GalleryFilmstrip::centre(const QUrl &url)
{
    const DisplayedListing &items = m_list->items();
    for (qsizetype at = 0; at < items.size(); ++at)
        if (items[at].url == url) {
            // A page animation still running would pull the bar away from the centred cell again.
            m_paging->stop();
            m_list->scrollTo(m_list->model()->index(int(at), 0), QAbstractItemView::PositionAtCenter);
            return;
        }
}

// Every tap selects the item, and a second tap on the same address in less than kRepeatInterval
// also opens it. Taps on A, B, A never open anything, however quick, because each one replaces the
// remembered address. The time is read first, so slow selection work does not count towards the
// interval.
void GalleryFilmstrip::tap(const FileItem &item)
{
    const std::chrono::nanoseconds at = now();
    const bool repeat = m_lastTapURL && *m_lastTapURL == item.url && at - m_lastTapTime < kRepeatInterval;
    if (m_state)
        m_state->setSelection({item.url});
    if (repeat) {
        // The open ends the pair: a third quick tap selects again rather than opening twice.
        m_lastTapURL.reset();
        if (m_state)
            m_state->open(item);
        return;
    }
    m_lastTapURL = item.url;
    m_lastTapTime = at;
}

void GalleryFilmstrip::rightClick(const FileItem &item)
{
    if (m_state)
        m_state->setSelection({item.url});
    if (onShowMenu)
        onShowMenu(item);
}

// A page is the visible width less 80, but at least 120. At width 600 a page is 520, so offset
// 1000 leads to 1520 or 480, and going back from 300 gives -220, which becomes 0. A result that is
// not finite also becomes 0; the upper end is the caller's to limit.
double GalleryFilmstrip::pageTarget(double offset, double width, int direction)
{
    const double page = std::max(width - 80, 120.0);
    const double target = offset + direction * page;
    return std::isfinite(target) && target > 0 ? target : 0;
}

void GalleryFilmstrip::page(int direction)
{
    QScrollBar *bar = m_list->horizontalScrollBar();
    // During a running animation the next step counts from its goal, so quick clicks add up: two
    // from 0 at width 600 aim at 1040. The goal is stored within the bar's range, so stepping back
    // from a maximum of 700 aims at 180. This must be read before stop(), after which the state is
    // no longer Running.
    const double offset = m_paging->state() == QAbstractAnimation::Running ? m_paging->endValue().toDouble() : bar->value();
    const int target = int(std::lround(pageTarget(offset, m_list->viewport()->width(), direction)));
    m_paging->stop();
    // The movement starts where the bar is now, not at the old goal, so an interrupted animation
    // goes on without a jump.
    m_paging->setStartValue(bar->value());
    // The bar stops at the content's end on its own.
    m_paging->setEndValue(std::min(target, bar->maximum()));
    m_paging->start();
}

// Returns a sideways copy of a mainly vertical wheel event, or null to leave the event alone.
// Angle deltas decide when they have a vertical part, otherwise pixel deltas do: an angle of (0,
// -120) becomes (-120, 0), while (100, 40) and an even (50, 50) give null. The original's sideways
// part is dropped.
std::unique_ptr<QWheelEvent> GalleryFilmstrip::redirectedWheel(const QWheelEvent &event, bool hovering)
{
    const QPoint angle = event.angleDelta();
    const QPoint pixels = event.pixelDelta();
    const int vertical = angle.y() != 0 ? angle.y() : pixels.y();
    const int horizontal = angle.y() != 0 ? angle.x() : pixels.x();
    if (!hovering || vertical == 0 || std::abs(vertical) <= std::abs(horizontal))
        return nullptr;
    return std::make_unique<QWheelEvent>(event.position(), event.globalPosition(), QPoint(pixels.y(), 0),
                                         QPoint(angle.y(), 0), event.buttons(), event.modifiers(), event.phase(),
                                         event.inverted(), event.source(), event.pointingDevice());
}

bool GalleryFilmstrip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !m_hovering)
        return GalleryPanelBackground::eventFilter(watched, event);
    // The event is taken as it first arrives, under the pointer, so it never propagates; the
    // copy sent on is horizontal and passes this filter.
    const std::unique_ptr<QWheelEvent> moved = redirectedWheel(*static_cast<QWheelEvent *>(event), true);
    // Also the way out for the copy sent below: its vertical part is 0, so it gives null here and
    // reaches the list without looping.
    if (!moved)
        return false;
    QWidget *target = m_list->viewport();
    // The event's own position belongs to whichever object received it, so the viewport's position
    // is worked out from the global one.
    const QPointF local = target->mapFromGlobal(moved->globalPosition());
    QWheelEvent delivered(local, moved->globalPosition(), moved->pixelDelta(), moved->angleDelta(), moved->buttons(),
                          moved->modifiers(), moved->phase(), moved->inverted(), moved->source(), moved->pointingDevice());
    QApplication::sendEvent(target, &delivered);
    return true;
}

void GalleryFilmstrip::installWheelFilter()
{
    // A widget can get several show events, for instance when its window is restored, so the flag
    // keeps the filter and the count to one per strip.
    if (m_wheelInstalled)
        return;
    qApp->installEventFilter(this);
    m_wheelInstalled = true;
    ++installedFilters();
}

void GalleryFilmstrip::removeWheelFilter()
{
    if (!m_wheelInstalled)
        return;
    qApp->removeEventFilter(this);
    m_wheelInstalled = false;
    --installedFilters();
}

int GalleryFilmstrip::installedWheelFilters()
{
    return installedFilters();
}

void GalleryFilmstrip::showEvent(QShowEvent *event)
{
    GalleryPanelBackground::showEvent(event);
    installWheelFilter();
}

void GalleryFilmstrip::hideEvent(QHideEvent *event)
{
    removeWheelFilter();
    // Cleared here so that a strip shown again does not start out as hovered; the next enter event
    // sets it.
    m_hovering = false;
    GalleryPanelBackground::hideEvent(event);
}

void GalleryFilmstrip::enterEvent(QEnterEvent *event)
{
    // Moving on to the list or a chevron sends this widget no leave event, so the flag holds over
    // the whole panel.
    m_hovering = true;
    GalleryPanelBackground::enterEvent(event);
}

void GalleryFilmstrip::leaveEvent(QEvent *event)
{
    m_hovering = false;
    GalleryPanelBackground::leaveEvent(event);
}

} // namespace wf
