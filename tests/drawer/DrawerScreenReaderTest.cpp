// What a screen reader hears as the Drawer's keyboard highlight moves: the row it lands on,
// in a folder card and in the places tree, under a real accessibility bridge.

#include "drawer/DrawerService.h"
#include "drawer/widgets/DrawerCards.h"
#include "drawer/widgets/DrawerPlacesTree.h"
#include "drawer/widgets/DrawerRows.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include "support/ScreenReaderChild.h"
#include "support/TestSupport.h"

#include <QtGui/QAccessible>
#include <QtGui/QWindow>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

constexpr char kChild[] = "WF_DRAWER_SCREEN_READER_CHILD";

TEST(DrawerScreenReader, TheRowTheHighlightMovesToIsAnnounced)
{
    if (qEnvironmentVariableIsSet(kChild))
        GTEST_SKIP() << "runs only as the parent";
    if (const std::optional<QString> missing = missingForScreenReader())
        GTEST_SKIP() << qPrintable(*missing) << " is missing";
    if (!expectPassesWithScreenReader(kChild, QStringLiteral("DrawerScreenReader.Child")))
        GTEST_SKIP() << "no private bus";
}

TEST(DrawerScreenReader, Child)
{
    if (!qEnvironmentVariableIsSet(kChild))
        GTEST_SKIP() << "runs as the child of TheRowTheHighlightMovesToIsAnnounced";
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    TempTree tree;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        tree.file(QStringLiteral("shown/") + QLatin1String(name), "x");
    tree.dir(QStringLiteral("home/me/Documents"));
    {
        DrawerService drawer(defaults, std::make_shared<FixedDrawerScreens>());
        drawer.treePlaces = [&] { return QList<QUrl>{platform::fileUrl(platform::canonicalPath(tree("home/me")))}; };
        drawer.showFolder(platform::fileUrl(platform::canonicalPath(tree("shown"))));
        ASSERT_TRUE(waitUntil([&] { return drawer.folderItems().size() == 3; }, 20000));
        QWidget window;
        window.resize(360, 400);
        auto *card = new DrawerFolderModule(drawer, &window);
        card->setGeometry(0, 0, 360, 300);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 20000));
        // The bridge turns on once the bus answers, which a busy machine can delay.
        ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); }, 20000));

        const QUrl target = drawer.folderItems().at(1).url;
        caught().clear();
        QAccessible::installUpdateHandler(catchEvent);
        drawer.setHighlighted(target);
        QAccessible::installUpdateHandler(nullptr);
        const DrawerFileRow *lit = nullptr;
        for (DrawerFileRow *row : card->rows()->madeRows()) {
            if (row->item().url == target)
                lit = row;
        }
        ASSERT_TRUE(lit);
        bool focused = false;
        for (const CaughtEvent &event : caught())
            focused = focused || (event.type == QAccessible::Focus && event.object == lit);
        EXPECT_TRUE(focused) << "no focus event for the highlighted row";
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(const_cast<DrawerFileRow *>(lit))->state().selected);

        // The places tree: the keyed row is announced the same way.
        drawer.setShowsTree(true);
        auto *places = new DrawerTreeModule(drawer, &window);
        places->setGeometry(0, 0, 360, 300);
        places->show();
        const QUrl home = platform::fileUrl(platform::canonicalPath(tree("home/me")));
        ASSERT_TRUE(places->row(home));
        caught().clear();
        QAccessible::installUpdateHandler(catchEvent);
        drawer.setTreeHighlighted(home);
        QAccessible::installUpdateHandler(nullptr);
        bool treeFocused = false;
        for (const CaughtEvent &event : caught())
            treeFocused = treeFocused || (event.type == QAccessible::Focus && event.object == places->row(home));
        EXPECT_TRUE(treeFocused) << "no focus event for the keyed tree row";
    }
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace
} // namespace wf::test
