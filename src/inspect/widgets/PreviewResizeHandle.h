#pragma once

#include "ui/widgets/ResizeDragStrip.h"

#include <functional>
#include <optional>

namespace wf {

/// The drag handle on the leading edge of a side panel: dragging it left widens the panel.
/// Each step of a drag sets the width bound to it to the width at the start of the drag minus
/// the distance dragged, in whole pixels, kept within its range and within its window's limit
/// (widthFor()); the end of a drag calls `onEnded`. It draws a 1 px divider down its middle when
/// asked. GUI thread only.
class PreviewResizeHandle : public ResizeDragStrip
{
    Q_OBJECT
public:
    /// How wide the strip is that takes the drag, centred on the divider.
    static constexpr int handleWidth = 7;

    struct Range {
        double lower = 0;
        double upper = 0;
    };
    using WidthGetter = std::function<double()>;
    using WidthSetter = std::function<void(double)>;

    PreviewResizeHandle(WidthGetter width, WidthSetter setWidth, Range range, bool showsDivider, EndedFunction onEnded,
                        QWidget *parent = nullptr);

    Range range() const { return m_range; }

    /// The window's limit on a side panel: its content width less 360, clamped to 240…1200,
    /// never above the range's upper bound; the upper bound alone without a window. Pure.
    static double windowLimit(std::optional<double> contentWidth, Range range);
    /// The width for a drag of `travel` px (right positive) that began at `start`: start − travel
    /// rounded half away from zero, within the range's lower bound rounded up and the limit
    /// rounded down; the lower bound wins when it exceeds the limit. Pure.
    static double widthFor(double start, double travel, Range range, std::optional<double> contentWidth);
    /// One step of a drag (tests drive it directly).
    void dragged(qreal distance);
    bool showsDivider() const { return m_showsDivider; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:

    WidthGetter m_width;
    WidthSetter m_setWidth;
    Range m_range;
    bool m_showsDivider;
    std::optional<double> m_widthAtDragStart;
};

} // namespace wf
