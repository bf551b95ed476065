// The Appearance page offscreen: what its miniatures draw, which card is selected, what the
// sliders, segments and switches show and write, the app icon rows, and the keyboard.

#include "settings/widgets/AppearanceSettings.h"

#include "model/SystemColors.h"
#include "settings/widgets/AppearanceIconTile.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "settings/widgets/ThemeCard.h"
#include "ui/ControlColors.h"
#include "ui/ThemeTestSupport.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/TickSlider.h"
#include "sidebar/SidebarMetrics.h"
#include "views/GridOptions.h"

#include "support/ControlNames.h"
#include "support/CountingDefaultsStore.h"

#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSlider>

#include <cmath>

namespace wf::test {
namespace {

using Choice = AppIconService::Choice;

// Sums the red, green and blue differences and ignores alpha, giving 0 for equal colours and 765
// for black against white. For example, (10, 20, 30) and (13, 18, 30) are 5 apart.
int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

/// `top` at `opacity` over `bottom`.
QColor over(QColor top, double opacity, QColor bottom)
{
    // Each channel is weighted and rounded to the nearest integer: 200 at 0.3 over 100 gives 60 +
    // 70 = 130.
    const auto mix = [opacity](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

// Renders the widget without needing it on screen. The RGB32 format makes each pixel opaque, so
// samples compare equal to opaque theme colours. Tests index the image with widget coordinates,
// which match pixels only at a device pixel ratio of 1.
QImage shot(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Gives each test an icon service with a movable date and, on request, a real page in a window.
// The scroll area owns the page, while the page only borrows the icon service, so the service has
// to outlive both.
class AppearanceSettingsTest : public ThemeServiceTest
{
protected:
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        // The lambda reads `today` at each call, so a test can change the date after set-up
        // without building a new service.
        icons = std::make_unique<AppIconService>(nullptr, [this] { return today; });
    }
    void TearDown() override
    {
        // The window and its page go before the icon service whose raw pointer the page was given,
        // and the base fixture is torn down last.
        page.clear();
        holder.reset();
        icons.reset();
        ThemeServiceTest::TearDown();
    }

    /// The page in a scrolling window, shown.
    AppearanceSettings &open()
    {
        // Assigning a new scroll area deletes the previous one together with its page. Each call
        // therefore starts with a fresh page, and references or control pointers from an earlier
        // call must not be used afterwards.
        holder = std::make_unique<QScrollArea>();
        holder->setWidgetResizable(true);
        page = new AppearanceSettings(icons.get());
        // The page is created without a parent; the scroll area takes ownership here.
        holder->setWidget(page);
        holder->resize(760, 700);
        holder->show();
        // This is an EXPECT because the ASSERT macros return void and cannot be used in a function
        // that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(holder.get()));
        return *page;
    }

    // Builds a card with no parent, so the caller has to own it. Passing `nullopt` for `trailing`
    // gives a card with one preview instead of two halves.
    static ThemeCard *card(const ThemePreview &preview, std::optional<ThemePreview> trailing, int width,
                           const QString &title = QStringLiteral("Card"))
    {
        auto *made = new ThemeCard(title, preview, trailing, {});
        made->resize(width, made->sizeHint().height());
        return made;
    }

    // Declared before the service and the window, so it is destroyed after them and the date
    // lambda never outlives what it reads. The starting day lies outside any season that adds an
    // icon row.
    QDate today{2026, 6, 15};
    std::unique_ptr<AppIconService> icons;
    std::unique_ptr<QScrollArea> holder;
    // A guarded pointer, which turns null by itself when the scroll area deletes the page.
    QPointer<AppearanceSettings> page;
};

// ---- miniatures ----------------------------------------------------------------------------

TEST_F(AppearanceSettingsTest, TheFollowTheSystemCardSplitsExactlyAtHalfItsWidth)
{
    const ThemePreview light = AppearanceMode(AppearanceMode::light).preview();
    const ThemePreview dark = AppearanceMode(AppearanceMode::dark).preview();
    // Several widths are tried so that the split is shown to follow the card's size instead of a
    // fixed position.
    for (const int width : {116, 137, 160}) {
        std::unique_ptr<ThemeCard> split(card(light, dark, width));
        const QImage image = shot(*split);
        const QRect area = split->previewRect();
        // Integer division rounds down, so for a preview 101 pixels wide this is column 50, which
        // the true middle cuts in two. The samples sit one column to either side and avoid that
        // shared pixel.
        const int half = area.left() + area.width() / 2;
        // Between the first two rows only the content column shows.
        const int y = area.top() + 21;
        EXPECT_EQ(image.pixelColor(half - 1, y), light.content) << width;
        EXPECT_EQ(image.pixelColor(half + 1, y), dark.content) << width;
        // The lower corners show that each half belongs to its own scheme: the light sidebar at
        // the left and the dark content at the right.
        EXPECT_EQ(image.pixelColor(area.left() + 16, area.bottom() - 10), light.sidebar) << width;
        EXPECT_EQ(image.pixelColor(area.right() - 10, area.bottom() - 1), dark.content) << width;
    }
}

TEST_F(AppearanceSettingsTest, ABackdropShowsThroughTheContentColumnButNotTheSidebar)
{
    const AppTheme theme = AppTheme::gradientThemes().first();
    ASSERT_TRUE(theme.backdrop);
    const ThemePreview preview(theme);
    ASSERT_TRUE(preview.backdrop);
    const QColor from = preview.backdrop->at(0);
    const QColor to = preview.backdrop->at(1);
    // The later checks ask which end a sample is nearer to, which says nothing if both ends are
    // almost the same colour.
    ASSERT_GT(distance(from, to), 30) << "a gradient whose ends differ";
    std::unique_ptr<ThemeCard> made(card(preview, std::nullopt, 150));
    const QImage image = shot(*made);
    const QRect area = made->previewRect();
    // The gradient runs from the top right to the bottom left of the content. Samples a few pixels
    // inside the corners are already slightly blended, so they are compared by nearness and not
    // for equality.
    const QColor topTrailing = image.pixelColor(area.right() - 6, area.top() + 6);
    // Three pixels past the sidebar's width is the leftmost part of the content column, clear of
    // the sidebar's edge.
    const QColor bottomLeading = image.pixelColor(area.left() + MiniWindow::kSidebarWidth + 3, area.bottom() - 3);
    EXPECT_LT(distance(topTrailing, from), distance(topTrailing, to));
    EXPECT_LT(distance(bottomLeading, to), distance(bottomLeading, from));
    // An exact match here shows that none of the gradient reaches the sidebar.
    EXPECT_EQ(image.pixelColor(area.left() + 16, area.bottom() - 10), preview.sidebar);
}

TEST_F(AppearanceSettingsTest, TheInnerOutlineTakesTheSeparatorOfTheThemeInForce)
{
    const ThemePreview preview = AppearanceMode(AppearanceMode::light).preview();
    std::unique_ptr<ThemeCard> made(card(preview, std::nullopt, 150));
    const QRect area = made->previewRect();
    const QPoint edge(area.center().x(), area.top());
    const QPoint inside(area.center().x(), area.top() + 6);
    // Switches the theme in force and draws the same card again. The card's preview stays light
    // throughout, so only the outline pixel may change; the point six pixels further in proves
    // that the miniature did not.
    const auto edgeUnder = [&](std::optional<const char *> id) {
        use(id);
        const QImage image = shot(*made);
        EXPECT_EQ(image.pixelColor(inside), preview.content) << "the miniature itself stays";
        return image.pixelColor(edge);
    };
    const AppTheme first = AppTheme::darkThemes().at(0);
    const AppTheme second = AppTheme::lightThemes().at(0);
    // The outline covers the content at only about 0.3, so a separator difference of 60 shrinks to
    // about 18 in the picture. A smaller one could vanish in rounding and make the inequality
    // checks meaningless.
    ASSERT_GT(distance(ThemePreview::color(first.surfaces.separator), ThemePreview::color(second.surfaces.separator)), 60);
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid for the whole call.
    const QColor underFirst = edgeUnder(first.id.toLatin1().constData());
    const QColor underSecond = edgeUnder(second.id.toLatin1().constData());
    const QColor underSystem = edgeUnder(std::nullopt);
    EXPECT_NE(underFirst, underSecond);
    EXPECT_NE(underFirst, underSystem);
    // Half a pixel of the separator at 60 % over the content.
    const QColor expected = over(ControlColors::withOpacity(ThemePreview::color(second.surfaces.separator), 1), 0.3,
                                 preview.content);
    // The last sample was taken with no theme applied, so the second theme has to be set again
    // before its outline is measured.
    use(second.id.toLatin1().constData());
    // The allowance of 24 is a sum over three channels, about 8 for each, and leaves room for
    // antialiasing.
    EXPECT_LT(distance(shot(*made).pixelColor(edge), expected), 24);
}

TEST_F(AppearanceSettingsTest, AColoursTopByteIsIgnored)
{
    EXPECT_EQ(ThemePreview::color(0xFF2A2A2A), QColor(0x2a, 0x2a, 0x2a));
    // A zero top byte would mean fully transparent if it were read as alpha; the colour has to
    // come out opaque.
    EXPECT_EQ(ThemePreview::color(0x002A2A2A).alpha(), 255);
    AppTheme plain = AppTheme::darkThemes().at(0);
    plain.surfaces.sidebar = 0x2A2A2A;
    plain.surfaces.content = 0x2A2A2A;
    // Copied after both surfaces are set, so the two themes differ only in the top bytes of these
    // two values.
    AppTheme topped = plain;
    topped.surfaces.sidebar = 0xFF2A2A2A;
    // Read as alpha, 0x80 would be about half transparent and would change the picture, which the
    // comparison of whole images would catch.
    topped.surfaces.content = 0x802A2A2A;
    std::unique_ptr<ThemeCard> a(card(ThemePreview(plain), std::nullopt, 140));
    std::unique_ptr<ThemeCard> b(card(ThemePreview(topped), std::nullopt, 140));
    EXPECT_EQ(shot(*a), shot(*b));
}

TEST_F(AppearanceSettingsTest, ALongTitleIsOneLine)
{
    const QString title = QStringLiteral("A theme whose name is far longer than any card is wide");
    std::unique_ptr<ThemeCard> made(card(AppearanceMode(AppearanceMode::dark).preview(), std::nullopt, 120, title));
    // U+2026 is the ellipsis, so the title was shortened and not merely clipped at the edge.
    EXPECT_TRUE(made->shownTitle().endsWith(QChar(0x2026)));
    QFont font = made->font();
    // Two pixels of slack are allowed on the measured text width.
    EXPECT_LE(QFontMetrics(made->font()).horizontalAdvance(made->shownTitle()), made->width() + 2);
    // A wrapped title would make the card taller, so its height is compared with that of a card
    // with a short title.
    const int oneLine = made->sizeHint().height();
    std::unique_ptr<ThemeCard> shortOne(card(AppearanceMode(AppearanceMode::dark).preview(), std::nullopt, 120));
    EXPECT_EQ(shortOne->sizeHint().height(), oneLine);
}

// ---- selection -----------------------------------------------------------------------------

TEST_F(AppearanceSettingsTest, TheSelectedCardFollowsTheModeAndTheTheme)
{
    const QString autoTitle = AppearanceMode(AppearanceMode::system).title();
    const QString darkTitle = AppearanceMode(AppearanceMode::dark).title();
    const AppTheme theme = AppTheme::darkThemes().at(1);
    // Walks the cards of all six groups and collects every checked one. A second card left checked
    // in another group would lengthen the list and fail the comparison.
    const auto selected = [this] {
        QStringList titles;
        for (const QString &group : {u"System"_qs, u"Dark"_qs, u"Light"_qs, u"Pride"_qs, u"Inspired"_qs, u"Gradient"_qs}) {
            for (ThemeCard *card : page->cardGroup(group)->cards()) {
                if (card->isChecked())
                    titles << card->title();
            }
        }
        return titles;
    };
    const QString appearanceKey = QLatin1String(ThemeService::kAppearanceKey);
    struct Case {
        const char *name;
        // Runs before the page is built, to prepare the stored mode and theme; `act` then works on
        // the open page and may be empty.
        std::function<void()> before;
        std::function<void(AppearanceSettings &)> act;
        QStringList selected;
        // Set only where the choice of a mode must also have removed the theme and recoloured the
        // application palette.
        std::optional<ColorScheme> side;
    };
    const Case cases[] = {
        {"stored 5 reads as follow the system", [&] { defaults.setInt(appearanceKey, 5); }, {}, {autoTitle}, {}},
        {"stored -1 reads as follow the system", [&] { defaults.setInt(appearanceKey, -1); }, {}, {autoTitle}, {}},
        {"a theme picked while Dark is selected",
         [&] { defaults.setInt(appearanceKey, 2); },
         [&](AppearanceSettings &p) {
             ASSERT_TRUE(p.card(darkTitle)->isChecked());
             p.card(theme.name)->click();
         },
         {theme.name},
         {}},
        {"Dark picked again drops the theme",
         [&] {
             // Dark is already the stored mode and a light theme lies over it. Clicking Dark
             // leaves the number at 2, so the theme has to be dropped even though the stored mode
             // does not change.
             defaults.setInt(appearanceKey, 2);
             ThemeService::shared().apply(AppTheme::lightThemes().at(0));
         },
         [&](AppearanceSettings &p) { p.card(darkTitle)->click(); },
         {darkTitle},
         ColorScheme::dark},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The theme service and the defaults are shared between cases, so both are cleared before
        // each one prepares its own state.
        ThemeService::shared().apply(std::nullopt);
        defaults.remove(appearanceKey);
        c.before();
        AppearanceSettings &shown = open();
        // An empty `std::function` tests false; calling it would throw.
        if (c.act)
            c.act(shown);
        EXPECT_EQ(selected(), c.selected);
        if (c.side) {
            EXPECT_EQ(ThemeService::shared().current(), std::nullopt);
            EXPECT_EQ(defaults.intValue(appearanceKey), 2);
            EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), SystemColors::window.in(ColorScheme::dark));
        }
        // These checks are tied to the start of the case's name, so renaming that case would
        // silently skip them.
        if (QString(c.name).startsWith(u"a theme")) {
            EXPECT_EQ(ThemeService::shared().current(), theme);
            EXPECT_EQ(defaults.intValue(appearanceKey), 2) << "the stored mode stays";
        }
    }
}

// ---- sliders, segments and switches -------------------------------------------------------------

TEST_F(AppearanceSettingsTest, SlidersShowTheStoredValueAndLeaveItUntilMoved)
{
    // The text and the knob are stated separately because they can differ: a stored spacing of 60
    // is shown as 60 while the knob stops at 40.
    struct Case {
        QString key;
        QVariant stored;
        QString text;
        double knob; ///< where the knob sits
    };
    const QString scale = GridOptions::kIconScaleKey;
    const QString spacing = GridOptions::kSpacingKey;
    const QString textSize = GridOptions::kTextSizeKey;
    const QString times = QString(QChar(0x00d7));
    // Icon sizes go in steps of 8 from 32 to 160. Zero, a negative number and text all show 72, 20
    // and 1000 go to the nearest end, and 100, halfway between 96 and 104, goes up. A spacing of
    // 7.26 is rounded for display only.
    const Case cases[] = {
        {scale, 0.0, u"72"_qs + times + u"72"_qs, 72},
        {scale, -1.0, u"72"_qs + times + u"72"_qs, 72},
        {scale, u"large"_qs, u"72"_qs + times + u"72"_qs, 72},
        {scale, 100.0, u"104"_qs + times + u"104"_qs, 104},
        {scale, 20.0, u"32"_qs + times + u"32"_qs, 32},
        {scale, 1000.0, u"160"_qs + times + u"160"_qs, 160},
        {textSize, 11.5, u"11.5"_qs, 11.5},
        {textSize, 12.0, u"12"_qs, 12},
        {spacing, 18.0, u"18"_qs, 18},
        {spacing, 7.26, u"7.3"_qs, 7.26},
        {spacing, 60.0, u"60"_qs, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.key + u" "_qs + c.stored.toString()).toStdString());
        defaults.set(c.key, c.stored);
        AppearanceSettings &shown = open();
        AppearanceSlider *control = shown.slider(c.key);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->valueLabel()->text(), c.text);
        EXPECT_EQ(control->slider()->valueText(), c.text) << "read as shown";
        QSlider *track = control->slider()->slider();
        // Turns the expected value into a share of the track, whose positions start at 0. With a
        // range of 32 to 160, a knob at 104 sits at 72 / 128, or 0.5625 of the maximum. The check
        // allows one hundredth of the track.
        const double fraction = (c.knob - control->slider()->lower()) / (control->slider()->upper() - control->slider()->lower());
        EXPECT_NEAR(track->value(), fraction * track->maximum(), track->maximum() / 100.0);
        // The raw value must survive even when something else is shown, so -1 stays -1 although
        // the page reads 72.
        EXPECT_EQ(defaults.value(c.key), c.stored) << "nothing written";
        defaults.remove(c.key);
    }
}

