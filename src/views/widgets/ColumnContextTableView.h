#pragma once

#include "views/widgets/ContextMenuTableView.h"

#include <functional>

namespace wf {

/// The table of one Miller column. A context click only announces itself through the menu
/// builders (the column's owner opens its own menus), focus changes are reported, and odd rows
/// get a faint rounded stripe under the cells. GUI thread only.
class ColumnContextTableView : public ContextMenuTableView
{
    Q_OBJECT
public:
    static constexpr double kStripeAlpha = 0.025;
    static constexpr double kStripeInsetX = 6;
    static constexpr double kStripeInsetY = 1;
    static constexpr double kStripeRadius = 5;

    explicit ColumnContextTableView(QWidget *parent = nullptr);

    /// The table gained (true) or lost (false) the keyboard focus.
    std::function<void(bool)> onFocus;

protected:
    /// A secondary press selects nothing itself: the context click decides.
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void paintStripes(const QRect &area);
};

} // namespace wf
