#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

/// A rounded rectangle filling the widget, in a colour asked for while painting (a card, the
/// faint frame behind a field), so a theme change re-colours it at its next repaint. Children
/// are laid out on it as on any widget. GUI thread.
class RoundedFill : public QWidget
{
public:
    RoundedFill(std::function<QColor()> color, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_color;
    qreal m_radius;
};

} // namespace wf