TEST_F(AppearanceSettingsTest, OneSliderStepWritesOnce)
{
    CountingDefaultsStore counting;
    // The shared store now points at a local object, so it has to be put back before this test
    // returns. An ASSERT in the block below could leave early and skip that.
    platform::DefaultsStore::setShared(&counting);
    {
        AppearanceSettings &shown = open();
        QSlider *track = shown.slider(GridOptions::kIconScaleKey)->slider()->slider();
        track->setFocus();
        QTest::keyClick(track, Qt::Key_Right);
        // One key press moves one step of 8, from 72 to 80.
        EXPECT_EQ(counting.doubleValue(GridOptions::kIconScaleKey), 80.0);
        EXPECT_EQ(counting.writesOf(GridOptions::kIconScaleKey), 1);
        EXPECT_EQ(shown.slider(GridOptions::kIconScaleKey)->valueLabel()->text(), u"80\u00d780"_qs);
        // The page is destroyed while the counting store is still the shared one, so nothing built
        // on that store is left when it goes out of scope.
        page.clear();
        holder.reset();
    }
    platform::DefaultsStore::setShared(&defaults);
}

TEST_F(AppearanceSettingsTest, OnlyExactlyRightPutsTheLabelsBeside)
{
    const QString key = GridOptions::kLabelPositionKey;
    // The match is exact and case-sensitive: a capital R, an unknown word, an empty string and a
    // number all fall back to bottom, and the stored value is left as it was.
    const std::pair<QVariant, const char *> cases[] = {
        {u"right"_qs, "right"}, {u"Right"_qs, "bottom"}, {u"sideways"_qs, "bottom"}, {u""_qs, "bottom"}, {3, "bottom"},
    };
    for (const auto &[stored, shownValue] : cases) {
        SCOPED_TRACE(stored.toString().toStdString());
        defaults.set(key, stored);
        EXPECT_EQ(open().labelPosition()->selection().toString(), QLatin1String(shownValue));
        EXPECT_EQ(defaults.value(key), stored);
    }
    defaults.setString(key, u"right"_qs);
    CapsuleSegments *segments = open().labelPosition();
    ASSERT_EQ(segments->segments().size(), 2);
    EXPECT_EQ(segments->segments().at(0)->text(), u"Bottom"_qs);
    segments->segments().at(0)->click();
    // The write is polled for, so the test does not depend on it being finished when the click
    // returns.
    EXPECT_TRUE(waitUntil([&] { return defaults.stringValue(key) == u"bottom"_qs; }, 10000));
}

