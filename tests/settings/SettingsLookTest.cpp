/*
 * Checks how the settings widgets look and behave, partly by grabbing them and comparing pixels
 * with theme colours, partly through geometry, accessible texts and keyboard focus. Where painting
 * or layout is examined, the widget is shown and its window waited for first, because sizes and
 * pixels mean little before that. Tests that compare card colours choose the look with use(),
 * where nullopt stands for the system look. Pixel positions are picked to miss titles and
 * controls, so a change to a row's layout may mean moving them.
 */
#include "ui/ThemeTestSupport.h"

#include "settings/widgets/Keycap.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsSidebarDelegate.h"
#include "settings/widgets/SettingsSidebarModel.h"
#include "settings/widgets/SettingsToggle.h"
#include "ui/ControlColors.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QVBoxLayout>

using namespace wf;

namespace {

class SettingsLookTest : public wf::test::ThemeServiceTest
{
protected:
    // Compares red, green and blue one by one and ignores alpha. The limit is inclusive: with the
    // usual 3, a red of 100 matches 103 but not 104.
    static bool near(QColor a, QColor b, int tolerance = 3)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }
    // Paints the widget anew on each call, so it shows the look in force at that moment. The
    // position counts image pixels, which are the widget's own coordinates at a device pixel ratio
    // of 1.
    static QColor pixel(QWidget *widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }
};

} // namespace

TEST_F(SettingsLookTest, TheSidebarDotShowsOnlyOnARowThatNeedsAttention)
{
    // The function given to the model decides which sections need attention: share, in row 0, does
    // and search, in row 1, does not.
    SettingsSidebarModel model([](SettingsSection section) { return section == SettingsSection::share; });
    model.setSections({SettingsSection::share, SettingsSection::search});
    QListView list;
    list.setModel(&model);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted.
    list.setItemDelegate(new SettingsSidebarDelegate(&list));
    list.resize(224, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The viewport is grabbed and not the list, because visualRect() below answers in viewport
    // coordinates.
    const QImage image = list.viewport()->grab().toImage();
    const QColor accent = ControlColors::accent();
    for (int row = 0; row < 2; ++row) {
        const QRect rect = list.visualRect(model.index(row));
        EXPECT_GE(rect.height(), SettingsSidebarDelegate::kMinimumRowHeight);
        const QPoint centre = SettingsSidebarDelegate::dotRect(rect).center().toPoint();
        // One comparison for both rows: the accent must be at the dot's place in row 0 and must be
        // missing from the same place in row 1.
        EXPECT_EQ(near(image.pixelColor(centre), accent, 12), row == 0)
            << "row " << row << ": " << image.pixelColor(centre).name().toStdString();
    }
    // A dot says nothing to a screen reader, so the model has to give the same information as
    // text.
    EXPECT_EQ(model.index(0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Needs your attention"));
    EXPECT_TRUE(model.index(1).data(Qt::AccessibleDescriptionRole).toString().isEmpty());
}

TEST_F(SettingsLookTest, TheGroupCardTakesTheContentColourAndFollowsTheTheme)
{
    use(std::nullopt);
    auto *row = new SettingsRow(QStringLiteral("Title"), std::nullopt, true, std::nullopt, nullptr);
    SettingsGroup group({row});
    group.resize(400, 60);
    group.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
    // Near the right edge at half height: clear of the title and the rounded corners, and the row
    // has no control that could cover it.
    const QPoint inside(group.width() - 30, group.height() / 2);
    EXPECT_TRUE(near(pixel(&group, inside), ThemeService::contentColor())) << "the system look";
    // Kept to show later that the theme really changed the card. Matching the theme's colour would
    // prove little if both looks used the same one.
    const QColor system = pixel(&group, inside);

    use("orchid");
    // An assertion that ends the test, since the lines below read through colors().
    ASSERT_TRUE(ThemeService::shared().colors());
    EXPECT_EQ(group.content().first(), row) << "not rebuilt";
    EXPECT_TRUE(near(pixel(&group, inside), ThemeService::shared().colors()->content)) << "under a theme";
    EXPECT_FALSE(near(pixel(&group, inside), system));
    // This point lies outside the curve of the corner, so the card's colour here would mean that
    // the corner is square.
    EXPECT_FALSE(near(pixel(&group, QPoint(1, 1)), ThemeService::shared().colors()->content)) << "rounded corners";
}

TEST_F(SettingsLookTest, RowsShowTheirDividerWrapTheirSubtitleAndNameTheirControl)
{
    use(std::nullopt);
    auto *first = new SettingsRow(QStringLiteral("First"), std::nullopt, true, std::nullopt, nullptr);
    const QString longText = QStringLiteral("A subtitle long enough to need several lines when the row is only four hundred "
                                            "pixels wide, which it must show whole rather than cut at its end.");
    auto *toggle = new SettingsToggle;
    auto *second = new SettingsRow(QStringLiteral("Second"), longText, false, QStringLiteral("gear"), toggle);
    auto *third = new SettingsRow(QStringLiteral("Third"), QStringLiteral("Short."), false, std::nullopt, new SettingsToggle);
    SettingsGroup group({first, second, third});
    // The fixed width forces the long subtitle to wrap; in a wider group it could fit on fewer
    // lines.
    group.setFixedWidth(400);
    group.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));

    const QImage image = group.grab().toImage();
    // The reference colour is taken 4 px below the top of the first row, away from any line drawn
    // at its edge.
    const QColor card = image.pixelColor(group.width() - 30, first->y() + 4);
    // A divider may differ only slightly from the card, so the tolerance is 1 here. The default of
    // 3 could take a faint line for the card itself.
    EXPECT_TRUE(near(image.pixelColor(group.width() - 30, second->y()), card, 1) == false) << "a divider above the second";
    EXPECT_TRUE(near(image.pixelColor(5, second->y()), card, 1)) << "the divider starts 14 px in";
    EXPECT_TRUE(near(image.pixelColor(group.width() - 30, first->y()), card, 1)) << "none above the first";

    auto *subtitle = second->findChild<QLabel *>(QStringLiteral("subtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_GT(second->height(), third->height()) << "the long subtitle makes the row taller";
    // heightForWidth() is the height the text needs at its present width; anything less would hide
    // the last line.
    EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width())) << "never cut";
    EXPECT_GT(subtitle->height(), 2 * subtitle->fontMetrics().height()) << "wrapped onto several lines";

    // The test gives the switch no name of its own, so both texts must come from the row, and the
    // description has to follow when the subtitle changes.
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Second"));
    EXPECT_EQ(toggle->accessibleDescription(), longText);
    second->setSubtitle(QStringLiteral("Changed."));
    EXPECT_EQ(toggle->accessibleDescription(), QStringLiteral("Changed."));
}

TEST_F(SettingsLookTest, LabelsShowCapitalsAndHeadersAreHeadings)
{
    SettingsGroupLabel label(QStringLiteral("startup"), QStringLiteral("gear"));
    // Only the shown text is in capitals; title() still returns it as it was given.
    EXPECT_EQ(label.titleLabel()->text(), QStringLiteral("STARTUP"));
    EXPECT_EQ(label.title(), QStringLiteral("startup"));
    SettingsPageHeader header(QStringLiteral("Search"), QStringLiteral("Find files by name."));
    // The casts give both labels one type, which the braced list needs.
    for (QWidget *heading : {static_cast<QWidget *>(label.titleLabel()), static_cast<QWidget *>(header.titleLabel())}) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(heading);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::Heading);
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty());
    }
}

