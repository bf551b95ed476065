// Date spans of the activity history: the list's sections and the date menu's choices,
// computed on the calendar of a given zone and locale.

#include "activity/ActivitySpan.h"

#include <QtCore/QLocale>

#include <gtest/gtest.h>

using namespace wf;

namespace {

using Case = ActivitySpan::Kind::Case;

class ActivitySpanTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = QLocale(); }
    void TearDown() override { QLocale::setDefault(m_saved); }

    static QDateTime local(const QTimeZone &zone, int y, int m, int d, int h = 0, int min = 0, int s = 0)
    {
        return QDateTime(QDate(y, m, d), QTime(h, min, s), zone);
    }

    static QList<ActivitySpan::Kind> kinds(const QList<ActivitySpan> &spans)
    {
        QList<ActivitySpan::Kind> list;
        for (const ActivitySpan &span : spans)
            list.append(span.kind);
        return list;
    }

    static QList<ActivitySpan::Kind> of(std::initializer_list<Case> cases)
    {
        QList<ActivitySpan::Kind> list;
        for (Case which : cases)
            list.append(ActivitySpan::Kind::of(which));
        return list;
    }

    QLocale m_saved;
};

const QList<QByteArray> kZones = {"Europe/Berlin", "America/New_York"};

TEST_F(ActivitySpanTest, WithoutHistoryOnlyTheFixedSpans)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now = local(zone, 2026, 12, 16, 15, 30);
    for (const std::optional<QDateTime> &oldest : {std::optional<QDateTime>(), std::optional<QDateTime>(now.addDays(3))}) {
        SCOPED_TRACE(oldest ? "oldest later than now" : "no history");
        EXPECT_EQ(kinds(ActivitySpan::listSections(now, oldest, zone)),
                  of({Case::today, Case::yesterday, Case::previous7, Case::previous30}));
        EXPECT_EQ(kinds(ActivitySpan::dateMenuChoices(now, oldest, zone)),
                  of({Case::today, Case::yesterday, Case::last7, Case::last30, Case::thisWeek, Case::thisMonth}));
    }
}

TEST_F(ActivitySpanTest, TheFourListSpansTileThirtyDaysAtMidnightAcrossDaylightSaving)
{
    // Ten days after each zone's spring change, so Previous 30 Days reaches across it.
    const struct {
        QByteArray zone;
        QDate today;
    } cases[] = {{"Europe/Berlin", QDate(2026, 4, 8)}, {"America/New_York", QDate(2026, 3, 18)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone.constData());
        const QTimeZone zone(c.zone);
        const QList<ActivitySpan> sections = ActivitySpan::listSections(QDateTime(c.today, QTime(9, 15), zone), std::nullopt, zone);
        ASSERT_EQ(sections.size(), 4);
        EXPECT_EQ(sections[0].until, std::nullopt);
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(sections[i].until, sections[i - 1].since) << "no gap and no overlap before span " << i;
        const int daysBack[] = {0, 1, 7, 30};
        for (int i = 0; i < 4; ++i) {
            const QDateTime since = sections[i].since.toTimeZone(zone);
            EXPECT_EQ(since.date(), c.today.addDays(-daysBack[i]));
            EXPECT_EQ(since.time(), QTime(0, 0));
        }
        const QList<ActivitySpan> menu = ActivitySpan::dateMenuChoices(QDateTime(c.today, QTime(9, 15), zone), std::nullopt, zone);
        EXPECT_EQ(menu[2].since.toTimeZone(zone), QDateTime(c.today.addDays(-6), QTime(0, 0), zone));
        EXPECT_EQ(menu[3].since.toTimeZone(zone), QDateTime(c.today.addDays(-29), QTime(0, 0), zone));
        EXPECT_EQ(menu[5].since.toTimeZone(zone), QDateTime(QDate(c.today.year(), c.today.month(), 1), QTime(0, 0), zone));
    }
}

TEST_F(ActivitySpanTest, OldestAtTheStartOfPreviousThirtyDaysAddsNothingOneSecondEarlierDoes)
{
    for (const QByteArray &name : kZones) {
        SCOPED_TRACE(name.constData());
        const QTimeZone zone(name);
        const QDateTime now = local(zone, 2026, 4, 8, 12);
        const QDateTime start = local(zone, 2026, 3, 9);
        EXPECT_EQ(ActivitySpan::listSections(now, start, zone).size(), 4);
        const QList<ActivitySpan> earlier = ActivitySpan::listSections(now, start.addSecs(-1), zone);
        ASSERT_EQ(earlier.size(), 5);
        EXPECT_EQ(earlier[4].kind, ActivitySpan::Kind::monthOf(2026, 3));
        EXPECT_EQ(earlier[4].since, local(zone, 2026, 3, 1));
        EXPECT_EQ(earlier[4].until, start);
    }
}

