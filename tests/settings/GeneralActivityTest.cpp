/*
 * Drives the row built by makeGeneralActivityRow through its own picker and button, then checks
 * the outcome in the defaults store, in the log's revision and in the rows of the database.
 * Preferences live in memory, while activity entries go to a real database file that the sqlite3
 * program counts from outside. Writes finish later than the action that asks for them, so a test
 * notes the revision, acts, waits for it to rise and only then counts. The last test starts the
 * disabled child test as a second process, and the two keep in step through probe notices and
 * marker files.
 */
#include "settings/widgets/GeneralActivitySection.h"

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/DistributedNotices.h"
#include "settings/widgets/SettingsRow.h"
#include "ui/widgets/PillButtonStyle.h"

#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

using namespace wf;
using platform::DefaultsStore;

namespace {

const QString kRetention = QStringLiteral("Wrenfold.settings.activityRetentionDays");

class GeneralActivityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This must come before a test builds the row, so that the row finds the in-memory store
        // as the shared one.
        DefaultsStore::setShared(&defaults);
        // The tests share one log, and they compare exact row counts, so entries left by an
        // earlier test would break them.
        ActivityLog::clearEntries();
    }
    void TearDown() override
    {
        // An answerer set by a test may hold references to that test's local variables, so it has
        // to go once the test body is over.
        platform::AlertService::shared().setTestAnswerer({});
        DefaultsStore::setShared(nullptr);
    }

    /// Entries of 2 and of 200 days ago, written to the real database.
    void recordOldAndRecent()
    {
        // The ages sit on either side of the shorter choice: 200 days is within 365 but beyond 30,
        // while 2 days is within both. A year therefore keeps two rows and thirty days keeps one.
        for (const int daysAgo : {200, 2}) {
            ActivityEntry entry;
            const QDateTime date = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
            // The id is the date in milliseconds times 1000, so the two entries, 198 days apart,
            // get different ids.
            entry.id = date.toMSecsSinceEpoch() * 1000;
            entry.date = date;
            entry.kind = ActivityKind::move;
            ActivityItem item;
            item.name = QStringLiteral("x");
            item.from = QStringLiteral("/a/x");
            item.to = QStringLiteral("/b/x");
            entry.items = {item};
            ActivityLog::shared().store().save(entry);
        }
        // Another process does the counting and sees only what has reached the file, so the queued
        // saves have to finish first.
        ActivityLog::shared().store().waitForWrites();
        ASSERT_EQ(count(), QByteArray("2"));
    }
    /// The rows the database holds, counted by sqlite3 from outside.
    static QByteArray count()
    {
        // sqlite3 ends its output with a line break; trimming it lets callers compare with plain
        // digits such as "2".
        return test::run(QStringLiteral("sqlite3"), {ActivityLog::shared().store().path(), QStringLiteral("SELECT count(*) FROM actions;")})
            .out.trimmed();
    }
    static void pick(QComboBox *picker, const QString &text)
    {
        // findText gives -1 for a text that is not offered, and the check then stops before that
        // index is used.
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to complete the imitation of a pick.
        Q_EMIT picker->activated(index);
    }

    // Members are destroyed in reverse order, so the page and the widgets it owns go before the
    // store declared here. Keep this order.
    platform::MemoryDefaultsStore defaults;
    QWidget page;
};

} // namespace

TEST_F(GeneralActivityTest, AYearThenThirtyDaysLeavesOnlyTheRecentEntries)
{
    recordOldAndRecent();
    SettingsRow *row = makeGeneralActivityRow(&page);
    auto *picker = row->findChild<QComboBox *>(QStringLiteral("settings.activityRetention"));
    ASSERT_TRUE(picker);
    // Nothing is stored yet, so this is the choice shown by default.
    EXPECT_EQ(picker->currentText(), QStringLiteral("for 30 Days"));
    const qint64 revision = ActivityLog::shared().revision();

    pick(picker, QStringLiteral("for 1 Year"));
    EXPECT_EQ(defaults.intValue(kRetention), 365);
    ASSERT_TRUE(test::waitUntil([&] { return ActivityLog::shared().revision() > revision; }, 20000));
    // The 200-day entry is younger than 365 days, so both rows remain even though the revision has
    // risen.
    EXPECT_EQ(count(), QByteArray("2"));

    // A fresh starting point is needed: the revision has already passed the earlier one, and a
    // wait against that would end at once.
    const qint64 afterYear = ActivityLog::shared().revision();
    pick(picker, QStringLiteral("for 30 Days"));
    EXPECT_EQ(defaults.intValue(kRetention), 30);
    // Open Activity pages reload on the revision, which rises once the prune is written.
    ASSERT_TRUE(test::waitUntil([&] { return ActivityLog::shared().revision() > afterYear; }, 20000));
    EXPECT_EQ(count(), QByteArray("1"));
}

