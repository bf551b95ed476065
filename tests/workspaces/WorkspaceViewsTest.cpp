// The small views every workspace sheet is built from, drawn offscreen: tiles, rows, headers,
// the pane drawing, wells, and the layout gallery with its keys.

#include "workspaces/widgets/PaneHighlightGlyph.h"
#include "workspaces/widgets/WarningLabel.h"
#include "workspaces/widgets/WorkspaceBanner.h"
#include "workspaces/widgets/WorkspaceLayoutGallery.h"
#include "workspaces/widgets/WorkspaceLayoutPreview.h"
#include "workspaces/widgets/WorkspaceLayoutTile.h"
#include "workspaces/widgets/WorkspaceOptionRow.h"
#include "workspaces/widgets/WorkspacePaneHeader.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceStatement.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceTabRow.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceTile.h"
#include "workspaces/widgets/WorkspaceWell.h"

#include "../ui/ThemeTestSupport.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "workspaces/WorkspaceLook.h"

#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace wf::test {
namespace {

using Problem = WorkspaceAvailability::Problem;

// Draws widgets into transparent images and reads single pixels back, so a test can check a fill's
// colour and strength apart from any window behind it. Names, roles and states are read through
// QAccessible, as an assistive tool would get them. Each test calls use() to pick a theme before
// it builds or measures anything, because the expected colours are looked up in the theme in force
// at that moment. The tests share these helpers but no fields, and each builds its own widgets.
class WorkspaceViews : public ThemeServiceTest
{
protected:
    /// A parent that counts the keys its children pass on to it.
    class Host : public QWidget
    {
    public:
        // Stays 0 while the child accepts its keys; Qt offers a key press to the parent widget
        // only when the child ignored it.
        int passedOn = 0;

    protected:
        // Accepting ends the event here, so one ignored key counts once and travels no further up.
        void keyPressEvent(QKeyEvent *event) override
        {
            ++passedOn;
            event->accept();
        }
    };

    /// What the widget itself draws, over nothing (no window background).
    static QImage grabbed(QWidget *widget)
    {
        // The image has one pixel per logical widget pixel, so the coordinates used in the tests
        // are widget coordinates.
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined memory. Without this fill the alpha checks would read
        // leftovers, and translucent paint would blend with them.
        image.fill(Qt::transparent);
        // Naming DrawChildren alone replaces the default flags, which also paint the window
        // background; that would lend opacity to pixels the widget never touched.
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Straight alpha keeps the colour apart from its strength: white at alpha 64 is held as
        // 64, 64, 64 when premultiplied and as 255, 255, 255 after this conversion.
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    static QString accessibleName(QWidget *widget)
    {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    }
    /// Whether any pixel of `image` is `color` (within a small step), drawn at least half strong.
    static bool hasPixelNear(const QImage &image, const QColor &color)
    {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Each channel may be off by at most 23 and the alpha must be 129 or more, so a
                // faint wash of the same colour does not count as a match.
                if (c.alpha() > 128 && std::abs(c.red() - color.red()) < 24 && std::abs(c.green() - color.green()) < 24
                    && std::abs(c.blue() - color.blue()) < 24)
                    return true;
            }
        }
        return false;
    }
};

