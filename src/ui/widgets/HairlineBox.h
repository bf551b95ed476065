#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

/// A rounded box of radius 10 behind a sheet's content: its fill, asked for while painting (so
/// that it follows the theme), under a 0.5 px edge in the separator colour at 60 %. GUI thread.
class HairlineBox : public QWidget
{
    Q_OBJECT
public:
    HairlineBox(std::function<QColor()> fill, QWidget *parent = nullptr);

    static constexpr int kRadius = 10;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_fill;
};

} // namespace wf
