#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "platform/AlertService.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/IconThemeLookup.h"
#include "platform/SymbolNames.h"
#include "settings/SettingsRouter.h"
#include "settings/widgets/CustomizationsSettings.h"
#include "settings/widgets/SettingsRoot.h"
#include "settings/widgets/ActionLayoutChips.h"
#include "app/AppState.h"
#include "ui/widgets/MenuAccessibility.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/CapsuleIconButton.h"
#include "window/PillLayoutStore.h"
#include "window/ToolbarLayoutStore.h"
#include "window/widgets/ScrollingUtilityIcons.h"
#include "window/widgets/ToolbarUtilityIcon.h"
#include "window/widgets/TopToolbar.h"

#include "ActionLayoutDrops.h"
#include "support/AccessibleTree.h"
#include "support/BrowserWindows.h"
#include "support/ControlNames.h"
#include "support/TestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QMenu>

namespace wf::test {
namespace {

template<typename E>
QStringList names(const QList<E> &items)
{
    QStringList list;
    for (const E item : items)
        list.append(rawValue(item));
    return list;
}

QStringList ids(const QList<LayoutChip *> &chips)
{
    QStringList list;
    for (const LayoutChip *chip : chips)
        list.append(chip->id());
    return list;
}

QStringList ids(const QList<PoolChip *> &chips)
{
    QStringList list;
    for (const PoolChip *chip : chips)
        list.append(chip->id());
    return list;
}

class CustomizationsSettingsTest : public BrowserWindowsTest
{
protected:
    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        installMenuAccessibility();
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            asked.append(alert);
            return answer;
        });
        platform::NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.sidebarLayoutDidChange"), &context,
                                                            [this](const platform::Notification &) { ++layoutNotices; });
    }
    void TearDown() override
    {
        delete root.data();
        platform::AlertService::shared().setTestAnswerer({});
        BrowserWindowsTest::TearDown();
    }

    /// The settings window on the Toolbar page.
    void openPage()
    {
        SettingsRouter::shared().setRequested(std::nullopt);
        root = qobject_cast<SettingsRoot *>(WindowOpener::openSettings(SettingsSection::customizations));
        ASSERT_TRUE(root);
        windows << QPointer<QWidget>(root.data());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root));
        page = qobject_cast<CustomizationsSettings *>(root->page());
        ASSERT_TRUE(page);
    }

    ActionLayoutEditor &toolbar() { return *page->toolbarEditor(); }
    ActionLayoutEditor &bar() { return *page->barEditor(); }

    QObject context;
    QPointer<SettingsRoot> root;
    QPointer<CustomizationsSettings> page;
    QList<platform::Alert> asked;
    int answer = 0;
    int layoutNotices = 0;
};

struct PageCase {
    const char *name;
    std::function<void(ActionLayoutEditor &toolbar, ActionLayoutEditor &bar)> act;
    QStringList toolbarAfter;
    QStringList barAfter;
    int toolbarSteps; ///< how far the toolbar store's version rises
    int barSteps;
};