// The radius does not simply scale with the size: 0.27 of 40 is 10.8, while the same share of 10
// would be 2.7, and the small tile is expected to have 4 instead.
TEST_F(WorkspaceViews, TileCornersFollowItsSize)
{
    use(std::nullopt);
    EXPECT_DOUBLE_EQ(WorkspaceTile::cornerRadius(10), 4);
    EXPECT_DOUBLE_EQ(WorkspaceTile::cornerRadius(40), 10.8);
    // The host owns the tiles and deletes them when the test ends. It is never shown, since
    // render() also draws hidden widgets.
    QWidget host;
    auto *small = new WorkspaceTile(WorkspaceColor::green, WorkspaceSymbol::stack, 10, false, &host);
    auto *large = new WorkspaceTile(WorkspaceColor::green, WorkspaceSymbol::stack, 40, false, &host);
    EXPECT_EQ(small->size(), QSize(10, 10));
    EXPECT_EQ(large->size(), QSize(40, 40));
    const QImage smallShot = grabbed(small), largeShot = grabbed(large);
    // (1, 1) lies inside a corner of radius 4 and outside one of 10.8.
    EXPECT_GT(smallShot.pixelColor(1, 1).alpha(), 0);
    // The centre of this pixel is (1.5, 1.5). With radius 10.8 it lies 9.3 from the arc's centre
    // both ways, about 13.2 in all, so outside. With radius 4 it lies 2.5 both ways, about 3.5, so
    // inside.
    EXPECT_EQ(largeShot.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(largeShot.pixelColor(0, 0).alpha(), 0);
    // Halfway along the top edge, one row down: past the corner arcs, which end 10.8 in from each
    // side, and far from the middle of the tile, so only the background fill is expected here.
    const QColor edge = largeShot.pixelColor(20, 1);
    EXPECT_NEAR(edge.alpha(), qRound(255 * 0.2), 3) << "the tint at 0.2";
    // At alpha 51 a premultiplied channel moves in steps of 255 / 51 = 5, so the colour read back
    // can be about 2.5 off; the tolerance of 3 covers that.
    EXPECT_NEAR(edge.green(), workspaceTint(WorkspaceColor::green).green(), 3);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(large)->state().invisible) << "hidden from assistive tools";

    auto *onAccent = new WorkspaceTile(WorkspaceColor::red, WorkspaceSymbol::stack, 40, true, &host);
    const QColor white = grabbed(onAccent).pixelColor(20, 1);
    // 255 * 0.25 is 63.75, rounded to 64. The tile's red plays no part here, because a tile on the
    // accent colour is filled with white.
    EXPECT_NEAR(white.alpha(), qRound(255 * 0.25), 3);
    // White can be compared exactly although the fill is faint: its premultiplied channels equal
    // the alpha, so dividing by the alpha gives 255 again.
    EXPECT_EQ(white.rgb() & 0xffffff, 0xffffffu);
}

// A workspace without a colour still gets a visible tint. Switching the scheme halfway shows that
// workspaceTint() answers for the scheme in force at the call.
TEST_F(WorkspaceViews, TheGreyOfNoColourIsTheSystemGray)
{
    use(std::nullopt, ColorScheme::light);
    EXPECT_EQ(workspaceTint(WorkspaceColor::none), SystemColors::gray.in(ColorScheme::light));
    EXPECT_EQ(workspaceTint(WorkspaceColor::teal), SystemColors::teal.in(ColorScheme::light));
    use(std::nullopt, ColorScheme::dark);
    EXPECT_EQ(workspaceTint(WorkspaceColor::purple), SystemColors::purple.in(ColorScheme::dark));
}

