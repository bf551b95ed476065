// The search menu's panel in a window: where it sits beside the window's edges, that it waits
// for a window, follows resizes, what presses inside and outside do, the application losing
// its activation, hovering, and pictures of its pages and of the filter controls.

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "search/RecentSearches.h"
#include "window/SearchMenuModel.h"
#include "search/widgets/FilterChip.h"
#include "search/widgets/KindTile.h"
#include "search/widgets/SearchMenuAnchor.h"
#include "search/widgets/SearchMenuView.h"
#include "search/widgets/TagDotButton.h"
#include "support/TestSupport.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"

#include <QtCore/QDir>
#include <QtGui/QEnterEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

using Page = SearchMenuModel::Page;

// Gives the menu an empty set of defaults, so recent searches saved by another test or by the user
// cannot add rows.
class SearchMenuPanelTest : public testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        // Work still queued by the widgets runs here, while the defaults it may read are in place.
        QCoreApplication::processEvents();
        platform::DefaultsStore::setShared(nullptr);
    }

    platform::MemoryDefaultsStore defaults;
    TempTree tree;
};

/// A window with the field at `at` and another button.
struct PanelWindow {
    // Owns the field and the button as their parent, so they go when the window goes. The menu and
    // the pane are only referred to and must outlive this struct.
    QWidget top;
    QLineEdit *field;
    QPushButton *other;
    SearchMenuAnchor *anchor;

    PanelWindow(SearchMenuModel &menu, BrowserState &pane, QRect at, QSize size = {900, 700})
    {
        top.resize(size);
        field = new QLineEdit(&top);
        field->setGeometry(at);
        other = new QPushButton(QStringLiteral("Other"), &top);
        other->setGeometry(10, 10, 80, 24);
        anchor = new SearchMenuAnchor(&menu, &pane, field);
        // This connection is what makes the panel follow the menu: opening, closing or changing
        // the page emits the signal, and refresh then builds or drops the panel. Tests that use
        // this window therefore need not call refresh.
        QObject::connect(&menu, &SearchMenuModel::changed, anchor, &SearchMenuAnchor::refresh);
        top.show();
        // A constructor cannot use the ASSERT macros, which return from the function, so a window
        // that fails to appear is reported and the test runs on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
        field->setFocus();
    }
};

// Gives a widget's place in the window's coordinates, so the panel can be compared with the
// field's geometry whatever parent the panel has.
QRect inWindow(QWidget *widget, QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

QString shotsFolder()
{
    return qEnvironmentVariable("WF_SHOTS");
}

// Rendering is checked on every run, and an empty picture fails under its name. The file is
// written only when WF_SHOTS names a folder.
void save(QWidget &widget, const QString &name)
{
    const QImage image = widget.grab().toImage();
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    if (!shotsFolder().isEmpty())
        image.save(QDir(shotsFolder()).filePath(name + QStringLiteral(".png")));
}

} // namespace

