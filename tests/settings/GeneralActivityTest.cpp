#include "settings/widgets/GeneralActivitySection.h"

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "settings/widgets/SettingsRow.h"
#include "ui/widgets/PillButtonStyle.h"

#include "support/TestSupport.h"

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
        DefaultsStore::setShared(&defaults);
        ActivityLog::clearEntries();
    }
    void TearDown() override
    {
        platform::AlertService::shared().setTestAnswerer({});
        DefaultsStore::setShared(nullptr);
    }

    /// Entries of 2 and of 200 days ago, written to the real database.
    void recordOldAndRecent()
    {
        for (const int daysAgo : {200, 2}) {
            ActivityEntry entry;
            const QDateTime date = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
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
        ActivityLog::shared().store().waitForWrites();
        ASSERT_EQ(count(), QByteArray("2"));
    }
    /// The rows the database holds, counted by sqlite3 from outside.
    static QByteArray count()
    {
        return test::run(QStringLiteral("sqlite3"), {ActivityLog::shared().store().path(), QStringLiteral("SELECT count(*) FROM actions;")})
            .out.trimmed();
    }
    static void pick(QComboBox *picker, const QString &text)
    {
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }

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
    EXPECT_EQ(picker->currentText(), QStringLiteral("for 30 Days"));
    const qint64 revision = ActivityLog::shared().revision();

    pick(picker, QStringLiteral("for 1 Year"));
    EXPECT_EQ(defaults.intValue(kRetention), 365);
    ASSERT_TRUE(test::waitUntil([&] { return ActivityLog::shared().revision() > revision; }, 20000));
    EXPECT_EQ(count(), QByteArray("2"));

    const qint64 afterYear = ActivityLog::shared().revision();
    pick(picker, QStringLiteral("for 30 Days"));
    EXPECT_EQ(defaults.intValue(kRetention), 30);
    // Open Activity pages reload on the revision, which rises once the prune is written.
    ASSERT_TRUE(test::waitUntil([&] { return ActivityLog::shared().revision() > afterYear; }, 20000));
    EXPECT_EQ(count(), QByteArray("1"));
}

TEST_F(GeneralActivityTest, AnOtherStoredValueShowsThirtyDaysAndStaysUntilAPick)
{
    defaults.setInt(kRetention, 7);
    SettingsRow *row = makeGeneralActivityRow(&page);
    auto *picker = row->findChild<QComboBox *>(QStringLiteral("settings.activityRetention"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("for 30 Days"));
    EXPECT_EQ(defaults.intValue(kRetention), 7);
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
    platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
        asked.append(alert);
        return answer;
    });

    QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return asked.size() == 1; }, 20000));
    const platform::Alert &alert = asked.first();
    EXPECT_EQ(alert.title, QStringLiteral("Clear all activity?"));
    EXPECT_EQ(alert.message, QStringLiteral("Your files stay as they are. Only the record of what Wrenfold did goes."));
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Clear Activity")}));
    EXPECT_EQ(alert.cancelButton, 0) << "Escape cancels, and Cancel is the default";
    // The answer arrives later than the question: wait for a later event.
    bool later = false;
    QMetaObject::invokeMethod(&page, [&later] { later = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(test::waitUntil([&] { return later; }, 20000));
    ActivityLog::shared().store().waitForWrites();
    EXPECT_EQ(count(), QByteArray("2"));

    const qint64 revision = ActivityLog::shared().revision();
    answer = 1;
    QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return ActivityLog::shared().revision() > revision; }, 20000));
    EXPECT_EQ(count(), QByteArray("0"));
}
