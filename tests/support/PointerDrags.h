#pragma once

// Real pointer drags on a test's X display, through xdotool.

#include "support/TestSupport.h"

#include <QtCore/QPoint>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace wf::test {

/// Presses at `from`, moves to `to` in small steps and lets go, as a hand would. The events
/// keep flowing while the pointer moves: both ends of the drag live on them.
inline void dragWithTheMouse(QPoint from, QPoint to)
{
    const QString script = QStringLiteral(
        "xdotool mousemove %1 %2; sleep 0.3; xdotool mousedown 1; sleep 0.2;"
        "for i in $(seq 1 30); do xdotool mousemove $((%1 + (%3 - %1) * i / 30)) $((%2 + (%4 - %2) * i / 30)); sleep 0.05; done;"
        "sleep 0.5; xdotool mouseup 1")
                               .arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y());
    QProcess pointer;
    pointer.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(pointer.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return pointer.state() == QProcess::NotRunning; }, 60000));
}

} // namespace wf::test
