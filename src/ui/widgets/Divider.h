#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// A 1 px separator line, horizontal unless made vertical, in the theme's separator colour or
/// the system separator colour; it repaints when the theme or the side changes. GUI thread.
class Divider : public QWidget
{
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    /// The line's opacity, 1 unless set.
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    qreal m_opacity = 1;
};

} // namespace wf