TEST_F(SettingsLookTest, TheSwitchSlidesAndShowsItsRingForTheKeyboardOnly)
{
    QWidget holder;
    auto *layout = new QVBoxLayout(&holder);
    // A second switch is there so that Tab has somewhere to come from. It is added first, which
    // puts it ahead in the tab order.
    auto *other = new SettingsToggle;
    auto *toggle = new SettingsToggle;
    layout->addWidget(other);
    layout->addWidget(toggle);
    holder.show();
    holder.activateWindow();
    // Focus is only given to widgets of an active window, so the checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&holder));

    toggle->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(toggle->showsFocusRing());
    // Focus goes back to the other switch first, so that the Tab key itself brings it to the one
    // under test.
    other->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(toggle->hasFocus());
    EXPECT_TRUE(toggle->showsFocusRing());

    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle->isChecked()) << "Space toggles";
    // The checked state changes at once while the knob travels from 0 to 1. This has to be read
    // before the event loop runs again, or the slide might be over.
    EXPECT_LT(toggle->knobPosition(), 1) << "the knob is on its way";
    EXPECT_TRUE(wf::test::waitUntil([&] { return toggle->knobPosition() == 1; }));
    // A change made in code must bring the knob to rest at exactly 0 as well.
    toggle->setChecked(false);
    EXPECT_TRUE(wf::test::waitUntil([&] { return toggle->knobPosition() == 0; }));
}

TEST_F(SettingsLookTest, AKeycapHintWrapsOnlyBetweenWordsAndKeycaps)
{
    KeycapHint hint(QStringLiteral("  Press "), QStringLiteral("Backspace"), QStringLiteral("to leave it  unassigned, or"),
                    QStringLiteral("Esc"), QStringLiteral("to exit."));
    // Each word is a piece of its own and a keycap is one piece in brackets, so a line can break
    // between them but not inside them.
    EXPECT_EQ(hint.pieces(), (QStringList{"Press", "[Backspace]", "to", "leave", "it", "unassigned,", "or", "[Esc]", "to", "exit."}))
        << "empty pieces between spaces add nothing";
    // The height before any wrapping, used as the measure for "several lines" below.
    const int oneLine = hint.sizeHint().height();
    const int narrow = 110;
    hint.resize(narrow, hint.heightForWidth(narrow));
    hint.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hint));
    EXPECT_GT(hint.heightForWidth(narrow), 2 * oneLine) << "several lines when narrow";
    for (QWidget *piece : hint.findChildren<QWidget *>()) {
        EXPECT_LE(piece->geometry().right(), narrow) << "nothing runs past the width";
        // Each piece keeps the width it asks for; squeezing it to fit would pass the check above
        // and still cut the text.
        EXPECT_EQ(piece->width(), piece->sizeHint().width()) << "no word or keycap is cut";
    }
    // Texts that are empty or only spaces leave just the two keycaps.
    KeycapHint empty(QStringLiteral(" "), QStringLiteral("A"), QString(), QStringLiteral("B"), QStringLiteral("  "));
    EXPECT_EQ(empty.pieces(), (QStringList{"[A]", "[B]"}));
}
