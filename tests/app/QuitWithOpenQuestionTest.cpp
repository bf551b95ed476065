// Ending the app by a signal (a logout, a shutdown, kill -TERM) while it waits on a question:
// what waits is answered with its cancel choice before the event loop's end, so that nothing
// destroyed with the application still waits.

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kChild = QStringLiteral(WF_BINARY_DIR "/bin/wf_quit_child");

TEST(QuitWithOpenQuestion, SigtermEndsTheAppWhateverIsOpen)
{
    struct Case {
        const char *mode;
        QByteArray answer; ///< what the waiting code was told, when it is told
    };
    const Case cases[] = {
        {"alert", "answered 1"}, // Keep, its cancel button
        {"alert-without-cancel", "answered -1001"}, // never its first button, which acts
        {"sheet", "answered 0"}, // rejected
        {"conflict", "answered 4"}, // cancel
        {"quicklook", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        wf::test::TempTree home;
        QProcessEnvironment env = wf::test::environmentWithOwnHome(home.path());
        env.insert(QStringLiteral("WF_LAUNCH_TIME_SCALE"), QStringLiteral("0.2"));
        const QString shown = home.file(QStringLiteral("notes.txt"), "a few words");

        QProcess child;
        child.setProcessEnvironment(env);
        child.start(kChild, {QString::fromLatin1(c.mode), shown});
        ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
        QByteArray out;
        ASSERT_TRUE(wf::test::waitUntil([&] {
            child.waitForReadyRead(20);
            out += child.readAllStandardOutput();
            return out.contains("opened\n") || child.state() == QProcess::NotRunning;
        }, 30000));
        ASSERT_TRUE(out.contains("opened\n")) << child.readAllStandardError().constData();

        wf::test::signalChild(child, SIGTERM);
        const bool ended = child.waitForFinished(30000);
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        out += child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        ASSERT_TRUE(ended) << "still running after SIGTERM\n" << err.constData();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.constData();
        EXPECT_EQ(child.exitCode(), 0) << err.constData();
        if (!c.answer.isEmpty()) {
            EXPECT_TRUE(out.contains(c.answer + '\n')) << out.constData();
        }
    }
}

} // namespace
