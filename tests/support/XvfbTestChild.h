#pragma once

// Runs one test of this executable again as a child under its own X server (xvfb-run), for
// tests that need real X input (xdotool) rather than synthesized events.

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

#include <gtest/gtest.h>

namespace wf::test {

/// Starts this test executable under xvfb-run on the xcb platform with `marker` set in its
/// environment and only the tests `filter` names, and fails the calling test unless the child
/// passes exactly one test. Callers skip first when xvfb-run or xdotool is missing.
inline void runTestUnderXvfb(const char *marker, const QString &filter)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 800x600x24"),
                                             QCoreApplication::applicationFilePath(),
                                             QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the child under Xvfb did not finish";
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

/// Whether the programs a real-input test needs are missing.
inline bool xvfbInputMissing()
{
    return !hasProgram(QStringLiteral("xvfb-run")) || !hasProgram(QStringLiteral("xdotool"));
}

} // namespace wf::test
