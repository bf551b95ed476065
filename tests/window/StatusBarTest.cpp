// The window's status bar on real panes: it follows the active pane, reads free space off the
// GUI thread and never shows a reading for a location left meanwhile, and how it looks.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "diskspace/DiskSpaceService.h"
#include "model/locations/LocationNames.h"
#include "search/widgets/ResultPathBar.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"
#include "window/PaneSlot.h"
#include "window/StatusBarText.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/StatusBar.h"

#include "support/TestSupport.h"
#include "support/WindowStateTest.h"

#include <QtCore/QSemaphore>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class StatusBarTest : public WindowStateTest
{
protected:
    // The space reader and the disk space state are shared by the whole process, so both are reset
    // even when a test stopped at a failed ASSERT. The reader matters most: a test's reader holds
    // references to its local variables.
    void TearDown() override
    {
        StatusBarText::setSpaceReaderForTesting({});
        DiskSpaceService::shared().setCurrentState({});
        WindowStateTest::TearDown();
    }
    QUrl at(const QString &relative) { return QUrl::fromLocalFile(tree.dir(relative)); }
    /// Whether the pane has listed its folder (asked to when it has not started).
    static bool loaded(BrowserState *state)
    {
        if (state->listedURL() != state->currentURL() && !state->isLoading())
            state->reload();
        return waitUntil([&] { return !state->isLoading() && state->listedURL() == state->currentURL(); });
    }
};

// Holds back the readings of two folders and lets them finish once the pane has moved from a to b,
// so that the answer for a can arrive late. The bar must show b's reading and at no point a's.
TEST_F(StatusBarTest, OnlyTheReadingOfTheLocationShownIsShown)
{
    const QUrl a = at(QStringLiteral("a")), b = at(QStringLiteral("b"));
    // Both start at zero, so a reading waits until the test releases it. They are declared before
    // the app and the bar and so outlive them.
    QSemaphore aGo, bGo;
    StatusBarText::setSpaceReaderForTesting([&](const QUrl &location) {
        (location == a ? aGo : bGo).acquire();
        return location == a ? QStringLiteral("A bytes") : QStringLiteral("B bytes");
    });
    AppState app(a);
    StatusBar bar(&app);
    QStringList shown;
    BrowserState *pane = app.activeBrowser();
    ASSERT_TRUE(pane);
    pane->navigate(b);
    bGo.release();
    aGo.release();
    // The condition also records: at each poll it notes a text that differs from the last one, so
    // a wrong reading seen on the way is caught even if the right one replaces it.
    ASSERT_TRUE(waitUntil([&] {
        if (!bar.availableSpace().isEmpty() && (shown.isEmpty() || shown.last() != bar.availableSpace()))
            shown.append(bar.availableSpace());
        return bar.availableSpace() == QLatin1String("B bytes");
    }));
    // Gives a's answer time to arrive after b's has been shown, the case in which it could
    // overwrite the right text.
    QTest::qWait(50);
    EXPECT_EQ(bar.availableSpace(), QStringLiteral("B bytes"));
    EXPECT_FALSE(shown.contains(QStringLiteral("A bytes")));
    EXPECT_EQ(bar.availableSpaceLabel(), QStringLiteral("B bytes available"));

    // A page has no volume: the label hides once the (empty) answer comes.
    StatusBarText::setSpaceReaderForTesting({});
    pane->navigate(virtualPageURL(QLatin1StringView("Recents")));
    ASSERT_TRUE(waitUntil([&] { return bar.availableSpaceLabel().isEmpty(); }));
}

