#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace wf {

class ResizeDragStrip;

/// The bar between the side preview's media area and its information: dragging it down makes
/// the media taller. Each step sets the height to the height at the drag's start plus the
/// travel, kept within the range asked for at that step. 7 px tall: a divider, with a 10 px
/// strip over it that takes the drag. GUI thread.
class PreviewHeightHandle : public QWidget
{
    Q_OBJECT
public:
    struct Range {
        double lower = 0;
        double upper = 0;
    };
    PreviewHeightHandle(std::function<double()> height, std::function<void(double)> setHeight, std::function<Range()> range,
                        QWidget *parent = nullptr);

    /// One step of a drag (tests drive it directly): `travel` px since the press, down positive.
    void dragChanged(double travel);
    void dragEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<double()> m_height;
    std::function<void(double)> m_setHeight;
    std::function<Range()> m_range;
    std::optional<double> m_dragStart;
    ResizeDragStrip *m_strip;
};

} // namespace wf