const PageCase kPageCases[] = {
    {"sort dropped before share",
     [](ActionLayoutEditor &toolbar, ActionLayoutEditor &) { dropOnRow(toolbar, QStringLiteral("sort"), QStringLiteral("share")); },
     {"newFolder", "newFile", "sort", "share", "organize", "preview"},
     {"newFolderWithSelection", "copy", "share", "moveToTrash"}, 1, 0},
    {"newFolder dropped on the pool",
     [](ActionLayoutEditor &toolbar, ActionLayoutEditor &) { dropOnPool(toolbar, QStringLiteral("newFolder")); },
     {"newFile", "share", "organize", "preview"},
     {"newFolderWithSelection", "copy", "share", "moveToTrash"}, 1, 0},
    {"getInfo dropped at the end of the bar",
     [](ActionLayoutEditor &, ActionLayoutEditor &bar) { dropOnRow(bar, QStringLiteral("getInfo")); },
     {"newFolder", "newFile", "share", "organize", "preview"},
     {"newFolderWithSelection", "copy", "share", "moveToTrash", "getInfo"}, 0, 1},
    {"an item dropped before itself changes nothing",
     [](ActionLayoutEditor &toolbar, ActionLayoutEditor &) { dropOnRow(toolbar, QStringLiteral("share"), QStringLiteral("share")); },
     {"newFolder", "newFile", "share", "organize", "preview"},
     {"newFolderWithSelection", "copy", "share", "moveToTrash"}, 0, 0},
    {"text no item has, and the other bar's ids, are ignored",
     [](ActionLayoutEditor &toolbar, ActionLayoutEditor &bar) {
         dropOnRow(toolbar, QStringLiteral("hello"));
         dropOnRow(toolbar, QStringLiteral("newFolderWithSelection"));
         dropOnPool(bar, QStringLiteral("preview"));
         dropOnRow(bar, QStringLiteral("sort"), QStringLiteral("copy"));
     },
     {"newFolder", "newFile", "share", "organize", "preview"},
     {"newFolderWithSelection", "copy", "share", "moveToTrash"}, 0, 0},
    {"an id shared by both bars moves in the bar it was dropped on",
     [](ActionLayoutEditor &toolbar, ActionLayoutEditor &) { dropOnRow(toolbar, QStringLiteral("copy"), QStringLiteral("newFolder")); },
     {"copy", "newFolder", "newFile", "share", "organize", "preview"},
     {"newFolderWithSelection", "copy", "share", "moveToTrash"}, 1, 0},
};

class CustomizationsPageTest : public CustomizationsSettingsTest, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(CustomizationsPageTest, EachChangeReachesItsStoreOnceAndTheEditorsShowIt)
{
    const PageCase &c = GetParam();
    openPage();
    ToolbarLayoutStore &toolbarStore = ToolbarLayoutStore::shared();
    PillLayoutStore &barStore = PillLayoutStore::shared();
    const qint64 toolbarVersion = toolbarStore.version();
    const qint64 barVersion = barStore.version();
    EXPECT_FALSE(toolbar().resetButton()->isEnabled());
    EXPECT_FALSE(bar().resetButton()->isEnabled());

    c.act(toolbar(), bar());

    EXPECT_EQ(names(toolbarStore.visibleItems()), c.toolbarAfter);
    EXPECT_EQ(names(barStore.visibleItems()), c.barAfter);
    EXPECT_EQ(toolbarStore.version() - toolbarVersion, c.toolbarSteps);
    EXPECT_EQ(barStore.version() - barVersion, c.barSteps);
    EXPECT_EQ(layoutNotices, c.toolbarSteps + c.barSteps);
    // Written as shown.
    const auto stored = [&](const char *key) {
        QStringList list;
        for (const QVariant &value : defaults.arrayValue(QLatin1String(key)).value_or(QVariantList()))
            list.append(value.toString());
        return list;
    };
    if (c.toolbarSteps > 0) {
        EXPECT_EQ(stored(ToolbarLayoutStore::kKey), c.toolbarAfter);
    }
    if (c.barSteps > 0) {
        EXPECT_EQ(stored(PillLayoutStore::kKey), c.barAfter);
    }
    // The editors show the stores: the row in order, the pool in catalogue order, AirDrop nowhere.
    EXPECT_EQ(ids(toolbar().rowChips()), c.toolbarAfter);
    EXPECT_EQ(ids(bar().rowChips()), c.barAfter);
    QStringList toolbarPool = names(toolbarStore.hiddenItems());
    toolbarPool.removeAll(QStringLiteral("airDrop"));
    QStringList barPool = names(barStore.hiddenItems());
    barPool.removeAll(QStringLiteral("airDrop"));
    EXPECT_EQ(ids(toolbar().poolChips()), toolbarPool);
    EXPECT_EQ(ids(bar().poolChips()), barPool);
    EXPECT_EQ(toolbar().inputs().version, toolbarStore.version());
    // Any change of the list, a new order of the same items too, makes the reset possible.
    EXPECT_EQ(toolbar().resetButton()->isEnabled(), c.toolbarSteps > 0);
    EXPECT_EQ(bar().resetButton()->isEnabled(), c.barSteps > 0);
}

