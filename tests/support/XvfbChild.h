#pragma once

// A test that needs real key presses runs part of itself again as a child under xvfb-run on
// the xcb platform, where xdotool types real chords.

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <optional>

namespace wf::test {

/// The program without which such a test skips, or none.
inline std::optional<QString> missingForXvfbChild()
{
    for (const QString &program : {QStringLiteral("xvfb-run"), QStringLiteral("xdotool")}) {
        if (!hasProgram(program))
            return program;
    }
    return std::nullopt;
}

/// Runs this test executable again under xvfb-run with `flag` set in its environment, for the
/// one test `test`, on a screen of `screen` ("WxHxD"), and expects that test to pass there
/// within `deadline` milliseconds.
inline void expectPassesUnderXvfb(const char *flag, const QString &test, const QString &screen = QStringLiteral("800x600x24"),
                                  int deadline = 120000)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(flag), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Each child starts its search for a free display at a number of its own: two children
    // started at once from 99 can both take the same one, and then move each other's pointer.
    const QString firstDisplay = QString::number(100 + QCoreApplication::applicationPid() % 20000);
    child.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("-n"), firstDisplay, QStringLiteral("-s"),
                                             QStringLiteral("-screen 0 ") + screen,
                                             QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + test});
    ASSERT_TRUE(child.waitForFinished(deadline)) << "the child under Xvfb did not finish";
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

} // namespace wf::test
