// The window's layout geometry: modes and caps for its width, the sidebar's layout width, the
// compact sidebar's delays, sidebar editing and the stored collapsed sections.

#include "app/AppState.h"
#include "browser/PaneTestSupport.h"
#include "platform/DefaultsStore.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class WindowGeometryTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;

    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }
};

TEST_F(WindowGeometryTest, ModeAndPreviewCapFollowTheContentWidth)
{
    struct Row {
        double width;
        LayoutMode mode;
        double previewCap;
    };
    const Row rows[] = {
        {500, LayoutMode::mini, 240},       {559, LayoutMode::mini, 240},        {560, LayoutMode::rail, 240},
        {719, LayoutMode::rail, 359},       {720, LayoutMode::floating, 360},        {900, LayoutMode::floating, 540},
        {999, LayoutMode::floating, 639},   {1000, LayoutMode::regular, 640},    {2000, LayoutMode::regular, 1200},
    };
    for (const Row &row : rows) {
        AppState state;
        state.setPreviewWidth(1200);
        state.updateWindowContentWidth(row.width);
        EXPECT_EQ(state.layoutMode(), row.mode) << row.width;
        EXPECT_EQ(state.previewWidth(), row.previewCap) << row.width;
        EXPECT_EQ(state.windowContentWidth, row.width);
        // A narrower preview is left alone.
        state.setPreviewWidth(240);
        state.updateWindowContentWidth(row.width);
        EXPECT_EQ(state.previewWidth(), 240);
    }
}

TEST_F(WindowGeometryTest, SidebarLayoutWidth)
{
    struct Row {
        const char *name;
        bool visible;
        double width;
        double contentWidth;
        bool docked;
        bool forced;
        double expected;
    };
    const Row rows[] = {
        {"regular", true, 250, 1200, false, false, 250},
        {"regular, narrower than the rail", true, 60, 1200, false, false, 90},
        {"hidden", false, 250, 1200, true, false, 90},
        {"mini, docked", true, 250, 500, true, false, 90},
        {"floating, docked", true, 250, 800, true, false, 250},
        {"floating, undocked", true, 250, 800, false, false, 90},
        {"forced compact, undocked", true, 250, 1200, false, true, 90},
        {"forced compact, docked", true, 250, 1200, true, true, 250},
    };
    for (const Row &row : rows) {
        AppState state;
        state.setSidebarVisible(row.visible);
        state.setSidebarWidth(row.width);
        state.updateWindowContentWidth(row.contentWidth);
        state.setCompactSidebarDocked(row.docked);
        state.setForceCompactLayout(row.forced);
        EXPECT_EQ(state.sidebarLayoutWidth(), row.expected) << row.name;
    }
}

TEST_F(WindowGeometryTest, CompactSidebarWaitsAndAReversedRevealNeverShows)
{
    AppState state;
    state.updateWindowContentWidth(800);
    QSignalSpy spy(&state, &AppState::compactSidebarRevealedChanged);

    state.setCompactSidebarRevealed(true);
    QTest::qWait(100);
    state.setCompactSidebarRevealed(false);
    QTest::qWait(500);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(state.compactSidebarRevealed());

    // Revealing waits 0.35 s, hiding 0.25 s; both animate.
    state.setCompactSidebarRevealed(true);
    QTest::qWait(250);
    EXPECT_FALSE(state.compactSidebarRevealed());
    ASSERT_TRUE(waitUntil([&] { return state.compactSidebarRevealed(); }, 1000));
    EXPECT_TRUE(state.compactSidebarChangeAnimated());
    state.setCompactSidebarRevealed(false);
    QTest::qWait(150);
    EXPECT_TRUE(state.compactSidebarRevealed());
    ASSERT_TRUE(waitUntil([&] { return !state.compactSidebarRevealed(); }, 1000));

    // Back to the regular width: hidden at once, without animation.
    state.setCompactSidebarRevealed(true);
    ASSERT_TRUE(waitUntil([&] { return state.compactSidebarRevealed(); }, 1000));
    state.updateWindowContentWidth(1200);
    EXPECT_FALSE(state.compactSidebarRevealed());
    EXPECT_FALSE(state.compactSidebarChangeAnimated());
}

TEST_F(WindowGeometryTest, EditingWidensANarrowSidebarForItsDuration)
{
    for (const auto &[width, whileEditing] : {std::pair{200.0, 260.0}, std::pair{300.0, 300.0}}) {
        for (const bool commit : {true, false}) {
            AppState state;
            state.setSidebarWidth(width);
            state.beginSidebarEditing();
            EXPECT_TRUE(state.sidebarDraft().has_value());
            EXPECT_EQ(state.sidebarWidth(), whileEditing);
            state.endSidebarEditing(commit);
            EXPECT_FALSE(state.sidebarDraft().has_value());
            EXPECT_EQ(state.sidebarWidth(), width);
            EXPECT_FALSE(state.widthBeforeEditing.has_value());
        }
    }
}

TEST_F(WindowGeometryTest, CollapsedSectionsAreStoredSorted)
{
    AppState state;
    state.setSidebarSection(QStringLiteral("tags"), true);
    state.setSidebarSection(QStringLiteral("favorites"), true);
    EXPECT_EQ(defaults.arrayValue(QStringLiteral("Wrenfold.Sidebar.collapsedSections")),
              (QVariantList{QStringLiteral("favorites"), QStringLiteral("tags")}));
    EXPECT_EQ(AppState::storedCollapsedSidebarSections(), (QSet<QString>{QStringLiteral("favorites"), QStringLiteral("tags")}));
    state.setSidebarSection(QStringLiteral("tags"), false);
    EXPECT_EQ(defaults.arrayValue(QStringLiteral("Wrenfold.Sidebar.collapsedSections")), (QVariantList{QStringLiteral("favorites")}));
}

} // namespace
} // namespace wf::test
