// The merged title row's strip: the active pane's folder name, the menu of the folders above
// it that moves that pane, and its empty part moving the window as a title bar does.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "window/widgets/FolderAncestorMenu.h"
#include "window/widgets/TitleRowStrip.h"
#include "window/widgets/WindowDragArea.h"

#include "support/WindowStateTest.h"

#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class TitleRowStripTest : public WindowStateTest
{
protected:
    void TearDown() override
    {
        // The menu outlives the strip that popped it up.
        if (FolderAncestorMenu::current())
            FolderAncestorMenu::current()->hide();
        WindowStateTest::TearDown();
    }
    QUrl at(const QString &relative) { return QUrl::fromLocalFile(tree.dir(relative)); }
};

TEST_F(TitleRowStripTest, TheNameListsTheActivePanesAncestorsAndMovesThatPane)
{
    AppState app(at(QStringLiteral("outer/inner")));
    app.addTab(at(QStringLiteral("other/deep")));
    app.selectTabAt(0);
    TitleRowStrip strip(&app);
    BrowserState *first = app.tabs().at(0);
    BrowserState *second = app.tabs().at(1);
    QToolButton *name = strip.locationButton();
    EXPECT_EQ(strip.title(), QStringLiteral("inner"));
    EXPECT_EQ(name->accessibleName(), QStringLiteral("inner"));

    QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    QMenu *menu = FolderAncestorMenu::current();
    ASSERT_TRUE(menu);
    ASSERT_GE(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("outer")) << "nearest first";
    menu->actions().at(0)->trigger();
    EXPECT_EQ(first->currentURL(), at(QStringLiteral("outer")));
    EXPECT_EQ(strip.title(), QStringLiteral("outer"));
    first->goBack();
    EXPECT_EQ(first->currentURL(), at(QStringLiteral("outer/inner"))) << "the move is in the pane's history";

    // Another tab becomes active: the name and its menu follow it, and leave the first alone.
    app.selectTabAt(1);
    EXPECT_EQ(strip.title(), QStringLiteral("deep"));
    menu->hide();
    QTest::keyClick(name, Qt::Key_Space);
    menu = FolderAncestorMenu::current();
    ASSERT_TRUE(menu);
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("other"));
    menu->actions().at(0)->trigger();
    EXPECT_EQ(second->currentURL(), at(QStringLiteral("other")));
    EXPECT_EQ(first->currentURL(), at(QStringLiteral("outer/inner")));
}

TEST_F(TitleRowStripTest, ALocationWithNothingAboveOffersNoMenu)
{
    struct Case {
        const char *name;
        QUrl url;
    };
    const Case cases[] = {
        {"the root", QUrl::fromLocalFile(QStringLiteral("/"))},
        {"one of the app's pages", QUrl(QStringLiteral("file:///__wrenfold__/Tags"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState app(c.url);
        TitleRowStrip strip(&app);
        EXPECT_FALSE(strip.locationButton()->isEnabled());
        // Moving on to a folder with parents offers the menu again.
        app.activeTab()->navigate(at(QStringLiteral("a")));
        EXPECT_TRUE(strip.locationButton()->isEnabled());
    }
}

TEST_F(TitleRowStripTest, ADoubleClickOnTheEmptyStripDoesWhatTheSettingSays)
{
    AppState app(at(QStringLiteral("a")));
    QWidget window;
    window.resize(600, 60);
    auto *layout = new QVBoxLayout(&window);
    auto *strip = new TitleRowStrip(&app, &window);
    layout->addWidget(strip);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    defaults.setString(QString::fromLatin1(WindowDragArea::kDoubleClickKey), QStringLiteral("Minimize"));
    const QPoint empty(strip->width() - 4, strip->height() / 2);
    ASSERT_FALSE(strip->locationButton()->geometry().contains(empty));
    QTest::mouseDClick(strip, Qt::LeftButton, {}, empty);
    EXPECT_TRUE(waitUntil([&] { return window.isMinimized(); }, 10000));
}

} // namespace
} // namespace wf::test
