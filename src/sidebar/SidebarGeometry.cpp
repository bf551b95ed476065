#include "sidebar/SidebarGeometry.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

/// The system font at a size in px, as the sidebar's widgets draw with it.
QFont systemFont(double pixels, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

double widest(const QStringList &names, const QFont &font)
{
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString &name : names)
        widest = std::max(widest, metrics.horizontalAdvance(name));
    return widest;
}

} // namespace

SidebarRowMetrics SidebarRowMetrics::forSize(SidebarIconSize size)
{
    switch (size) {
    case SidebarIconSize::small: return {7, 3, 16, 17, 9, 12, 11, 9, 8, 13.5};
    case SidebarIconSize::medium: break;
    case SidebarIconSize::large: return {11, 4, 24, 25, 13, 18, 15, 11, 10, 15.5};
    }
    return {9, 3, 18, 19, 11, 15, 13, 10, 8.5, 14};
}

QString SidebarRowMetrics::freeSpaceCaption(const QString &bytes)
{
    //: Sidebar drive row caption; placeholder is a byte count like 412 GB
    return QCoreApplication::translate("wf::SidebarRow", "%1 free").arg(bytes);
}

double sidebarWidthFitting(const QStringList &rowNames, const QStringList &treeNames, int treeLevel, SidebarIconSize size,
                           const QStringList &buttonRowNames, double buttonWidth, const QStringList &buttonRowCaptions)
{
    const SidebarRowMetrics m = SidebarRowMetrics::forSize(size);
    // A place row: padding, icon, spacing, the name, the gap before the trailing button's
    // place, padding.
    const QFont names = systemFont(m.nameFont, QFont::DemiBold);
    const double around = SidebarRowMetrics::kHorizontalPadding + m.iconFrame + m.spacing + SidebarRowMetrics::kButtonGap
        + SidebarRowMetrics::kHorizontalPadding;
    // A caption shares its row's room beside the button.
    const double beside = std::max(widest(buttonRowNames, names), widest(buttonRowCaptions, systemFont(m.captionFont, QFont::Normal)));
    const double buttonRows = buttonRowNames.isEmpty() && buttonRowCaptions.isEmpty() ? 0 : beside + buttonWidth;
    const double row = around + std::max(widest(rowNames, names), buttonRows);
    const double line = SidebarTreeMetrics::nameOffset(treeLevel)
        + widest(treeNames, systemFont(SidebarTreeMetrics::kNameFont, QFont::DemiBold)) + SidebarTreeMetrics::kPaddingX;
    // Text is drawn on whole pixels: a pixel more keeps a name that just fits from its cut.
    return std::ceil(std::max(row, line)) + 1 + 2 * sidebarSidePadding;
}

} // namespace wf