TEST_F(AppearanceSettingsTest, TheSidebarSizeShowsMediumForAnythingElse)
{
    const QString key = QLatin1String(SidebarMetrics::kIconSizeKey);
    // The first pair is spelled out to give the list its element type; the braces after it convert
    // to that type. Values outside 1 to 3, here 7 and 0, show as 2.
    for (const auto &[stored, shownValue] : {std::pair{1, 1}, {2, 2}, {3, 3}, {7, 2}, {0, 2}}) {
        defaults.setInt(key, stored);
        EXPECT_EQ(open().sidebarIconSize()->selection().toInt(), shownValue) << stored;
    }
    CapsuleSegments *segments = open().sidebarIconSize();
    // Segments count from 0 and stored sizes from 1, so the segment at index 2 writes 3.
    segments->segments().at(2)->click();
    EXPECT_TRUE(waitUntil([&] { return defaults.intValue(key) == 3; }, 10000));
}

TEST_F(AppearanceSettingsTest, SwitchesWriteTheirKeys)
{
    AppearanceSettings &shown = open();
    SettingsToggle *info = shown.toggle(GridOptions::kShowItemInfoKey);
    SettingsToggle *compact = shown.toggle(u"Wrenfold.settings.compactHeader"_qs);
    ASSERT_TRUE(info && compact);
    // Nothing has been stored yet, so these two checks pin the defaults: item info on, compact
    // header off. Each click below must then write the opposite value.
    EXPECT_TRUE(info->isChecked());
    EXPECT_FALSE(compact->isChecked());
    EXPECT_FALSE(shown.row(u"Compact header"_qs)->isFirst()) << "its divider shows";
    EXPECT_TRUE(shown.row(u"Icon size"_qs)->isFirst());
    info->click();
    compact->click();
    EXPECT_EQ(defaults.boolValue(GridOptions::kShowItemInfoKey), false);
    EXPECT_EQ(defaults.boolValue(u"Wrenfold.settings.compactHeader"_qs), true);
}

