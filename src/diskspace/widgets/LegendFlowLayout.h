#pragma once

#include "diskspace/CapacityGeometry.h"

#include <QtWidgets/QLayout>

namespace wf {

/// A row of items that wraps into lines: each item at its size hint, left to right, a new line
/// when the next would run past the width. Its size is the widest line's width and the lines'
/// height. Both its size and its placement come from arrange(); nothing is kept between them.
/// GUI thread.
class LegendFlowLayout : public QLayout
{
    Q_OBJECT
public:
    LegendFlowLayout(qreal spacing, qreal lineSpacing, QWidget *parent = nullptr);
    ~LegendFlowLayout() override;

    /// Where the items go within `width` (infinity: one line), from the layout's own corner.
    FlowArrangement arrangement(qreal width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    qreal m_spacing;
    qreal m_lineSpacing;
    QList<QLayoutItem *> m_items;
};

} // namespace wf