// The bar is made with the left pane focused, which checks its starting state; the later change of
// focus checks that it follows. The texts are read without waiting, so they must be up to date as
// soon as each call returns.
TEST_F(StatusBarTest, FollowsTheFocusedPane)
{
    for (const char *name : {"l/one.txt", "l/two.txt", "r/x.txt"})
        tree.file(QLatin1String(name), "x");
    AppState app(at(QStringLiteral("l")));
    app.setPaneLayout(PaneLayout::row2);
    // The panes are taken by index below, so their number is asserted first.
    ASSERT_EQ(app.panes().size(), 2);
    BrowserState *left = app.panes().at(0)->browser();
    BrowserState *right = app.panes().at(1)->browser();
    right->navigate(at(QStringLiteral("r")));
    ASSERT_TRUE(loaded(left));
    ASSERT_TRUE(loaded(right));
    left->filteredItems();
    right->filteredItems();
    app.focusPane(0, false);
    StatusBar bar(&app);
    EXPECT_EQ(bar.state(), left);
    EXPECT_EQ(bar.statusText(), QStringLiteral("2 items"));

    app.focusPane(1, false);
    EXPECT_EQ(bar.state(), right);
    EXPECT_EQ(bar.statusText(), QStringLiteral("1 item"));
    left->setSelection({left->items().constFirst().url});
    EXPECT_EQ(bar.statusText(), QStringLiteral("1 item")) << "the other pane's selection says nothing here";
    right->setSelection({right->items().constFirst().url});
    EXPECT_EQ(bar.statusText(), QStringLiteral("1 item \u00B7 1 selected"));

    DiskSpaceService::shared().setCurrentState({VolumeUsage{.name = QStringLiteral("Data")}, true});
    right->navigate(DiskSpaceService::pageURL());
    EXPECT_EQ(bar.statusText(), QStringLiteral("Checking\u2026"));
    // Same volume with only the flag changed, and no navigation in between, so the new text can
    // come only from the bar following the service.
    DiskSpaceService::shared().setCurrentState({VolumeUsage{.name = QStringLiteral("Data")}, false});
    EXPECT_EQ(bar.statusText(), QStringLiteral("Data")) << "the page's state is followed as it changes";
}

// Saves pictures for a person to look at and runs only when the variable names a folder; the
// images are not compared with anything.
TEST_F(StatusBarTest, Looks)
{
    const QString out = qEnvironmentVariable("WF_LOOK_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "WF_LOOK_DIR names no folder for the pictures";
    for (const char *name : {"f/one.txt", "f/two.txt", "f/three.txt"})
        tree.file(QLatin1String(name), "x");
    AppState app(at(QStringLiteral("f")));
    BrowserState *pane = app.activeBrowser();
    ASSERT_TRUE(loaded(pane));
    pane->filteredItems();
    QWidget host;
    EnvironmentValues::setOnBackdrop(&host, false);
    // The host owns the bar, and being declared after the app it is destroyed before it, so the
    // bar never outlives the app it points to.
    auto *bar = new StatusBar(&app, &host);
    host.resize(640, StatusBar::rowHeight);
    bar->resize(640, StatusBar::rowHeight);
    host.show();
    pane->setSelection({pane->items().constFirst().url, pane->items().constLast().url});
    // No test reader is set here, so the free space arrives in its own time; grabbing earlier
    // would leave it out of the picture.
    ASSERT_TRUE(waitUntil([&] { return !bar->availableSpace().isEmpty(); }));
    QCoreApplication::processEvents();
    bar->grab().save(out + QStringLiteral("/status-folder.png"));

    DiskSpaceService::shared().setCurrentState({std::nullopt, true});
    pane->navigate(DiskSpaceService::pageURL());
    // Waits for the folder's reading to disappear, so that it does not show in the picture of the
    // page.
    ASSERT_TRUE(waitUntil([&] { return bar->availableSpaceLabel().isEmpty(); }));
    bar->grab().save(out + QStringLiteral("/status-free-up-space.png"));

    ThemeService::shared().apply(AppTheme::named(QStringLiteral("nightshade")));
    EnvironmentValues::setOnBackdrop(&host, true);
    pane->navigate(at(QStringLiteral("f")));
    ASSERT_TRUE(loaded(pane));
    QCoreApplication::processEvents();
    bar->grab().save(out + QStringLiteral("/status-folder-backdrop.png"));
    // The theme service is shared, so the theme applied for the last picture is taken off again.
    ThemeService::shared().apply(std::nullopt);
}

} // namespace
} // namespace wf::test
