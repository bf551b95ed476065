// Editing the sidebar from a window: the draft a window begins, and what its Done or Cancel
// leaves in the shared stores and the settings.

#include "app/AppState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "share/ShareLinkService.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarLayoutDraft.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/SidebarStoredLists.h"
#include "sidebar/SidebarVisibilityStore.h"

#include "sidebar/LayoutNotices.h"
#include "support/TestSupport.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace wf::test {
namespace {

QStringList sortedList(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

class SidebarEditingTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        PinnedItemsService::shared().setItems({});
        platform::DefaultsStore::setShared(nullptr);
    }

    /// The stored sidebar keys hold the shared stores' fields.
    void expectStoredKeysMatchTheStores() const
    {
        using V = SidebarVisibilityStore;
        const SidebarVisibilityStore &visibility = V::shared();
        EXPECT_EQ(storedStringList(defaults, QLatin1String(V::kHiddenSectionsKey)), sortedList(visibility.hiddenSections()));
        EXPECT_EQ(storedStringList(defaults, QLatin1String(V::kHiddenItemsKey)), sortedList(visibility.hiddenItems()));
        EXPECT_EQ(storedStringList(defaults, QLatin1String(V::kPlacesOrderKey)), visibility.placesOrder());
        EXPECT_EQ(storedStringList(defaults, QLatin1String(V::kTagsOrderKey)), visibility.tagsOrder());
        if (defaults.contains(QLatin1String(SidebarOrderStore::kDefaultsKey))) {
            EXPECT_EQ(storedStringList(defaults, QLatin1String(SidebarOrderStore::kDefaultsKey)), SidebarOrderStore::shared().order());
        }
    }

    platform::MemoryDefaultsStore defaults;
};

