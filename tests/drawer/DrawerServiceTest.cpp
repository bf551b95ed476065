#include "drawer/DrawerService.h"

#include "platform/DefaultsStore.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf;

TEST(DrawerService, ToggleRailFlipsTheStoredSetting)
{
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    const QString key = QStringLiteral("Wrenfold.settings.drawer.showsRail");
    DrawerService &drawer = DrawerService::shared();
    QSignalSpy changes(&drawer, &DrawerService::showsRailChanged);

    EXPECT_FALSE(drawer.showsRail()) << "absent means hidden";
    drawer.toggleRail();
    EXPECT_TRUE(drawer.showsRail());
    EXPECT_EQ(store.boolValue(key), true);
    drawer.toggleRail();
    EXPECT_EQ(store.boolValue(key), false) << "stored as a Bool, also when off";
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(1).first().toBool(), false);

    store.setString(key, QStringLiteral("true"));
    EXPECT_FALSE(drawer.showsRail()) << "a value of another type counts as absent";
    drawer.toggleRail();
    EXPECT_EQ(store.boolValue(key), true);

    platform::DefaultsStore::setShared(nullptr);
}
