/*
 * Exercises the volume cards and the row that holds them, first through VolumeCard's static
 * helpers for colour, width, symbol and text, then as live widgets under mouse, keyboard and
 * accessibility events. The volumes are built by hand, so the machine's own disks play no part.
 * Selection and opening leave the widgets through the StartItemActions callbacks, and the cards'
 * selected state comes back through isSelected. Ejecting goes through FileOperations, whose
 * handler the fixture replaces with a recorder and clears again in TearDown.
 */
#include "network/widgets/VolumeCard.h"
#include "network/widgets/VolumesBar.h"

#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"

#include "support/TestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtGui/QAccessible>
#include <QtGui/QMouseEvent>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Leaves the root, removable and ejectable flags at their defaults; a test that needs one sets it
// on the result.
VolumesCache::Volume volume(const char *path, const char *name, qint64 total, qint64 available)
{
    VolumesCache::Volume made;
    made.url = platform::fileUrl(QString::fromUtf8(path));
    made.name = QString::fromUtf8(name);
    made.totalBytes = total;
    made.availableBytes = available;
    return made;
}

VolumesCache::Volume startupDisk()
{
    VolumesCache::Volume root = volume("/", "Ubuntu", 500'000'000'000, 120'400'000'000);
    root.isRoot = true;
    return root;
}

// Ejectable but not removable, which sets it apart from the memory sticks built in the tests,
// where both flags are on.
VolumesCache::Volume share()
{
    VolumesCache::Volume media = volume("/run/user/1000/gvfs/smb-share:server=nas,share=media", "Media", 4'000'000'000'000,
                                        300'000'000'000);
    media.isEjectable = true;
    return media;
}

// Copies the texts out because the menu and its actions end with the call. An empty list means
// that the card offers nothing to do.
QStringList menuTexts(const VolumeCard &card)
{
    QMenu menu;
    card.fillMenu(menu);
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << action->text();
    return texts;
}

// Records each ejection and reports success, so choosing the menu item never reaches a real mount.
class VolumesBarTest : public test::ThemeServiceTest
{
protected:
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        FileOperations::setEjectForTesting([this](const QUrl &url) -> std::expected<void, QString> {
            ejected << url;
            return {};
        });
    }
    void TearDown() override
    {
        // The handler captured this, so it has to go before the fixture does. Draining the pools
        // then lets jobs still running end before the theme service is torn down.
        FileOperations::setEjectForTesting({});
        test::drainPools();
        ThemeServiceTest::TearDown();
    }
    QList<QUrl> ejected;
};

} // namespace

TEST_F(VolumesBarTest, BarColourFollowsHowFullTheVolumeIs)
{
    const QColor accent = ControlColors::accent();
    const QColor orange = ControlColors::systemOrange();
    const QColor red = ControlColors::systemRed();
    struct Case {
        qint64 total;
        qint64 available;
        QColor colour;
        double width;
    };
    // Used space is total less available, as a share of a bar 188 wide: 1000 and 210 give 790
    // used, 0.79, width 148.52. Both limits belong to the higher colour, so exactly 0.80 is
    // already orange and exactly 0.92 already red, while 0.919 is still orange. The share is held
    // between 0 and 1, and a total of zero gives an empty bar without a division by it.
    const Case cases[] = {
        {1000, 210, accent, 0.79 * 188},
        {1000, 200, orange, 0.80 * 188},
        {1000, 150, orange, 0.85 * 188},
        {1000, 81, orange, 0.919 * 188},
        {1000, 80, red, 0.92 * 188},
        {1000, 0, red, 188},
        {1000, -300, red, 188}, // more used than there is: red, and the bar stops at its end
        {0, 0, accent, 0},
        {1000, 2000, accent, 0}, // more free than its size: an empty bar
    };
    for (const Case &c : cases) {
        const VolumesCache::Volume v = volume("/mnt/x", "x", c.total, c.available);
        EXPECT_EQ(VolumeCard::barColor(v), c.colour) << c.total << " " << c.available;
        // The widths are floating point, so they are compared with a tiny tolerance and not for
        // equality.
        EXPECT_NEAR(VolumeCard::usedWidth(v), c.width, 1e-9) << c.total << " " << c.available;
    }
}

