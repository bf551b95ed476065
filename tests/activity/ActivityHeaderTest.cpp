// The Activity page's header, its filter and date menus and its empty states, offscreen on a
// real pane over the sandbox's history.

#include "activity/ActivityLog.h"
#include "activity/widgets/ActivityDateMenu.h"
#include "activity/widgets/ActivityEmptyState.h"
#include "activity/widgets/ActivityFilterMenu.h"
#include "activity/widgets/ActivityHeader.h"
#include "activity/widgets/ActivityListView.h"
#include "activity/widgets/ActivityMenuContent.h"
#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/TestSupport.h"
#include "ui/widgets/CapsuleSegments.h"
#include "window/ActivityListModel.h"
#include "window/ActivityPageModel.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/ContextMenuRows.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

const QTimeZone kZone("Europe/Berlin");
const QDateTime kNow(QDate(2026, 6, 17), QTime(15, 0), kZone);

class ActivityHeaderTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    qint64 serial = 0;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        ActivityLog::clearEntries();
    }
    void TearDown() override
    {
        ContextMenuPanel::shared().dismiss();
        drainPools();
        platform::DefaultsStore::setShared(nullptr);
    }

    void save(const QDateTime &date, ActivityStatus status = ActivityStatus::done)
    {
        ActivityEntry entry;
        entry.date = date;
        entry.id = date.toMSecsSinceEpoch() * 1000 + (++serial % 1000);
        entry.kind = ActivityKind::move;
        entry.status = status;
        ActivityItem item;
        item.name = QStringLiteral("f.txt");
        item.from = QStringLiteral("/elsewhere/f.txt");
        item.to = QStringLiteral("/data/a/f.txt");
        if (status != ActivityStatus::done)
            item.failed = QStringLiteral("No room");
        entry.items = {item};
        entry.place = QStringLiteral("/data/a");
        ActivityLog::shared().store().save(entry);
    }

    std::unique_ptr<ActivityPageModel> model(BrowserState &pane, std::function<std::unique_ptr<ActivityStore::Reader>()> open = {},
                                             std::function<ActivityStore::State()> state = {})
    {
        ActivityPageModel::Environment environment;
        environment.time = time;
        environment.now = [] { return kNow; };
        environment.zone = kZone;
        environment.openReader = std::move(open);
        environment.storeState = std::move(state);
        return std::make_unique<ActivityPageModel>(&pane, environment);
    }
    void load(ActivityPageModel &page)
    {
        QSignalSpy reloaded(&page, &ActivityPageModel::reloaded);
        if (page.isShown())
            page.disappeared();
        page.appeared();
        time->advanceBy(std::chrono::milliseconds(200));
        ASSERT_TRUE(waitUntil([&] { return !reloaded.isEmpty(); }, 10000));
    }

    static QStringList rowTitles(const QList<ActivityMenuSection> &sections)
    {
        QStringList titles;
        for (const ActivityMenuSection &section : sections) {
            titles.append(QStringLiteral("[") + section.title + QStringLiteral("]"));
            for (const auto &row : section.rows)
                titles.append(row.title + (row.shortcut.isEmpty() ? QString() : QStringLiteral(" ") + row.shortcut));
        }
        return titles;
    }
};

// ---- empty states ------------------------------------------------------------------------------

