#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <functional>

namespace wf {

/// One named step of the launch: what it does (`body`) and how the launch runs it. Tests
/// replace bodies with recorders; the way each runs stays the launch's.
struct LaunchStep {
    enum class Run {
        now,         ///< in place, in table order
        utilityPool, ///< on the utility pool; touches only the file system
        task,        ///< a queued call on the GUI thread, in creation order; with a wait, the
                     ///< call starts a timer and the body runs when it fires
        mainQueue,   ///< a timer started at once (wait 0: a queued call after the current turn)
        /// a queued call once the first window has been painted, in creation order: work the
        /// first frame does not need; with a wait, at the latest when it is over (no window
        /// painted by then)
        afterFirstPaint,
    };
    QString name;
    Run run = Run::now;
    std::chrono::milliseconds wait{0};
    std::function<void()> body;
};

/// The two halves of the launch, in order. GUI thread.
struct LaunchSteps {
    QList<LaunchStep> willFinish;
    QList<LaunchStep> didFinish;

    /// The step of that name in either half; none when no step has it.
    LaunchStep *find(const QString &name);
    /// Gives the step of that name a new body; false when no step has that name.
    bool setBody(const QString &name, std::function<void()> body);
    /// Puts `step` right after the step of that name; false when no step has that name.
    bool insertAfter(const QString &name, LaunchStep step);
};

} // namespace wf
