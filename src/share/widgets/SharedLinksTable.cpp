/*
 * Shows the sent links as table rows, paints their cells and turns clicks and menus into actions
 * on a link. Painting goes through one delegate per column; the delegates keep a pointer to the
 * table and read its icon and font sizes at paint time, so a new scale needs only a repaint and a
 * new row height. Selection crosses between row numbers, which the view uses, and link ids, which
 * the page uses. Both `setLinks` and `setSelectedId` raise `m_syncingSelection` so that
 * `rowsSelected` stays silent for changes the person did not make. Actions are offered for active
 * links and receive the model's own record of the link.
 */
#include "share/widgets/SharedLinksTable.h"

#include "platform/IconThemeLookup.h"
#include "settings/IconSize.h"
#include "share/SharedLinksModel.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/LiveResizeHeaderView.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontDatabase>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyledItemDelegate>

#include <cmath>

namespace wf {

namespace {

// Starting widths indexed by model column: the constructor reads one entry for each column up to
// `columnCount_`, so a new column needs an entry here too. The first is only provisional, because
// `fitNameColumn` recomputes it on every resize.
constexpr int kColumnWidths[] = {260, 260, 120, 90};
constexpr int kMinimumColumnWidth = 60;
constexpr int kBadgeSide = 11;

struct RowSizes {
    int rowHeight;
    int iconSide;
    int fontSize;
};

// The value after the switch covers a size that matches no case and repeats the medium sizes. Each
// row is taller than its icon: 18 for 14, 20 for 18, 30 for 26.
RowSizes rowSizes(double scale)
{
    switch (IconSize(scale).value) {
    case IconSize::small:
        return {18, 14, 11};
    case IconSize::medium:
        return {20, 18, 13};
    case IconSize::large:
        return {30, 26, 13};
    }
    return {20, 18, 13};
}

bool isActive(const QModelIndex &index)
{
    return index.data(SharedLinksModel::activeRole).toBool();
}

/// The cells' shared drawing: the row background as the style draws it, and one label line,
/// vertically centred and elided the cell's way.
class CellDelegate : public QStyledItemDelegate
{
public:
    CellDelegate(const SharedLinksTable *table, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_table(table)
    {
    }

protected:
    int fontSize() const { return m_table->baseFontSize(); }
    /// A selected row's text takes the selection's text colour: the accent on the accent fill
    /// would not be read.
    static QColor ink(const QStyleOptionViewItem &option, const QColor &color)
    {
        return option.state.testFlag(QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText) : color;
    }
    int iconSide() const { return m_table->iconSide(); }

    static void drawBackground(QPainter *painter, const QStyleOptionViewItem &option)
    {
        // The style gets a copy without text and icon, so it paints the background and selection
        // but no label under the one the delegate draws. The other feature flags stay, among them
        // the one for alternating rows.
        QStyleOptionViewItem plain = option;
        plain.text.clear();
        plain.icon = QIcon();
        plain.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
    }
    static void drawLabel(QPainter *painter, const QRect &cell, int x, int right, const QString &text, const QFont &font,
                          const QColor &color, Qt::TextElideMode elide, Qt::Alignment alignment = Qt::AlignLeft)
    {
        const QFontMetrics metrics(font);
        const int height = int(std::ceil(metrics.ascent() + metrics.descent() + 4));
        const QRect line(cell.left() + x, cell.top() + (cell.height() - height) / 2, std::max(right - x, 0), height);
        painter->save();
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(line, int(alignment | Qt::AlignVCenter), metrics.elidedText(text, elide, line.width()));
        painter->restore();
    }
    /// The Link, Expires and Downloads font: fixed pitch, one size below the names.
    QFont monospaced() const
    {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Qt accepts only pixel sizes above zero, hence the floor of 1. A base size of 13 gives 12
        // here, and 11 gives 10.
        font.setPixelSize(std::max(fontSize() - 1, 1));
        return font;
    }

    const SharedLinksTable *m_table;
};

/// Name: the state dot, the type's icon and the display name.
class NameDelegate : public CellDelegate
{
public:
    using CellDelegate::CellDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        drawBackground(painter, option);
        const bool active = isActive(index);
        const QRect cell = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(active ? ControlColors::systemGreen() : ControlColors::tertiary());
        // Dividing by 2.0 keeps the half pixel: in a row of 20 the dot starts 6.5 down, and
        // antialiasing renders it centred.
        painter->drawEllipse(QRectF(cell.left() + 4, cell.top() + (cell.height() - 7) / 2.0, 7, 7));
        painter->restore();
        const int side = iconSide();
        QImage icon = platform::IconThemeLookup::shared().image(index.data(SharedLinksModel::iconNameRole).toString(), side);
        // An icon name the theme cannot resolve falls back to the generic file icon. If that is
        // missing too, nothing is drawn, but the name keeps its offset (17 + 18 + 6 = 41 for an
        // icon of 18), so names stay aligned between rows.
        if (icon.isNull())
            icon = platform::IconThemeLookup::shared().image(QStringLiteral("application-octet-stream"), side);
        if (!icon.isNull())
            painter->drawImage(QRect(cell.left() + 17, cell.top() + (cell.height() - side) / 2, side, side), icon);
        QFont font = option.font;
        font.setPixelSize(fontSize());
        drawLabel(painter, cell, 17 + side + 6, cell.width() - 4, index.data().toString(), font,
                  ink(option, active ? ControlColors::primary() : ControlColors::secondary()), Qt::ElideMiddle);
    }
};

/// Link: host/id in the accent colour, with the key (rightmost) and lock badges.
class LinkDelegate : public CellDelegate
{
public:
    using CellDelegate::CellDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        drawBackground(painter, option);
        const QRect cell = option.rect;
        // The right limit still free for content, moved left by 16 for each badge drawn: 11 for
        // the badge and 5 for the gap. In a column of 260 it starts at 256; the key covers 245 to
        // 256, the lock 229 to 240, and the text then ends at 220. A lock without a key takes the
        // rightmost place.
        int edge = cell.width() - 4;
        const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1;
        for (const auto &[role, symbol] : {std::pair{SharedLinksModel::encryptedRole, "key.fill"}, std::pair{SharedLinksModel::passwordRole, "lock.fill"}}) {
            if (!index.data(role).toBool())
                continue;
            painter->drawPixmap(QPoint(cell.left() + edge - kBadgeSide, cell.top() + (cell.height() - kBadgeSide) / 2),
                                symbolPixmap(QString::fromLatin1(symbol), kBadgeSide, ink(option, ControlColors::secondary()), ratio));
            edge -= 16;
        }
        drawLabel(painter, cell, 4, edge - 4, index.data().toString(), monospaced(),
                  ink(option, isActive(index) ? ControlColors::accent() : ControlColors::secondary()), Qt::ElideMiddle);
    }
};

/// Expires and Downloads: one secondary line (orange for a link expiring within a day).
class TextDelegate : public CellDelegate
{
public:
    using CellDelegate::CellDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        drawBackground(painter, option);
        // This delegate also paints Downloads, so the column is tested as well as the role;
        // otherwise the download count could turn orange with the expiry.
        const QColor color = index.data(SharedLinksModel::expiresSoonRole).toBool() && index.column() == SharedLinksModel::expiresColumn
                                 ? ControlColors::systemOrange()
                                 : ControlColors::secondary();
        // Only the horizontal part of the model's alignment is kept, since `drawLabel` adds its
        // own vertical centring and the two could conflict.
        const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
        drawLabel(painter, option.rect, 4, option.rect.width() - 4, index.data().toString(), monospaced(), ink(option, color),
                  Qt::ElideRight, alignment);
    }
};

} // namespace

