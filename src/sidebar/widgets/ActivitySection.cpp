/*
 * Turns a list of recently used files into header and item rows, paints them in a rounded list and
 * passes clicks, double clicks and right clicks on items to the actions. setItems() is where data
 * enters: it rebuilds the model and picks one of three stacked pages. The delegate and the view
 * are friends of the section and read its list, actions, hovered row and icons directly. Painting
 * also drives icon loading: a row drawn without an icon starts a lookup, and its answer fills the
 * section's cache and repaints the list.
 */
#include "sidebar/widgets/ActivitySection.h"

#include "model/MountTable.h"
#include "model/icons/FileIcons.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/RelativeDate.h"
#include "platform/UserFolders.h"
#include "sidebar/FileIconLookup.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QStyledItemDelegate>

#include <cmath>

namespace wf {

namespace {

constexpr int kPadding = 12;
constexpr int kHeaderTop = 12;
constexpr int kHeaderBottom = 5;
constexpr int kHeaderLineGap = 8;
// Counted above and below the contents, so it adds 14 to a row's height.
constexpr int kRowPaddingY = 7;
constexpr int kRowSpacing = 10;
constexpr int kTextGap = 1;
constexpr int kDateGap = 6;
constexpr double kIconRadius = 4;

// One function-local static shared by all sections. It is returned by reference so that
// setClockForTesting() can assign to it, and it holds an empty function until then, which now()
// checks for.
std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> installed;
    return installed;
}

QFont headerFont()
{
    return controlFont(10, QFont::DemiBold);
}
QFont nameFont()
{
    return controlFont(12.5, QFont::Medium);
}
QFont folderFont()
{
    return controlFont(10.5);
}
QFont dateFont()
{
    return controlFont(11);
}

} // namespace

/// The list's rows: each date group's header, then its items.
class RecentListModel : public QAbstractListModel
{
public:
    // A header entry carries only its title; an item entry leaves the title empty and fills the
    // rest.
    struct Entry {
        bool header = false;
        QString title;
        FileItem item;
        // Set for an item that has another item after it in its group: in a group of three, the
        // first two have it and the last does not.
        bool divider = false;
        QString folder; ///< the folder line, worked out once rather than at every paint
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces every row in a full model reset, so indexes and row numbers taken before the call
    // no longer apply. The mount table and the home path are read once and reused for all rows.
    void setGroups(const QList<RecentDateGroup> &groups)
    {
        beginResetModel();
        m_entries.clear();
        const std::vector<MountEntry> mounts = MountTable::shared().entries();
        const QString home = platform::homeFolderPath();
        for (const RecentDateGroup &group : groups) {
            m_entries.append(Entry{true, group.title, {}, false, {}});
            for (qsizetype i = 0; i < group.items.size(); ++i) {
                const FileItem &item = group.items.at(i);
                m_entries.append(Entry{false, {}, item, i + 1 < group.items.size(), recentFolderText(item.url, home, mounts)});
            }
        }
        endResetModel();
    }

    // Does no range check of its own: callers pass a row from a valid index or from a loop up to
    // rowCount().
    const Entry &entry(int row) const { return m_entries.at(row); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    // Gives out text alone. The delegate does not go through here but reads the whole entry with
    // entry().
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_entries.size())
            return {};
        const Entry &e = m_entries.at(index.row());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return e.header ? e.title : platform::displayText(e.item.name);
        return {};
    }
    // Headers stay enabled but cannot be selected. Being enabled, they can still be clicked, which
    // is why the click handlers test the header flag themselves.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return m_entries.at(index.row()).header ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

private:
    QList<Entry> m_entries;
};

/// Draws the header and item rows.
class RecentRowDelegate : public QStyledItemDelegate
{
public:
    RecentRowDelegate(ActivitySection *section, RecentListModel *model)
        : QStyledItemDelegate(section)
        , m_section(section)
        , m_model(model)
    {
    }

