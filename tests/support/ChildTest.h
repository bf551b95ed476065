#pragma once

// Runs tests of this test program again in a process of their own: to keep what they install
// (signal handlers, descriptors) out of the other tests, or to give them a private session bus.

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

namespace wf::test {

/// Runs the disabled test `filter` of this program, under `wrapper` when one is given (for
/// example {"dbus-run-session", "--"}), and expects that one test to pass.
inline void expectChildTestPasses(const QString &filter, const QStringList &wrapper = {}, int timeoutMs = 120000)
{
    QStringList command = wrapper;
    command << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=") + filter
            << QStringLiteral("--gtest_also_run_disabled_tests");
    const ProcessResult result = run(command.first(), command.mid(1), timeoutMs);
    EXPECT_EQ(result.exitCode, 0) << result.out.constData() << result.err.constData();
    EXPECT_TRUE(result.out.contains("[  PASSED  ] 1 test")) << result.out.constData();
}

} // namespace wf::test