// ---- the app icon --------------------------------------------------------------------------

TEST_F(AppearanceSettingsTest, TheSeasonRowShowsOnlyInsideASeasonWithSeasonalIconsOn)
{
    icons->setSeasonalOn(true);
    // Set before the page is opened, so the page is built inside the season.
    today = QDate(2026, 10, 31);
    {
        AppearanceSettings &shown = open();
        // Stops here if a row is missing, since the next line reads the third one.
        ASSERT_EQ(shown.appIconRows().size(), 3);
        EXPECT_EQ(shown.appIconRows().at(2)->title(), u"Halloween"_qs);
        QList<Choice> choices;
        for (AppearanceIconTile *tile : shown.seasonTiles())
            choices << tile->choice();
        EXPECT_EQ(choices, (QList<Choice>{Choice::halloweenVampire, Choice::halloweenPumpkin, Choice::halloweenGhost}));
        EXPECT_EQ(shown.seasonalSwitch()->objectName(), u"settings.seasonalIcons"_qs);
        EXPECT_TRUE(shown.seasonalSwitch()->isChecked());
        shown.seasonalSwitch()->click();
        EXPECT_FALSE(icons->seasonalOn());
        // The same open page must lose its third row as soon as the switch goes off, without being
        // opened again.
        EXPECT_EQ(shown.appIconRows().size(), 2) << "switched off";
        EXPECT_TRUE(shown.seasonTiles().isEmpty());
    }
    // Switched on again so that the date alone is what keeps the season row away.
    icons->setSeasonalOn(true);
    today = QDate(2026, 6, 15);
    EXPECT_EQ(open().appIconRows().size(), 2) << "outside a season";
}