TEST_F(GeneralActivityTest, AnOtherStoredValueShowsThirtyDaysAndStaysUntilAPick)
{
    // Seven days is not among the picker's choices. The row shows its default for it, and building
    // the row must not overwrite the stored number.
    defaults.setInt(kRetention, 7);
    SettingsRow *row = makeGeneralActivityRow(&page);
    auto *picker = row->findChild<QComboBox *>(QStringLiteral("settings.activityRetention"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("for 30 Days"));
    EXPECT_EQ(defaults.intValue(kRetention), 7);
    // No wait follows this write, so the picker has to take up the new value before setInt
    // returns.
    defaults.setInt(kRetention, 365);
    EXPECT_EQ(picker->currentText(), QStringLiteral("for 1 Year")) << "a change made elsewhere shows";
    pick(picker, QStringLiteral("for 30 Days"));
    EXPECT_EQ(defaults.intValue(kRetention), 30);
}

TEST_F(GeneralActivityTest, ClearingAsksFirstAndCancelKeepsTheHistory)
{
    recordOldAndRecent();
    SettingsRow *row = makeGeneralActivityRow(&page);
    auto *clear = row->findChild<PillStyleButton *>(QStringLiteral("settings.clearActivity"));
    ASSERT_TRUE(clear);
    QList<platform::Alert> asked;
    int answer = 0;
    // Both variables are captured by reference: the list collects each question, and changing
    // `answer` later changes the reply without setting a new answerer.
    platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
        asked.append(alert);
        return answer;
    });

    QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return asked.size() == 1; }, 20000));
    // This refers to an element inside `asked`. The second click appends to that list and may move
    // its elements, so use the reference only before then.
    const platform::Alert &alert = asked.first();
    EXPECT_EQ(alert.title, QStringLiteral("Clear all activity?"));
    EXPECT_EQ(alert.message, QStringLiteral("Your files stay as they are. Only the record of what Wrenfold did goes."));
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Clear Activity")}));
    // The number is an index into the buttons above: 0 is Cancel and 1 is Clear Activity, the same
    // numbering that `answer` uses.
    EXPECT_EQ(alert.cancelButton, 0) << "Escape cancels, and Cancel is the default";
    // The answer arrives later than the question: wait for a later event.
    bool later = false;
    QMetaObject::invokeMethod(&page, [&later] { later = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(test::waitUntil([&] { return later; }, 20000));
    // Had the cancelled question queued a deletion after all, it would be written by now, so two
    // rows show that none was asked for.
    ActivityLog::shared().store().waitForWrites();
    EXPECT_EQ(count(), QByteArray("2"));

    const qint64 revision = ActivityLog::shared().revision();
    answer = 1;
    QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return ActivityLog::shared().revision() > revision; }, 20000));
    EXPECT_EQ(count(), QByteArray("0"));
}

// --- another process hears the clearing ----------------------------------------------------------

namespace {

// The parent sets these two variables before it starts the child, which reads from them the
// database to count and the marker file to create.
constexpr char kDatabaseVariable[] = "WF_CLEAR_ACTIVITY_DATABASE";
constexpr char kReadyVariable[] = "WF_CLEAR_ACTIVITY_READY";
const QString kProbeNotice = QStringLiteral("com.fenwickery.wrenfold.test.clearProbe");
// The second probe needs a name and marker of its own: the first marker already exists by then and
// would end the second wait immediately.
const QString kLaterProbeNotice = QStringLiteral("com.fenwickery.wrenfold.test.clearProbeLater");

/// Posts `notice` a few times a second until `marker` exists or the child has ended.
bool probeUntilAnswered(const QString &notice, const QString &marker, const QProcess &child)
{
    // The child starts listening at a moment the parent cannot know, so a single post could come
    // too early. The timer is invalid until its first start, which makes the first pass post at
    // once; later posts follow when more than 200 ms have gone by.
    QElapsedTimer sincePost;
    return test::waitUntil([&] {
        if (!sincePost.isValid() || sincePost.elapsed() > 200) {
            platform::DistributedNotices::shared().post(notice, QStringLiteral("probe"));
            sincePost.start();
        }
        // A true result can also mean that the child has ended. That spares the full minute's
        // wait, and the caller learns of a failed child from childTestPassed.
        return QFile::exists(marker) || child.state() == QProcess::NotRunning;
    }, 60000);
}

} // namespace