INSTANTIATE_TEST_SUITE_P(Page, CustomizationsPageTest, ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             }
                             return name;
                         });

TEST_F(CustomizationsSettingsTest, AHiddenItemGoesBackToThePoolInCatalogueOrder)
{
    openPage();
    dropOnPool(toolbar(), QStringLiteral("share"));
    dropOnPool(toolbar(), QStringLiteral("newFolder"));
    const QStringList pool = ids(toolbar().poolChips());
    // share comes third in the catalogue (sort, filter, share), newFolder after extract.
    EXPECT_EQ(pool.indexOf(QStringLiteral("share")), 2) << pool.join(u',').toStdString();
    EXPECT_EQ(pool.indexOf(QStringLiteral("newFolder")), pool.indexOf(QStringLiteral("extract")) + 1);
}

TEST_F(CustomizationsSettingsTest, AirDropIsNeverShownYetAStoredListKeepsIt)
{
    defaults.set(QLatin1String(ToolbarLayoutStore::kKey), QVariantList{QStringLiteral("airDrop"), QStringLiteral("share")});
    defaults.setBool(QLatin1String(ToolbarLayoutStore::kHeaderActionsMergedKey), true);
    defaults.set(QLatin1String(PillLayoutStore::kKey), QVariantList{QStringLiteral("copy"), QStringLiteral("airDrop")});
    openPage();
    ASSERT_EQ(names(ToolbarLayoutStore::shared().visibleItems()), (QStringList{"airDrop", "share"}));
    for (ActionLayoutEditor *editor : {&toolbar(), &bar()}) {
        EXPECT_FALSE(editor->rowChip(QStringLiteral("airDrop")));
        EXPECT_FALSE(editor->poolChip(QStringLiteral("airDrop")));
    }
    EXPECT_EQ(ids(toolbar().rowChips()), QStringList{QStringLiteral("share")});

    dropOnRow(toolbar(), QStringLiteral("sort"));
    dropOnRow(bar(), QStringLiteral("open"), QStringLiteral("copy"));
    EXPECT_EQ(names(ToolbarLayoutStore::shared().visibleItems()), (QStringList{"airDrop", "share", "sort"}));
    EXPECT_EQ(names(PillLayoutStore::shared().visibleItems()), (QStringList{"open", "copy", "airDrop"}));
    EXPECT_FALSE(toolbar().rowChip(QStringLiteral("airDrop")));
    EXPECT_FALSE(bar().poolChip(QStringLiteral("airDrop")));
}

