#include "rules/widgets/BatchRenamePreviewList.h"

#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/OverlayScrollerStyle.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace wf {

namespace {

constexpr double kNameSize = 11.5;
constexpr int kArrowSize = 9;
constexpr int kWarningSize = 10;

QString lineText(const BatchRenamePreview::Row &row)
{
    //: Batch rename preview line as a screen reader reads it: old name, arrow, new name
    QString text = BatchRenamePreviewModel::tr("%1 → %2").arg(platform::displayText(row.oldName), platform::displayText(row.newName));
    if (row.conflicts())
        //: Batch rename preview line: the line, then why its new name cannot be used
        text = BatchRenamePreviewModel::tr("%1, %2").arg(text, BatchRenamePreview::reason(row));
    return text;
}

} // namespace

void BatchRenamePreviewModel::setRows(const QList<BatchRenamePreview::Row> &rows)
{
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    if (rows == m_rows)
        return;
    m_rows = rows;
    Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int BatchRenamePreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BatchRenamePreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const BatchRenamePreview::Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return lineText(row);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: return row.conflicts() ? BatchRenamePreview::reason(row) : QString();
    case kRowRole: return QVariant::fromValue(index.row());
    default: return {};
    }
}

QSize BatchRenamePreviewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics metrics(controlFont(kNameSize, QFont::Medium));
    return {option.rect.width(), metrics.height() + 2 * kPaddingY};
}

void BatchRenamePreviewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BatchRenamePreviewModel *>(index.model());
    if (!model || index.row() >= model->rows().size())
        return;
    const BatchRenamePreview::Row &row = model->rows().at(index.row());
    const QRect rect = option.rect;
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor red = ControlColors::error();
    if (row.conflicts())
        painter->fillRect(rect, ControlColors::withOpacity(red, 0.06));
    if (option.state & QStyle::State_HasFocus) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        painter->setPen(QPen(ControlColors::accent(), 2));
        painter->drawPath(ring);
    }

    const QRect inner = rect.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    // The warning's room is kept on every line, so that the arrows line up down the list.
    const int free = inner.width() - kArrowSize - 3 * kSpacing - kWarningSize;
    const int half = std::max(0, free / 2);

    const QFont oldFont = controlFont(kNameSize);
    painter->setFont(oldFont);
    painter->setPen(ControlColors::secondary());
    const QRect oldRect(inner.left(), inner.top(), half, inner.height());
    painter->drawText(oldRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(oldFont).elidedText(platform::displayText(row.oldName), Qt::ElideMiddle, half));

    const int arrowX = oldRect.right() + 1 + kSpacing;
    painter->drawPixmap(QPointF(arrowX, inner.center().y() + 1 - kArrowSize / 2.0),
                        symbolPixmap(QStringLiteral("arrow.right"), kArrowSize, ControlColors::tertiary(), ratio));

    const QFont newFont = controlFont(kNameSize, row.changed ? QFont::Medium : QFont::Normal);
    painter->setFont(newFont);
    painter->setPen(row.conflicts() ? red : row.changed ? ControlColors::primary() : ControlColors::secondary());
    const QRect newRect(arrowX + kArrowSize + kSpacing, inner.top(), half, inner.height());
    painter->drawText(newRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(newFont).elidedText(platform::displayText(row.newName), Qt::ElideMiddle, half));

    if (row.conflicts()) {
        painter->drawPixmap(QPointF(inner.right() + 1 - kWarningSize, inner.center().y() + 1 - kWarningSize / 2.0),
                            symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), kWarningSize, red, ratio));
    }
    painter->restore();
}

BatchRenamePreviewView::BatchRenamePreviewView(QWidget *parent)
    : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setViewportMargins(1, 1, 1, 1);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    useOverlayScrollers(this);
}

void BatchRenamePreviewView::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(viewport()->rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
        painter.fillPath(box, ControlColors::withOpacity(ControlColors::primary(), 0.04));
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::separator(), 0.3), 0.5));
        painter.drawPath(box);
    }
    QListView::paintEvent(event);
}

void BatchRenamePreviewView::focusInEvent(QFocusEvent *event)
{
    // A line to stand on, so that the arrow keys and a screen reader start at the first.
    if (!currentIndex().isValid() && model() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, 0));
    QListView::focusInEvent(event);
}

} // namespace wf
