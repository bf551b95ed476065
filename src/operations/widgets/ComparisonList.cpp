#include "operations/widgets/ComparisonList.h"

#include "model/icons/FileIcons.h"
#include "operations/widgets/ComparisonRowDelegate.h"
#include "platform/Paths.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>

namespace wf {

ComparisonListModel::ComparisonListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ComparisonListModel::setContent(const DisplayedListing &items, const FolderComparison::Result &result)
{
    if (items.isSharedWith(m_items)) {
        if (result == m_result)
            return;
        m_result = result;
        if (!m_items.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
        return;
    }
    beginResetModel();
    m_items = items;
    m_result = result;
    m_icons.clear();
    endResetModel();
}

ComparisonStatus ComparisonListModel::status(int row) const
{
    return m_result.status(m_items.at(row));
}

QIcon ComparisonListModel::icon(int row) const
{
    const FileItem &item = m_items.at(row);
    if (const auto known = m_icons.constFind(item.url); known != m_icons.cend())
        return *known;
    const QUrl key = platform::canonicalUrl(item.url);
    if (const std::optional<IconImage> cached = FileIcons::cachedIcon(key)) {
        const QIcon icon = cached->toIcon();
        m_icons.insert(item.url, icon);
        return icon;
    }
    // The type's icon stands in while the item's own is made; only local items have one.
    const QIcon stand = FileIcons::icon(item.utType, item.isDirectory).toIcon();
    if (item.url.isLocalFile() && !m_loading.contains(item.url)) {
        m_loading.insert(item.url);
        const QPointer<const ComparisonListModel> model(this);
        const QUrl url = item.url;
        FileIcons::loadIcon(url, [model, url](const IconImage &icon) {
            if (!model)
                return;
            auto *self = const_cast<ComparisonListModel *>(model.data());
            self->m_loading.remove(url);
            self->m_icons.insert(url, icon.toIcon());
            self->iconArrived();
        });
    }
    return stand;
}

void ComparisonListModel::iconArrived()
{
    // Many icons arrive at once as a folder opens: one repaint for them all.
    if (m_repaintQueued)
        return;
    m_repaintQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_repaintQueued = false;
        if (!m_items.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), {Qt::DecorationRole});
    });
}

int ComparisonListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ComparisonListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_items.at(index.row()).name;
    return {};
}

ComparisonListView::ComparisonListView(ComparisonSide side, QWidget *parent)
    : QListView(parent)
    , m_side(side)
    , m_model(new ComparisonListModel(this))
{
    setObjectName(side == ComparisonSide::left ? QStringLiteral("comparisonLeftList") : QStringLiteral("comparisonRightList"));
    setModel(m_model);
    auto *delegate = new ComparisonRowDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &ComparisonRowDelegate::copyAcrossRequested, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount())
            Q_EMIT copyAcrossRequested(m_model->item(row).url);
    });
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { setHoveredRow(-1); });
}

QList<int> ComparisonListView::visibleRows() const
{
    QList<int> rows;
    const QRect area = viewport()->rect();
    const QModelIndex first = indexAt(QPoint(0, 0));
    if (!first.isValid())
        return rows;
    for (int row = first.row(); row < m_model->rowCount(); ++row) {
        const QRect rect = visualRect(m_model->index(row));
        if (rect.top() >= area.bottom() + 1)
            break;
        if (rect.intersects(area))
            rows.append(row);
    }
    return rows;
}

void ComparisonListView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    setHoveredRow(index.isValid() ? index.row() : -1);
    QListView::mouseMoveEvent(event);
}

void ComparisonListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second click on a chip is no double click on its row: the item stays closed.
    if (isOnChip(event->position().toPoint())) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

bool ComparisonListView::isOnChip(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() && ComparisonRowDelegate::hasChip(m_model->status(index.row()))
        && ComparisonRowDelegate::chipRect(visualRect(index), m_side).contains(point);
}

bool ComparisonListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        setHoveredRow(-1);
    return QListView::viewportEvent(event);
}

void ComparisonListView::setHoveredRow(int row)
{
    if (row == m_hoveredRow)
        return;
    const int old = m_hoveredRow;
    m_hoveredRow = row;
    for (const int changed : {old, row}) {
        if (changed >= 0 && changed < m_model->rowCount())
            viewport()->update(visualRect(m_model->index(changed)));
    }
}

} // namespace wf
