#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace wf {

class AppState;

/// The docked sidebar's trailing edge: a 1 px separator line with an 8 px grab strip from 2 px
/// left of the line to 6 px right of it, above its neighbours. A drag sets the window's sidebar
/// width live, in whole px within the range (its bounds rounded inwards); it ends by writing
/// the width once to the settings (`onEnded`). A drag more than 60 px below the range's lower
/// bound collapses the sidebar instead: the docked sidebar slides away (the content view's
/// 0.18 s edge transition) while the handle stays, and releasing there restores the width the
/// drag began with and hides the sidebar (`onCollapse`). GUI thread only.
class SidebarResizeHandle : public QWidget
{
    Q_OBJECT
public:
    static constexpr double maximumWidth = 400;
    static constexpr double collapseMargin = 60;
    static constexpr int handleWidth = 8;
    /// Where the line lies inside the handle, from its left edge.
    static constexpr int lineOffset = 2;

    explicit SidebarResizeHandle(AppState *app, QWidget *parent = nullptr);

    /// From the window's minimum to 400; a minimum above 400 gives 400–400.
    static std::pair<double, double> range(double minimumWidth);
    /// A proposed width in whole px within the range: lo is the lower bound rounded up, hi the
    /// upper rounded down but never below lo.
    static double clampedWidth(double proposed, double lower, double upper);

    std::function<void(double width)> onEnded;
    std::function<void()> onCollapse;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<AppState> m_app;
    std::optional<double> m_dragStartX;
    double m_startWidth = 0;
};

} // namespace wf
