/*
 * Tests the theme service's state rules without any window: which theme and side are in force,
 * what is written to the defaults store, which signals fire and when the icon caches are emptied.
 * The service is a single shared object, so tests set the defaults and the scripted desktop first,
 * then call apply or applyAppearance to make it read them. A theme brings its own side and
 * colours; without one, the appearance setting and then the desktop decide the side, and colours
 * come from the system table.
 */
#include "ThemeTestSupport.h"

#include "model/icons/FileIcons.h"
#include "ui/AppearanceMode.h"
#include "ui/ThemeService.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf;
using TagColor = wf::TagColor;
using test::ThemeServiceTest;

namespace {

/// Sets the application palette for one test and puts the old one back.
class PaletteScope
{
public:
    explicit PaletteScope(const QColor &window) : m_saved(QGuiApplication::palette())
    {
        // Only the window role changes, and it is enough to move the service to the other side.
        QPalette palette = m_saved;
        palette.setColor(QPalette::Window, window);
        QGuiApplication::setPalette(palette);
    }
    ~PaletteScope() { QGuiApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

// Runs without the fixture and drives the side through the application palette alone. The first
// expectation matters because a theme in force would replace the system tag colours with its own.
TEST(ThemeService, TagColorsAreTheSystemColoursOfTheCurrentLook)
{
    ThemeService &theme = ThemeService::shared();
    EXPECT_EQ(theme.colors(), std::nullopt);

    struct Case {
        TagColor color;
        QRgb light;
        QRgb dark;
    };
    const Case cases[] = {
        {TagColor::red, 0xffff3b30, 0xffff453a},   {TagColor::orange, 0xffff9500, 0xffff9f0a},
        {TagColor::yellow, 0xffffcc00, 0xffffd60a}, {TagColor::green, 0xff28cd41, 0xff32d74b},
        {TagColor::blue, 0xff007aff, 0xff0a84ff},  {TagColor::purple, 0xffaf52de, 0xffbf5af2},
        {TagColor::gray, 0xff8e8e93, 0xff98989d},
    };
    {
        PaletteScope light(QColor(0xececec));
        ASSERT_EQ(theme.colorScheme(), ColorScheme::light);
        for (const Case &c : cases)
            EXPECT_EQ(theme.tagColor(c.color).rgba(), c.light) << qPrintable(rawValue(c.color));
    }
    {
        // Counter and context are declared before the palette scope and so destroyed after it,
        // which keeps the lambda valid if restoring the palette emits the signal again.
        int changes = 0;
        QObject context;
        QObject::connect(&theme, &ThemeService::colorSchemeChanged, &context, [&] { ++changes; });
        PaletteScope dark(QColor(0x1e1e1e));
        EXPECT_EQ(changes, 1);
        ASSERT_EQ(theme.colorScheme(), ColorScheme::dark);
        for (const Case &c : cases)
            EXPECT_EQ(theme.tagColor(c.color).rgba(), c.dark) << qPrintable(rawValue(c.color));
    }
}

QString stored(const platform::DefaultsStore &defaults)
{
    // The marker tells a missing key from an empty string, which is what applying no theme stores.
    return defaults.stringValue(QLatin1String(ThemeService::kThemeKey)).value_or(QStringLiteral("<absent>"));
}

QUrl someUrl()
{
    // Serves only as a cache key, so the folder need not exist.
    return QUrl::fromLocalFile(QStringLiteral("/some/folder"));
}

TEST_F(ThemeServiceTest, ApplyingTheThemeInForceChangesNothing)
{
    ThemeService &service = ThemeService::shared();
    service.apply(theme("nightshade"));
    ASSERT_EQ(service.current()->id, u"nightshade");

    // Plants three traces that applying a theme would disturb: a cached icon, a sentinel under the
    // theme key and an odd palette. The spies come last, so signals caused by the setup are not
    // counted.
    FileIcons::storeIcon(QImage(4, 4, QImage::Format_ARGB32), someUrl());
    defaults.setString(QLatin1String(ThemeService::kThemeKey), QStringLiteral("sentinel"));
    const PaletteScope elsewhere(QColor(0x808000)); // a palette no appearance would set
    QSignalSpy current(&service, &ThemeService::currentChanged);
    QSignalSpy colors(&service, &ThemeService::colorsChanged);
    QSignalSpy scheme(&service, &ThemeService::colorSchemeChanged);

    service.apply(theme("nightshade"));
    EXPECT_EQ(current.count(), 0);
    EXPECT_EQ(colors.count(), 0);
    EXPECT_EQ(scheme.count(), 0);
    EXPECT_EQ(stored(defaults), u"sentinel") << "nothing written";
    EXPECT_TRUE(FileIcons::cachedIcon(someUrl())) << "no cache cleared";
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(0x808000)) << "no appearance applied";

    service.apply(theme("paper"));
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(colors.count(), 1);
    EXPECT_EQ(stored(defaults), u"paper");
    EXPECT_FALSE(FileIcons::cachedIcon(someUrl())) << "another theme empties the icon caches";
    EXPECT_EQ(service.colors(), ThemeColors::from(theme("paper")));

    service.apply(std::nullopt);
    // The traces are planted again only after the switch to no theme, which would have wiped them.
    // The spies still hold the signals of the switches above, so they are cleared.
    FileIcons::storeIcon(QImage(4, 4, QImage::Format_ARGB32), someUrl());
    defaults.setString(QLatin1String(ThemeService::kThemeKey), QStringLiteral("sentinel"));
    current.clear();
    colors.clear();
    service.apply(std::nullopt);
    EXPECT_EQ(current.count(), 0) << "none while none is in force";
    EXPECT_EQ(colors.count(), 0);
    EXPECT_EQ(stored(defaults), u"sentinel");
    EXPECT_TRUE(FileIcons::cachedIcon(someUrl()));
    // The icon cache is static and outlives the fixture, so the planted entry is removed for later
    // tests.
    FileIcons::clearAll();
}

TEST_F(ThemeServiceTest, ATHemeForcesItsSideAndNoneFollowsTheSetting)
{
    ThemeService &service = ThemeService::shared();
    struct Case {
        const char *name;
        std::optional<const char *> theme;
        // 1 stands for light and 2 for dark; 0, an absent value and an unknown one such as 7 all
        // follow the desktop.
        std::optional<qint64> appearance;
        bool desktopDark;
        ColorScheme expected;
    };
    const Case cases[] = {
        {"paper against a dark setting", "paper", 2, true, ColorScheme::light},
        {"nightshade against a light setting", "nightshade", 1, false, ColorScheme::dark},
        {"none with the setting at 2", std::nullopt, 2, false, ColorScheme::dark},
        {"none with the setting at 1", std::nullopt, 1, true, ColorScheme::light},
        {"none following a dark desktop", std::nullopt, 0, true, ColorScheme::dark},
        {"none, setting absent, light desktop", std::nullopt, std::nullopt, false, ColorScheme::light},
        {"none, an unknown setting counts as system", std::nullopt, 7, true, ColorScheme::dark},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Start from the other side so that every case has to change something.
        service.apply(theme(c.expected == ColorScheme::dark ? "paper" : "nightshade"));
        ASSERT_NE(service.colorScheme(), c.expected);
        if (c.appearance)
            defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), *c.appearance);
        else
            defaults.remove(QLatin1String(ThemeService::kAppearanceKey));
        // Sets the flag without emitting changed(), so the new value is only picked up by the
        // apply below.
        desktop.dark = c.desktopDark;
        service.apply(c.theme ? std::optional(theme(*c.theme)) : std::nullopt);
        EXPECT_EQ(service.colorScheme(), c.expected);
        EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), AppearanceMode::palette(c.expected).color(QPalette::Window))
            << "the palette comes from the system table, never from the theme";
        // Applying no theme stores an empty id and does not remove the key; a removed key would
        // read as the absent marker.
        EXPECT_EQ(stored(defaults), c.theme ? QLatin1String(*c.theme) : QLatin1String(""));
        EXPECT_EQ(service.colors().has_value(), c.theme.has_value());
    }
}

