#pragma once

#include "operations/FolderComparison.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QPainterPath>
#include <QtWidgets/QWidget>

namespace wf {

class ComparisonListView;

/// The ribbons that join, across the gutter, the rows of one name that both lists show: blue
/// for identical items, orange for modified ones. Only rows inside their list's viewport take
/// part, so a row whose partner has scrolled away has none, and a list of many thousand rows
/// costs only its visible ones. An overlay over both lists that lets every mouse event through;
/// it repaints on scrolling, resizing and any change of the lists' rows. GUI thread.
class ComparisonRibbons : public QWidget
{
    Q_OBJECT
public:
    /// Half a ribbon's height at each end.
    static constexpr qreal kHalfHeight = 16;

    struct Ribbon {
        QString name; ///< lower-cased
        QPointF left;  ///< the left row's inner-edge midpoint, in this widget
        QPointF right; ///< the right row's inner-edge midpoint
        QColor color;
    };

    ComparisonRibbons(ComparisonListView *left, ComparisonListView *right, QWidget *parent);

    /// The ribbon between two anchors: cubic curves through the middle between them along
    /// the top and the bottom edge, straight ends kHalfHeight above and below each anchor.
    static QPainterPath ribbonPath(QPointF left, QPointF right);

    /// What the last paint drew (tests).
    const QList<Ribbon> &lastPainted() const { return m_lastPainted; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(ComparisonListView *list);
    QList<Ribbon> ribbons() const;

    QPointer<ComparisonListView> m_left;
    QPointer<ComparisonListView> m_right;
    QList<Ribbon> m_lastPainted;
};

} // namespace wf
