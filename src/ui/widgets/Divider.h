#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// A 1 px separator line: horizontal unless made vertical.
// TODO(stand-in): the separator colour is read at paint time only; following a theme switch
// without a repaint comes with the themed surfaces.
class Divider : public QWidget
{
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
};

} // namespace wf
