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
