// The window toolbar's width rules: one row or two, compact, the icon-only workspace chip and
// the item strip's budget; the engaged search; the view-mode slot by location.

#include "activity/ActivityLog.h"
#include "diskspace/DiskSpaceService.h"
#include "platform/Paths.h"
#include "search/SearchOptions.h"
#include "sidebar/StartPage.h"
#include "window/ToolbarLayoutRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wf::test {
namespace {

using Rules = ToolbarLayoutRules;

TEST(ToolbarLayoutRulesTest, WidthsGiveRowsCompactnessChipAndBudget)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Rules::Inputs folder{.showPathBar = true, .networkPage = false, .itemCount = 5};
    Rules::Inputs network = folder;
    network.networkPage = true;
    const auto accessories = [&](bool engaged, double chip) {
        Rules::Inputs in = folder;
        in.titleAccessories = true;
        in.chipWidth = chip;
        in.searchEngaged = engaged;
        return in;
    };
    Rules::Inputs noPathBar = folder;
    noPathBar.showPathBar = false;
    struct Case {
        const char *name;
        double width;
        Rules::Inputs in;
        bool twoRow;
        bool compact;
        bool chipIconOnly;
        double budget; ///< 10000: a fresh toolbar's, kept in one row
    };
    const Case cases[] = {
        {"759 always two rows", 759, folder, true, false, false, 475},
        {"760 does not fit five items", 760, folder, true, false, false, 476},
        {"931 is a pixel short", 931, folder, true, false, false, 647},
        {"932 fits", 932, folder, false, false, false, 10000},
        {"without the address bar 100 less", 832, noPathBar, false, false, false, 10000},
        {"the Network page fits where a folder fits", 932, network, false, false, false, 10000},
        {"the Network page is a pixel short where a folder is", 931, network, true, false, false, 711},
        {"639 is compact", 639, folder, true, true, false, 355},
        {"640 is not", 640, folder, true, false, false, 356},
        {"not a number", nan, folder, false, false, false, 10000},
        {"1e5", 1e5, folder, false, false, false, 10000},
        {"1e9", 1e9, folder, false, false, false, 10000},
        {"engaged, chip 120", 900, accessories(true, 120), true, false, false, 302},
        {"engaged, chip 300: icon only", 700, accessories(true, 300), true, false, true, 186},
        {"idle, chip 300", 700, accessories(false, 300), true, false, false, 108},
        {"idle, chip 120, one row", 1200, accessories(false, 120), false, false, false, 10000},
        {"engaged and compact, chip 120", 500, accessories(true, 120), true, true, false, 88},
        {"never below nothing", 300, accessories(true, 300), true, true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Rules::State state = Rules::updateLayout({}, c.width, c.in);
        EXPECT_EQ(state.twoRow, c.twoRow);
        EXPECT_EQ(state.compact, c.compact);
        EXPECT_EQ(state.chipIconOnly, c.chipIconOnly);
        EXPECT_DOUBLE_EQ(state.iconBudget, c.budget);
        EXPECT_GE(Rules::computeIconBudget(c.width, state.compact, c.in), 0);
        if (!c.twoRow)
            continue;
        // A pixel either way is not worth a new strip; two are.
        EXPECT_DOUBLE_EQ(Rules::updateLayout(state, c.width + 1, c.in).iconBudget, c.budget);
        EXPECT_DOUBLE_EQ(Rules::updateLayout(state, c.width - 1, c.in).iconBudget, c.budget);
    }
    const Rules::State at900 = Rules::updateLayout({}, 900, accessories(true, 120));
    EXPECT_DOUBLE_EQ(Rules::updateLayout(at900, 903, accessories(true, 120)).iconBudget, 305);
    EXPECT_DOUBLE_EQ(Rules::computeIconBudget(nan, false, folder), 10000);
    EXPECT_DOUBLE_EQ(Rules::computeIconBudget(2e5, false, folder), 10000);
    // One row keeps the budget it had.
    const Rules::State narrow = Rules::updateLayout({}, 800, folder);
    EXPECT_DOUBLE_EQ(Rules::updateLayout(narrow, 1400, folder).iconBudget, narrow.iconBudget);
}

TEST(ToolbarLayoutRulesTest, TheSearchIsEngagedByAnyOfItsParts)
{
    SearchOptions none;
    SearchOptions scoped;
    scoped.currentFolderOnly = true;
    SearchOptions everywhere;
    everywhere.searchesWholeMac = true;
    SearchOptions kinds;
    kinds.kinds = {SearchOptions::Kind::images};
    ASSERT_GT(kinds.activeFilterCount(), 0);
    EXPECT_FALSE(Rules::searchEngaged(false, QString(), none, false));
    EXPECT_TRUE(Rules::searchEngaged(true, QString(), none, false));
    EXPECT_TRUE(Rules::searchEngaged(false, QStringLiteral("x"), none, false));
    EXPECT_TRUE(Rules::searchEngaged(false, QString(), none, true)) << "the options panel shown";
    for (const SearchOptions &options : {scoped, everywhere, kinds}) {
        EXPECT_TRUE(Rules::filtersActive(options));
        EXPECT_TRUE(Rules::searchEngaged(false, QString(), options, false));
    }
    EXPECT_FALSE(Rules::filtersActive(none));
}

TEST(ToolbarLayoutRulesTest, TheModeSlotByLocation)
{
    EXPECT_EQ(Rules::modeSlot(DiskSpaceService::pageURL()), Rules::ModeSlot::freeUpSpaceSwitch);
    EXPECT_EQ(Rules::modeSlot(ActivityLog::activityURL(platform::fileUrl(QStringLiteral("/")))), Rules::ModeSlot::nothing);
    EXPECT_EQ(Rules::modeSlot(ActivityLog::activityURL(platform::fileUrl(QStringLiteral("/srv/x")))), Rules::ModeSlot::nothing);
    EXPECT_EQ(Rules::modeSlot(platform::fileUrl(QStringLiteral("/tmp"))), Rules::ModeSlot::viewModes);
    EXPECT_EQ(Rules::modeSlot(StartPage::pageURL()), Rules::ModeSlot::viewModes);
}

} // namespace
} // namespace wf::test