TEST_F(SearchMenuPanelTest, ThePanelSitsUnderTheFieldAndKeepsInsideTheWindow)
{
    SearchMenuModel menu;
    BrowserState pane(platform::fileUrl(tree.path()));
    struct Case {
        const char *name;
        QRect field;
        // With the flag set, the panel is expected against the window's edge less the margin;
        // without it, it lines up with the field. The two directions are checked apart, so a panel
        // pushed left must still sit right under its field.
        bool clampedRight;
        bool clampedBottom;
    };
    const Case cases[] = {
        {"room all round", {100, 60, 240, 26}, false, false},
        {"near the right edge", {780, 60, 110, 26}, true, false},
        {"near the bottom", {100, 560, 240, 26}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a new window on the same menu. The menu is closed at the end of the
        // round, so that the next open is a change again and builds a panel.
        PanelWindow window(menu, pane, c.field);
        menu.open();
        SearchMenuView *panel = window.anchor->list();
        ASSERT_NE(panel, nullptr);
        const QRect frame = inWindow(panel, &window.top);
        EXPECT_EQ(frame.width(), SearchMenuView::contentWidth + 2 * SearchMenuView::padding);
        // The right and bottom of a QRect are the last pixels inside it, hence the added 1. A
        // field at y 60 and 26 high has its bottom at 85, so the panel starts at 86 plus the gap.
        if (c.clampedRight)
            EXPECT_EQ(frame.right() + 1, window.top.width() - SearchMenuAnchor::margin);
        else
            EXPECT_EQ(frame.left(), c.field.left());
        if (c.clampedBottom)
            EXPECT_EQ(frame.bottom() + 1, window.top.height() - SearchMenuAnchor::margin);
        else
            EXPECT_EQ(frame.top(), c.field.bottom() + 1 + SearchMenuAnchor::gap);
        menu.close();
        EXPECT_EQ(window.anchor->list(), nullptr);
    }
}

TEST_F(SearchMenuPanelTest, ItWaitsForAWindowAndFollowsTheField)
{
    SearchMenuModel menu;
    BrowserState pane(platform::fileUrl(tree.path()));
    QLineEdit alone;
    // Nothing connects this anchor to the menu, so the test calls refresh itself where the signal
    // would have done so.
    SearchMenuAnchor anchor(&menu, &pane, &alone);
    menu.open();
    anchor.refresh();
    EXPECT_EQ(anchor.list(), nullptr) << "a field in no window shows nothing";

    QWidget top;
    top.resize(700, 600);
    alone.setParent(&top);
    alone.setGeometry(50, 40, 200, 26);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    anchor.refresh();
    ASSERT_NE(anchor.list(), nullptr) << "once it is in a window";
    EXPECT_EQ(inWindow(anchor.list(), &top).left(), 50);

    alone.move(120, 80);
    // No refresh is called after the move or the resizes below: the anchor has to notice them by
    // itself.
    EXPECT_EQ(inWindow(anchor.list(), &top).topLeft(), QPoint(120, 80 + 26 + SearchMenuAnchor::gap)) << "a move takes it along";
    top.resize(420, 600);
    EXPECT_EQ(inWindow(anchor.list(), &top).right() + 1, 420 - SearchMenuAnchor::margin) << "a narrower window pushes it left";
    top.resize(700, 600);
    // The place is worked out from the field each time. If it were taken from the panel's last
    // place, the panel would stay where the narrow window had pushed it.
    EXPECT_EQ(inWindow(anchor.list(), &top).left(), 120) << "and a wider one lets it back under the field";
    // The field lives on the stack and was declared before the window. The window is destroyed
    // first and would delete the field as its child, so the field is taken out of it beforehand.
    alone.setParent(nullptr);
}

TEST_F(SearchMenuPanelTest, PressesInsideActAndPressesOutsideCloseAndStillReachTheirTarget)
{
    SearchMenuModel menu;
    BrowserState pane(platform::fileUrl(tree.path()));
    PanelWindow window(menu, pane, {300, 60, 240, 26});
    menu.open();
    ASSERT_NE(window.anchor->list(), nullptr);

    // The field lies outside the panel, yet it belongs to the menu, so a press there must not
    // count as one elsewhere.
    QTest::mouseClick(window.field, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(menu.isOpen()) << "a press in the field keeps the menu";

    SearchMenuRowView *kind = window.anchor->list()->rowView(QStringLiteral("filter.kind"));
    ASSERT_NE(kind, nullptr);
    QTest::mouseClick(kind, Qt::LeftButton, {}, QPoint(60, 14));
    EXPECT_EQ(menu.page(), Page::kind) << "a press on a row performs it";
    // The page has changed, so pending work is run and the panel is fetched from the anchor again;
    // the row found above belongs to the old page and is not used any more.
    QCoreApplication::processEvents();
    ASSERT_NE(window.anchor->list(), nullptr);
    ASSERT_FALSE(window.anchor->list()->headings().isEmpty());
    QTest::mouseClick(window.anchor->list()->headings().first(), Qt::LeftButton);
    EXPECT_EQ(menu.page(), Page::root) << "a sub-page's heading goes back";

    // The spy is set up before the press, to show that closing the menu does not swallow the
    // click.
    QSignalSpy clicked(window.other, &QAbstractButton::clicked);
    QTest::mouseClick(window.other, Qt::LeftButton);
    EXPECT_FALSE(menu.isOpen()) << "a press elsewhere closes the menu";
    EXPECT_EQ(clicked.count(), 1) << "and still clicks what was pressed";
    EXPECT_EQ(window.anchor->list(), nullptr);

    menu.open();
    ASSERT_NE(window.anchor->list(), nullptr);
    // The handler is called directly, as the test cannot rely on another application really taking
    // over.
    window.anchor->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(menu.isOpen()) << "another application took over";
}

TEST_F(SearchMenuPanelTest, HoveringLightsARowWithoutMovingTheHighlight)
{
    SearchMenuModel menu;
    BrowserState pane(platform::fileUrl(tree.path()));
    PanelWindow window(menu, pane, {300, 60, 240, 26});
    menu.open();
    menu.moveHighlight(1, pane);
    // The row is asked for instead of assumed. It must not be the size row, or the check that this
    // row starts unlit would fail.
    const QString highlighted = menu.highlight();
    SearchMenuRowView *size = window.anchor->list()->rowView(QStringLiteral("filter.size"));
    ASSERT_NE(size, nullptr);
    EXPECT_FALSE(size->isLit());
    // The event is made by hand and sent straight to the row, so the real pointer does not matter.
    // It takes the position in the widget, in the window and on the screen.
    QEnterEvent enter(QPointF(30, 10), QPointF(30, 10), size->mapToGlobal(QPointF(30, 10)));
    QApplication::sendEvent(size, &enter);
    EXPECT_TRUE(size->isLit());
    EXPECT_EQ(menu.highlight(), highlighted) << "hovering leaves the keyboard highlight";
    // Two rows are lit at once: the hovered one and the one the keyboard would act on.
    EXPECT_TRUE(window.anchor->list()->rowView(highlighted)->isLit());

    // The Tags row's dots toggle tags in place.
    SearchMenuRowView *tags = window.anchor->list()->rowView(QStringLiteral("filter.tags"));
    ASSERT_EQ(tags->tagDots().size(), 7);
    // Index 4 is the fifth of the seven dots, the one for Blue.
    QTest::mouseClick(tags->tagDots()[4], Qt::LeftButton);
    EXPECT_EQ(pane.searchOptions().tags, QSet<QString>{QStringLiteral("Blue")});
    EXPECT_EQ(menu.page(), Page::root);
    // The row is looked up again, because the changed options may have rebuilt the panel and the
    // earlier pointer might no longer hold.
    EXPECT_TRUE(window.anchor->list()->rowView(QStringLiteral("filter.tags"))->tagDots()[4]->isSelected());
}

TEST_F(SearchMenuPanelTest, Pictures)
{
    // Kept because applying a theme may change the application's palette, which later tests share.
    const QPalette palette = QGuiApplication::palette();
    // One recent search has only a text and the other also has a kind, so both forms appear in the
    // picture of the root page.
    RecentSearches::record(QStringLiteral("quarterly report"), {}, QDateTime::currentDateTimeUtc(), defaults);
    SearchOptions kinds;
    kinds.kinds = {SearchOptions::Kind::images};
    RecentSearches::record(QStringLiteral("holiday"), kinds, QDateTime::currentDateTimeUtc(), defaults);
    for (const bool themed : {false, true}) {
        SCOPED_TRACE(themed ? "a theme" : "the system look");
        if (themed)
            ThemeService::shared().apply(AppTheme::named(QStringLiteral("orchid")));
        const QString look = themed ? QStringLiteral("-theme") : QStringLiteral("-system");
        SearchMenuModel menu;
        BrowserState pane(platform::fileUrl(tree.path()));
        pane.setSearchQuery(QStringLiteral("rep"));
        PanelWindow window(menu, pane, {40, 40, 260, 26});
        menu.open();
        menu.moveHighlight(1, pane);
        save(*window.anchor->list(), QStringLiteral("menu-root") + look);
        EXPECT_EQ(window.anchor->list()->rowViews().size(), 9);

        // Two kinds and a tag are chosen before the page opens, so the pictures show chosen rows
        // beside plain ones, and later a chosen dot in the Tags row.
        SearchOptions two;
        two.kinds = {SearchOptions::Kind::images, SearchOptions::Kind::code};
        two.tags = {QStringLiteral("Green")};
        pane.setSearchOptions(two);
        menu.perform(SearchMenuModel::Action::opening(Page::kind), pane);
        ASSERT_EQ(window.anchor->list()->rowViews().size(), 8);
        // Rows that were created but not laid out would still be counted, so the height and the
        // visibility of the last row are checked as well.
        EXPECT_GE(window.anchor->list()->height(), 8 * SearchMenuRowView::rowHeight) << "a rebuilt page lays out all its rows";
        EXPECT_TRUE(window.anchor->list()->rowViews().last()->isVisible());
        save(*window.anchor->list(), QStringLiteral("menu-kind") + look);
        menu.popToRoot();
        save(*window.anchor->list()->rowView(QStringLiteral("filter.tags")), QStringLiteral("menu-tags-row") + look);

        // The menu also depends on the place the pane shows, so this page gets its own pane, menu
        // and window beside the first ones.
        BrowserState activity(platform::fileUrl(QStringLiteral("/__wrenfold__/Activity")));
        SearchMenuModel activityMenu;
        PanelWindow activityWindow(activityMenu, activity, {40, 40, 260, 26});
        activityMenu.open();
        save(*activityWindow.anchor->list(), QStringLiteral("menu-activity") + look);

        // The three controls, each selected, hovered and plain.
        QWidget strip;
        strip.resize(420, 80);
        const auto hover = [](QWidget *widget) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
            QApplication::sendEvent(widget, &enter);
        };
        int x = 4;
        // State 0 is selected, 1 is hovered and 2 is plain. Only the first chip has an icon, so
        // the chip's height is checked with and without one.
        for (int state = 0; state < 3; ++state) {
            auto *chip = new FilterChip(QStringLiteral("7 days"), state == 0 ? QStringLiteral("calendar") : QString(), &strip);
            chip->move(x, 4);
            chip->resize(chip->sizeHint());
            chip->setSelected(state == 0);
            auto *tile = new KindTile(SearchOptions::Kind::documents, &strip);
            tile->setFixedSize(64, KindTile::tileHeight);
            tile->move(x + 90, 4);
            tile->setSelected(state == 0);
            auto *dot = new TagDotButton(TagColor::purple, 16, &strip);
            dot->move(x + 160, 4);
            dot->setSelected(state == 0);
            if (state == 1) {
                hover(chip);
                hover(tile);
                EXPECT_TRUE(chip->isHovered());
            }
            EXPECT_EQ(chip->height(), FilterChip::chipHeight);
            EXPECT_EQ(dot->toolTip(), QStringLiteral("Purple"));
            strip.show();
            // From the second round on the strip is already visible, and children added to a
            // visible parent stay hidden until they are shown themselves.
            for (QWidget *child : strip.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                child->show();
            save(strip, QStringLiteral("controls-%1").arg(state) + look);
            // The next round puts its controls in the same places, so the old ones go first. Only
            // direct children are deleted, since each control deletes its own.
            qDeleteAll(strip.findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        }
    }
    // The theme is taken off before the palette is put back, so that whatever the service does to
    // the palette here cannot undo the restoring.
    ThemeService::shared().apply(std::nullopt);
    QGuiApplication::setPalette(palette);
}