TEST_F(CustomizationsSettingsTest, TheResetsAskFirstAndCancelKeepsTheArrangement)
{
    openPage();
    ToolbarLayoutStore &toolbarStore = ToolbarLayoutStore::shared();
    PillLayoutStore &barStore = PillLayoutStore::shared();
    dropOnPool(toolbar(), QStringLiteral("share"));
    dropOnPool(bar(), QStringLiteral("copy"));
    const QList<ToolbarItemID> toolbarArranged = toolbarStore.visibleItems();
    const QList<PillActionID> barArranged = barStore.visibleItems();
    int notices = layoutNotices;
    qint64 toolbarVersion = toolbarStore.version();
    qint64 barVersion = barStore.version();

    // Answers come back in the order asked: once the confirmed reset shows, the cancelled one
    // has had its answer.
    answer = 0;
    toolbar().resetButton()->click();
    answer = 1;
    bar().resetButton()->click();
    ASSERT_TRUE(waitUntil([&] { return barStore.visibleItems() == PillLayoutStore::defaultItems(); }, 10000));
    EXPECT_EQ(toolbarStore.visibleItems(), toolbarArranged);
    EXPECT_EQ(toolbarStore.version(), toolbarVersion);
    EXPECT_EQ(barStore.version(), barVersion + 1);
    EXPECT_EQ(layoutNotices, notices + 1);
    ASSERT_TRUE(waitUntil([&] { return !bar().resetButton()->isEnabled(); }, 10000));
    EXPECT_TRUE(toolbar().resetButton()->isEnabled());

    dropOnPool(bar(), QStringLiteral("copy"));
    notices = layoutNotices;
    toolbarVersion = toolbarStore.version();
    barVersion = barStore.version();
    answer = 0;
    bar().resetButton()->click();
    answer = 1;
    toolbar().resetButton()->click();
    ASSERT_TRUE(waitUntil([&] { return toolbarStore.visibleItems() == ToolbarLayoutStore::defaultItems(); }, 10000));
    EXPECT_EQ(barStore.visibleItems(), barArranged);
    EXPECT_EQ(barStore.version(), barVersion);
    EXPECT_EQ(toolbarStore.version(), toolbarVersion + 1);
    EXPECT_EQ(layoutNotices, notices + 1);
    ASSERT_TRUE(waitUntil([&] { return !toolbar().resetButton()->isEnabled(); }, 10000));
    // After a reset the pool holds exactly what the defaults leave out, in catalogue order.
    QStringList pool = names(toolbarStore.hiddenItems());
    pool.removeAll(QStringLiteral("airDrop"));
    EXPECT_EQ(ids(toolbar().poolChips()), pool);

    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked.at(0).title, QStringLiteral("Reset the toolbar?"));
    EXPECT_EQ(asked.at(0).message, QStringLiteral("The toolbar goes back to New Folder, New File, Share, Organize and Preview."));
    EXPECT_EQ(asked.at(0).buttons, (QStringList{"Cancel", "Reset Toolbar"}));
    EXPECT_EQ(asked.at(1).title, QStringLiteral("Reset the quick action bar?"));
    EXPECT_EQ(asked.at(1).message, QStringLiteral("The bar goes back to New Folder with Selection, Copy, Share and Move to Trash."));
    EXPECT_EQ(asked.at(1).buttons, (QStringList{"Cancel", "Reset Bar"}));
    for (const platform::Alert &alert : std::as_const(asked)) {
        EXPECT_EQ(alert.cancelButton, 0) << "Cancel is the default and the answer to Escape";
        EXPECT_EQ(alert.window.data(), root.data()) << "modal to the settings window";
    }
}

TEST_F(CustomizationsSettingsTest, TheKeyboardMovesAddsAndRemovesAndTheFocusFollowsTheItem)
{
    openPage();
    ToolbarLayoutStore &store = ToolbarLayoutStore::shared();
    // Tab from the first row chip reaches the second.
    toolbar().rowChip(QStringLiteral("newFolder"))->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return toolbar().rowChip(QStringLiteral("newFolder"))->hasFocus(); }, 10000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), toolbar().rowChip(QStringLiteral("newFile")));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(names(store.visibleItems()), (QStringList{"newFile", "newFolder", "share", "organize", "preview"}));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toolbar().rowChip(QStringLiteral("newFile")); }, 10000));
    EXPECT_EQ(toolbar().rowChip(QStringLiteral("newFile"))->accessibleDescription(), QStringLiteral("1 of 5 on the toolbar"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(names(store.visibleItems()), (QStringList{"newFolder", "share", "organize", "preview"}));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toolbar().poolChip(QStringLiteral("newFile")); }, 10000));

    // In the pool, Return puts the item at the end of the bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(names(store.visibleItems()), (QStringList{"newFolder", "share", "organize", "preview", "newFile"}));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toolbar().rowChip(QStringLiteral("newFile")); }, 10000));

    // Tab from the last row chip goes into the pool; Space there adds too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), toolbar().poolChips().first());
    const QString first = toolbar().poolChips().first()->id();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(names(store.visibleItems()).last(), first);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toolbar().rowChip(first); }, 10000));
}