TEST_F(ThemeServiceTest, TheSystemLookFollowsTheDesktopWhenItChanges)
{
    ThemeService &service = ThemeService::shared();
    defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), 0);
    desktop.dark = false;
    // The flag was set without a signal, so this call makes the service read it. After that set()
    // emits changed(), and the service must react with no further call.
    service.applyAppearance();
    ASSERT_EQ(service.colorScheme(), ColorScheme::light);
    desktop.set(true);
    EXPECT_EQ(service.colorScheme(), ColorScheme::dark);

    service.apply(theme("paper"));
    // Ends on dark, the side opposite to paper's: a service that still followed the desktop would
    // end up dark too.
    desktop.set(false);
    desktop.set(true);
    EXPECT_EQ(service.colorScheme(), ColorScheme::light) << "a theme keeps its side";
}

TEST_F(ThemeServiceTest, TheStoredIdChoosesTheStartingTheme)
{
    struct Case {
        const char *name;
        std::optional<QString> stored;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"unknown", QStringLiteral("no-such-theme"), std::nullopt},
        {"a display name", QStringLiteral("Paper"), std::nullopt},
        {"a built-in id", QStringLiteral("ciruela-light"), QStringLiteral("ciruela-light")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            defaults.setString(QLatin1String(ThemeService::kThemeKey), *c.stored);
        else
            defaults.remove(QLatin1String(ThemeService::kThemeKey));
        // Ids match exactly, so the display name with its capital letter finds no theme. The local
        // variable hides the fixture's helper of the same name.
        const std::optional<AppTheme> theme = ThemeService::storedTheme();
        EXPECT_EQ(theme ? std::optional(theme->id) : std::nullopt, c.expected);
    }
}

