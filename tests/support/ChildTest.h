#pragma once

// Runs tests of this test program again in a process of their own: to keep what they install
// (signal handlers, descriptors) out of the other tests, or to give them a private session bus.

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>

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

/// A child of this test program takes the data and run-time folders of the process that started
/// it, so that both work on one data folder (their homes stay their own). The parent calls
/// shareFoldersWithChildren() before it starts the child; the child calls useParentFolders()
/// first thing.
inline constexpr char kParentDataVariable[] = "WF_TEST_PARENT_DATA";
inline constexpr char kParentRunVariable[] = "WF_TEST_PARENT_RUN";

inline void shareFoldersWithChildren()
{
    qputenv(kParentDataVariable, qgetenv("XDG_DATA_HOME"));
    qputenv(kParentRunVariable, qgetenv("XDG_RUNTIME_DIR"));
}

inline void useParentFolders()
{
    qputenv("XDG_DATA_HOME", qgetenv(kParentDataVariable));
    qputenv("XDG_RUNTIME_DIR", qgetenv(kParentRunVariable));
}

/// Runs the disabled test `test` of this program to its end and says whether it passed (its
/// output is shown when it failed).
inline bool runChildTest(const QString &test, int timeoutMs = 120000)
{
    const ProcessResult result = run(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("--gtest_filter=") + test, QStringLiteral("--gtest_also_run_disabled_tests")}, timeoutMs);
    EXPECT_EQ(result.exitCode, 0) << result.out.constData() << result.err.constData();
    return result.out.contains("[  PASSED  ] 1 test");
}

/// Starts the disabled test `test` of this program beside this one, for work the two do at the
/// same time; childTestPassed() waits for it.
inline void startChildTest(QProcess &child, const QString &test)
{
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test, QStringLiteral("--gtest_also_run_disabled_tests")});
    EXPECT_TRUE(child.waitForStarted()) << test.toStdString();
}

/// Waits for a child that startChildTest() started (it may have ended already, while this test
/// ran the event loop) and says whether its test passed, showing its output when not.
inline bool childTestPassed(QProcess &child, int timeoutMs = 120000)
{
    if (child.state() != QProcess::NotRunning && !child.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "the child test did not end";
        child.kill();
        child.waitForFinished();
        return false;
    }
    const QByteArray out = child.readAllStandardOutput();
    const bool passed = child.exitCode() == 0 && out.contains("[  PASSED  ] 1 test");
    EXPECT_TRUE(passed) << out.constData() << child.readAllStandardError().constData();
    return passed;
}

/// Runs the disabled test `filter` of this program in a mount namespace of its own (`unshare -m`,
/// private propagation), where it may mount what it likes without touching the machine's table.
/// Answers why it could not run ("" when it ran), for the caller's GTEST_SKIP.
inline QString runWithPrivateMounts(const QString &filter, int timeoutMs = 300000)
{
    if (!hasProgram(QStringLiteral("unshare")) || !hasProgram(QStringLiteral("mount")))
        return QStringLiteral("needs unshare and mount");
    if (run(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}).exitCode != 0)
        return QStringLiteral("a private mount namespace is refused here (unshare -m)");
    expectChildTestPasses(filter, {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                                   QStringLiteral("private")}, timeoutMs);
    return QString();
}

/// Mounts a tmpfs with `options` on `folder`, in a test that runWithPrivateMounts() started.
inline bool mountTmpfs(const QString &folder, const QString &options)
{
    return run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                         QStringLiteral("tmpfs"), folder}).exitCode == 0;
}

} // namespace wf::test
