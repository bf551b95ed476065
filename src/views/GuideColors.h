#pragma once

#include "model/SystemColors.h"
#include "ui/ThemeColors.h"

#include <QtGui/QColor>

#include <optional>

namespace wf {

/// The colours of the tree lines of a Name cell.
struct GuideColors {
    QColor normal;      ///< the text colour at the faintest alpha that still stands out
    QColor lit;         ///< the accent
    QColor selected;    ///< over a selected row: the colour on accent at 0.45
    QColor selectedLit; ///< over a selected row: the colour on accent, opaque

    static constexpr double kMinimumContrast = 1.6;

    /// From a theme's colours (none for the system look, whose colours come from the table of
    /// the given side) and the alternate row colour in force. Pure.
    static GuideColors compute(const std::optional<ThemeColors> &theme, const QColor &alternateRow, ColorScheme scheme);

    /// The first alpha of 0.30, 0.35 … 0.55 at which `base` laid over every opaque background
    /// contrasts at least 1.6 with it; 0.60 when none does, 0.30 with no opaque background.
    static double normalAlpha(const QColor &base, const QList<QColor> &backgrounds);

    friend bool operator==(const GuideColors &, const GuideColors &) = default;
};

} // namespace wf