TEST_F(SidebarEditingTest, DoneWritesTheDraftAndCancelLeavesEverythingAsItWas)
{
    TempTree tree;
    const QUrl a = platform::fileUrl(tree.dir(QStringLiteral("a"))), b = platform::fileUrl(tree.dir(QStringLiteral("b")));
    const QString serversKey = QLatin1String(kShowServersInSidebarKey);
    const QString sharedKey = QLatin1String(ShareLinkService::kShowInSidebarKey);
    struct Case {
        const char *name;
        std::function<void()> before; ///< the stores as the person left them last time
        std::function<void(SidebarLayoutDraft &)> edit;
        bool commit;
        bool written; ///< anything written and announced
        std::function<void(const platform::MemoryDefaultsStore &)> check;
        std::optional<bool> rebuilt; ///< the sidebar's sections, where the case decides it
    };
    const Case cases[] = {
        {"Done with no change", [] {}, [](SidebarLayoutDraft &) {}, true, false, [](const platform::MemoryDefaultsStore &) {}, false},
        {"servers hidden, then Done", [] {}, [](SidebarLayoutDraft &d) { d.setSection(QStringLiteral("servers"), false); }, true,
         true,
         [&](const platform::MemoryDefaultsStore &s) {
             EXPECT_EQ(s.value(serversKey), QVariant(false));
             EXPECT_FALSE(SidebarVisibilityStore::shared().hiddenSections().contains(QStringLiteral("servers")));
             EXPECT_FALSE(SidebarVisibilityStore::shared().isSectionVisible(QStringLiteral("servers")));
         },
         true},
        {"servers hidden, then Cancel", [] {}, [](SidebarLayoutDraft &d) { d.setSection(QStringLiteral("servers"), false); },
         false, false, [&](const platform::MemoryDefaultsStore &s) { EXPECT_FALSE(s.contains(serversKey)); }, false},
        {"a middle section shown again goes to the end", [] { SidebarVisibilityStore::shared().setHiddenSections({QStringLiteral("smart")}); },
         [](SidebarLayoutDraft &d) { d.showSection(QStringLiteral("smart")); }, true, true,
         [](const platform::MemoryDefaultsStore &) {
             EXPECT_EQ(SidebarOrderStore::shared().order().last(), QStringLiteral("smart"));
             EXPECT_TRUE(SidebarVisibilityStore::shared().hiddenSections().isEmpty());
         },
         std::nullopt},
        {"a favourite moved before one that is not pinned goes last", [] {},
         [&](SidebarLayoutDraft &d) { d.movePin(a, platform::fileUrl(tree(QStringLiteral("elsewhere")))); }, true, true,
         [&](const platform::MemoryDefaultsStore &) { EXPECT_EQ(PinnedItemsService::shared().items(), (QList<QUrl>{b, a})); }, std::nullopt},
        {"Reset, then Done",
         [&] {
             SidebarOrderStore::shared().setOrder({QStringLiteral("tags"), QStringLiteral("favorites")});
             defaults.setBool(serversKey, false);
             defaults.setBool(sharedKey, false);
             SidebarVisibilityStore::shared().applyLayout({QStringLiteral("places")}, {QStringLiteral("music")},
                                                          {QStringLiteral("trash")}, QStringList{QStringLiteral("tag:red")},
                                                          {{QStringLiteral("servers"), false}, {QStringLiteral("shared"), false}});
         },
         [](SidebarLayoutDraft &d) { d.resetToDefaults(); }, true, true,
         [&](const platform::MemoryDefaultsStore &s) {
             const SidebarVisibilityStore &v = SidebarVisibilityStore::shared();
             EXPECT_EQ(SidebarOrderStore::shared().order(), SidebarOrderStore::knownSections());
             EXPECT_TRUE(v.hiddenSections().isEmpty());
             EXPECT_TRUE(v.hiddenItems().isEmpty());
             EXPECT_EQ(v.placesOrder(), SidebarVisibilityStore::defaultPlacesOrder());
             EXPECT_TRUE(v.tagsOrder().isEmpty());
             EXPECT_EQ(s.value(serversKey), QVariant(true));
             EXPECT_EQ(s.value(sharedKey), QVariant(true));
             EXPECT_EQ(PinnedItemsService::shared().items(), (QList<QUrl>{a, b})) << "the favourites stay";
         },
         true},
    };
    // The sidebar's keys, its two section settings and the pins: the window keeps keys of its
    // own (its width, its folder tree's unfolded set), which are no part of the layout.
    const auto everything = [this] {
        QVariantMap values;
        for (const QString &key : defaults.keys()) {
            if (key.startsWith(u"Wrenfold.Sidebar.tree."))
                continue;
            if (key.startsWith(u"Wrenfold.Sidebar.") || key.startsWith(u"Wrenfold.settings.") || key.startsWith(u"Wrenfold.PinnedItems"))
                values.insert(key, defaults.value(key));
        }
        return values;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &key : {serversKey, sharedKey})
            defaults.remove(key);
        SidebarOrderStore::shared().setOrder(SidebarOrderStore::knownSections());
        SidebarVisibilityStore::shared().setHiddenSections({});
        SidebarVisibilityStore::shared().setHiddenItems({});
        SidebarVisibilityStore::shared().setPlacesOrder(SidebarVisibilityStore::defaultPlacesOrder());
        SidebarVisibilityStore::shared().setTagsOrder({});
        PinnedItemsService::shared().setItems({a, b});
        c.before();
        const QVariantMap before = everything();

        AppState state;
        state.beginSidebarEditing();
        ASSERT_NE(state.sidebarDraft(), nullptr);
        c.edit(*state.sidebarDraft());
        LayoutNotices notices;
        QSignalSpy rebuilt(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged);
        state.endSidebarEditing(c.commit);
        EXPECT_EQ(state.sidebarDraft(), nullptr);

        EXPECT_EQ(notices.count > 0, c.written);
        EXPECT_EQ(everything() != before, c.written);
        if (c.rebuilt) {
            EXPECT_EQ(rebuilt.count() > 0, *c.rebuilt);
        }
        c.check(defaults);
        if (c.written)
            expectStoredKeysMatchTheStores();
    }
}

} // namespace
} // namespace wf::test