TEST_F(WorkspaceViews, FolderRowsShowTheirProblemAndSayWhereTheyAre)
{
    use(std::nullopt);
    // The second argument is the home folder. The part of the path below it is shortened, so
    // /home/ann/Documents/Work is named "Work" and placed in "~/Documents".
    const WorkspaceLocation place(platform::fileUrl(QStringLiteral("/home/ann/Documents/Work")), QStringLiteral("/home/ann"));
    struct Case {
        const char *name;
        std::optional<Problem> problem;
        // Counts the further panes from 0 and is spoken from 1: 0 reads "pane 1" and 2 reads "pane
        // 3". Without a value the name mentions no pane.
        std::optional<int> pane;
        bool isHome;
        // The parts come in a fixed order: name, location, pane if there is one, then the problem
        // as a sentence of its own after a full stop.
        QString accessible;
    };
    const Case cases[] = {
        {"a healthy tab", std::nullopt, std::nullopt, true, "Work, in ~/Documents"},
        {"a tab that is gone", Problem{Problem::Kind::missing, {}}, std::nullopt, false,
         "Work, in ~/Documents. Folder was moved or deleted"},
        {"the first further pane", std::nullopt, 0, false, "Work, in ~/Documents, pane 1"},
        {"a pane on a drive not connected", Problem{Problem::Kind::driveNotConnected, "Backup"}, 2, false,
         QString::fromUtf8("Work, in ~/Documents, pane 3. “Backup” isn’t connected")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made without a parent on purpose: the row adopts it and deletes it at the end of each
        // round.
        auto *accessory = new QWidget;
        WorkspaceTabRow row(place, c.isHome, c.problem, c.pane, accessory);
        EXPECT_EQ(accessibleName(&row), c.accessible);
        EXPECT_EQ(row.toolTip(), "/home/ann/Documents/Work");
        EXPECT_GE(row.sizeHint().height(), WorkspaceTabRow::kMinimumHeight);
        EXPECT_EQ(row.accessory(), accessory);
        EXPECT_EQ(accessory->parentWidget(), &row) << "the row holds the caller's accessory";
        EXPECT_EQ(row.kindSymbol()->symbol(), "folder.fill");
        // A problem dims both the symbol and the name to the secondary colour, so the warning text
        // is not the only sign of it.
        EXPECT_EQ(row.kindSymbol()->color(), c.problem ? ControlColors::secondary() : ControlColors::accent());
        EXPECT_EQ(row.nameLabel()->color(), c.problem ? ControlColors::secondary() : ControlColors::primary());
        // This has to be an ASSERT, because the text check below goes through the warning pointer.
        ASSERT_EQ(row.warning() != nullptr, c.problem.has_value());
        if (c.problem) {
            EXPECT_EQ(row.warning()->text(), c.problem->message());
        }
        EXPECT_EQ(row.homeBadge() != nullptr, c.isHome);
        // The labels and the badge are left out of the accessible tree, since the row's own name
        // already speaks their content; listing them would make a reader say it twice.
        QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(&row);
        EXPECT_EQ(seen->childCount(), 1) << "only the accessory stays reachable";
    }

    // A long location gives way at its head, so the end of the path shows.
    const WorkspaceLocation deep(platform::fileUrl(QStringLiteral("/srv/a/very/long/path/that/goes/on/and/on/Leaf")),
                                 QStringLiteral("/home/ann"));
    WorkspaceTabRow narrow(deep, false, std::nullopt, std::nullopt);
    // Much narrower than the path needs. The labels get their real widths only once the row is
    // shown and its layout has run, hence show() and the event pass before measuring.
    narrow.resize(160, 28);
    narrow.show();
    QCoreApplication::processEvents();
    EXPECT_LT(narrow.locationLabel()->width(), narrow.locationLabel()->sizeHint().width());
}

// The glyph takes its highlighted pane as an index from 0. None at all and an index past the last
// pane must both draw a plain layout.
TEST_F(WorkspaceViews, PaneDrawingHighlightsOnlyAPaneItHas)
{
    use(std::nullopt);
    QWidget host;
    const QColor accent = ControlColors::accent();
    auto *none = new PaneHighlightGlyph(PaneLayout::row3, std::nullopt, QSize(40, 28), &host);
    // Three panes have the indexes 0 to 2, so 3 is the first one out of range.
    auto *beyond = new PaneHighlightGlyph(PaneLayout::row3, 3, QSize(40, 28), &host);
    auto *second = new PaneHighlightGlyph(PaneLayout::row3, 1, QSize(40, 28), &host);
    EXPECT_FALSE(hasPixelNear(grabbed(none), accent));
    EXPECT_FALSE(hasPixelNear(grabbed(beyond), accent));
    const QImage lit = grabbed(second);
    EXPECT_TRUE(hasPixelNear(lit, accent));
    // In a drawing 40 wide each of three panes takes about 13, so x 20 falls in the middle pane
    // and x 6 in the first.
    EXPECT_GT(lit.pixelColor(20, 14).alpha(), lit.pixelColor(6, 14).alpha()) << "the middle pane is filled stronger";
    const QList<QRectF> rects = PaneHighlightGlyph::paneRects(PaneLayout::row2, QSizeF(20, 14));
    ASSERT_EQ(rects.size(), 2);
    // A size of 20 by 14 split in two gives cells 10 wide, each inset by 0.9 on every side: 10 -
    // 1.8 = 8.2 wide and 14 - 1.8 = 12.2 high, the second starting at 10 + 0.9.
    EXPECT_EQ(rects.at(0), QRectF(0.9, 0.9, 8.2, 12.2));
    EXPECT_EQ(rects.at(1), QRectF(10.9, 0.9, 8.2, 12.2));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(second)->state().invisible);
}

