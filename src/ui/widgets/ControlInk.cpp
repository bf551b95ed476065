#include "ui/widgets/ControlInk.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>

namespace wf {

namespace {

void fill(QCheckBox *box)
{
    QPalette palette = QGuiApplication::palette();
    if (ControlColors::scheme() == ColorScheme::dark)
        palette.setColor(QPalette::Base, palette.color(QPalette::Window).lighter(175));
    box->setPalette(palette);
}

} // namespace

void keepCheckBoxSeen(QCheckBox *box)
{
    fill(box);
    followTheme(box, [box] { fill(box); });
}

void drawInSecondaryColour(QWidget *widget, QPalette::ColorRole role)
{
    const auto recolour = [widget, role] {
        QPalette palette = widget->palette();
        palette.setColor(role, ControlColors::secondary());
        widget->setPalette(palette);
    };
    recolour();
    followTheme(widget, recolour);
}

} // namespace wf