    // Worked out from the stored setting at each call, so sizeHint() and paintItem() follow the
    // same value.
    static int iconSide() { return recentRowIconSize(storedIconSize()); }

    // Leaves the width at 0, since the list stretches its rows across the viewport. An item is as
    // tall as the larger of icon and text: with a 28 icon and 32 of text it takes 32 + 14 = 46,
    // and 47 with a divider, whose extra pixel is added after rounding up.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const RecentListModel::Entry &e = m_model->entry(index.row());
        if (e.header)
            return QSize(0, int(std::ceil(kHeaderTop + QFontMetricsF(headerFont()).height() + kHeaderBottom)));
        const double text = QFontMetricsF(nameFont()).height() + kTextGap + QFontMetricsF(folderFont()).height();
        return QSize(0, int(std::ceil(std::max<double>(iconSide(), text) + 2 * kRowPaddingY)) + (e.divider ? 1 : 0));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const RecentListModel::Entry &e = m_model->entry(index.row());
        // The view uses one painter for all rows, so the clip, pen, brush and font set here must
        // be undone by restore() before the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Rows stay inside the list's rounded outline.
        if (const QWidget *viewport = m_section->m_list->viewport()) {
            QPainterPath outline;
            outline.addRoundedRect(QRectF(viewport->rect()), ActivitySection::kListRadius, ActivitySection::kListRadius);
            painter->setClipPath(outline, Qt::IntersectClip);
        }
        if (e.header)
            paintHeader(painter, option.rect, e.title);
        else
            paintItem(painter, option.rect, e, index.row());
        painter->restore();
    }