TEST_F(ThemeServiceTest, BackdropThemesVeilTheirRows)
{
    const ThemeColors ciruela = ThemeColors::from(theme("ciruela"));
    EXPECT_EQ(ciruela.alternateRow.rgb(), qRgb(255, 255, 255));
    // The narrow tolerance asks for more than 8-bit alpha: 0.035 * 255 rounds to 9, which reads
    // back as about 0.0353 and would fail.
    EXPECT_NEAR(ciruela.alternateRow.alphaF(), 0.035, 1e-4) << "not the theme's #2a1b2f";
    ASSERT_TRUE(ciruela.backdrop);
    EXPECT_EQ(ciruela.backdrop->from, QColor(0x2c1322));
    EXPECT_EQ(ciruela.backdrop->to, QColor(0x1a1530));
    ASSERT_TRUE(ciruela.veilOnBackdrop);
    EXPECT_EQ(ciruela.veilOnBackdrop->rgb(), qRgb(255, 255, 255));
    // Present but fully clear: the dark backdrop theme has a veil that hides nothing, which is not
    // the same as an empty optional, the result for nightshade below.
    EXPECT_EQ(ciruela.veilOnBackdrop->alpha(), 0);

    const ThemeColors light = ThemeColors::from(theme("ciruela-light"));
    EXPECT_EQ(light.alternateRow.rgb(), qRgb(0, 0, 0));
    EXPECT_NEAR(light.alternateRow.alphaF(), 0.03, 1e-4);
    ASSERT_TRUE(light.veilOnBackdrop);
    EXPECT_EQ(light.veilOnBackdrop->rgb(), qRgb(255, 255, 255));
    EXPECT_NEAR(light.veilOnBackdrop->alphaF(), 0.6, 1e-4);

    const ThemeColors nightshade = ThemeColors::from(theme("nightshade"));
    EXPECT_EQ(nightshade.backdrop, std::nullopt);
    EXPECT_EQ(nightshade.veilOnBackdrop, std::nullopt);
    EXPECT_EQ(nightshade.alternateRow, QColor(0x30323e));
    EXPECT_EQ(nightshade.keyboardFocus, QColor(0xbd93f9));
    EXPECT_EQ(nightshade.alternateRow.alpha(), 255);
}

TEST_F(ThemeServiceTest, AccessorsFallBackToTheSystemTableOfTheSideInForce)
{
    ThemeService &service = ThemeService::shared();
    struct Case {
        const char *name;
        // A plain function pointer is enough because the accessors are static; the lambda for the
        // gray tag captures nothing, so it converts to one as well.
        QColor (*accessor)();
        SystemColor system;
        QColor nightshade;
    };
    const Case cases[] = {
        {"window style", &ThemeService::windowStyle, SystemColors::barMaterial, QColor(0x21222c)},
        {"floating style", &ThemeService::floatingStyle, SystemColors::regularMaterial, QColor(0x343746)},
        {"control style", &ThemeService::controlStyle, SystemColors::quinaryFill, QColor(0x32333c)},
        {"control hover style", &ThemeService::controlHoverStyle, SystemColors::quaternaryFill, QColor(0x3e3f47)},
        {"alternate row", &ThemeService::alternateRowColor, SystemColors::alternateRow, QColor(0x30323e)},
        {"separator", &ThemeService::separatorColor, SystemColors::separator, QColor(0x41434d)},
        {"content", &ThemeService::contentColor, SystemColors::textBackground, QColor(0x282a36)},
        {"gray tag", [] { return ThemeService::tagColor(TagColor::gray); }, SystemColors::gray, QColor(0x6272a4)},
    };
    for (const bool dark : {false, true}) {
        // The values 1 and 2 fix the side themselves, so the desktop flag plays no part here.
        defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), dark ? 2 : 1);
        service.applyAppearance();
        for (const Case &c : cases)
            EXPECT_EQ(c.accessor(), c.system.in(dark ? ColorScheme::dark : ColorScheme::light)) << c.name;
    }
    service.apply(theme("nightshade"));
    for (const Case &c : cases)
        EXPECT_EQ(c.accessor(), c.nightshade) << c.name;
}

} // namespace