TEST_F(WorkspaceViews, HeadersAreHeadingsNamedByTheirTexts)
{
    use(std::nullopt);
    WorkspaceSectionTitle bare(QStringLiteral("Tabs"), std::nullopt, new QWidget);
    EXPECT_EQ(bare.titleLabel()->text(), "TABS");
    EXPECT_EQ(bare.detailLabel(), nullptr) << "no detail, no gap for one";
    // The number means nothing without its type: with absolute spacing 0.5 is a distance added
    // between letters, with percentage spacing it would be a share of the normal one. Both are
    // checked for that reason.
    EXPECT_DOUBLE_EQ(bare.titleLabel()->font().letterSpacing(), 0.5);
    EXPECT_EQ(bare.titleLabel()->font().letterSpacingType(), QFont::AbsoluteSpacing);
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(&bare);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), "TABS");
    // Upper-casing takes no locale: a dotted i stays the plain capital I.
    WorkspaceSectionTitle detailed(QStringLiteral("Tabs in ïi"), QStringLiteral("3 tabs"));
    EXPECT_EQ(detailed.titleLabel()->text(), QString::fromUtf8("TABS IN ÏI"));
    // The detail joins the name after a comma and keeps its own case; only the title is
    // upper-cased. With no detail the name is the title alone, with no comma left over.
    EXPECT_EQ(accessibleName(&detailed), QString::fromUtf8("TABS IN ÏI, 3 tabs"));

    WorkspacePaneHeader header(PaneLayout::main2, 0, QStringLiteral("2 tabs"));
    // The pane index counts from 0, the label from 1.
    EXPECT_EQ(header.paneLabel()->text(), "Pane 1");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&header)->role(), QAccessible::Heading);
    EXPECT_EQ(accessibleName(&header), "Pane 1, 2 tabs");

    WorkspaceStatement on(QStringLiteral("eye"), true, QStringLiteral("Switches to List view"), QStringLiteral("saved"));
    WorkspaceStatement off(QStringLiteral("minus.circle"), false, QStringLiteral("Keeps each folder’s own view"),
                           QStringLiteral("not saved"));
    // The flag picks the colour: success for something the workspace keeps, secondary for
    // something it does not.
    EXPECT_EQ(on.symbolView()->color(), ControlColors::success());
    EXPECT_EQ(off.symbolView()->color(), ControlColors::secondary());
    EXPECT_EQ(accessibleName(&on), "Switches to List view, saved");

    WorkspaceBanner info(WorkspaceBanner::Tone::info, QStringLiteral("T"), QStringLiteral("M"), new QWidget);
    WorkspaceBanner warning(WorkspaceBanner::Tone::warning, QStringLiteral("T"), QStringLiteral("M"));
    EXPECT_EQ(WorkspaceBanner::symbol(info.tone()), "info.circle.fill");
    EXPECT_EQ(WorkspaceBanner::toneColor(warning.tone()), ControlColors::warning());
}

TEST_F(WorkspaceViews, WellsAndTheirTextsTakeANewThemeAtOnce)
{
    use(std::nullopt, ColorScheme::light);
    auto *control = new QWidget;
    WorkspaceOptionRow row(QStringLiteral("eye"), QStringLiteral("View and sorting"), QStringLiteral("Detail"), control);
    row.resize(320, 60);
    // At (160, 3) of a row 320 wide the sample lies just inside the top edge, where the fill shows
    // without border, symbol or text.
    const QPoint inside(row.width() / 2, 3);
    const QColor before = grabbed(&row).pixelColor(inside);
    const QColor titleBefore = row.titleLabel()->palette().color(QPalette::WindowText);

    // The same row lives through the switch. The test runs no event pass of its own before
    // checking, so neither the label nor the fill may wait for a later one.
    use("midnight", ColorScheme::dark);
    const QColor text = ControlColors::primary();
    EXPECT_EQ(row.titleLabel()->palette().color(QPalette::WindowText), text) << "the label took the new text colour";
    EXPECT_NE(titleBefore, text);
    const QColor after = grabbed(&row).pixelColor(inside);
    EXPECT_NE(after, before);
    // The well's fill is the text colour at 0.045 (its border at 0.07 lies further out).
    EXPECT_NEAR(after.alphaF(), 0.045, 0.01);
    // An alpha of 0.045 is about 11 of 255, so a channel moves in steps of some 23 and the colour
    // read back can be well off; hence 30 here, where the tile test gets by with 3.
    EXPECT_NEAR(after.red(), text.red(), 30) << "a faint fill keeps few steps of its colour";
}