SharedLinksTable::SharedLinksTable(QWidget *parent)
    : QTableView(parent)
    , m_model(new SharedLinksModel(this))
{
    setObjectName(QStringLiteral("sharedLinksTable"));
    setAccessibleName(tr("Links You Sent", "Shared links table, for screen readers"));
    auto *header = new LiveResizeHeaderView(this);
    setHorizontalHeader(header);
    // The header has sections to configure only once the model supplies its columns, so the
    // per-column modes and widths come after this call. It also creates the selection model
    // connected at the end; setting another model later would replace that and leave
    // `rowsSelected` unconnected.
    setModel(m_model);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setSectionsMovable(false);
    header->setMinimumSectionSize(kMinimumColumnWidth);
    // Spare width goes to the Name column in `fitNameColumn`, so the last column must not claim it
    // as well.
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < SharedLinksModel::columnCount_; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, kColumnWidths[column]);
    }
    // The view does not take ownership of column delegates. The second argument makes the table
    // their parent, which deletes them; the first is where they read the sizes.
    setItemDelegateForColumn(SharedLinksModel::nameColumn, new NameDelegate(this, this));
    setItemDelegateForColumn(SharedLinksModel::linkColumn, new LinkDelegate(this, this));
    setItemDelegateForColumn(SharedLinksModel::expiresColumn, new TextDelegate(this, this));
    setItemDelegateForColumn(SharedLinksModel::downloadsColumn, new TextDelegate(this, this));
    setIconScale(IconSize::kDefaultScale);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SharedLinksTable::rowsSelected);
}