TEST_F(CustomizationsSettingsTest, TheMenuKeyOpensTheChipsChoicesWithTheOnesThatCannotActDisabled)
{
    openPage();
    const auto openMenuOn = [&](QWidget *chip, bool shiftF10) -> QMenu * {
        chip->setFocus(Qt::TabFocusReason);
        if (shiftF10)
            QTest::keyClick(chip, Qt::Key_F10, Qt::ShiftModifier);
        else
            QTest::keyClick(chip, Qt::Key_Menu);
        QMenu *menu = nullptr;
        waitUntil([&] { return (menu = toolbar().openMenu()) && menu->isVisible(); }, 10000);
        return menu;
    };
    const auto shown = [](QMenu *menu) {
        QList<std::pair<QString, bool>> rows;
        for (QAction *action : menu->actions())
            rows.append({action->text(), action->isEnabled()});
        return rows;
    };
    using Rows = QList<std::pair<QString, bool>>;

    QMenu *first = openMenuOn(toolbar().rowChip(QStringLiteral("newFolder")), false);
    ASSERT_TRUE(first);
    EXPECT_EQ(shown(first), (Rows{{"Move Left", false}, {"Move Right", true}, {"Remove", true}}));
    // Assistive tools read the rows as menu items.
    QAccessibleInterface *popup = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QAccessibleInterface *candidate : accessiblePopups()) {
            if (candidate->object() == first)
                popup = candidate;
        }
        return popup != nullptr;
    }, 10000));
    ASSERT_EQ(popup->childCount(), 3);
    EXPECT_EQ(popup->child(1)->role(), QAccessible::MenuItem);
    EXPECT_EQ(popup->child(1)->text(QAccessible::Name), QStringLiteral("Move Right"));
    EXPECT_TRUE(popup->child(0)->state().disabled);
    first->actions().at(1)->trigger();
    ASSERT_TRUE(waitUntil([&] {
        return names(ToolbarLayoutStore::shared().visibleItems())
               == QStringList{"newFile", "newFolder", "share", "organize", "preview"};
    }, 10000));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toolbar().rowChip(QStringLiteral("newFolder")); }, 10000));

    QMenu *last = openMenuOn(toolbar().rowChip(QStringLiteral("preview")), true);
    ASSERT_TRUE(last);
    EXPECT_EQ(shown(last), (Rows{{"Move Left", true}, {"Move Right", false}, {"Remove", true}}));
    last->actions().at(2)->trigger();
    ASSERT_TRUE(waitUntil([&] { return !ToolbarLayoutStore::shared().visibleItems().contains(ToolbarItemID::preview); }, 10000));

    QMenu *pool = openMenuOn(toolbar().poolChip(QStringLiteral("sort")), false);
    ASSERT_TRUE(pool);
    EXPECT_EQ(shown(pool), (Rows{{"Add", true}}));
    pool->actions().at(0)->trigger();
    ASSERT_TRUE(waitUntil([&] { return ToolbarLayoutStore::shared().visibleItems().last() == ToolbarItemID::sort; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toolbar().rowChip(QStringLiteral("sort")); }, 10000));
}