TEST_F(ActivityHeaderTest, EmptyStatesTakeTheFirstCaseThatHolds)
{
    const QUrl folderPage = ActivityLog::activityURL(platform::fileUrl(QStringLiteral("/data/nothing")));
    const auto missingReader = [] { return std::make_unique<ActivityStore::Reader>(QStringLiteral("/nonexistent/Activity.sqlite")); };
    ActivityFilters copied;
    copied.kinds = {ActivityQuery::Kind::copied};
    struct Case {
        const char *name;
        QUrl location;
        bool opening;
        bool unreadable;
        ActivityPageModel::Page page;
        QString search;
        ActivityFilters filters;
        QString symbol;
        QString title;
        bool detail;
        bool clearFilters;
    };
    const QList<Case> cases = {
        {"opening", ActivityLog::activityURL(), true, true, ActivityPageModel::Page::attention, QStringLiteral("x"), {},
         QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Loading…"), false, true},
        {"unreadable", ActivityLog::activityURL(), false, true, ActivityPageModel::Page::attention, QStringLiteral("x"), {},
         QStringLiteral("exclamationmark.triangle"), QStringLiteral("History unavailable"), true, true},
        {"attention", ActivityLog::activityURL(), false, false, ActivityPageModel::Page::attention, {}, {},
         QStringLiteral("checkmark.circle"), QStringLiteral("Nothing needs attention"), true, false},
        {"attention with a search", ActivityLog::activityURL(), false, false, ActivityPageModel::Page::attention, QStringLiteral("zq"), {},
         QStringLiteral("magnifyingglass"), QStringLiteral("No results for “zq”"), false, true},
        {"search on a folder page", folderPage, false, false, ActivityPageModel::Page::all, QStringLiteral("zq"), {},
         QStringLiteral("magnifyingglass"), QStringLiteral("No results for “zq”"), false, true},
        {"filters", ActivityLog::activityURL(), false, false, ActivityPageModel::Page::all, {}, copied,
         QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("Nothing matches these filters"), false, true},
        {"folder", folderPage, false, false, ActivityPageModel::Page::all, {}, {}, QStringLiteral("clock.arrow.circlepath"),
         QStringLiteral("Nothing has happened here yet"), true, false},
        {"nothing yet", ActivityLog::activityURL(), false, false, ActivityPageModel::Page::all, {}, {}, QStringLiteral("clock.arrow.circlepath"),
         QStringLiteral("No activity yet"), true, false},
    };
    for (const Case &c : cases) {
        BrowserState pane(c.location);
        pane.setActivityFilters(c.filters);
        pane.setSearchQuery(c.search);
        std::function<std::unique_ptr<ActivityStore::Reader>()> reader;
        std::function<ActivityStore::State()> opening;
        if (c.unreadable)
            reader = missingReader;
        if (c.opening)
            opening = [] { return ActivityStore::State::opening; };
        const auto page = model(pane, reader, opening);
        page->setPage(c.page);
        load(*page);
        ActivityEmptyState empty(page.get());
        empty.refresh();
        const ActivityPageModel::EmptyState state = page->emptyState();
        EXPECT_EQ(state.symbol, c.symbol) << c.name;
        EXPECT_EQ(state.title, c.title) << c.name;
        EXPECT_EQ(!state.detail.isEmpty(), c.detail) << c.name;
        EXPECT_EQ(empty.findChild<QLabel *>(QStringLiteral("activity.empty.title"))->text(), c.title) << c.name;
        EXPECT_EQ(!empty.findChild<QWidget *>(QStringLiteral("activity.clearFilters"))->isHidden(), c.clearFilters) << c.name;
        EXPECT_FALSE(page->hasContent()) << c.name;
    }
}

TEST_F(ActivityHeaderTest, ClearFiltersEmptiesFiltersSearchAndDateAndReloadsOnce)
{
    save(kNow.addSecs(-60));
    BrowserState pane(ActivityLog::activityURL());
    ActivityFilters filters;
    filters.kinds = {ActivityQuery::Kind::copied};
    filters.outcomes = {ActivityQuery::Outcome::failed};
    pane.setActivityFilters(filters);
    pane.setSearchQuery(QStringLiteral("zq"));
    const auto page = model(pane);
    page->setDate(ActivitySpan::listSections(kNow, std::nullopt, kZone).first());
    load(*page);
    EXPECT_EQ(page->total(), 0);

    QSignalSpy reloaded(page.get(), &ActivityPageModel::reloaded);
    ActivityEmptyState empty(page.get());
    auto *clear = empty.findChild<QAbstractButton *>(QStringLiteral("activity.clearFilters"));
    ASSERT_NE(clear, nullptr);
    clear->click();
    EXPECT_EQ(pane.activityFilters(), ActivityFilters());
    EXPECT_EQ(pane.searchQuery(), QString());
    EXPECT_FALSE(page->date());
    ASSERT_TRUE(waitUntil([&] { return !reloaded.isEmpty(); }, 10000));
    drainPools();
    QApplication::processEvents();
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_EQ(page->total(), 1);
}

// ---- the header ----------------------------------------------------------------------------------

TEST_F(ActivityHeaderTest, OneLineHeaderForCompactPanesAndForFullOnesThatAskForIt)
{
    struct Case {
        PaneChrome chrome;
        bool compactHeader;
        bool oneLine;
    };
    for (const Case &c : {Case{PaneChrome::full, false, false}, Case{PaneChrome::full, true, true}, Case{PaneChrome::medium, true, false},
                          Case{PaneChrome::medium, false, false}, Case{PaneChrome::compact, false, true}, Case{PaneChrome::compact, true, true}}) {
        defaults.set(QStringLiteral("Wrenfold.settings.compactHeader"), c.compactHeader);
        BrowserState pane(ActivityLog::activityURL());
        const auto page = model(pane);
        ActivityHeader header(page.get());
        page->setChrome(c.chrome);
        EXPECT_EQ(ActivityPageModel::usesOneLineHeader(c.chrome, c.compactHeader), c.oneLine);
        EXPECT_EQ(header.isOneLine(), c.oneLine) << int(c.chrome) << c.compactHeader;
    }
}

TEST_F(ActivityHeaderTest, FolderPageHeaderLeadsBackToAllActivity)
{
    const QString folder = QStringLiteral("/data/Projects/Reports");
    BrowserState pane(platform::fileUrl(QStringLiteral("/data")));
    pane.navigate(ActivityLog::activityURL(platform::fileUrl(folder)));
    const auto page = model(pane);
    ActivityHeader header(page.get());

    auto *all = header.findChild<QPushButton *>(QStringLiteral("activity.allActivity"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->text(), QStringLiteral("All Activity"));
    EXPECT_NE(header.findChild<QLabel *>(QStringLiteral("activity.scopeChevron")), nullptr);
    EXPECT_EQ(header.findChild<QLabel *>(QStringLiteral("activity.parentName"))->text(), QStringLiteral("Projects"));
    auto *name = header.findChild<QLabel *>(QStringLiteral("activity.folderName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->toolTip(), folder);
    EXPECT_NE(header.findChild<QLabel *>(QStringLiteral("activity.folderIcon")), nullptr);
    EXPECT_NE(header.findChild<QCheckBox *>(QStringLiteral("activity.includeInside")), nullptr);
    EXPECT_EQ(header.findChild<CapsuleSegments *>(QStringLiteral("activity.views")), nullptr);

    header.findChild<QCheckBox *>(QStringLiteral("activity.includeInside"))->click();
    EXPECT_FALSE(page->includeInside());

    const qsizetype back = pane.backStack().size();
    all->click();
    EXPECT_EQ(pane.currentURL(), ActivityLog::activityURL());
    EXPECT_EQ(pane.backStack().size(), back + 1);
    // The whole page: the switcher, no way back.
    EXPECT_EQ(header.findChild<QPushButton *>(QStringLiteral("activity.allActivity")), nullptr);
    EXPECT_NE(header.findChild<CapsuleSegments *>(QStringLiteral("activity.views")), nullptr);
}

TEST_F(ActivityHeaderTest, CountFollowsThePageAndTheBadgeTheProblems)
{
    save(kNow.addSecs(-60));
    save(kNow.addSecs(-120));
    save(kNow.addSecs(-180), ActivityStatus::failed);
    BrowserState pane(ActivityLog::activityURL());
    const auto page = model(pane);
    ActivityHeader header(page.get());
    load(*page);
    EXPECT_EQ(header.findChild<QLabel *>(QStringLiteral("activity.count"))->text(), QStringLiteral("3 actions"));
    auto *views = header.findChild<CapsuleSegments *>(QStringLiteral("activity.views"));
    ASSERT_NE(views, nullptr);
    ASSERT_EQ(views->segments().size(), 2);
    EXPECT_FALSE(views->segments().at(0)->badge());
    EXPECT_EQ(views->segments().at(1)->badge(), 1);

    page->setPage(ActivityPageModel::Page::attention);
    load(*page);
    EXPECT_EQ(header.findChild<QLabel *>(QStringLiteral("activity.count"))->text(), QStringLiteral("1 needs attention"));
}

TEST_F(ActivityHeaderTest, AHistoryOnlyReadIsSaidToBe)
{
    struct Case {
        ActivityStore::State state;
        QString info; ///< how the information line begins; empty: none
    };
    const Case cases[] = {
        {ActivityStore::State::usable, {}},
        {ActivityStore::State::opening, {}},
        {ActivityStore::State::newerVersion, QStringLiteral("This history was saved by a newer version")},
        {ActivityStore::State::readOnly, QStringLiteral("This history is read only: you may not change its file")},
    };
    for (const Case &c : cases) {
        BrowserState pane(ActivityLog::activityURL());
        ActivityPageModel::Environment environment;
        environment.time = time;
        environment.storeState = [&c] { return c.state; };
        ActivityPageModel page(&pane, environment);
        ActivityHeader header(&page);
        QWidget *info = header.findChild<QWidget *>(QStringLiteral("activity.info"));
        ASSERT_EQ(info != nullptr, !c.info.isEmpty()) << int(c.state);
        if (info) {
            EXPECT_TRUE(info->findChildren<QLabel *>().last()->text().startsWith(c.info)) << int(c.state);
        }
    }
}

TEST_F(ActivityHeaderTest, TheReadOnlyLineComesWhenTheOpenEndsSo)
{
    // The open ends after the page was made: the header is made again.
    ActivityStore::State state = ActivityStore::State::opening;
    BrowserState pane(ActivityLog::activityURL());
    ActivityPageModel::Environment environment;
    environment.time = time;
    environment.storeState = [&state] { return state; };
    ActivityPageModel page(&pane, environment);
    ActivityHeader header(&page);
    ActivityEmptyState empty(&page);
    EXPECT_EQ(header.findChild<QWidget *>(QStringLiteral("activity.info")), nullptr);
    EXPECT_EQ(empty.findChild<QLabel *>(QStringLiteral("activity.empty.title"))->text(), QStringLiteral("Loading…"));
    QSignalSpy changed(&page, &ActivityPageModel::historyStateChanged);
    state = ActivityStore::State::readOnly;
    load(page);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_NE(header.findChild<QWidget *>(QStringLiteral("activity.info")), nullptr);
}

// ---- the menus -----------------------------------------------------------------------------------

TEST_F(ActivityHeaderTest, FilterMenuTitlesRowsAndChoices)
{
    BrowserState pane(ActivityLog::activityURL());
    ActivityFilterMenu button(&pane, false);
    EXPECT_EQ(button.title(), QStringLiteral("Filter"));
    EXPECT_FALSE(button.isAccented());
    const auto none = ActivityMenuContent::filterSections(pane.activityFilters(), {}, {});
    EXPECT_EQ(none.size(), 3) << "no Clear Filters and no divider after Status";

    ActivityFilters filters;
    filters.kinds = {ActivityQuery::Kind::other, ActivityQuery::Kind::copied};
    filters.outcomes = {ActivityQuery::Outcome::failed};
    pane.setActivityFilters(filters);
    EXPECT_EQ(button.title(), QStringLiteral("Filter · 3"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Filter · 3"));
    EXPECT_TRUE(button.isAccented());

    // The menu is shown a turn after the click, where the pointer was, without the keyboard.
    ContextMenuPanel::shared().clearCallsForTesting();
    button.openAt(QPoint(321, 123));
    EXPECT_TRUE(ContextMenuPanel::shared().calls().empty());
    ASSERT_TRUE(waitUntil([] { return !ContextMenuPanel::shared().calls().empty(); }));
    const ContextMenuPanel::Call &call = ContextMenuPanel::shared().calls().back();
    EXPECT_EQ(call.kind, ContextMenuPanel::Call::Kind::content);
    EXPECT_EQ(call.at, QPoint(321, 123));
    EXPECT_FALSE(call.makeKey);
    QWidget *panel = ContextMenuPanel::shared().panel();
    ASSERT_NE(panel, nullptr);
    auto *copied = panel->findChild<ContextMenuRow *>(QStringLiteral("activity.filter.Copied"));
    auto *moved = panel->findChild<ContextMenuRow *>(QStringLiteral("activity.filter.Moved"));
    ASSERT_TRUE(copied && moved);
    EXPECT_TRUE(moved->action().customIcon.image.width() == 18) << "a value that is off keeps its place with a blank";
    EXPECT_TRUE(copied->action().customIcon.isNull());
    ASSERT_NE(panel->findChild<ContextMenuRow *>(QStringLiteral("activity.filter.clear")), nullptr);

    moved->trigger();
    EXPECT_FALSE(ContextMenuPanel::shared().isShowing());
    EXPECT_TRUE(pane.activityFilters().kinds.contains(ActivityQuery::Kind::moved));
    button.openAt(QPoint(1, 1));
    ASSERT_TRUE(waitUntil([] { return ContextMenuPanel::shared().isShowing(); }));
    ContextMenuPanel::shared().panel()->findChild<ContextMenuRow *>(QStringLiteral("activity.filter.Copied"))->trigger();
    EXPECT_FALSE(pane.activityFilters().kinds.contains(ActivityQuery::Kind::copied));
    button.openAt(QPoint(1, 1));
    ASSERT_TRUE(waitUntil([] { return ContextMenuPanel::shared().isShowing(); }));
    ContextMenuPanel::shared().panel()->findChild<ContextMenuRow *>(QStringLiteral("activity.filter.clear"))->trigger();
    EXPECT_EQ(pane.activityFilters(), ActivityFilters());
    EXPECT_FALSE(button.isAccented());
}

TEST_F(ActivityHeaderTest, DateMenuListsFixedSpansThenMonthsAndYearsWithCounts)
{
    BrowserState pane(ActivityLog::activityURL());
    const auto page = model(pane);
    load(*page);
    EXPECT_EQ(rowTitles(ActivityDateMenu::sections(page.get())),
              (QStringList{"[]", "Any Date", "Today", "Last 7 Days", "Last 30 Days", "This Week", "This Month"}));

    for (int k = 0; k < 1234; ++k)
        save(QDateTime(QDate(2026, 3, 10), QTime(9, 0), kZone).addSecs(k));
    save(QDateTime(QDate(2025, 5, 1), QTime(9, 0), kZone));
    save(kNow.addDays(-1));
    load(*page);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStringList titles = rowTitles(ActivityDateMenu::sections(page.get()));
    EXPECT_TRUE(titles.contains(QStringLiteral("Yesterday"))) << titles.join(u'|').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("March 2026 1,234"))) << titles.join(u'|').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("2025 1"))) << titles.join(u'|').toStdString();
    EXPECT_FALSE(titles.contains(QStringLiteral("February 2026"))) << titles.join(u'|').toStdString();
    EXPECT_EQ(titles.count(QStringLiteral("[]")), 3) << "a divider before the months and one before the years";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    titles = rowTitles(ActivityDateMenu::sections(page.get()));
    EXPECT_TRUE(std::any_of(titles.cbegin(), titles.cend(), [](const QString &t) { return t.endsWith(QStringLiteral(" 1.234")); }));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // Choosing a span accents the button; Any Date clears it again.
    ActivityDateMenu button(page.get(), false);
    EXPECT_EQ(button.title(), QStringLiteral("Any Date"));
    page->setDate(page->menu().at(1).span);
    EXPECT_TRUE(button.isAccented());
    ActivityDateMenu::sections(page.get()).first().rows.first().handler();
    EXPECT_FALSE(page->date());
    EXPECT_FALSE(button.isAccented());
}

// ---- the list view -------------------------------------------------------------------------------

TEST_F(ActivityHeaderTest, ListKeysWalkTheRowsAndAltBackspaceClearsTheFilters)
{
    save(kNow.addSecs(-60));
    save(kNow.addSecs(-120));
    save(kNow.addDays(-4));
    BrowserState pane(ActivityLog::activityURL());
    const auto page = model(pane);
    ActivityListView view(page.get());
    view.resize(900, 400);
    view.show();
    load(*page);
    const QList<ActivityRowItem> rows = page->visibleRows();
    ASSERT_EQ(rows.size(), 2) << "the folded section's row is not walked";

    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(page->selected(), rows.first().id()) << "Down with nothing selected takes the first row";
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(page->selected(), rows.last().id());
    page->setSelected(std::nullopt);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(page->selected(), rows.last().id()) << "Up with nothing selected takes the last row";

    // Right unfolds the selected row, Left folds it, Return turns it over; Escape clears the selection.
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_TRUE(page->expanded().contains(rows.last().id()));
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_FALSE(page->expanded().contains(rows.last().id()));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(page->expanded().contains(rows.last().id()));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(page->selected());

    // A click on the folded section's header unfolds it and reads its first page.
    const auto &items = view.listModel()->items();
    const auto header = std::find_if(items.cbegin(), items.cend(), [](const auto &item) { return item.kind == ActivityListModel::ItemKind::sectionHeader; });
    ASSERT_NE(header, items.cend());
    const QRect headerRect = view.visualRect(view.listModel()->index(int(header - items.cbegin())));
    QSignalSpy loaded(page.get(), &ActivityPageModel::loadedChanged);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, headerRect.center());
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, 10000));
    EXPECT_EQ(page->visibleRows().size(), 3);

    ActivityFilters filters;
    filters.kinds = {ActivityQuery::Kind::copied};
    pane.setActivityFilters(filters);
    QTest::keyClick(&view, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(pane.activityFilters(), filters) << "Ctrl+Backspace is Move to Trash, not the list's";
    QTest::keyClick(&view, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(pane.activityFilters(), ActivityFilters());
}

} // namespace