private:
    // Draws the title, then a thin line from its end to the right padding. In a row 300 wide the
    // usable span is 12 to 288, and a title 60 wide puts the start of the line at 12 + 60 + 8 =
    // 80.
    void paintHeader(QPainter *painter, const QRect &rect, const QString &title) const
    {
        const QFontMetricsF metrics(headerFont());
        const QString text = title.toUpper();
        const QRectF line(rect.left() + kPadding, rect.top() + kHeaderTop, rect.width() - 2 * kPadding, metrics.height());
        painter->setFont(headerFont());
        painter->setPen(ControlColors::secondary());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text);
        const double start = line.left() + metrics.horizontalAdvance(text) + kHeaderLineGap;
        // A title that fills the row leaves no room, and the line is dropped rather than drawn
        // with a negative width.
        if (start < line.right()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ControlColors::withOpacity(ControlColors::separator(), 0.5));
            // The y position is rounded to a whole number so that antialiasing does not spread the
            // line over two pixel rows.
            painter->drawRect(QRectF(start, std::round(line.center().y()), line.right() - start, 1));
        }
    }

    // Paints from back to front: band, divider, icon, date, then the two text lines. The date
    // comes before the text because its width decides how much room the name and folder get.
    void paintItem(QPainter *painter, const QRect &rect, const RecentListModel::Entry &e, int row) const
    {
        const QUrl &url = e.item.url;
        // The band leaves out the divider's pixel, so highlight, icon and text are centred the
        // same way in rows with and without one.
        const QRectF band(rect.left(), rect.top(), rect.width(), rect.height() - (e.divider ? 1 : 0));
        // Selection wins over hover. It is asked of the actions through the section, as the view
        // itself keeps no selection.
        if (m_section->isSelected(url)) {
            painter->fillRect(band, ControlColors::withOpacity(ControlColors::accent(), 0.2));
        } else if (m_section->hoveredRow() == row) {
            painter->fillRect(band, ControlColors::withOpacity(ControlColors::selectionInactive(), 0.55));
        }
        if (e.divider) {
            // QRect::bottom() is the last row of pixels inside the rectangle, so this falls
            // exactly on the pixel the band left free.
            painter->fillRect(QRectF(rect.left() + kPadding, rect.bottom(), rect.width() - kPadding, 1),
                              ControlColors::withOpacity(ControlColors::separator(), 0.35));
        }

        const int side = iconSide();
        // Centred by height: a 28 icon in a band 46 high starts 23 - 14 = 9 below its top.
        const QRectF square(band.left() + kPadding, band.center().y() - side / 2.0, side, side);
        // This call may start a lookup. Until the answer arrives the rounded square below stands
        // in for the icon.
        if (const std::optional<IconImage> icon = m_section->iconFor(url)) {
            painter->drawPixmap(square.topLeft(), cellIconPixmap(*icon, side, m_section->devicePixelRatioF()));
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ThemeService::controlStyle());
            painter->drawRoundedRect(square, kIconRadius, kIconRadius);
        }

        double right = band.right() - kPadding;
        // An item without a date leaves `right` at the padding, so its name can use the full
        // width.
        if (const std::optional<QDateTime> date = recentItemDate(e.item)) {
            const QString text = platform::relativeDateText(*date, ActivitySection::now());
            const QFontMetricsF metrics(dateFont());
            const double width = metrics.horizontalAdvance(text);
            painter->setFont(dateFont());
            painter->setPen(ControlColors::secondary());
            // The rectangle is one unit wider than the measured text, which leaves slack for
            // rounding.
            painter->drawText(QRectF(right - width, band.top(), width + 1, band.height()), Qt::AlignRight | Qt::AlignVCenter,
                              text);
            right -= width + kDateGap;
        }

        const double left = square.right() + kRowSpacing;
        // In a very narrow row the date and icon can meet or overlap; the text width then stops at
        // 0 instead of turning negative.
        const double width = std::max(0.0, right - left);
        const QFontMetricsF nameMetrics(nameFont());
        const QFontMetricsF folderMetrics(folderFont());
        // Centres the two lines as one block: with heights 16 and 13 and the gap of 1, the block
        // is 30 high and starts at 23 - 15 = 8 in a band of 46.
        double y = band.center().y() - (nameMetrics.height() + kTextGap + folderMetrics.height()) / 2;
        painter->setFont(nameFont());
        painter->setPen(ControlColors::primary());
        // Eliding in the middle keeps both the start of a long name and its extension readable.
        painter->drawText(QRectF(left, y, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(platform::displayText(e.item.name), Qt::ElideMiddle, width));
        y += nameMetrics.height() + kTextGap;
        painter->setFont(folderFont());
        painter->setPen(ControlColors::secondary());
        painter->drawText(QRectF(left, y, width, folderMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          folderMetrics.elidedText(e.folder, Qt::ElideMiddle,
                                                   width));
    }

    ActivitySection *m_section;
    RecentListModel *m_model;
};

/// The list on its rounded background, asking for item menus at the row under the pointer.
class RecentListView : public QListView
{
public:
    RecentListView(ActivitySection *section, RecentListModel *model)
        : QListView(section)
        , m_section(section)
        , m_model(model)
    {
    }

protected:
    // Paints in three layers: the rounded fill, the rows from the base class, then the border, so
    // that row highlights cannot cover the outline.
    void paintEvent(QPaintEvent *event) override
    {
        // Inset by half the 0.5 pen width, so the whole stroke lies inside the viewport.
        const QRectF outline = QRectF(viewport()->rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        {
            // The inner scope ends this painter before QListView::paintEvent() opens its own,
            // because a widget can have only one active painter at a time.
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ControlColors::withOpacity(ThemeService::windowStyle(), 0.6));
            painter.drawRoundedRect(outline, ActivitySection::kListRadius, ActivitySection::kListRadius);
        }
        QListView::paintEvent(event);
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::separator(), 0.32), 0.5));
        painter.drawRoundedRect(outline, ActivitySection::kListRadius, ActivitySection::kListRadius);
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        const QModelIndex index = indexAt(event->pos());
        // Accepted before the row is checked, so a right click on a header or on empty space ends
        // here and does not travel on to the parent widget.
        event->accept();
        if (index.isValid() && !m_model->entry(index.row()).header)
            m_section->m_actions.showMenu(m_model->entry(index.row()).item.url);
    }