TEST_F(CustomizationsSettingsTest, EveryToolbarChipDrawsTheToolbarsOwnGlyphInOneColour)
{
    TempTree tree;
    WrenfoldWindow *browser = WindowOpener::openBrowser(platform::fileUrl(tree.path()));
    ASSERT_TRUE(browser);
    windows << browser;
    AppState *app = browser->appState();
    openPage();

    QList<ActionLayoutChip *> chips;
    for (LayoutChip *chip : toolbar().rowChips())
        chips << chip;
    for (PoolChip *chip : toolbar().poolChips())
        chips << chip;
    QStringList shown;
    for (const ActionLayoutChip *chip : std::as_const(chips)) {
        SCOPED_TRACE(chip->id().toStdString());
        shown << chip->id();
        const std::optional<ToolbarItemID> item = fromRawValue<ToolbarItemID>(chip->id());
        ASSERT_TRUE(item);
        // The toolbar's own button for the item draws the same symbol (the sort, filter, layout
        // and compare controls draw theirs themselves).
        ToolbarUtilityIcon onToolbar(*item, app->activeBrowser(), app);
        const auto *button = onToolbar.findChild<CapsuleIconButton *>(QStringLiteral("toolbar.") + chip->id());
        if (button && button->metaObject() == &CapsuleIconButton::staticMetaObject) {
            EXPECT_EQ(chip->symbol(), button->symbol());
        }
        // What the chip draws comes from the icon theme, not the stand-in square it draws for a
        // symbol without one, and is a glyph of one colour that the chip tints, not the
        // silhouette of a coloured application icon, which tints to a grey square.
        const QString icon = platform::SymbolNames::themeIconName(chip->symbol());
        ASSERT_FALSE(platform::IconThemeLookup::shared().iconPath(icon, 12).isEmpty()) << icon.toStdString();
        const QImage source = platform::IconThemeLookup::shared().image(icon, 24).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(source.isNull());
        std::optional<QColor> first;
        int opaque = 0;
        int otherColour = 0;
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const QColor pixel = source.pixelColor(x, y);
                if (pixel.alpha() < 224)
                    continue;
                ++opaque;
                if (!first)
                    first = pixel;
                else if (std::abs(pixel.red() - first->red()) + std::abs(pixel.green() - first->green()) + std::abs(pixel.blue() - first->blue()) > 48)
                    ++otherColour;
            }
        }
        EXPECT_GT(opaque, 0) << icon.toStdString();
        EXPECT_EQ(otherColour, 0) << icon.toStdString() << ": " << otherColour << " of " << opaque << " pixels in another colour";
    }
    EXPECT_TRUE(shown.contains(rawValue(ToolbarItemID::openTerminal))) << shown.join(u',').toStdString();
}

TEST_F(CustomizationsSettingsTest, EveryControlOfThePageIsNamed)
{
    openPage();
    EXPECT_GT(expectEveryControlNamed(page), 20);
}

TEST_F(CustomizationsSettingsTest, AChangeOnThePageShowsAtOnceInEveryOpenWindow)
{
    TempTree tree;
    tree.file(QStringLiteral("a.txt"));
    QList<WrenfoldWindow *> browsers;
    for (int i = 0; i < 2; ++i) {
        WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(tree.path()));
        ASSERT_TRUE(window);
        windows << window;
        browsers << window;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    const auto stripOf = [](WrenfoldWindow *window) -> QList<ToolbarItemID> {
        TopToolbar *bar = window->findChild<TopToolbar *>();
        return bar && bar->itemStrip() ? bar->itemStrip()->items() : QList<ToolbarItemID>();
    };
    for (WrenfoldWindow *window : browsers)
        ASSERT_TRUE(waitUntil([&] { return stripOf(window) == ToolbarLayoutStore::defaultItems(); }, 10000));

    openPage();
    dropOnRow(toolbar(), QStringLiteral("copy"), QStringLiteral("share"));
    const QList<ToolbarItemID> expected{ToolbarItemID::newFolder, ToolbarItemID::newFile, ToolbarItemID::copy,
                                        ToolbarItemID::share, ToolbarItemID::organize, ToolbarItemID::preview};
    for (WrenfoldWindow *window : browsers)
        EXPECT_TRUE(waitUntil([&] { return stripOf(window) == expected; }, 10000)) << names(stripOf(window)).join(u',').toStdString();

    dropOnPool(toolbar(), QStringLiteral("organize"));
    for (WrenfoldWindow *window : browsers)
        EXPECT_TRUE(waitUntil([&] { return !stripOf(window).contains(ToolbarItemID::organize); }, 10000));
}

} // namespace
} // namespace wf::test
