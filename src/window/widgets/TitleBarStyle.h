#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// Where the title row would style the window's own title bar. On Linux the window manager
/// draws the title bar and the content starts below it, so there is nothing to style: the
/// widget is empty, has no size and takes no clicks. GUI thread only.
class TitleBarStyle : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBarStyle(QWidget *parent = nullptr);

    /// The title-bar style of another window (the settings window): the window manager draws
    /// it here, and Qt Widgets offers no unified title bar, so this changes nothing.
    static void apply(QWidget *window);
};

} // namespace wf
