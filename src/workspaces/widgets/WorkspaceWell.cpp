/*
 * Sets up a padded box layout once and paints the frame behind whatever is put into it, asking for
 * the text colour at each paint so that fill and border follow the theme.
 */
#include "workspaces/widgets/WorkspaceWell.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include <cmath>

namespace wf {

namespace {

constexpr double kRadius = 12;
constexpr double kBorder = 0.5;

} // namespace

WorkspaceWell::WorkspaceWell(double padding, QWidget *parent, Qt::Orientation orientation)
    : QWidget(parent)
    , m_layout(new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this))
{
    // Layout margins are whole pixels: a padding of 12.5 becomes 13.
    const int margin = int(std::lround(padding));
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(0);
    followTheme(this);
}

void WorkspaceWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = ControlColors::primary();
    const QRectF box = QRectF(rect());
    // Without this the fill would get an outline from the painter's default pen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(text, 0.045));
    painter.drawRoundedRect(box, kRadius, kRadius);
    // The border lies inside the shape: its centre line is half its width in.
    const double half = kBorder / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ControlColors::withOpacity(text, 0.07), kBorder));
    // The inset is 0.25 and the radius shrinks by as much, to 11.75, so that the border's corners
    // stay concentric with the fill's.
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), kRadius - half, kRadius - half);
}

} // namespace wf
