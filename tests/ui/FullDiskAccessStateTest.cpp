/*
 * Checks how access to protected files is judged and when the user is told about it. The probe
 * tries paths in order until one opens or is refused, and here either a scripted file system or a
 * replaced probe function supplies its answers. The state starts as granted, probes in the
 * background and again on activation, so the tests wait or drain the pools before they read it.
 * Dismissals are counted in a store that outlives each state object, which lets a test play
 * several launches.
 */
#include "platform/DefaultsStore.h"
#include "platform/FileSystemCalls.h"
#include "ui/FullDiskAccessState.h"

#include "support/TestSupport.h"

#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

namespace wf::test {
namespace {

/// Opens answer from a table of errno values per path; a path not in the table opens.
class ScriptedOpens : public platform::FileSystemCalls
{
public:
    // Installs itself as the shared file system for its lifetime, so only one should exist at a
    // time and it must outlive the code that opens files through it.
    explicit ScriptedOpens(std::map<QByteArray, int> failures) : m_failures(std::move(failures))
    {
        platform::FileSystemCalls::setShared(this);
    }
    ~ScriptedOpens() override { platform::FileSystemCalls::setShared(nullptr); }

    std::expected<int, int> openForReading(const QByteArray &path) override
    {
        // Recorded before the table is consulted, so failed attempts are listed too and the order
        // of the probe can be checked.
        tried << QString::fromUtf8(path);
        if (const auto found = m_failures.find(path); found != m_failures.end())
            return std::unexpected(found->second);
        // Opens a real file, so the caller gets a genuine descriptor that it can close like any
        // other.
        return platform::FileSystemCalls::openForReading("/dev/null");
    }

    QStringList tried;

private:
    std::map<QByteArray, int> m_failures;
};

TEST(FullDiskAccessStateTest, AccessTestStopsAtTheFirstOpenOrRefusal)
{
    struct Case {
        const char *name;
        QStringList paths;
        std::map<QByteArray, int> failures;
        bool granted;
        int tried;
    };
    const QStringList four{"/p/1", "/p/2", "/p/3", "/p/4"};
    // EPERM and EACCES mean refused and end the search. ENOENT and ENOTDIR only mean that the path
    // isn't there, so the next one is tried. If nothing is refused, as with all four missing or no
    // paths at all, access counts as granted.
    const Case cases[] = {
        {"first refused with EPERM", four, {{"/p/1", EPERM}}, false, 1},
        {"first missing, second EACCES", four, {{"/p/1", ENOENT}, {"/p/2", EACCES}}, false, 2},
        {"all four missing", four, {{"/p/1", ENOENT}, {"/p/2", ENOENT}, {"/p/3", ENOTDIR}, {"/p/4", ENOENT}}, true, 4},
        {"an empty list", {}, {}, true, 0},
        {"first readable", four, {{"/p/2", EPERM}}, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedOpens opens(c.failures);
        EXPECT_EQ(FullDiskAccessState::canOpenAny(c.paths), c.granted);
        // Compares the paths themselves and not just their number. In the second case the first
        // two of four are expected, so /p/3 must not have been touched.
        EXPECT_EQ(opens.tried, c.paths.mid(0, c.tried));
    }
}

TEST(FullDiskAccessStateTest, AccessTestOnARealTree)
{
    TempTree tree;
    const QString readable = tree.file(QStringLiteral("readable.db"), "x");
    EXPECT_TRUE(FullDiskAccessState::canOpenAny({tree(QStringLiteral("missing")), readable}));
    // A folder opens as well as a file.
    EXPECT_TRUE(FullDiskAccessState::canOpenAny({tree.dir(QStringLiteral("Mail"))}));
    // On Linux there is nothing to probe, so access is granted.
    EXPECT_TRUE(FullDiskAccessState::probePaths().isEmpty());
    EXPECT_TRUE(FullDiskAccessState::canOpenAny(FullDiskAccessState::probePaths()));
}

/// A probe whose answer the test flips, with the state's own store.
struct ProbeFixture : ::testing::Test {
    ProbeFixture()
    {
        // The probe captures this fixture, which is why the destructor has to take it out again.
        FullDiskAccessState::setProbeForTesting([this](const QStringList &) { return answer.load(); });
    }
    ~ProbeFixture() override
    {
        // Probes still running read answer, so they must end before the fixture's members are
        // destroyed.
        drainPools();
        FullDiskAccessState::setProbeForTesting({});
    }
    // Atomic because the probe can read it on a pool thread while the test changes it.
    std::atomic<bool> answer = false;
    platform::MemoryDefaultsStore store;
};

TEST_F(ProbeFixture, GrantedUntilTheFirstProbeEndsThenReprobedOnActivation)
{
    FullDiskAccessState state(store);
    // Nothing flashes up before the first probe has answered.
    EXPECT_TRUE(state.isGranted());
    EXPECT_FALSE(state.shouldShowNotice());
    ASSERT_TRUE(waitUntil([&] { return !state.isGranted(); }));
    EXPECT_TRUE(state.shouldShowNotice());

    QSignalSpy changes(&state, &FullDiskAccessState::isGrantedChanged);
    answer = true;
    // Emits the application's signal by hand, so the test doesn't depend on a window system that
    // really changes the focus.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    // Gives a wrongly started probe time to finish and report. Without this the check below could
    // pass simply because the result had not arrived yet.
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.isGranted()) << "only activation probes";
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return state.isGranted(); }));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(state.shouldShowNotice());
}

