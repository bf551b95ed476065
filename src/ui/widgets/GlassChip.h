#pragma once

#include "model/SystemColors.h"

#include <QtCore/QRectF>
#include <QtGui/QColor>

#include <optional>

class QPainter;

namespace wf {

/// The faint tinted backing of small controls (toolbar and filter chips, icon buttons, the
/// quiet pills), in a capsule or a rounded rectangle: a fill and a 1 px border inside the edge.
/// Tint 0 draws nothing at all. There is no platform glass here, so `glass` changes nothing:
/// every chip is the flat fill. GUI thread (it reads the theme while painting).
struct GlassChip {
    double tint = 0;               ///< strength; 0 is no chip
    std::optional<QColor> color = std::nullopt; ///< none: the primary colour, halved in the light scheme
    std::optional<qreal> radius = std::nullopt; ///< none: a capsule
    bool glass = true;             ///< platform glass allowed (none on this platform)

    /// With a colour: that colour at min(tint × 2.2, 1) in both schemes; without: the primary
    /// colour at tint × 0.5 (light) or tint (dark).
    QColor fillColor(ColorScheme scheme) const;
    /// The primary colour at 0.18 (light) or 0.08 (dark), whatever `color` says.
    static QColor borderColor(ColorScheme scheme);

    /// Paints the chip behind content that fills `rect`, in the scheme in force.
    void paint(QPainter &painter, const QRectF &rect) const;
    void paint(QPainter &painter, const QRectF &rect, ColorScheme scheme) const;
};

} // namespace wf
