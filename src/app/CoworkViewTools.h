#pragma once

#include "connector/CoworkTools.h"

#include <chrono>
#include <functional>
#include <memory>

class QWindow;

namespace wf {

namespace platform {
class TimeSource;
}

/// The assistant's tools that look at and steer the front window (get_current_view,
/// list_folder, get_info, open_folder, reveal, select, set_view), the Shelf and the Favorites
/// (CoworkViewShelfTools.cpp) and the cloud folders (CoworkViewCloudTools.cpp). None changes a
/// file or registers an undo step, so none asks the person first. They keep nothing between
/// calls: every step reads the window registry and the services afresh. GUI thread.
class CoworkViewTools
{
public:
    /// Installs the fifteen handlers with CoworkTools.
    static void install();

    /// How long select waits for a pane it sent to another folder: past this it selects among
    /// whatever the pane shows by then.
    static constexpr std::chrono::milliseconds kSelectWait{3000};

    /// The clock of select's wait; null goes back to the system clock (tests).
    static void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);
    /// Runs on the GUI thread after get_info resolved its paths and before it reads them
    /// (tests, which remove a file there). An empty function runs nothing.
    static void setBeforeReadingForTesting(std::function<void()> hook);

    /// Brings a window the assistant acted on to the front; a window system may refuse.
    static void bringForward(QWindow *window);

private:
    static void installShelfTools();
    static void installCloudTools();
};

} // namespace wf