SharedLinksTable::~SharedLinksTable() = default;

void SharedLinksTable::setLinks(const QList<ShareSummary> &links)
{
    // A reset drops the row selection without it being the person's doing; the page selects
    // its id again afterwards.
    m_syncingSelection = true;
    m_model->setLinks(links);
    m_syncingSelection = false;
}

void SharedLinksTable::setSelectedId(const QString &id)
{
    // -1 stands both for no id and for no selected row, so asking for no selection when there is
    // none returns early below.
    const int row = id.isEmpty() ? -1 : m_model->rowOf(id);
    const QModelIndexList rows = selectionModel()->selectedRows();
    const int selectedRow = rows.isEmpty() ? -1 : rows.front().row();
    if (row == selectedRow)
        return;
    // The connection to `rowsSelected` is direct, so it runs inside the calls below and sees the
    // flag; lowering the flag any earlier would report the page's own choice back to it.
    m_syncingSelection = true;
    if (row >= 0) {
        // The `Rows` flag is needed because a selection made through the selection model ignores
        // the view's row behaviour. With one cell selected, `selectedRows()` would return nothing,
        // as it lists only rows selected in every column.
        selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selectionModel()->clearSelection();
    }
    m_syncingSelection = false;
}

void SharedLinksTable::setIconScale(double scale)
{
    const RowSizes sizes = rowSizes(scale);
    m_iconSide = sizes.iconSide;
    m_fontSize = sizes.fontSize;
    if (verticalHeader()->defaultSectionSize() != sizes.rowHeight) {
        // The header keeps its default size at or above its minimum, so the minimum has to come
        // down first. With a minimum of 24, a row height of 18 lowers it to 18; going on to 30
        // leaves it at 18.
        verticalHeader()->setMinimumSectionSize(std::min(sizes.rowHeight, verticalHeader()->minimumSectionSize()));
        verticalHeader()->setDefaultSectionSize(sizes.rowHeight);
    }
    viewport()->update();
}

void SharedLinksTable::rowsSelected()
{
    if (m_syncingSelection)
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // An empty selection is reported as an empty id, which is how the page learns that the person
    // cleared it.
    const ShareSummary *link = rows.isEmpty() ? nullptr : m_model->link(rows.front().row());
    Q_EMIT selectionChanged(link ? link->id : QString());
}

