// The toolbar's start, back and forward buttons: the history menus' entries and titles, the
// buttons on a real pane, their tooltips, and pictures of their states.

#include "browser/SearchTestSupport.h"
#include "model/locations/LocationNames.h"
#include "settings/ShortcutSettings.h"
#include "sidebar/StartPage.h"
#include "ui/AppTheme.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "views/SymbolPixmap.h"
#include "window/HistoryMenuEntries.h"
#include "window/widgets/ToolbarHistoryButton.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtGui/QImage>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <QtGui/QEnterEvent>

namespace wf::test {
namespace {

using Direction = ToolbarHistoryButton::Direction;

// Gives /srv/f1 for 1, /srv/f2 for 2 and so on. Nothing here creates these folders, so what the
// entries test expects follows from the order of the URLs alone.
QUrl folder(int i)
{
    return platform::fileUrl(QStringLiteral("/srv/f%1").arg(i));
}

TEST(HistoryMenuEntriesTest, NewestFirstEachOnceAtMostFifteen)
{
    const QUrl a = folder(1), b = folder(2), c = folder(3);
    QList<QUrl> forty;
    for (int i = 0; i < 40; ++i)
        forty << folder(i);
    // The stack's last element is the newest, so the list is read from its end: f39 down to f25
    // are 15 folders, and f24 is the first one left out.
    QList<QUrl> newest15;
    for (int i = 39; i >= 25; --i)
        newest15 << folder(i);
    struct Case {
        const char *name;
        QList<QUrl> stack;
        QList<QUrl> entries;
    };
    // Reading "a b a c" from the end gives c, a, b; the oldest a is dropped because the newer one
    // already took its place. An entry thus stands where its folder was last visited, not first.
    const Case cases[] = {
        {"empty", {}, {}},
        {"a b a c", {a, b, a, c}, {c, a, b}},
        {"forty folders", forty, newest15},
        {"the root", {platform::fileUrl(QStringLiteral("/")), a}, {a, platform::fileUrl(QStringLiteral("/"))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HistoryMenuEntries::entries(c.stack), c.entries);
    }
    EXPECT_EQ(HistoryMenuEntries::title(platform::fileUrl(QStringLiteral("/"))), rootVolumeTitle());
    EXPECT_FALSE(rootVolumeTitle().isEmpty());
    EXPECT_EQ(HistoryMenuEntries::title(platform::fileUrl(QStringLiteral("/srv/Photos 2024"))), QStringLiteral("Photos 2024"));
    // A remote URL takes its last path component as title, like a local one. A server's root has
    // no such component, so the host stands in for it.
    EXPECT_EQ(HistoryMenuEntries::title(QUrl(QStringLiteral("sftp://nas.local/home/ann/src"))), QStringLiteral("src"));
    EXPECT_EQ(HistoryMenuEntries::title(QUrl(QStringLiteral("sftp://nas.local/"))), QStringLiteral("nas.local"))
        << "a server's root is not this machine's disk";
}

TEST(HistoryMenuEntriesTest, TooltipsShowTheBindingInForce)
{
    ShortcutSettings::shared().resetForTesting();
    // The shortcut settings are one shared object for the whole process. The guard puts the
    // default bindings back however this test ends, so that later tests see them.
    const auto reset = qScopeGuard([] { ShortcutSettings::shared().resetForTesting(); });
    StartButton start(nullptr);
    ToolbarHistoryButton back(Direction::back, nullptr);
    ToolbarHistoryButton forward(Direction::forward, nullptr);
    EXPECT_EQ(start.toolTip(), QStringLiteral("Home"));
    EXPECT_EQ(back.toolTip(), QStringLiteral("Back (Ctrl+[) · Right-click for history"));
    EXPECT_EQ(forward.toolTip(), QStringLiteral("Forward (Ctrl+]) · Right-click for history"));
    // The buttons already exist when the bindings change, here and below. Reading the same objects
    // again shows that they renew their tooltips, rather than setting them once when built.
    ShortcutSettings::shared().clearBinding(CommandID::goBack);
    EXPECT_EQ(back.toolTip(), QStringLiteral("Back () · Right-click for history")) << "renewed when the binding changes";
    // The key is given in lower case and shown in upper case, after its modifiers.
    ShortcutSettings::shared().setBinding({QStringLiteral("b"), KeyboardShortcutBinding::control | KeyboardShortcutBinding::shift}, CommandID::goForward);
    EXPECT_EQ(forward.toolTip(), QStringLiteral("Forward (Ctrl+Shift+B) · Right-click for history"));
}

// Lists the entries a right-click would offer, in menu order, by filling a menu that is never
// shown. A disabled entry is marked " (off)", so one string comparison covers both the text and
// the state.
QStringList titles(const ToolbarHistoryButton &button)
{
    QMenu menu;
    button.fillMenu(&menu);
    QStringList all;
    for (QAction *action : menu.actions())
        all << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
    return all;
}

// Chooses the entry at `row`, counted from 0 at the top, from a menu filled at this moment. Rows
// therefore refer to the history as it is now, and `row` must lie within the menu.
void trigger(const ToolbarHistoryButton &button, int row)
{
    QMenu menu;
    button.fillMenu(&menu);
    menu.actions().at(row)->trigger();
}

class HistoryButtonsTest : public SearchTest
{
protected:
    void TearDown() override
    {
        // The theme is shared by the whole process, and the picture test ends with a custom one
        // applied. It is reset here, before the base fixture is taken down.
        ThemeService::shared().apply(std::nullopt);
        SearchTest::TearDown();
    }

    QUrl at(const QString &name) const { return local(tree.dir(name)); }
};

/// The darkest channel among the pixels of `button` drawn over white.
int darkest(QWidget &button)
{
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    // The button needs a parent with a known background, since its glyph is translucent and the
    // result depends on what lies beneath.
    button.setParent(&host);
    button.move(0, 0);
    host.resize(button.size());
    host.show();
    const QImage image = host.grab().toImage();
    // A widget deletes its children when it goes, and the caller's button lives on the stack. It
    // must leave the host before the host is destroyed at the end of this function.
    button.setParent(nullptr);
    // White is the starting value, so a button that draws nothing yields 255.
    int least = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Taking the smallest of the three channels lets a coloured glyph count as dark too:
            // pure red, 255 0 0, gives 0.
            least = std::min({least, pixel.red(), pixel.green(), pixel.blue()});
        }
    }
    return least;
}

TEST_F(HistoryButtonsTest, ANewPaneHasNoHistoryAndDimmedButtons)
{
    SearchPane pane(at(QStringLiteral("a")));
    ToolbarHistoryButton back(Direction::back, &pane);
    ToolbarHistoryButton forward(Direction::forward, &pane);
    for (ToolbarHistoryButton *button : {&back, &forward}) {
        EXPECT_FALSE(button->isEnabled());
        // An empty history still fills the menu, with a single disabled line instead of no
        // entries.
        EXPECT_EQ(titles(*button), QStringList{QStringLiteral("No history yet (off)")});
        EXPECT_EQ(button->glyphColor(), ControlColors::withOpacity(ControlColors::secondary(), 0.35));
        EXPECT_EQ(button->circleColor().alpha(), 0) << "no hover circle while disabled";
    }
    // The colour checks above need no icons and have run by now. Only the pixel checks below are
    // skipped when the chevron can't be drawn.
    if (symbolPixmap(QStringLiteral("chevron.left"), 13, Qt::black, 1).toImage().isNull())
        GTEST_SKIP() << "no icon theme draws the chevrons";
    // Over white, the glyph's darkest pixel is the secondary colour at 35 %, at best.
    const QColor secondary = ControlColors::secondary();
    // The secondary colour may be translucent itself, so its own alpha is multiplied in. For an
    // opaque colour whose darkest channel is 100, the blend over white is 255 × 0.65 + 100 × 0.35
    // = 200.75, rounded to 201.
    const double alpha = secondary.alphaF() * 0.35;
    const int expected = int(std::lround(255 * (1 - alpha) + std::min({secondary.red(), secondary.green(), secondary.blue()}) * alpha));
    const int dimmed = darkest(back);
    // Smoothed edges only mix in more white, so no pixel should fall below the full blend; 3
    // levels are left for rounding. The upper bound catches an empty picture, which would give
    // 255.
    EXPECT_GE(dimmed, expected - 3) << "never darker than 35 %";
    EXPECT_LT(dimmed, 250) << "the glyph is drawn";
    // Leaving "a" puts it on the back stack, which enables the same button that was measured
    // dimmed.
    pane.navigate(at(QStringLiteral("b")));
    ASSERT_TRUE(back.isEnabled());
    EXPECT_LT(darkest(back), dimmed - 40) << "enabled, it is drawn at 80 % of the text colour";
}

TEST_F(HistoryButtonsTest, TheMenusJumpThroughTheHistory)
{
    const QUrl a = at(QStringLiteral("a")), b = at(QStringLiteral("b")), c = at(QStringLiteral("c"));
    SearchPane pane(a);
    ToolbarHistoryButton back(Direction::back, &pane);
    ToolbarHistoryButton forward(Direction::forward, &pane);
    // Each step pushes the folder being left, so starting at a and visiting b, a, c, a leaves a,
    // b, a, c on the stack, with a as the current folder.
    for (const QUrl &url : {b, a, c, a})
        pane.navigate(url);
    ASSERT_EQ(pane.backStack(), (QList<QUrl>{a, b, a, c}));
    EXPECT_EQ(titles(back), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(back.isEnabled());
    EXPECT_FALSE(forward.isEnabled());

    // The jump passes over c and lands on the third stack element, not the first. What lay before
    // it, a and b, stays on the back stack; c and the a just left become the forward history,
    // nearest first.
    trigger(back, 1); // "a": the newest a on the stack
    EXPECT_EQ(pane.currentURL(), a);
    EXPECT_EQ(pane.backStack(), (QList<QUrl>{a, b}));
    EXPECT_TRUE(forward.isEnabled());
    EXPECT_EQ(titles(forward), (QStringList{QStringLiteral("c"), QStringLiteral("a")}));

    // A plain click moves one step, to c, which leaves a as the only forward entry. Row 0 then
    // uses that up, and the button goes dim.
    forward.click();
    EXPECT_EQ(pane.currentURL(), c);
    trigger(forward, 0);
    EXPECT_EQ(pane.currentURL(), a);
    EXPECT_FALSE(forward.isEnabled());
    back.click();
    EXPECT_EQ(pane.currentURL(), c);
}

TEST_F(HistoryButtonsTest, TheStartButtonEndsASearchOrGoesHome)
{
    const QUrl work = at(QStringLiteral("work"));
    SearchPane pane(StartPage::pageURL());
    StartButton start(&pane);
    EXPECT_TRUE(start.isOnStartPage());
    // On the start page the button is drawn as selected: accent text on a filled circle, without
    // any hovering.
    EXPECT_EQ(start.glyphColor(), ControlColors::onAccent());
    EXPECT_EQ(start.circleColor(), ControlColors::selection());

    // On the start page without a search: nothing at all.
    start.click();
    EXPECT_EQ(pane.currentURL(), StartPage::pageURL());
    EXPECT_TRUE(pane.backStack().isEmpty());

    // During a search: it ends, and the pane stays.
    pane.setSearchQuery(QStringLiteral("report"));
    // The search begins on its own time, so a run has to exist before an update can be delivered.
    // The empty update leaves the pane searching without results.
    ASSERT_TRUE(waitUntil([&] { return !runs.isEmpty(); }));
    deliver(searchUpdate({}));
    ASSERT_TRUE(pane.isSearching());
    // One click does one thing: it ends the search and adds no history entry.
    start.click();
    EXPECT_FALSE(pane.isSearching());
    EXPECT_EQ(pane.currentURL(), StartPage::pageURL());
    EXPECT_TRUE(pane.backStack().isEmpty());

    // Elsewhere: to the start page, the folder left being the newest back entry.
    pane.navigate(work);
    // The same button object loses its selected look once the pane navigates away, so its colours
    // follow the pane.
    EXPECT_FALSE(start.isOnStartPage());
    EXPECT_EQ(start.glyphColor(), ControlColors::withOpacity(ControlColors::primary(), 0.8));
    EXPECT_EQ(start.circleColor().alpha(), 0);
    start.click();
    EXPECT_EQ(pane.currentURL(), StartPage::pageURL());
    EXPECT_EQ(pane.backStack().last(), work);
}

TEST_F(HistoryButtonsTest, PicturesOfTheThreeButtons)
{
    // Pictures to look at: in WF_TOOLBAR_LOOKS when it names a folder, else in the test's own.
    QString out = qEnvironmentVariable("WF_TOOLBAR_LOOKS");
    if (out.isEmpty())
        out = tree.dir(QStringLiteral("looks"));
    // Saving an image doesn't create missing folders, so the target is made first.
    QDir().mkpath(out);
    // Two themes, two pages and four hover states make 16 pictures.
    for (const bool custom : {false, true}) {
        ThemeService::shared().apply(custom ? AppTheme::named(QStringLiteral("orchid")) : std::nullopt);
        for (const bool home : {false, true}) {
            SearchPane pane(home ? StartPage::pageURL() : at(QStringLiteral("a")));
            // One navigation gives the back button something to go to, so it is enabled in the
            // folder pictures. On the start page both history buttons stay dimmed, and forward is
            // dimmed in all the pictures.
            if (!home)
                pane.navigate(at(QStringLiteral("b")));
            QWidget row;
            row.setAutoFillBackground(true);
            auto *back = new ToolbarHistoryButton(Direction::back, &pane, &row);
            auto *start = new StartButton(&pane, &row);
            auto *forward = new ToolbarHistoryButton(Direction::forward, &pane, &row);
            start->move(32, 0);
            forward->move(64, 0);
            row.resize(94, 30);
            row.show();
            QCoreApplication::processEvents();
            // Each state once: none hovered, then each button under the pointer in turn.
            const auto hover = [](QWidget *button, bool on) {
                // The events are made up and sent directly, so no real pointer is needed. They are
                // handled before sendEvent returns, and the grab that follows shows their effect.
                if (on) {
                    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
                    QCoreApplication::sendEvent(button, &enter);
                } else {
                    QEvent leave(QEvent::Leave);
                    QCoreApplication::sendEvent(button, &leave);
                }
            };
            const std::pair<QWidget *, const char *> states[] = {{nullptr, "plain"}, {back, "back"}, {start, "start"}, {forward, "forward"}};
            for (const auto &[hovered, state] : states) {
                // Every button gets an event in every state, so the one hovered before receives
                // its leave. In the "plain" state the null pointer matches none of them, and all
                // three are left.
                for (QWidget *button : {static_cast<QWidget *>(back), static_cast<QWidget *>(start), static_cast<QWidget *>(forward)})
                    hover(button, button == hovered);
                // The start page with the pointer over back in the custom theme becomes
                // history-home-back-custom.png.
                const QString name = QStringLiteral("history-%1-%2-%3.png")
                                         .arg(home ? u"home" : u"folder", QLatin1String(state), custom ? u"custom" : u"system");
                // Only the saving is checked; how the buttons look is left to whoever opens the
                // pictures.
                EXPECT_TRUE(row.grab().save(out + u'/' + name));
            }
        }
    }
}

} // namespace
} // namespace wf::test