TEST_F(AppearanceSettingsTest, ATileClickSelectsTheIconAndTheTilesFollow)
{
    icons->setSeasonalOn(false);
    // Starts on the second icon, so that the click on the first tile is a real change and both
    // tiles have to update.
    icons->setChoice(Choice::noBackground2);
    AppearanceSettings &shown = open();
    ASSERT_EQ(shown.iconTiles().size(), 2);
    AppearanceIconTile *first = shown.iconTiles().at(0);
    AppearanceIconTile *second = shown.iconTiles().at(1);
    EXPECT_EQ(first->choice(), Choice::noBackground1);
    EXPECT_TRUE(second->isChecked());
    EXPECT_EQ(first->toolTip(), AppIconService::title(Choice::noBackground1));
    // The cache key identifies the icon's contents, so a changed key shows that the icon was
    // replaced without comparing pixels.
    const qint64 iconBefore = holder->windowIcon().cacheKey();
    first->click();
    EXPECT_EQ(icons->choice(), Choice::noBackground1);
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(second->isChecked());
    EXPECT_NE(holder->windowIcon().cacheKey(), iconBefore) << "the open window shows the new icon";
}

// ---- keyboard and screen readers ---------------------------------------------------------

TEST_F(AppearanceSettingsTest, TabEntersACardGroupAtItsSelectedCardAndArrowsMove)
{
    // The third theme is used so that landing on the group's first card cannot pass for landing on
    // the selected one; the fourth must exist for the arrow step.
    const AppTheme selectedTheme = AppTheme::darkThemes().at(2);
    const AppTheme nextTheme = AppTheme::darkThemes().at(3);
    ThemeService::shared().apply(selectedTheme);
    AppearanceSettings &shown = open();
    // A widget holds keyboard focus only in an active window, and activation may take a moment,
    // hence the wait below.
    holder->activateWindow();
    QList<ThemeCard *> system = shown.cardGroup(u"System"_qs)->cards();
    system.first()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return system.first()->hasFocus(); }, 10000));
    // A single Tab from the first System card has to skip the rest of that group and enter the
    // next one at its checked card.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ThemeCard *landed = qobject_cast<ThemeCard *>(QApplication::focusWidget());
    // The cast gives null if focus went to something other than a card, so the test stops before
    // using it.
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->title(), selectedTheme.name);
    QTest::keyClick(landed, Qt::Key_Right);
    ThemeCard *moved = qobject_cast<ThemeCard *>(QApplication::focusWidget());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->title(), nextTheme.name);
    // The arrow is checked only for moving focus; the theme in force is compared after Space.
    QTest::keyClick(moved, Qt::Key_Space);
    EXPECT_EQ(ThemeService::shared().current(), nextTheme);
    EXPECT_TRUE(moved->isChecked());
    EXPECT_FALSE(landed->isChecked());
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(moved);
    ASSERT_TRUE(node);
    // A screen reader should hear the theme's name and learn that the card can be checked and now
    // is.
    EXPECT_EQ(node->text(QAccessible::Name), nextTheme.name);
    EXPECT_TRUE(node->state().checkable);
    EXPECT_TRUE(node->state().checked);
    // Asking for more than ten keeps the check from passing on a page where hardly any controls
    // were found.
    EXPECT_GT(expectEveryControlNamed(&shown), 10);
}

} // namespace
} // namespace wf::test
