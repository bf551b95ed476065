#pragma once

#include "model/GroupKind.h"

#include <QtCore/QRectF>
#include <QtCore/QString>

#include <optional>

class QPainter;

namespace wf {

/// The header above a kind group of the icon grid: a row of the disclosure chevron, the
/// group's title and its count, 6 apart on the text baseline, from 24 on the left with its
/// bottom 6 above the header's bottom edge. No background; the whole rectangle is the click
/// target (the grid view handles the click). The ungrouped section's header draws nothing and
/// has no height. Colours are read from the theme at each paint, so a theme switch reaches
/// every header. GUI thread.
struct FileGridSectionHeader {
    static constexpr double kHeight = 30;

    std::optional<GroupKind> kind; ///< none: the ungrouped section
    bool collapsed = false;
    bool showCounts = true;
    QString countText;

    /// 30 with a kind, 0 without.
    static double height(const std::optional<GroupKind> &kind) { return kind ? kHeight : 0; }

    struct Frames {
        QRectF chevron;
        QRectF title;
        QRectF count; ///< empty when counts are off
        double baseline = 0;
    };
    /// Where the row's parts go inside `rect`. Pure but for font metrics.
    Frames layout(const QRectF &rect) const;
    void paint(QPainter &painter, const QRectF &rect) const;
};

} // namespace wf