TEST_F(ProbeFixture, DismissalsCountOncePerLaunchAndStopTheNoticeAfterTwo)
{
    {
        FullDiskAccessState launch(store);
        ASSERT_TRUE(waitUntil([&] { return launch.shouldShowNotice(); }));
        launch.setDismissedThisSession(true);
        // The repeat is deliberate: the count may rise only when the flag turns from false to
        // true, so it stays at 1.
        launch.setDismissedThisSession(true);
        EXPECT_EQ(launch.dismissalCount(), 1);
        EXPECT_FALSE(launch.shouldShowNotice());
        // Lets background probes end before the state object goes out of scope.
        drainPools();
    }
    {
        // Dismissed once, it is due again at the next launch.
        FullDiskAccessState launch(store);
        ASSERT_TRUE(waitUntil([&] { return launch.shouldShowNotice(); }));
        launch.setOpenedSettings(true);
        FullDiskAccessState::openPrivacySettings();
        EXPECT_TRUE(launch.openedSettings());
        launch.setDismissedThisSession(true);
        drainPools();
    }
    // Two launches have each added one, so the stored count is 2 and the notice stays away
    // although access is still refused. That settings were opened was not stored.
    FullDiskAccessState third(store);
    ASSERT_TRUE(waitUntil([&] { return !third.isGranted(); }));
    EXPECT_EQ(store.intValue(FullDiskAccessState::kDismissalsKey), 2);
    EXPECT_FALSE(third.shouldShowNotice());
    EXPECT_FALSE(third.openedSettings());
}

TEST_F(ProbeFixture, AStoredCountOfTwoKeepsTheNoticeAway)
{
    store.setInt(FullDiskAccessState::kDismissalsKey, 2);
    FullDiskAccessState state(store);
    ASSERT_TRUE(waitUntil([&] { return !state.isGranted(); }));
    EXPECT_FALSE(state.shouldShowNotice());
}

TEST(FullDiskAccessStateTest, InjectedPathsAreProbedByTheState)
{
    // The first path is missing and the second refused, so a state that reports no access has gone
    // through both in turn.
    ScriptedOpens opens({{"/p/tcc", ENOENT}, {"/p/mail", EPERM}});
    FullDiskAccessState::setProbePathsForTesting(QStringList{"/p/tcc", "/p/mail"});
    platform::MemoryDefaultsStore store;
    {
        FullDiskAccessState state(store);
        // EXPECT and not ASSERT, so that a failure still reaches the draining and the reset of the
        // probe paths below.
        EXPECT_TRUE(waitUntil([&] { return !state.isGranted(); }));
        drainPools();
    }
    // The paths are set for the whole class, so they would leak into later tests if they were left
    // in place.
    FullDiskAccessState::setProbePathsForTesting(std::nullopt);
}

} // namespace
} // namespace wf::test
