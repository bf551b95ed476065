#pragma once

#include "diskspace/DiskSpaceService.h"

#include <QtGui/QColor>

class QPainter;
class QRectF;

namespace wf {

/// How the capacity bar and its legend show a kind of content: the same colour and name in
/// the bar, the legend's dots and the bar's spoken description. The colours of Still sorting
/// and Available follow the theme in force, so they are read while painting. GUI thread.
namespace SegmentFill {

using Kind = DiskSpaceService::Segment::Kind;

/// The kind's base colour.
QColor color(Kind kind);
/// The legend's name of the kind; `partial` (the check could not read every folder) names
/// System data "Not checked".
QString label(Kind kind, bool partial);
/// The name the bar's description speaks: System data stays System data.
QString spokenLabel(Kind kind);
/// Whether the kind is drawn striped rather than solid.
bool isStriped(Kind kind);
/// Fills `rect` as the kind is drawn: solid, or stripes rising at 45°, 5 apart, over a faint
/// wash of the same colour. The stripes are one path stroked once, made only over the part of
/// `rect` the painter's clip and device show.
void paint(QPainter &painter, const QRectF &rect, Kind kind);

} // namespace SegmentFill

} // namespace wf