// Each case gives a starting layout, a key and the layout expected after it. At an edge the choice
// stays as it was, and the key must still be used up, or the surrounding window would act on it.
TEST_F(WorkspaceViews, GalleryKeysStepThroughTheGridWithoutWrapping)
{
    use(std::nullopt);
    struct Case {
        const char *name;
        PaneLayout from;
        int key;
        PaneLayout to;
    };
    const Case cases[] = {
        {"left at the start", PaneLayout::single, Qt::Key_Left, PaneLayout::single},
        {"up in the first row", PaneLayout::row2, Qt::Key_Up, PaneLayout::row2},
        {"down from the large pane and two", PaneLayout::main2, Qt::Key_Down, PaneLayout::main4},
        {"down from three in a row", PaneLayout::row3, Qt::Key_Down, PaneLayout::grid3x2},
        {"right from four in a row", PaneLayout::row4, Qt::Key_Right, PaneLayout::grid2x2},
        {"down in the last row", PaneLayout::main3, Qt::Key_Down, PaneLayout::main3},
        {"right at the end", PaneLayout::main4, Qt::Key_Right, PaneLayout::main4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for every case starts the key counter at 0. It owns the gallery, the line
        // edit and the layout.
        Host host;
        auto *gallery = new WorkspaceLayoutGallery(c.from, WorkspaceOutline(), QStringLiteral("Home"), &host);
        auto *after = new QLineEdit(&host);
        auto *column = new QVBoxLayout(&host);
        column->addWidget(gallery);
        column->addWidget(after);
        host.show();
        // hasFocus() and focusWidget() answer only for the active window, so without this the
        // focus checks below could not hold.
        QApplication::setActiveWindow(&host);
        gallery->tile(c.from)->setFocus();
        // The spy starts after the focus is set, so it counts only what the key press causes.
        QSignalSpy changes(gallery, &WorkspaceLayoutGallery::layoutChanged);
        QTest::keyClick(gallery->tile(c.from), Qt::Key(c.key));
        EXPECT_EQ(gallery->layout(), c.to);
        EXPECT_EQ(host.passedOn, 0) << "the key is taken even when nothing changes";
        // Stops the case on a wrong count, so first() below is never called on an empty list.
        ASSERT_EQ(changes.count(), c.from == c.to ? 0 : 1);
        if (c.from != c.to) {
            EXPECT_EQ(changes.first().first().value<PaneLayout>(), c.to);
            EXPECT_TRUE(gallery->tile(c.to)->hasFocus()) << "focus rests on the choice";
        }
        QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(gallery->tile(c.to));
        EXPECT_TRUE(tile->state().selected);
        EXPECT_EQ(tile->text(QAccessible::Name), paneLayouts::title(c.to));
        EXPECT_EQ(gallery->tile(c.to)->toolTip(), paneLayouts::title(c.to));

        // Auto-repeat steps as well.
        if (c.key == Qt::Key_Left && c.from == PaneLayout::single) {
            // keyClick() sends an ordinary press and release. The last argument marks this press
            // as an auto-repeat, so the event is built by hand and sent straight to the tile. It
            // moves the choice on to row2, from where the Tab check then starts.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(gallery->tile(PaneLayout::single), &repeat);
            EXPECT_EQ(gallery->layout(), PaneLayout::row2);
        }

        // Tab leaves the grid in one step, whichever tile is chosen.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The line edit follows the gallery in the tab order. If the other tiles were tab stops
        // too, focus would rest on the next tile instead.
        EXPECT_EQ(QApplication::focusWidget(), after);
    }

    EXPECT_EQ(WorkspaceLayoutGallery::steppedLayout(PaneLayout::row2, Qt::Key_Space), std::nullopt) << "not an arrow";
}

TEST_F(WorkspaceViews, AClickChoosesAndTheGalleryIsSizedAsDrawn)
{
    use(std::nullopt);
    WorkspaceLayoutGallery gallery(PaneLayout::single, WorkspaceOutline(), QStringLiteral("Home"));
    gallery.show();
    QSignalSpy changes(&gallery, &WorkspaceLayoutGallery::layoutChanged);
    QTest::mouseClick(gallery.tile(PaneLayout::grid2x3), Qt::LeftButton);
    EXPECT_EQ(gallery.layout(), PaneLayout::grid2x3);
    ASSERT_EQ(changes.count(), 1);
    QTest::mouseClick(gallery.tile(PaneLayout::grid2x3), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 1) << "the chosen one again changes nothing";
    gallery.setLayout(PaneLayout::row2);
    EXPECT_EQ(changes.count(), 1) << "the caller's own change is not echoed";
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(gallery.tile(PaneLayout::grid2x3))->state().selected);

    const WorkspaceLayoutTile *first = gallery.tile(PaneLayout::single);
    const WorkspaceLayoutTile *third = gallery.tile(PaneLayout::stack2);
    const WorkspaceLayoutTile *fourth = gallery.tile(PaneLayout::row3);
    EXPECT_EQ(first->size(), QSize(58, 40));
    // Three tiles of 58 and two gaps of 6 make 186. QRect::right() is the last pixel inside the
    // rectangle, one less than left plus width, so 1 is added back.
    EXPECT_EQ(third->geometry().right() - first->geometry().left() + 1, 186);
    // A tile 40 high plus the gap of 6; the fourth tile is therefore the first of the second row.
    EXPECT_EQ(fourth->y() - first->y(), 46) << "rows 6 apart";
    EXPECT_EQ(gallery.preview()->windowRect().size(), QSize(300, 170));
    gallery.setOutline(WorkspaceOutline(PaneLayout::row2, {}, {}));
    EXPECT_EQ(accessibleName(gallery.preview()), "Two Side by Side preview");
}

} // namespace
} // namespace wf::test
