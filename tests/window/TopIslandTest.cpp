#include "app/UpdaterController.h"
#include "operations/widgets/IslandNoticeCapsule.h"
#include "platform/DefaultsStore.h"
#include "ui/FullDiskAccessState.h"
#include "window/widgets/TopIsland.h"

#include "support/TestSupport.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Detail = IslandNoticeCapsule::Detail;

/// Refuses access for as long as it lives. A member declared before the state, so that the
/// state's first probe, started while the state is built, already meets the fake.
struct RefusingProbe {
    RefusingProbe() { FullDiskAccessState::setProbeForTesting([](const QStringList &) { return false; }); }
    ~RefusingProbe() { FullDiskAccessState::setProbeForTesting({}); }
};

/// An island over a shown host, with access refused by a fake probe and 2.1 pending.
struct IslandFixture : ::testing::Test {
    IslandFixture()
    {
        host.resize(900, 500);
        host.show();
        updater.setPendingUpdateVersionForTesting(QStringLiteral("2.1"));
        island = new TopIsland(access, updater, &host, [this] { ++relaunches; });
        island->place(QRect(0, 40, 900, 460));
        // The first probe's answer arrives on the event loop; no other answer can come.
        EXPECT_TRUE(waitUntil([&] { return !access.isGranted(); }, 30000)) << "the first probe never answered";
    }
    ~IslandFixture() override { drainPools(); }

    const IslandNoticeService::Notice &shown() const { return island->capsule()->notice(); }

    RefusingProbe refusing;
    platform::MemoryDefaultsStore store;
    FullDiskAccessState access{store};
    UpdaterController updater{store};
    QWidget host;
    TopIsland *island = nullptr;
    int relaunches = 0;
};

TEST_F(IslandFixture, TheDiskBannerComesFirstThenTheUpdateBanner)
{
    ASSERT_EQ(island->shownKey(), QStringLiteral("disk"));
    EXPECT_EQ(shown().title, QStringLiteral("Let Wrenfold open every folder"));
    EXPECT_EQ(shown().primary->title, QStringLiteral("Open Settings"));
    EXPECT_FALSE(shown().secondary);
    // 10 px above it, within the 8 px side insets of the pane area.
    EXPECT_TRUE(waitUntil([&] { return island->isVisible() && island->geometry().top() == 50; }));
    EXPECT_GE(island->geometry().left(), 8);
    EXPECT_LE(island->geometry().right(), 900 - 8);

    const int opened = FullDiskAccessState::privacySettingsOpenedForTesting();
    shown().primary->handler();
    EXPECT_TRUE(access.openedSettings());
    EXPECT_EQ(FullDiskAccessState::privacySettingsOpenedForTesting(), opened + 1);
    ASSERT_EQ(island->shownKey(), QStringLiteral("disk"));
    EXPECT_EQ(shown().primary->title, QStringLiteral("Relaunch"));
    EXPECT_EQ(shown().secondary->title, QStringLiteral("Open Settings"));
    shown().primary->handler();
    EXPECT_EQ(relaunches, 1);

    EXPECT_EQ(shown().close->title, QStringLiteral("Dismiss until next launch"));
    shown().close->handler();
    ASSERT_EQ(island->shownKey(), QStringLiteral("update"));
    EXPECT_EQ(shown().title, QStringLiteral("Wrenfold 2.1 is available"));
    EXPECT_EQ(shown().primary->title, QStringLiteral("View Update"));
    EXPECT_EQ(shown().close->title, QStringLiteral("Dismiss for this version"));

    // Dismissed in one window, gone from another, and back for a different version.
    TopIsland other(access, updater, &host);
    other.place(QRect(0, 40, 900, 460));
    EXPECT_EQ(other.shownKey(), QStringLiteral("update"));
    shown().close->handler();
    EXPECT_EQ(island->shownKey(), QString());
    EXPECT_EQ(other.shownKey(), QString());
    EXPECT_TRUE(waitUntil([&] { return !island->isVisible(); })) << "nothing to show takes no room";
    updater.setPendingUpdateVersionForTesting(QStringLiteral("2.2"));
    EXPECT_EQ(other.shownKey(), QStringLiteral("update"));
}

TEST_F(IslandFixture, EachWidthTakesTheFirstRenderingThatFits)
{
    ASSERT_TRUE(island->capsule());
    const IslandNoticeService::Notice notice = shown();
    const int line = IslandNoticeCapsule(notice, Detail::line).sizeHint().width();
    const int wrapped = IslandNoticeCapsule(notice, Detail::wrapped).sizeHint().width();
    ASSERT_GT(line, wrapped);
    const std::pair<int, Detail> cases[] = {
        {line, Detail::line},
        {line - 1, Detail::wrapped},
        {wrapped, Detail::wrapped},
        {wrapped - 1, Detail::hidden},
    };
    for (const auto &[available, detail] : cases) {
        SCOPED_TRACE(available);
        island->place(QRect(0, 0, available + 2 * TopIsland::kSidePadding, 400));
        ASSERT_TRUE(island->capsule());
        EXPECT_EQ(island->capsule()->detail(), detail);
        ASSERT_TRUE(waitUntil([&] { return island->isVisible() && island->y() == TopIsland::kTopPadding; }));
        const QImage picture = island->grab().toImage();
        EXPECT_FALSE(picture.isNull());
        picture.save(QStringLiteral("%1/top-island-%2.png").arg(sandboxDir()).arg(int(detail)));
    }
}

} // namespace
} // namespace wf::test