private:
    ActivitySection *m_section;
    RecentListModel *m_model;
};

ActivitySection::ActivitySection(StartItemActions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_stack(new QStackedLayout(this))
    , m_loading(new QWidget(this))
    , m_empty(new QLabel(this))
    , m_model(new RecentListModel(this))
{
    setObjectName(QStringLiteral("activitySection"));
    // Created in the body and not in the initializer list because it needs m_model, which is
    // declared after m_list and so is initialized later.
    m_list = new RecentListView(this, m_model);
    m_list->setObjectName(QStringLiteral("recentList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new RecentRowDelegate(this, m_model));
    m_list->setFrameShape(QFrame::NoFrame);
    // The view's own selection and focus are switched off; the selection lives behind the actions,
    // and the delegate paints it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, move events arrive only while a button is held, and the hovered row would
    // not follow the pointer.
    m_list->setMouseTracking(true);
    // With the viewport's fill off and a transparent base colour, the corners outside the rounded
    // outline show what lies behind the list.
    m_list->viewport()->setAutoFillBackground(false);
    // Mouse events go to the viewport and not to the list, so the filter for hovering has to sit
    // there.
    m_list->viewport()->installEventFilter(this);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    QPalette transparent = m_list->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(transparent);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && !m_model->entry(index.row()).header)
            m_actions.select(m_model->entry(index.row()).item.url);
    });
    // The first click of a double click has already gone through the handler above, so an item is
    // selected before it is opened.
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && !m_model->entry(index.row()).header)
            m_actions.open(m_model->entry(index.row()).item.url);
    });

    m_loading->setObjectName(QStringLiteral("recentLoading"));
    m_loading->setMinimumHeight(kMinimumStateHeight);
    auto *loadingRow = new QHBoxLayout(m_loading);
    loadingRow->addStretch();
    loadingRow->addWidget(new SmallSpinner(m_loading));
    //: Start page: the Recent section while its first list is being read
    auto *loadingText = new QLabel(tr("Loading recent items…"), m_loading);
    loadingText->setFont(controlFont(11));
    loadingRow->addWidget(loadingText);
    loadingRow->addStretch();

    m_empty->setObjectName(QStringLiteral("recentEmpty"));
    //: Start page: the Recent section with nothing recently used
    m_empty->setText(tr("No recent items yet"));
    m_empty->setFont(controlFont(12));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(kMinimumStateHeight);

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_list);
    // Matches the initial value of m_display, so page and state agree before the first setItems().
    m_stack->setCurrentWidget(m_empty);

    // The labels hold their colour in a palette, which has to be set again for a new theme; the
    // list looks its colours up while painting and needs only a repaint. The captured label
    // belongs to m_loading and lives as long as the section's pages.
    const auto recolor = [this, loadingText] {
        for (QLabel *label : {loadingText, m_empty}) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ControlColors::secondary());
            label->setPalette(palette);
        }
        m_list->viewport()->update();
    };
    recolor();
    followTheme(this, recolor);
}

ActivitySection::~ActivitySection() = default;

void ActivitySection::setClockForTesting(std::function<QDateTime()> now)
{
    clock() = std::move(now);
}

QDateTime ActivitySection::now()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

// Every call rebuilds the rows, but m_icons is kept, so items that appear again have their icon at
// the first paint.
void ActivitySection::setItems(const QList<FileItem> &items, bool isLoading)
{
    // The old number refers to rows that are about to be replaced. The next mouse move sets it
    // again.
    m_hoveredRow = -1;
    if (items.isEmpty()) {
        m_display = isLoading ? Display::loading : Display::empty;
        m_model->setGroups({});
        m_stack->setCurrentWidget(isLoading ? m_loading : static_cast<QWidget *>(m_empty));
    } else {
        m_display = Display::list;
        // Grouping reads the same clock as the date texts in paintItem(), so headers and dates
        // agree under a test clock too.
        m_model->setGroups(recentDateGroups(items, now()));
        m_stack->setCurrentWidget(m_list);
    }
    // sizeHint() depends on the page and on the rows, so the surrounding layout has to ask again.
    updateGeometry();
}