TEST_F(ActivitySpanTest, MonthsOfThisYearBackToTheOldestAction)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now = local(zone, 2026, 12, 15, 10);
    const QDateTime oldest = local(zone, 2026, 3, 20, 8);

    const QList<ActivitySpan> sections = ActivitySpan::listSections(now, oldest, zone);
    ASSERT_EQ(sections.size(), 4 + 9); // November back to March
    EXPECT_EQ(sections[4].kind, ActivitySpan::Kind::monthOf(2026, 11));
    EXPECT_EQ(sections[4].since, local(zone, 2026, 11, 1));
    EXPECT_EQ(sections[4].until, local(zone, 2026, 11, 15)) << "the first month ends where Previous 30 Days starts";
    for (int i = 5; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i].kind, ActivitySpan::Kind::monthOf(2026, 11 - (i - 4)));
        EXPECT_EQ(sections[i].until, sections[i - 1].since);
        EXPECT_EQ(sections[i].since, local(zone, 2026, 11 - (i - 4), 1));
    }
    EXPECT_EQ(sections.last().title(false), QStringLiteral("March"));

    const QList<ActivitySpan> menu = ActivitySpan::dateMenuChoices(now, oldest, zone);
    ASSERT_EQ(menu.size(), 6 + 9);
    for (int i = 6; i < menu.size(); ++i) {
        const int month = 11 - (i - 6);
        EXPECT_EQ(menu[i].kind, ActivitySpan::Kind::monthOf(2026, month));
        EXPECT_EQ(menu[i].since, local(zone, 2026, month, 1));
        EXPECT_EQ(menu[i].until, local(zone, 2026, month + 1, 1)) << "menu months are whole";
    }
    EXPECT_EQ(menu[6].title(true), QStringLiteral("November 2026"));
}

TEST_F(ActivitySpanTest, EarlyInTheYearWholeYearsBackToTheOldestAction)
{
    const QTimeZone zone("America/New_York");
    const QDateTime now = local(zone, 2026, 1, 10, 18);
    const QDateTime oldest = local(zone, 2023, 11, 5);

    const QList<ActivitySpan> sections = ActivitySpan::listSections(now, oldest, zone);
    ASSERT_EQ(kinds(sections).mid(4), (QList<ActivitySpan::Kind>{ActivitySpan::Kind::yearOf(2025), ActivitySpan::Kind::yearOf(2024),
                                                                  ActivitySpan::Kind::yearOf(2023)}));
    EXPECT_EQ(sections[4].since, local(zone, 2025, 1, 1));
    EXPECT_EQ(sections[4].until, local(zone, 2025, 12, 11)) << "last year ends where Previous 30 Days starts";
    EXPECT_EQ(sections[5].since, local(zone, 2024, 1, 1));
    EXPECT_EQ(sections[5].until, local(zone, 2025, 1, 1));
    EXPECT_EQ(sections[6].since, local(zone, 2023, 1, 1));

    const QList<ActivitySpan> menu = ActivitySpan::dateMenuChoices(now, oldest, zone);
    ASSERT_EQ(kinds(menu).mid(6), (QList<ActivitySpan::Kind>{ActivitySpan::Kind::yearOf(2025), ActivitySpan::Kind::yearOf(2024),
                                                              ActivitySpan::Kind::yearOf(2023)}));
    EXPECT_EQ(menu[6].since, local(zone, 2025, 1, 1));
    EXPECT_EQ(menu[6].until, local(zone, 2026, 1, 1));
}

TEST_F(ActivitySpanTest, InFebruaryTheFirstMonthIsPartOfJanuary)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now = local(zone, 2026, 2, 10, 9);
    const QList<ActivitySpan> sections = ActivitySpan::listSections(now, local(zone, 2026, 1, 5), zone);
    ASSERT_EQ(sections.size(), 5);
    EXPECT_EQ(sections[3].since, local(zone, 2026, 1, 11));
    EXPECT_EQ(sections[4].kind, ActivitySpan::Kind::monthOf(2026, 1));
    EXPECT_EQ(sections[4].since, local(zone, 2026, 1, 1));
    EXPECT_EQ(sections[4].until, local(zone, 2026, 1, 11));
}

TEST_F(ActivitySpanTest, TheWeekStartsOnTheLocalesFirstDay)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime wednesday = local(zone, 2026, 12, 16, 14);
    const struct {
        QLocale locale;
        QDate start;
    } cases[] = {{QLocale(QLocale::German, QLocale::Germany), QDate(2026, 12, 14)},
                 {QLocale(QLocale::English, QLocale::UnitedStates), QDate(2026, 12, 13)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        const ActivitySpan week = ActivitySpan::dateMenuChoices(wednesday, std::nullopt, zone)[4];
        EXPECT_EQ(week.kind, ActivitySpan::Kind::of(Case::thisWeek));
        EXPECT_EQ(week.since, QDateTime(c.start, QTime(0, 0), zone));
    }
}

TEST_F(ActivitySpanTest, SameKindOnAnotherDayIsAnotherValueButTheSameItem)
{
    const QTimeZone zone("Europe/Berlin");
    const ActivitySpan monday = ActivitySpan::listSections(local(zone, 2026, 12, 14, 12), std::nullopt, zone)[0];
    const ActivitySpan tuesday = ActivitySpan::listSections(local(zone, 2026, 12, 15, 12), std::nullopt, zone)[0];
    EXPECT_NE(monday, tuesday);
    EXPECT_EQ(monday.id(), tuesday.id());
    EXPECT_EQ(qHash(monday.id()), qHash(tuesday.id()));
}

TEST_F(ActivitySpanTest, TitlesInTheLocalesWords)
{
    const ActivitySpan march{ActivitySpan::Kind::monthOf(2026, 3), {}, {}};
    const ActivitySpan year{ActivitySpan::Kind::yearOf(2025), {}, {}};
    const struct {
        QLocale locale;
        const char *month;
        const char *monthWithYear;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "March", "March 2026"},
                 {QLocale(QLocale::German, QLocale::Germany), "März", "März 2026"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        EXPECT_EQ(march.title(false), QString::fromUtf8(c.month));
        EXPECT_EQ(march.title(true), QString::fromUtf8(c.monthWithYear));
        EXPECT_EQ(year.title(true), QStringLiteral("2025")) << "never grouped";
    }
    EXPECT_EQ((ActivitySpan{ActivitySpan::Kind::of(Case::previous7), {}, {}}).title(), QStringLiteral("Previous 7 Days"));
}

} // namespace
