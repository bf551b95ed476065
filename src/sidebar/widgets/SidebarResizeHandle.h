#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace wf {

class AppState;

/// The strip on the docked sidebar's trailing edge that resizes it. A drag sets the window's
/// sidebar width live, rounded and kept within the range; it ends by writing the width once
/// to the settings (`onEnded`). A drag more than 60 px below the range's lower bound collapses
/// the sidebar instead: the docked sidebar hides while the handle stays, and releasing there
/// hides the sidebar and writes nothing (`onCollapse`). GUI thread only.
class SidebarResizeHandle : public QWidget
{
    Q_OBJECT
public:
    static constexpr double maximumWidth = 400;
    static constexpr double collapseMargin = 60;
    static constexpr int handleWidth = 6;

    explicit SidebarResizeHandle(AppState *app, QWidget *parent = nullptr);

    /// From the window's minimum to 400; a minimum above 400 gives 400–400.
    static std::pair<double, double> range(double minimumWidth);

    std::function<void(double width)> onEnded;
    std::function<void()> onCollapse;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<AppState> m_app;
    std::optional<double> m_dragStartX;
    double m_startWidth = 0;
};

} // namespace wf
