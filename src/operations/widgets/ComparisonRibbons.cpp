#include "operations/widgets/ComparisonRibbons.h"

#include "operations/widgets/ComparisonList.h"
#include "operations/widgets/ComparisonRowDelegate.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

namespace wf {

ComparisonRibbons::ComparisonRibbons(ComparisonListView *left, ComparisonListView *right, QWidget *parent)
    : QWidget(parent)
    , m_left(left)
    , m_right(right)
{
    setObjectName(QStringLiteral("comparisonRibbons"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    follow(left);
    follow(right);
}

void ComparisonRibbons::follow(ComparisonListView *list)
{
    const auto repaint = [this] { update(); };
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    QAbstractItemModel *model = list->comparisonModel();
    connect(model, &QAbstractItemModel::modelReset, this, repaint);
    connect(model, &QAbstractItemModel::dataChanged, this, repaint);
    connect(model, &QAbstractItemModel::layoutChanged, this, repaint);
    list->viewport()->installEventFilter(this);
}

bool ComparisonRibbons::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        update();
    return QWidget::eventFilter(watched, event);
}

QPainterPath ComparisonRibbons::ribbonPath(QPointF left, QPointF right)
{
    const qreal mx = (left.x() + right.x()) * 0.5;
    QPainterPath path;
    path.moveTo(left.x(), left.y() - kHalfHeight);
    path.cubicTo(mx, left.y() - kHalfHeight, mx, right.y() - kHalfHeight, right.x(), right.y() - kHalfHeight);
    path.lineTo(right.x(), right.y() + kHalfHeight);
    path.cubicTo(mx, right.y() + kHalfHeight, mx, left.y() + kHalfHeight, left.x(), left.y() + kHalfHeight);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

QList<ComparisonRibbons::Ribbon> ComparisonRibbons::ribbons() const
{
    QList<Ribbon> ribbons;
    if (!m_left || !m_right)
        return ribbons;
    // Each visible row of an identical or modified item is an anchor at the middle of its
    // edge that faces the gutter; a later row of the same name replaces an earlier one.
    const auto anchors = [this](ComparisonListView *list) {
        QHash<QString, QPointF> points;
        const ComparisonListModel *model = list->comparisonModel();
        const bool left = list->side() == ComparisonSide::left;
        for (const int row : list->visibleRows()) {
            const ComparisonStatus status = model->status(row);
            if (status != ComparisonStatus::identical && status != ComparisonStatus::different)
                continue;
            const QRect rect = list->visualRect(model->index(row));
            const QPointF edge(left ? rect.right() + 1 : rect.left(), rect.top() + rect.height() / 2.0);
            points.insert(model->item(row).name.toLower(), mapFrom(window(), list->viewport()->mapTo(window(), edge)));
        }
        return points;
    };
    const QHash<QString, QPointF> left = anchors(m_left);
    const QHash<QString, QPointF> right = anchors(m_right);
    if (right.isEmpty())
        return ribbons;
    const FolderComparison::Result &result = m_left->comparisonModel()->result();
    for (auto it = left.cbegin(); it != left.cend(); ++it) {
        const auto partner = right.constFind(it.key());
        if (partner == right.cend())
            continue;
        const std::optional<QColor> color =
            ComparisonColors::ribbon(result.status(it.key()));
        if (color)
            ribbons.append({it.key(), *it, *partner, *color});
    }
    return ribbons;
}

void ComparisonRibbons::paintEvent(QPaintEvent *)
{
    m_lastPainted = ribbons();
    if (m_lastPainted.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Ribbon &ribbon : std::as_const(m_lastPainted))
        painter.fillPath(ribbonPath(ribbon.left, ribbon.right), ribbon.color);
}

} // namespace wf