TEST_F(VolumesBarTest, RootShareAndFixedDisk)
{
    const VolumeCard root(startupDisk(), false, {}, {});
    EXPECT_EQ(VolumeCard::startupText(root.volume()), QStringLiteral("Startup disk"));
    EXPECT_EQ(VolumeCard::symbolName(root.volume()), QStringLiteral("internaldrive.fill"));
    EXPECT_TRUE(menuTexts(root).isEmpty());
    // Units are decimal: 120,400,000,000 bytes read as 120.4 GB, and a whole number such as 500 GB
    // has no trailing ".0".
    EXPECT_EQ(root.subtitle(), QStringLiteral("120.4 GB free of 500 GB"));
    EXPECT_EQ(root.accessibleName(), QStringLiteral("Ubuntu, Startup disk, 120.4 GB free of 500 GB"));

    VolumeCard media(share(), false, {}, {});
    EXPECT_EQ(VolumeCard::symbolName(media.volume()), QStringLiteral("internaldrive.fill"));
    EXPECT_TRUE(VolumeCard::startupText(media.volume()).isEmpty());
    EXPECT_EQ(media.subtitle(), QStringLiteral("300 GB free of 4 TB"));
    QMenu menu;
    media.fillMenu(menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().constFirst()->text(), QStringLiteral("Eject “Media”"));
    menu.actions().constFirst()->trigger();
    // The ejection may arrive after trigger has returned, so the test waits. Comparing the whole
    // list also fails if the volume is ejected twice.
    EXPECT_TRUE(test::waitUntil([&] { return ejected == QList<QUrl>{share().url}; }));

    VolumesCache::Volume stick = volume("/media/me/STICK", "STICK", 16'000'000'000, 100'000);
    stick.isRemovable = stick.isEjectable = true;
    // The share above is ejectable too and still has the internal symbol; the removable flag goes
    // with the external one.
    EXPECT_EQ(VolumeCard::symbolName(stick), QStringLiteral("externaldrive.fill"));
    EXPECT_EQ(VolumeCard::capacityText(stick), QStringLiteral("0.1 MB free of 16 GB")) << "megabytes at the least";

    const VolumeCard data(volume("/mnt/data", "data", 2'000'000'000'000, 1'000'000'000'000), false, {}, {});
    EXPECT_TRUE(menuTexts(data).isEmpty()) << "an administrator's disk is not the person's to eject";
}

TEST_F(VolumesBarTest, NamesShowAsWritten)
{
    VolumesCache::Volume odd = volume("/media/me/x", "<b>x</b> & <img src=/etc/passwd>", 2'000'000, 1'000'000);
    odd.isEjectable = true;
    const VolumeCard card(odd, false, {}, {});
    QTextDocument tip;
    // Read as rich text, an unescaped name would lose its tags or turn bold. The plain text equals
    // the original name only if the tooltip escaped it.
    tip.setHtml(card.toolTip());
    EXPECT_EQ(tip.toPlainText(), QStringLiteral("<b>x</b> & <img src=/etc/passwd> · 1 MB free of 2 MB"));
    QMenu menu;
    card.fillMenu(menu);
    ASSERT_EQ(menu.actions().size(), 1);
    // QAction derives iconText from the text by dropping single ampersands and turning a doubled
    // one into one. The name therefore comes back whole only if the menu text doubled its
    // ampersand.
    EXPECT_EQ(menu.actions().constFirst()->iconText(), QStringLiteral("Eject “<b>x</b> & <img src=/etc/passwd>”"))
        << "an ampersand is no mnemonic";
    EXPECT_TRUE(card.accessibleName().startsWith(odd.name));
}