// The background agent's part: it listens for the history's notice and, the moment one
// arrives, counts what the database holds, as a reload would read it.
TEST(GeneralActivityChild, DISABLED_CountsTheRowsWhenTheNoticeArrives)
{
    test::useParentFolders();
    const QString database = qEnvironmentVariable(kDatabaseVariable);
    const QString ready = qEnvironmentVariable(kReadyVariable);
    // Without the parent's variables there is no database to count, so a run of this test on its
    // own stops here.
    ASSERT_FALSE(database.isEmpty());
    QObject context;
    std::optional<QByteArray> rowsWhenHeard;
    // This observer is registered before the probe observers, so once a marker exists the child is
    // already listening for the change notice too.
    platform::DistributedNotices::shared().observe(ActivityLog::kChangeNotice, &context, [&](const std::optional<QString> &) {
        // Only the first notice is counted, because a later one could find the rows gone and hide
        // a notice that was sent too early.
        if (!rowsWhenHeard)
            rowsWhenHeard = test::run(QStringLiteral("sqlite3"), {database, QStringLiteral("SELECT count(*) FROM actions;")}).out.trimmed();
    });
    // Hearing the parent's probes proves this process hears its notices: then it says so.
    for (const auto &[notice, marker] : {std::pair(kProbeNotice, ready), std::pair(kLaterProbeNotice, ready + u'2')}) {
        // The marker's path is captured by value because the observer outlives this turn of the
        // loop. Probes repeat, so a file that exists is left alone.
        platform::DistributedNotices::shared().observe(notice, &context, [marker](const std::optional<QString> &) {
            QFile file(marker);
            if (!file.exists() && file.open(QIODevice::WriteOnly))
                file.close();
        });
    }
    // This limit is shorter than the parent's last wait of 90 seconds, so a child that hears
    // nothing can report that itself.
    ASSERT_TRUE(test::waitUntil([&] { return rowsWhenHeard.has_value(); }, 60000)) << "no notice came";
    EXPECT_EQ(*rowsWhenHeard, QByteArray("0")) << "the notice went out before the deletion was written";
}

TEST_F(GeneralActivityTest, AnotherProcessHearsTheClearingOnlyOnceTheDeletionIsWritten)
{
    if (!test::hasProgram(QStringLiteral("sqlite3")))
        GTEST_SKIP() << "needs sqlite3";
    recordOldAndRecent();

    test::TempTree folder;
    const QString ready = folder.path() + QStringLiteral("/listening");
    // The folders and both variables have to be set before the child starts, since a process
    // receives its environment at launch.
    test::shareFoldersWithChildren();
    test::ScopedEnvironment env;
    env.set(kDatabaseVariable, ActivityLog::shared().store().path());
    env.set(kReadyVariable, ready);
    QProcess child;
    test::startChildTest(child, QStringLiteral("GeneralActivityChild.DISABLED_CountsTheRowsWhenTheNoticeArrives"));
    ASSERT_TRUE(probeUntilAnswered(kProbeNotice, ready, child));

    // The deletion is asked for while the writer is held: a notice sent now would reach the
    // child before the rows go. Once the child has heard a later probe, the writer goes on.
    ActivityStore &store = ActivityLog::shared().store();
    store.setWriterHeldForTesting(true);
    // A failed ASSERT returns from the test early, and the guard then still lets the writer go on.
    // On the normal path it merely repeats the release made below.
    const auto release = qScopeGuard([&store] { store.setWriterHeldForTesting(false); });
    SettingsRow *row = makeGeneralActivityRow(&page);
    auto *clear = row->findChild<PillStyleButton *>(QStringLiteral("settings.clearActivity"));
    platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 1; });
    clear->click();
    ASSERT_TRUE(probeUntilAnswered(kLaterProbeNotice, ready + u'2', child));
    store.setWriterHeldForTesting(false);
    // The notice goes from this event loop, once the deletion is written.
    EXPECT_TRUE(test::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 90000));
    // The child's own check, that no rows were left when the notice came, reaches this test
    // through its result.
    EXPECT_TRUE(test::childTestPassed(child));
    EXPECT_EQ(count(), QByteArray("0"));
}
