// The main of every test executable.
//
// Each test process gets its own sandbox folder as HOME, with the XDG data, config, cache,
// state and run-time folders inside it, so that no test touches a person's files and tests
// running in parallel never share state. Widgets render offscreen.

#include "TestSupport.h"
#include "RecordingAgentControl.h"

#include "browser/BrowserArchiveHooks.h"
#include "network/InFlightMounts.h"
#include "platform/DefaultsStore.h"
#include "platform/MemoryPressureMonitor.h"
#include "platform/PluralsTranslator.h"
#include "ui/OnboardingState.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // The sandbox sits in the build tree: /tmp may be tmpfs, which lacks user xattrs.
    const QByteArray base = qgetenv("WF_TEST_TMP").isEmpty() ? QByteArray(WF_BINARY_DIR "/test-tmp")
                                                              : qgetenv("WF_TEST_TMP");
    QDir().mkpath(QString::fromLocal8Bit(base));
    QTemporaryDir sandbox(QString::fromLocal8Bit(base) + QStringLiteral("/sandbox-XXXXXX"));
    if (!sandbox.isValid()) {
        fprintf(stderr, "cannot make the test sandbox under %s\n", base.constData());
        return 2;
    }
    const QString root = sandbox.path();
    for (const char *sub : {"/.local/share", "/.config", "/.cache", "/.local/state", "/run"})
        QDir().mkpath(root + QLatin1String(sub));
    QFile::setPermissions(root + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("WF_TEST_SANDBOX", root.toLocal8Bit());
    qputenv("HOME", root.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (root + QStringLiteral("/.local/state")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/run")).toLocal8Bit());
    // Child tools such as gio use their local backend and never wait for a VFS daemon.
    qputenv("GIO_USE_VFS", "local");
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    // The texts read as a person reads them: the app installs the English singulars ("1 item",
    // not "1 items") before anything else, and so do the tests.
    wf::platform::installEnglishPlurals(&app);
    // Windows meet the tests as they meet a person who finished the onboarding; the
    // onboarding's own tests install a state of their own.
    wf::platform::MemoryDefaultsStore onboardedDefaults;
    onboardedDefaults.setBool(wf::OnboardingState::kCompletedKey, true);
    wf::OnboardingState onboarded(onboardedDefaults);
    wf::OnboardingState::setShared(&onboarded);
    // A busy machine is no reason for a test's caches to empty: tests inject pressure.
    wf::platform::MemoryPressureMonitor::ignoreSystemForTesting();
    // No test starts or stops a background agent unless it installs a control that does: the
    // real one would start this test program.
    wf::BackgroundTidy::setAgentControlForTesting(wf::test::inertAgentControl());
    // Shares connect as in the app: the session registry mounts them through the network
    // area's in-flight mounts.
    wf::InFlightMounts::installShareConnect();
    // Archives made and unpacked from a pane show in it, as in the app.
    wf::installArchivePaneHooks();
    const int result = RUN_ALL_TESTS();
    // The verdict is in: the process ends here, without taking down the app's process-wide
    // services one by one (their threads, watches and pools), which no test examines and a
    // loaded machine once held up past the test's time limit. The app's own quitting is tested
    // by launching the real executable.
    sandbox.remove();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result);
}