TEST_F(VolumesBarTest, ClicksKeysAndTheScreenReader)
{
    // Holds every callback in the order it came, so the comparisons below catch wrong order and
    // repeats as well as missing calls.
    QList<QString> heard;
    StartItemActions actions;
    QUrl selected;
    actions.onOpen = [&](const QUrl &url) { heard << QStringLiteral("open ") + url.toLocalFile(); };
    actions.onSelect = [&](const QUrl &url) {
        heard << QStringLiteral("select ") + url.toLocalFile();
        selected = url;
    };
    // Reads the same variable that onSelect writes, as a pane would. Opening does not touch it, so
    // a card that is merely opened stays unselected.
    actions.isSelected = [&](const QUrl &url) { return url == selected; };
    QWidget window;
    VolumesBar bar(actions, &window);
    VolumesCache::Volume stick = volume("/media/me/STICK", "STICK", 16'000'000'000, 4'000'000'000);
    stick.isRemovable = stick.isEjectable = true;
    bar.setVolumes({startupDisk(), share(), stick});
    bar.resize(900, bar.height());
    window.resize(900, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(bar.cards().size(), 3);
    VolumeCard *first = bar.cards().at(0);
    EXPECT_EQ(first->width(), VolumeCard::kWidth);
    // Measures from the right edge of one card to the left edge of the next: a gap of 10, with the
    // first card starting at x = 1.
    EXPECT_EQ(bar.cards().at(1)->x() - (first->x() + first->width()), 10);
    EXPECT_EQ(first->x(), 1);

    // One double click, as the window system delivers it: press, release, double-click press,
    // release. One select, one open.
    const QPoint middle = first->rect().center();
    QTest::mousePress(first, Qt::LeftButton, {}, middle);
    QTest::mouseRelease(first, Qt::LeftButton, {}, middle);
    // Sent by hand so that the second press arrives as a double-click event with no plain press
    // before it. The release that follows must not select or open again, which the exact list
    // below proves.
    QMouseEvent again(QEvent::MouseButtonDblClick, QPointF(middle), QPointF(first->mapToGlobal(middle)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(first, &again);
    QTest::mouseRelease(first, Qt::LeftButton, {}, middle);
    EXPECT_EQ(heard, (QList<QString>{"select /", "open /"}));
    heard.clear();

    // The keyboard: Tab reaches a card, the arrows move along the row, Space selects, Return opens.
    first->setFocus(Qt::TabFocusReason);
    // Focus depends on the window becoming active, which can take a few turns of the event loop.
    ASSERT_TRUE(test::waitUntil([&] { return first->hasFocus(); }));
    // The arrow moves the focus and nothing else: the list checked below starts with the select
    // from the space bar.
    QTest::keyClick(first, Qt::Key_Right);
    VolumeCard *second = bar.cards().at(1);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Space);
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(heard, (QList<QString>{"select " + share().url.toLocalFile(), "open " + share().url.toLocalFile()}));
    heard.clear();
    EXPECT_EQ(first->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

    // A new reading of the same volumes keeps the cards and their focus.
    VolumesCache::Volume fuller = share();
    fuller.availableBytes = 1'000'000'000;
    // The three URLs are unchanged and only the share's free space differs. Comparing pointers
    // shows that the card was updated in place; a rebuilt one would have lost the keyboard focus.
    bar.setVolumes({startupDisk(), fuller, stick});
    EXPECT_EQ(bar.cards().at(1), second);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(second->subtitle(), QStringLiteral("1 GB free of 4 TB"));
    EXPECT_TRUE(second->isSelected());

    // One button each, named by its lines, selected as the pane says; pressing it opens.
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(bar.cards().at(2));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("STICK, 4 GB free of 16 GB"));
    EXPECT_TRUE(card->state().focusable);
    // The share was selected with the space bar earlier and still is, so the stick reports
    // unselected and the second card selected.
    EXPECT_FALSE(card->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(second)->state().selected);
    ASSERT_NE(card->actionInterface(), nullptr);
    // Pressing through accessibility opens at once, with no select before it, unlike the mouse
    // sequence above.
    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(heard, (QList<QString>{"open /media/me/STICK"}));
}

TEST_F(VolumesBarTest, ASelectedCardKeepsItsLookWhileHovered)
{
    QWidget window;
    window.resize(400, 120);
    VolumeCard card(share(), true, {}, {}, &window);
    card.move(10, 10);
    card.resize(card.sizeHint());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Taken before the pointer enters, as the picture the hovered card has to match pixel for
    // pixel.
    const QImage resting = card.grab().toImage();
    QEnterEvent enter(QPointF(20, 20), QPointF(30, 30), QPointF(30, 30));
    QApplication::sendEvent(&card, &enter);
    // Waits for the hover animation to reach its end, since a grab taken earlier could match
    // simply because little had changed yet.
    ASSERT_TRUE(test::waitUntil([&] { return card.hoverProgress() == 1.0; }));
    EXPECT_EQ(card.grab().toImage(), resting);
}

TEST_F(VolumesBarTest, Look)
{
    // Without this variable the test writes no pictures and just checks that the row builds and
    // shows in both schemes.
    const QString out = qEnvironmentVariable("WF_LOOK_DIR");
    // Together the four volumes show every bar colour: the root is 0.759 full and normal, this one
    // 58 of 64 GB or 0.906 and orange, the share 0.925 and the backup 0.95, both red.
    VolumesCache::Volume stick = volume("/media/me/STICK", "SANDISK CARD WITH A LONG NAME", 64'000'000'000, 6'000'000'000);
    stick.isRemovable = stick.isEjectable = true;
    const VolumesCache::Volume backup = volume("/mnt/backup", "Backup", 2'000'000'000'000, 100'000'000'000);
    for (const auto &[look, themeID, side] : {std::tuple{"light", std::optional<const char *>(), ColorScheme::light},
                                              std::tuple{"dark", std::optional<const char *>("nightshade"), ColorScheme::dark}}) {
        SCOPED_TRACE(look);
        use(themeID, side);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, ThemeService::contentColor());
        window.setPalette(palette);
        StartItemActions actions;
        actions.isSelected = [&](const QUrl &url) { return url == share().url; };
        // The window is the parent and deletes the bar at the end of each pass, so every scheme
        // starts with fresh widgets.
        auto *bar = new VolumesBar(actions, &window);
        bar->setVolumes({startupDisk(), share(), stick, backup});
        bar->move(12, 12);
        bar->resize(1100, bar->height());
        window.resize(1124, bar->height() + 24);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The share is selected and the third card focused, so a single picture holds both marks
        // on different cards.
        bar->cards().at(2)->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->cards().size(), 4);
        if (!out.isEmpty())
            window.grab().save(QStringLiteral("%1/volumes-bar-%2.png").arg(out, QLatin1String(look)));
    }
}
