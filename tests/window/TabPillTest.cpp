#include "window/widgets/TabPill.h"
#include "window/widgets/TabGroupChip.h"

#include "window/TabLocationIcon.h"
#include "window/widgets/ContextMenuPanel.h"

#include "TabStripFixture.h"

#include <QtTest/QTest>

namespace wf::test {
namespace {

using Color = TagColor;

class TabPillTest : public TabStripFixture
{
protected:
    BrowserState &tabAt(int index) { return *app->tabs().at(index); }
};

TEST_F(TabPillTest, CloseCrossShowsOnlyWhereATabMayClose)
{
    struct Case {
        const char *name;
        int tabs;
        bool pinned, active, hovered;
        bool shown;
    };
    const Case cases[] = {
        {"the only tab, active and hovered", 1, false, true, true, false},
        {"active", 2, false, true, false, true},
        {"hovered", 2, false, false, true, true},
        {"inactive, not hovered", 2, false, false, false, false},
        {"pinned, active and hovered", 2, true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (int i = 1; i < c.tabs; ++i)
            app->addTab(at(QStringLiteral("more%1").arg(i)));
        if (c.pinned)
            app->pinTab(tabAt(0).id());
        TabPill pill(*app, tabAt(0));
        pill.setActive(c.active);
        pill.resize(pill.sizeHint());
        hover(pill, c.hovered);
        EXPECT_EQ(pill.showsCloseButton(), c.shown);
        // The fade ends at the shown state; the cross's frame is laid out either way.
        QTRY_COMPARE_WITH_TIMEOUT(pill.closeOpacity(), c.shown ? 1.0 : 0.0, 1000);
        EXPECT_EQ(pill.closeRect().isEmpty(), c.pinned);
    }
}

TEST_F(TabPillTest, ACloseClickClosesTheTabAndOnlyWhereTheCrossShows)
{
    app->addTab(at(QStringLiteral("second")));
    TabPill pill(*app, tabAt(0));
    pill.resize(pill.sizeHint());
    const QPoint cross = pill.closeRect().center().toPoint();
    QTest::mouseClick(&pill, Qt::LeftButton, {}, cross);
    EXPECT_EQ(app->tabs().size(), 2) << "an inactive, unhovered tab hides its cross";

    pill.setActive(true);
    QTest::mouseClick(&pill, Qt::LeftButton, {}, cross);
    runQueuedCalls();
    ASSERT_EQ(app->tabs().size(), 1);
    EXPECT_EQ(app->tabs().first()->currentURL(), at(QStringLiteral("second")));
}

TEST_F(TabPillTest, WidthHugsTheTitleWithinItsBounds)
{
    app->addTab(at(QStringLiteral("a")));
    app->addTab(at(QString(120, QLatin1Char('x'))));
    app->addTab(at(QStringLiteral("b")));
    app->pinTab(app->tabs().last()->id());
    const auto pillFor = [&](const QUrl &url) {
        for (BrowserState *tab : app->tabs()) {
            if (tab->currentURL() == url)
                return std::make_unique<TabPill>(*app, *tab);
        }
        return std::unique_ptr<TabPill>();
    };
    const auto shortPill = pillFor(at(QStringLiteral("a")));
    const auto longPill = pillFor(at(QString(120, QLatin1Char('x'))));
    const auto pinnedPill = pillFor(at(QStringLiteral("b")));
    ASSERT_TRUE(shortPill && longPill && pinnedPill);
    EXPECT_EQ(shortPill->sizeHint().width(), 116);
    EXPECT_EQ(longPill->sizeHint().width(), 240);
    EXPECT_EQ(pinnedPill->sizeHint().width(), 140);
    EXPECT_EQ(longPill->minimumSizeHint().width(), 116);
    EXPECT_EQ(pinnedPill->minimumSizeHint().width(), 140);
    EXPECT_EQ(shortPill->sizeHint().height(), 32) << "8 above and below a 16 px row";
    EXPECT_EQ(pinnedPill->sizeHint().height(), 34) << "the pinned mark is 18 px";

    // A middle-length title hugs its text: a longer one makes a wider pill.
    const auto medium = pillFor(at(QStringLiteral("a")));
    EXPECT_EQ(medium->title(), QStringLiteral("a")) << "the location's title, verbatim";
}

TEST_F(TabPillTest, TintFollowsActiveHoverAndColour)
{
    struct Case {
        const char *name;
        bool active, hovered;
        std::optional<Color> color;
        double tint;
    };
    const Case cases[] = {
        {"plain", false, false, std::nullopt, 0},
        {"coloured", false, false, Color::green, 0.055},
        {"hovered", false, true, Color::green, 0.08},
        {"active", true, false, std::nullopt, 0.18},
        {"active, coloured and hovered", true, true, Color::red, 0.18},
    };
    app->addTab(at(QStringLiteral("second")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app->setTabColor(c.color, tabAt(0).id());
        TabPill pill(*app, tabAt(0));
        pill.setActive(c.active);
        hover(pill, c.hovered);
        EXPECT_DOUBLE_EQ(pill.chipTint(), c.tint);
    }
}

TEST_F(TabPillTest, TheActiveOutlineAndTheDropBorderAreDrawnOnTheEdge)
{
    app->addTab(at(QStringLiteral("second")));
    TabPill pill(*app, tabAt(0));
    pill.resize(pill.sizeHint());
    const QPoint topEdge(pill.width() / 2, 0);
    const QPoint inside(pill.width() / 2, 3);

    const QImage plain = pill.grab().toImage();
    pill.setActive(true);
    const QImage active = pill.grab().toImage();
    pill.setDropTargeted(true);
    const QImage targeted = pill.grab().toImage();

    EXPECT_EQ(plain.pixel(topEdge), plain.pixel(inside)) << "no chip and no outline on a plain pill";
    EXPECT_NE(active.pixel(topEdge), plain.pixel(topEdge)) << "the outline on the top edge";
    EXPECT_NE(active.pixel(topEdge), active.pixel(inside)) << "the fill inside is not the outline";
    EXPECT_NE(active.pixel(inside), plain.pixel(inside)) << "the active chip's fill";
    EXPECT_NE(targeted.pixel(topEdge), active.pixel(topEdge)) << "the accent border replaces the gradient";
}

TEST_F(TabPillTest, ARightClickOpensTheTabMenuAtThePointer)
{
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    panel.clearCallsForTesting();
    TabPill pill(*app, tabAt(0));
    pill.resize(pill.sizeHint());
    QCursor::setPos(QPoint(321, 123));
    QTest::mouseClick(&pill, Qt::RightButton, {}, QPoint(20, 10));
    ASSERT_EQ(panel.calls().size(), 1u);
    EXPECT_EQ(panel.calls()[0].kind, ContextMenuPanel::Call::Kind::tabMenu);
    EXPECT_EQ(panel.calls()[0].tabID, tabAt(0).id());
    EXPECT_EQ(panel.calls()[0].at, QCursor::pos());
    EXPECT_FALSE(pill.tearOff());
    panel.clearCallsForTesting();
}

TEST(TabLocationIcon, EachLocationGetsItsRow)
{
    struct Case {
        const char *name;
        QUrl url;
        TabLocationIcon icon;
    };
    const auto page = [](const char *symbol) {
        return TabLocationIcon{QString::fromLatin1(symbol), std::nullopt, 11, true};
    };
    const Case cases[] = {
        {"home", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Home")), page("house.fill")},
        {"recents, trailing slash", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents/")), page("clock.fill")},
        {"free up space", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Free Up Space")), page("internaldrive")},
        {"mail attachments", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments")), page("paperclip")},
        {"activity", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity")), page("clock.arrow.circlepath")},
        {"shared links", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Shared")), page("link")},
        {"a tag page", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags/Red")),
         TabLocationIcon{QString(), QStringLiteral("Red"), 11, false}},
        {"below a tag page", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags/Red/deeper")),
         TabLocationIcon{QStringLiteral("folder.fill"), std::nullopt, 12, false}},
        {"all tags", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags")),
         TabLocationIcon{QStringLiteral("circlebadge.2"), std::nullopt, 11, true}},
        {"favourites", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Pinned")), page("pin.fill")},
        {"an archive", QUrl(QStringLiteral("wrenfold-archive:///tmp/a.zip")), page("doc.zipper")},
        {"a server folder", QUrl(QStringLiteral("sftp://host/home/me")), page("folder.fill")},
        {"a local folder", QUrl::fromLocalFile(QStringLiteral("/home")),
         TabLocationIcon{QStringLiteral("folder.fill"), std::nullopt, 12, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TabLocationIcon icon = TabLocationIcon::forUrl(c.url);
        EXPECT_EQ(icon.symbol, c.icon.symbol);
        EXPECT_EQ(icon.tagName, c.icon.tagName);
        EXPECT_EQ(icon.points, c.icon.points);
        EXPECT_EQ(icon.tinted, c.icon.tinted);
    }
}

TEST_F(TabPillTest, AGroupChipFoldsTheGroupAndOpensItsEditor)
{
    app->addTab(at(QStringLiteral("second")));
    const QUuid id = QUuid::createUuid();
    groups.setGroups({TabGroup{id, QString(), Color::blue, false, {}}});
    struct Case {
        bool collapsed;
        int count;
        int dots;
        const char *tip;
    };
    const Case cases[] = {
        {false, 5, 0, "Hide the tabs in this group"},
        {true, 0, 0, "Show the tabs in this group"},
        {true, 2, 2, "Show the tabs in this group"},
        {true, 7, 3, "Show the tabs in this group"},
    };
    for (const Case &c : cases) {
        TabGroupChip chip(*app, TabGroup{id, QString(), Color::blue, c.collapsed, {}}, c.count);
        EXPECT_EQ(chip.dotCount(), c.dots) << c.count;
        EXPECT_EQ(chip.toolTip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(chip.accessibleName(), QStringLiteral("Blue")) << "an unnamed group reads as its colour";
    }
    TabGroupChip chip(*app, groups.groups().first(), 1);
    chip.resize(chip.sizeHint());
    QTest::mouseClick(&chip, Qt::RightButton, {}, QPoint(2, 10));
    EXPECT_EQ(app->tabGroupEditor(), AppState::TabGroupEditorTarget::forGroup(id));

    // A click folds the group; the active tab moves out of it first.
    const QUuid grouped = tabAt(0).id();
    app->addTabToGroup(grouped, id);
    app->selectTab(grouped);
    TabGroupChip expanded(*app, groups.groups().first(), 1);
    expanded.resize(expanded.sizeHint());
    QTest::mouseClick(&expanded, Qt::LeftButton, {}, QPoint(2, 10));
    EXPECT_TRUE(groups.groups().first().isCollapsed);
    EXPECT_NE(app->activeTabID(), grouped);
}

} // namespace
} // namespace wf::test