QList<ActivitySection::Row> ActivitySection::rows() const
{
    QList<Row> rows;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const RecentListModel::Entry &e = m_model->entry(i);
        if (e.header)
            rows.append(Row{true, e.title.toUpper(), {}, false});
        else
            rows.append(Row{false, platform::displayText(e.item.name), e.item.url, e.divider});
    }
    return rows;
}

// The selection is not part of the model, so no model signal announces a change and the viewport
// is repainted by hand.
void ActivitySection::refreshSelection()
{
    m_list->viewport()->update();
}

bool ActivitySection::isSelected(const QUrl &url) const
{
    return m_actions.selected(url);
}

// Runs during painting, so it must return at once. It tries the section's own icons, then the
// shared cache, and only then starts a lookup and returns nothing for now.
std::optional<IconImage> ActivitySection::iconFor(const QUrl &url)
{
    if (const auto found = m_icons.constFind(url); found != m_icons.cend())
        return *found;
    // The shared cache is asked with the canonical URL, while m_icons and m_asked are keyed by the
    // URL as the row holds it.
    if (std::optional<IconImage> cached = FileIcons::cachedIcon(platform::canonicalUrl(url))) {
        m_icons.insert(url, *cached);
        return cached;
    }
    // Rows repaint often, on each hover change for instance; this set keeps one pending lookup per
    // URL instead of one per paint.
    if (m_asked.contains(url))
        return std::nullopt;
    m_asked.insert(url);
    const QPointer<ActivitySection> self(this);
    platform::whenFinished(fileIcon(url), this, [self, url](const IconImage &icon) {
        if (!self)
            return;
        // Removed before the visibility check, so that an answer dropped below does not block a
        // later request.
        self->m_asked.remove(url);
        // A row that scrolled away meanwhile asks again, from the cache, when it comes back.
        const QRect visible = self->m_list->viewport()->rect();
        // The row is searched for by URL and not remembered by number, because setItems() may have
        // replaced the rows while the lookup ran. If the item is gone, nothing is stored.
        for (int row = 0; row < self->m_model->rowCount(); ++row) {
            const RecentListModel::Entry &e = self->m_model->entry(row);
            if (e.header || e.item.url != url)
                continue;
            // visualRect() is in viewport coordinates, so it can be compared with the viewport's
            // rectangle directly.
            if (self->m_list->visualRect(self->m_model->index(row)).intersects(visible)) {
                self->m_icons.insert(url, icon);
                self->m_list->viewport()->update();
                Q_EMIT self->iconArrived(url);
            }
            return;
        }
    });
    return std::nullopt;
}

// Moves within one row end at the check, so the list repaints only when the pointer changes rows.
void ActivitySection::setHoveredRow(int row)
{
    if (row == m_hoveredRow)
        return;
    m_hoveredRow = row;
    m_list->viewport()->update();
}

// Only watches: the result comes from the base class, so the viewport still handles the events
// itself.
bool ActivitySection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QModelIndex index = m_list->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            // Headers and the space below the last row count as no row.
            setHoveredRow(index.isValid() && !m_model->entry(index.row()).header ? index.row() : -1);
        } else if (event->type() == QEvent::Leave) {
            setHoveredRow(-1);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The list page asks for the height of all its rows together: a header of 30 and items of 47 and
// 46 give 123. The other two pages use the fixed minimum height.
QSize ActivitySection::sizeHint() const
{
    if (m_display != Display::list)
        return QSize(200, kMinimumStateHeight);
    int height = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += m_list->sizeHintForRow(row);
    return QSize(200, height);
}

} // namespace wf
