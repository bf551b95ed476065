#pragma once

#include "views/NameCellOutline.h"

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QFont>

#include <optional>

namespace wf {

/// Where everything of a Name cell goes, in the cell's own coordinates (y grows downwards).
/// Painting and hit testing both use it. Pure; any thread.
struct NameCellLayout {
    /// What the cell shows, as far as placing it goes.
    struct Input {
        QSizeF cellSize;
        double iconSize = 18;
        std::optional<NameCellOutline> outline{};
        QString name{};          ///< the name as drawn (its width places the spinner)
        std::optional<QFont> font{}; ///< the name's font; none measures a 16-pixel line
        bool gitDot = false;
        bool cloudBadge = false;
        int tagCount = 0;
        bool busyBar = false;
        bool openingSpinner = false;
        bool renaming = false;
    };

    static constexpr double kIndent = 16;     ///< one outline level
    static constexpr double kMargin = 4;      ///< cell edge to icon, and to the right edge
    static constexpr double kDisclosure = 14; ///< the triangle's square
    static constexpr double kBadge = 17;
    static constexpr double kTagDot = 9;
    static constexpr double kTagStep = kTagDot * 0.55;
    static constexpr double kBusyWidth = 90;
    static constexpr double kBusyHeight = 12;
    static constexpr double kSpinner = 12;
    static constexpr double kGap = 5;
    static constexpr double kRenameHeight = 22;

    QRectF icon;
    std::optional<QRectF> disclosure;
    std::optional<QRectF> gitDot;
    std::optional<QRectF> cloudBadge;
    std::optional<QRectF> tagDots;
    std::optional<QRectF> busyBar;
    QRectF name;
    std::optional<QRectF> openingSpinner;
    std::optional<QRectF> renameHost;

    static NameCellLayout compute(const Input &input);

    /// The width of n tag dots overlapping by 45 %: 0 for none.
    static double tagDotsWidth(int count) { return count <= 0 ? 0 : (count - 1) * kTagStep + kTagDot; }
    /// The name's line height in a font: its ascent and descent and 4, rounded up.
    static double lineHeight(const std::optional<QFont> &font);
};

} // namespace wf