// Callers pass -1 when there is no row and rely on the model returning null for it. The selection
// is moved here without `m_syncingSelection`, so `rowsSelected` reports the row to the page,
// unlike in `setSelectedId`.
std::unique_ptr<QMenu> SharedLinksTable::menuForRow(int row)
{
    const ShareSummary *clicked = m_model->link(row);
    if (!clicked)
        return nullptr;
    // The row becomes the page's selection before the menu opens, so the inspector shows the
    // link the menu acts on.
    selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const ShareSummary link = *clicked;
    const bool active = m_model->isActive(link);
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("sharedLinkMenu"));
    // Takes a pointer to the member of `Actions` rather than the function itself, so the callback
    // is looked up when the item is triggered and a later `setActions` still counts.
    const auto add = [&](const QString &title, std::function<void(const ShareSummary &)> SharedLinksTable::Actions::*action) {
        QAction *item = menu->addAction(title);
        item->setEnabled(active);
        const QString id = link.id;
        connect(item, &QAction::triggered, this, [this, id, action] {
            // The list may have changed while the menu was open: act only on a link still shown.
            const ShareSummary *still = m_model->link(m_model->rowOf(id));
            // Calling an empty `std::function` throws, so an action the page has not set does
            // nothing.
            if (still && m_actions.*action)
                (m_actions.*action)(*still);
        });
    };
    add(tr("Copy Link", "Shared links context menu"), &Actions::copy);
    add(tr("Open Page", "Shared links context menu"), &Actions::open);
    menu->addSeparator();
    add(tr("Revoke", "Shared links context menu"), &Actions::revoke);
    return menu;
}

void SharedLinksTable::contextMenuEvent(QContextMenuEvent *event)
{
    int row = -1;
    QPoint at = event->globalPos();
    // A menu opened from the keyboard acts on the selected row, whatever lies under the pointer,
    // and appears at the lower left of its Name cell. Otherwise the global position is mapped into
    // the viewport, and an empty area gives row -1 and so no menu.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndexList rows = selectionModel()->selectedRows();
        row = rows.isEmpty() ? -1 : rows.front().row();
        if (row >= 0)
            at = viewport()->mapToGlobal(visualRect(m_model->index(row, 0)).bottomLeft());
    } else {
        row = indexAt(viewport()->mapFromGlobal(event->globalPos())).row();
    }
    std::unique_ptr<QMenu> menu = menuForRow(row);
    if (!menu)
        return;
    // `popup` returns at once, so the menu must outlive this function. Ownership passes from the
    // smart pointer to the menu itself, which is deleted when it closes, or with the table as its
    // parent.
    QMenu *shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(at);
    event->accept();
}

void SharedLinksTable::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Mouse events reach the view in viewport coordinates, so the position needs no mapping. The
    // base handler is not called, so `doubleClicked` is not emitted.
    const QModelIndex index = indexAt(event->position().toPoint());
    const ShareSummary *link = index.isValid() ? m_model->link(index.row()) : nullptr;
    if (link && m_model->isActive(*link) && m_actions.copy)
        m_actions.copy(*link);
    event->accept();
}

void SharedLinksTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // A width the person drags for the Name column lasts until the next resize, while the other
    // columns keep theirs.
    fitNameColumn();
}

void SharedLinksTable::fitNameColumn()
{
    // The Name column takes what the others leave, as the first column of a list does; the
    // person may still widen or narrow it and the others.
    QHeaderView *header = horizontalHeader();
    int others = 0;
    // Starting at 1 assumes that the Name column is column 0.
    for (int column = 1; column < SharedLinksModel::columnCount_; ++column)
        others += header->sectionSize(column);
    // With the starting widths the others take 260 + 120 + 90 = 470, so a viewport of 800 leaves
    // 330 for Name. A viewport of 500 would leave 30, and the minimum of 60 applies instead.
    header->resizeSection(SharedLinksModel::nameColumn, std::max(viewport()->width() - others, kMinimumColumnWidth));
}

} // namespace wf
