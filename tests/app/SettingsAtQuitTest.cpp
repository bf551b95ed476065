/*
 * Starts a helper process that changes a setting, ends it by SIGTERM or lets it quit, and then
 * looks for the value in the settings file and through a second helper in read mode. Both helpers
 * get the same temporary home, so they share one file. The signal goes out only after the helper
 * has reported the change.
 */
#include "platform/DefaultsStore.h"

#include "support/TestSupport.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kChild = QStringLiteral(WF_BINARY_DIR "/bin/wf_settings_child");

// XDG_CONFIG_HOME is set as well, because an inherited value would take precedence over the one
// below HOME. The offscreen platform needs no display.
QProcessEnvironment environmentWithHome(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace

// The settings store writes on a worker, at most twice a second; what is still waiting must
// reach the disk however the app ends.
TEST(SettingsAtQuit, AChangeRightBeforeTheEndIsThereAtTheNextStart)
{
    struct Case {
        const char *name;
        const char *mode;
        bool terminate;
    };
    const Case cases[] = {
        {"SIGTERM right after the change", "write", true},
        {"quitting right after the change", "quit", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wf::test::TempTree home;
        const QString value = QStringLiteral("value of ") + QLatin1String(c.mode);

        QProcess child;
        child.setProcessEnvironment(environmentWithHome(home.path()));
        child.start(kChild, {QLatin1String(c.mode), value});
        ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
        QByteArray out;
        // Output may arrive in pieces, so it is collected. The wait also ends when the helper
        // stops, so an early exit is caught by the checks below without using up the 20 seconds.
        ASSERT_TRUE(wf::test::waitUntil([&] {
            child.waitForReadyRead(20);
            out += child.readAllStandardOutput();
            return out.contains("set\n") || child.state() == QProcess::NotRunning;
        }, 20000));
        if (c.terminate)
            wf::test::signalChild(child, SIGTERM);
        ASSERT_TRUE(child.waitForFinished(10000));
        // A process killed by the signal would count as crashed, so the helper has to catch
        // SIGTERM and exit with 0 itself.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();

        const QString file = home.path() + QStringLiteral("/.config/com.fenwickery.wrenfold/defaults.json");
        EXPECT_EQ(wf::platform::FileDefaultsStore(file).stringValue(QStringLiteral("Wrenfold.test.last")), value);

        QProcess next;
        next.setProcessEnvironment(environmentWithHome(home.path()));
        next.start(kChild, {QStringLiteral("read")});
        ASSERT_TRUE(next.waitForFinished(20000));
        EXPECT_EQ(next.readAllStandardOutput().trimmed(), value.toUtf8());
    }
}
