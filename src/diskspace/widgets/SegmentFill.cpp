#include "diskspace/widgets/SegmentFill.h"

#include "model/SystemColors.h"
#include "ui/SystemColorsExtra.h"
#include "ui/ThemeService.h"
#include "views/widgets/ThemedColor.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace wf::SegmentFill {

namespace {

QColor faded(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("CapacityLegend", text);
}

} // namespace

QColor color(Kind kind)
{
    const ColorScheme scheme = ThemeService::shared().colorScheme();
    switch (kind) {
    case Kind::apps:
        return SystemColors::purple.in(scheme);
    case Kind::documents:
        return SystemColors::indigo.in(scheme);
    case Kind::photos:
        return SystemColors::yellow.in(scheme);
    case Kind::trash:
        return SystemColors::orange.in(scheme);
    case Kind::system:
    case Kind::other:
        return SystemColors::gray.in(scheme);
    case Kind::pending:
        return themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary);
    case Kind::available:
        return faded(themedColor(&ThemeColors::text, SystemColors::text), 0.08);
    }
    return SystemColors::gray.in(scheme);
}

QString label(Kind kind, bool partial)
{
    switch (kind) {
    case Kind::apps:
        //: The capacity bar's legend: applications and the operating system's own files
        return translated(QT_TRANSLATE_NOOP("CapacityLegend", "Apps & system"));
    case Kind::documents:
        return translated(QT_TRANSLATE_NOOP("CapacityLegend", "Documents"));
    case Kind::photos:
        return translated(QT_TRANSLATE_NOOP("CapacityLegend", "Photos"));
    case Kind::trash:
        return translated(QT_TRANSLATE_NOOP("CapacityLegend", "Trash"));
    case Kind::system:
        //: The capacity bar's legend: the operating system itself
        return translated(QT_TRANSLATE_NOOP("CapacityLegend", "System"));
    case Kind::other:
        //: The capacity bar's legend: space in folders that could not be read
        return partial ? translated(QT_TRANSLATE_NOOP("CapacityLegend", "Not checked"))
                       //: The capacity bar's legend: caches, logs and other system files
                       : translated(QT_TRANSLATE_NOOP("CapacityLegend", "System data"));
    case Kind::pending:
        //: The capacity bar's legend: space not yet sorted into a kind while the disk is checked
        return translated(QT_TRANSLATE_NOOP("CapacityLegend", "Still sorting"));
    case Kind::available:
        return translated(QT_TRANSLATE_NOOP("CapacityLegend", "Available"));
    }
    return {};
}

QString spokenLabel(Kind kind)
{
    return label(kind, false);
}

bool isStriped(Kind kind)
{
    return kind == Kind::other || kind == Kind::pending;
}

void paint(QPainter &painter, const QRectF &rect, Kind kind)
{
    const QColor base = color(kind);
    if (!isStriped(kind)) {
        painter.fillRect(rect, base);
        return;
    }
    // Stripes only where they can be seen: a rectangle far wider than the device, from figures
    // gone wrong, must not cost a line for every 5 px of it.
    QRectF visible = rect;
    if (painter.hasClipping())
        visible &= painter.clipBoundingRect();
    if (painter.device())
        visible &= painter.combinedTransform().inverted().mapRect(QRectF(painter.viewport()));
    if (visible.isEmpty())
        return;
    painter.fillRect(visible, faded(base, 0.12));
    const qreal h = rect.height();
    constexpr qreal kStep = 5;
    // The first stripe that reaches the visible part, in the same phase as from the left edge.
    const qreal first = -h + std::floor((visible.left() - rect.left()) / kStep) * kStep;
    const qreal end = visible.right() - rect.left();
    QPainterPath stripes;
    for (qreal x = first; x < end; x += kStep) {
        stripes.moveTo(rect.left() + x, rect.top() + h);
        stripes.lineTo(rect.left() + x + h, rect.top());
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(faded(base, kind == Kind::other ? 0.55 : 0.35), 1.5));
    painter.drawPath(stripes);
    painter.restore();
}

} // namespace wf::SegmentFill
