#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

/// A symbol drawn in the middle of a square, over a rounded tile when a fill is given: a
/// settings row's leading tile, a group label's small symbol. Colours are asked for while
/// painting, so they follow the theme. Takes no clicks. GUI thread.
class SettingsSymbolTile : public QWidget
{
    Q_OBJECT
public:
    using Color = std::function<QColor()>;

    SettingsSymbolTile(QString symbol, int points, int side, Color color, Color fill = {}, qreal radius = 0,
                       QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_points;
    Color m_color;
    Color m_fill;
    qreal m_radius;
};

} // namespace wf
