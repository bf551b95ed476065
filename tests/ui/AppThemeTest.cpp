#include "ui/AppTheme.h"
#include "ui/Palette.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <gtest/gtest.h>

using namespace wf;
using Color = AppTheme::Color;

namespace {

struct Vocabulary {
    const char *group;
    const char *id;
    const char *name;
    bool isDark;
    Color window;
    Color accent;
};

// The published list: every theme's id, name, side, window and accent, in display order.
const Vocabulary kVocabulary[] = {
    {"Dark", "nightshade", "Nightshade", true, 0x21222c, 0xbd93f9},
    {"Dark", "slate", "Slate", true, 0x21252b, 0x61afef},
    {"Dark", "midnight", "Midnight", true, 0x16161e, 0x7aa2f7},
    {"Dark", "twilight", "Twilight", true, 0x181825, 0xcba6f7},
    {"Dark", "abyss", "Abyss", true, 0x011627, 0x82aaff},
    {"Dark", "carbon", "Carbon", true, 0x010409, 0x4493f8},
    {"Dark", "glacier", "Glacier", true, 0x3b4252, 0x88c0d0},
    {"Dark", "neon", "Neon", true, 0x1e1f1c, 0x66d9ef},
    {"Dark", "amber", "Amber", true, 0x1d2021, 0xfabd2f},
    {"Dark", "orchid", "Orchid", true, 0x1f1d2e, 0xc4a7e7},
    {"Light", "parchment", "Parchment", false, 0xeee8d5, 0x268bd2},
    {"Light", "paper", "Paper", false, 0xeaeaeb, 0x4078f2},
    {"Light", "haze", "Haze", false, 0xd0d5e3, 0x2e7de9},
    {"Light", "petal", "Petal", false, 0xf2e9e1, 0x907aa9},
    {"Light", "harvest", "Harvest", false, 0xebdbb2, 0xaf3a03},
    {"Light", "citrus", "Citrus", false, 0xf3f4f5, 0xffaa33},
    {"Light", "meadow", "Meadow", false, 0xf4f0d9, 0x8da101},
    {"Pride", "prism", "Prism", false, 0xf8f3f9, 0x750787},
    {"Pride", "sorbet", "Sorbet", false, 0xeffaff, 0x5bcefa},
    {"Pride", "berry", "Berry", false, 0xf8f3f8, 0x9b4f96},
    {"Inspired", "blossom", "Blossom", false, 0xfbe0e6, 0xff3f6c},
    {"Inspired", "afterglow", "Afterglow", true, 0x26232c, 0xf56c8a},
    {"Inspired", "lilac", "Lilac", false, 0xf6f1ea, 0xa990c8},
    {"Inspired", "peony", "Peony", false, 0xf2f0f5, 0xf4b6c2},
    {"Inspired", "harbor", "Harbor", false, 0xe4ddcc, 0x6b7f9a},
    {"Inspired", "sage", "Sage", false, 0xdde6d0, 0x4f7d7a},
    {"Inspired", "regatta", "Regatta", false, 0xf2e3af, 0x1f2f5c},
    {"Inspired", "lagoon", "Lagoon", true, 0x0e1922, 0x7aa8ab},
    {"Inspired", "bordeaux", "Bordeaux", true, 0x2b1520, 0xe45a3e},
    {"Gradient", "ciruela", "Ciruela", true, 0x1a1530, 0xe85d84},
    {"Gradient", "ciruela-light", "Ciruela", false, 0xdcd6ee, 0xd55578},
    {"Gradient", "aurora", "Aurora", true, 0x0e2024, 0x3fd1bf},
    {"Gradient", "aurora-light", "Aurora", false, 0xcfeae6, 0x37a89b},
    {"Gradient", "brasa", "Brasa", true, 0x17120f, 0xf2c74d},
    {"Gradient", "brasa-light", "Brasa", false, 0xefe5d6, 0xdeb03e},
    {"Gradient", "oceano", "Océano", true, 0x0d1527, 0x3d9bff},
    {"Gradient", "oceano-light", "Océano", false, 0xd9e3f3, 0x3186f0},
    {"Gradient", "crepusculo", "Crepúsculo", true, 0x1b1532, 0xa68cff},
    {"Gradient", "crepusculo-light", "Crepúsculo", false, 0xe0d8f2, 0x9075f3},
};

const QList<AppTheme> &group(const QString &name)
{
    if (name == u"Dark")
        return AppTheme::darkThemes();
    if (name == u"Light")
        return AppTheme::lightThemes();
    if (name == u"Pride")
        return AppTheme::prideThemes();
    if (name == u"Inspired")
        return AppTheme::inspiredThemes();
    return AppTheme::gradientThemes();
}

QString hex(Color color)
{
    return QStringLiteral("#%1").arg(color, 6, 16, QLatin1Char('0'));
}

#define EXPECT_COLOR(actual, expected) EXPECT_EQ(hex(actual), hex(expected))

TEST(AppTheme, EveryThemeHasItsPublishedIdentityAndShape)
{
    const QList<AppTheme> &all = AppTheme::allThemes();
    ASSERT_EQ(all.size(), int(std::size(kVocabulary)));
    EXPECT_EQ(AppTheme::darkThemes().size(), 10);
    EXPECT_EQ(AppTheme::lightThemes().size(), 7);
    EXPECT_EQ(AppTheme::prideThemes().size(), 3);
    EXPECT_EQ(AppTheme::inspiredThemes().size(), 9);
    EXPECT_EQ(AppTheme::gradientThemes().size(), 10);

    const QRegularExpression idShape(QStringLiteral("^[a-z]+(-[a-z]+)*$"));
    QSet<QString> ids;
    QHash<QString, int> positionInGroup;
    for (qsizetype at = 0; at < all.size(); ++at) {
        const AppTheme &theme = all[at];
        const Vocabulary &expected = kVocabulary[at];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(theme.id, QLatin1String(expected.id));
        EXPECT_TRUE(idShape.match(theme.id).hasMatch());
        EXPECT_FALSE(ids.contains(theme.id)) << "ids are unique";
        ids.insert(theme.id);
        EXPECT_EQ(theme.name, QString::fromUtf8(expected.name));
        EXPECT_EQ(theme.isDark, expected.isDark);
        EXPECT_COLOR(theme.surfaces.window, expected.window);
        EXPECT_COLOR(theme.selection.accent, expected.accent);
        EXPECT_EQ(theme.ansi16.size(), 16u);
        if (theme.backdrop)
            EXPECT_COLOR(theme.backdrop->to, theme.surfaces.window) << "a backdrop ends in the window colour";
        else
            EXPECT_NE(QLatin1String(expected.group), QLatin1String("Gradient"));
        const int place = positionInGroup[QLatin1String(expected.group)]++;
        const QList<AppTheme> &members = group(QLatin1String(expected.group));
        ASSERT_LT(place, members.size());
        EXPECT_EQ(members[place], theme) << "the full list is the groups in order";

        // No colour of any theme carries alpha or a leftover marker.
        for (const Color color : theme.ansi16)
            EXPECT_EQ(color >> 24, 0u);
        for (const Color color : {theme.text.primary, theme.text.secondary, theme.text.tertiary, theme.text.onAccent})
            EXPECT_EQ(color >> 24, 0u);
    }
}

struct Derived {
    const char *id;
    Color primary;
    Color base;
    Color secondary;
    Color tertiary;
    Color active;
    Color onAccent;
    Color backdropFrom;
};

// The Gradient members' computed colours and their inputs.
const Derived kDerived[] = {
    {"ciruela", 0xf4ecf2, 0x231429, 0xa99eaa, 0x817583, 0xe85d84, 0x100c17, 0x2c1322},
    {"ciruela-light", 0x312e36, 0xe9d7e9, 0x736b76, 0x9f93a1, 0xc24d6c, 0xffffff, 0xf6d8e3},
    {"aurora", 0xecf1f5, 0x121e2c, 0x9ea5ad, 0x747d86, 0x3fd1bf, 0x091014, 0x161b33},
    {"aurora-light", 0x302f36, 0xd6e5ed, 0x6c7178, 0x949ca4, 0x2f7f76, 0xffffff, 0xdce0f3},
    {"brasa", 0xf5f1ef, 0x22170e, 0xa9a39e, 0x817973, 0xf2c74d, 0x0d0a08, 0x2d1c0c},
    {"brasa-light", 0x322f33, 0xf3e3c9, 0x777069, 0xa69b8d, 0xc9982f, 0x24221e, 0xf6e1bc},
    {"oceano", 0xeceff8, 0x0d1d29, 0x9ca3ad, 0x717b86, 0x3d9bff, 0x070c16, 0x0c252b},
    {"oceano-light", 0x302f37, 0xd6e7f1, 0x6c717a, 0x949da7, 0x2470e0, 0xffffff, 0xd3ebee},
    {"crepusculo", 0xf1eef8, 0x25182c, 0xa8a1af, 0x817888, 0xa68cff, 0x0f0c1d, 0x2e1a25},
    {"crepusculo-light", 0x322e35, 0xecdae4, 0x756c74, 0xa2959e, 0x7a5de6, 0xffffff, 0xf7dcd6},
};

TEST(AppTheme, GradientMembersFollowTheirSharedRulesAndDerivations)
{
    const QList<AppTheme> &gradient = AppTheme::gradientThemes();
    ASSERT_EQ(gradient.size(), int(std::size(kDerived)));
    for (qsizetype at = 0; at < gradient.size(); ++at) {
        const AppTheme &theme = gradient[at];
        const Derived &expected = kDerived[at];
        SCOPED_TRACE(expected.id);
        ASSERT_EQ(theme.id, QLatin1String(expected.id));
        EXPECT_COLOR(theme.text.primary, expected.primary);
        EXPECT_COLOR(theme.isDark ? theme.surfaces.content : theme.surfaces.sidebar, expected.base);
        EXPECT_COLOR(theme.text.secondary, expected.secondary);
        EXPECT_COLOR(theme.text.tertiary, expected.tertiary);
        EXPECT_COLOR(theme.selection.active, expected.active);
        EXPECT_COLOR(theme.text.onAccent, expected.onAccent);
        ASSERT_TRUE(theme.backdrop);
        EXPECT_COLOR(theme.backdrop->from, expected.backdropFrom);

        EXPECT_COLOR(theme.ansi16[7], theme.text.secondary);
        EXPECT_COLOR(theme.ansi16[8], theme.text.tertiary);
        EXPECT_COLOR(theme.ansi16[13], theme.selection.accent);
        EXPECT_COLOR(theme.ansi16[15], theme.text.primary);
        if (theme.isDark)
            EXPECT_COLOR(theme.controls.rest, theme.surfaces.floating);
        else
            EXPECT_COLOR(theme.controls.border, theme.controls.pressed);

        // The hues every dark member shares with ciruela, every light one with ciruela-light.
        const AppTheme::Tags hues = theme.isDark ? AppTheme::Tags{0xff6b6b, 0xffa94d, 0xffd43b, 0x69db7c, 0x4dabf7, 0xb197fc, 0x909296}
                                                 : AppTheme::Tags{0xe03131, 0xe8590c, 0xf2b705, 0x2f9e44, 0x1c7ed6, 0x7048e8, 0x868e96};
        const Color cyan = theme.isDark ? 0x5bc3ba : 0x268e8d;
        EXPECT_EQ(theme.tags, hues);
        EXPECT_EQ(theme.status, (AppTheme::Status{hues.green, hues.orange, hues.red}));
        const std::array<Color, 6> ansiHues{theme.ansi16[1], theme.ansi16[2], theme.ansi16[3],
                                            theme.ansi16[4], theme.ansi16[5], theme.ansi16[6]};
        EXPECT_EQ(ansiHues, (std::array<Color, 6>{hues.red, hues.green, hues.yellow, hues.blue, hues.purple, cyan}));
        const std::array<Color, 5> brightHues{theme.ansi16[9], theme.ansi16[10], theme.ansi16[11], theme.ansi16[12],
                                              theme.ansi16[14]};
        EXPECT_EQ(brightHues, (std::array<Color, 5>{hues.red, hues.green, hues.yellow, hues.blue, cyan}));
    }
}

struct FullTheme {
    const char *id;
    std::array<Color, 6> surfaces;
    std::array<Color, 4> text;
    std::array<Color, 5> selection;
    std::array<Color, 4> controls;
    std::array<Color, 3> status;
    std::array<Color, 7> tags;
    std::array<Color, 16> ansi16;
    std::optional<AppTheme::Backdrop> backdrop;
};

const FullTheme kFull[] = {
    {"nightshade",
     {0x21222c, 0x21222c, 0x282a36, 0x30323e, 0x41434d, 0x343746},
     {0xf8f8f2, 0x6e7daa, 0x6272a4, 0x21222c},
     {0xbd93f9, 0xbd93f9, 0x44475a, 0x3d3951, 0xbd93f9},
     {0x32333c, 0x3e3f47, 0x4c4d54, 0x43444c},
     {0x50fa7b, 0xffb86c, 0xff5555},
     {0xff5555, 0xffb86c, 0xf1fa8c, 0x50fa7b, 0x8be9fd, 0xbd93f9, 0x6272a4},
     {0x21222c, 0xff5555, 0x50fa7b, 0xf1fa8c, 0xbd93f9, 0xff79c6, 0x8be9fd, 0xf8f8f2, 0x6272a4, 0xff6e6e, 0x69ff94,
      0xffffa5, 0xd6acff, 0xff92df, 0xa4ffff, 0xffffff},
     std::nullopt},
    {"paper",
     {0xeaeaeb, 0xeaeaeb, 0xfafafa, 0xf4f4f4, 0xe1e1e2, 0xffffff},
     {0x383a42, 0x696c77, 0xa0a1a7, 0xffffff},
     {0x4078f2, 0x3c71e3, 0xe5e5e6, 0xe9eef9, 0x4078f2},
     {0xfafafa, 0xf0f0f1, 0xe5e5e6, 0xc6c7c9},
     {0x50a14f, 0xc18401, 0xe45649},
     {0xe45649, 0xfea426, 0xc18401, 0x50a14f, 0x4078f2, 0xa626a4, 0xa0a1a7},
     {0x383a42, 0xe45649, 0x50a14f, 0xc18401, 0x4078f2, 0xa626a4, 0x0184bc, 0xa0a1a7, 0x696c77, 0xe45649, 0x50a14f,
      0xc18401, 0x4078f2, 0xa626a4, 0x0184bc, 0xfafafa},
     std::nullopt},
    {"ciruela",
     {0x1a1530, 0x1b1427, 0x231429, 0x2a1b2f, 0x392c3e, 0x322438},
     {0xf4ecf2, 0xa99eaa, 0x817583, 0x100c17},
     {0xe85d84, 0xe85d84, 0x4e243d, 0x371b32, 0xe85d84},
     {0x322438, 0x3b2e41, 0x463a4b, 0x403345},
     {0x69db7c, 0xffa94d, 0xff6b6b},
     {0xff6b6b, 0xffa94d, 0xffd43b, 0x69db7c, 0x4dabf7, 0xb197fc, 0x909296},
     {0x363041, 0xff6b6b, 0x69db7c, 0xffd43b, 0x4dabf7, 0xb197fc, 0x5bc3ba, 0xa99eaa, 0x817583, 0xff6b6b, 0x69db7c,
      0xffd43b, 0x4dabf7, 0xe85d84, 0x5bc3ba, 0xf4ecf2},
     AppTheme::Backdrop{0x2c1322, 0x1a1530}},
    {"ciruela-light",
     {0xdcd6ee, 0xe9d7e9, 0xf6eff6, 0xe2d1e2, 0xd4c4d4, 0xf8f3f8},
     {0x312e36, 0x736b76, 0x9f93a1, 0xffffff},
     {0xd55578, 0xc24d6c, 0xe9c1d7, 0xe9cde1, 0xc24d6c},
     {0xe0cee0, 0xd9c8d9, 0xcfbfcf, 0xcfbfcf},
     {0x2f9e44, 0xe8590c, 0xe03131},
     {0xe03131, 0xe8590c, 0xf2b705, 0x2f9e44, 0x1c7ed6, 0x7048e8, 0x868e96},
     {0xcdbdcd, 0xe03131, 0x2f9e44, 0xf2b705, 0x1c7ed6, 0x7048e8, 0x268e8d, 0x736b76, 0x9f93a1, 0xe03131, 0x2f9e44,
      0xf2b705, 0x1c7ed6, 0xd55578, 0x268e8d, 0x312e36},
     AppTheme::Backdrop{0xf6d8e3, 0xdcd6ee}},
};

TEST(AppTheme, FourThemesEqualThePublishedTableValueForValue)
{
    for (const FullTheme &expected : kFull) {
        SCOPED_TRACE(expected.id);
        const std::optional<AppTheme> theme = AppTheme::named(QLatin1String(expected.id));
        ASSERT_TRUE(theme);
        const auto &s = theme->surfaces;
        EXPECT_EQ((std::array<Color, 6>{s.window, s.sidebar, s.content, s.alternateRow, s.separator, s.floating}),
                  expected.surfaces);
        const auto &t = theme->text;
        EXPECT_EQ((std::array<Color, 4>{t.primary, t.secondary, t.tertiary, t.onAccent}), expected.text);
        const auto &sel = theme->selection;
        EXPECT_EQ((std::array<Color, 5>{sel.accent, sel.active, sel.inactive, sel.rowHover, sel.keyboardFocus}),
                  expected.selection);
        const auto &c = theme->controls;
        EXPECT_EQ((std::array<Color, 4>{c.rest, c.hover, c.pressed, c.border}), expected.controls);
        const auto &st = theme->status;
        EXPECT_EQ((std::array<Color, 3>{st.success, st.warning, st.error}), expected.status);
        const auto &g = theme->tags;
        EXPECT_EQ((std::array<Color, 7>{g.red, g.orange, g.yellow, g.green, g.blue, g.purple, g.gray}), expected.tags);
        EXPECT_EQ(theme->ansi16, expected.ansi16);
        EXPECT_EQ(theme->backdrop, expected.backdrop);
    }
}

TEST(AppTheme, MixRoundsEachChannelAndContrastFollowsWcag)
{
    EXPECT_COLOR(AppTheme::mix(0xf4ecf2, 0x231429, 0.36), 0xa99eaa);
    EXPECT_COLOR(AppTheme::mix(0xf4ecf2, 0x231429, 0.55), 0x817583);
    EXPECT_COLOR(AppTheme::mix(0x102030, 0xffffff, 0), 0x102030);
    EXPECT_COLOR(AppTheme::mix(0x102030, 0xffffff, 1), 0xffffff);
    // 0 + 0.5 × 1 is a half: away from zero gives 1, banker's rounding would give 0.
    EXPECT_COLOR(AppTheme::mix(0x000000, 0x010101, 0.5), 0x010101);
    // 3 + 0.5 × (0 − 3) = 1.5 on the way down: away from zero gives 2.
    EXPECT_COLOR(AppTheme::mix(0x030303, 0x000000, 0.5), 0x020202);

    struct Case {
        Color a;
        Color b;
        double ratio;
    };
    const Case cases[] = {
        {0xffffff, 0xe85d84, 3.32},
        {0x100c17, 0xe85d84, 5.82},
        {0xffffff, 0xc24d6c, 4.59},
        {0x232023, 0xc24d6c, 3.51},
        {0xffffff, 0x000000, 21.00},
        {0x777777, 0x777777, 1.00},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(AppTheme::contrastRatio(c.a, c.b), c.ratio, 0.005) << qPrintable(hex(c.a) + u' ' + hex(c.b));
        EXPECT_DOUBLE_EQ(AppTheme::contrastRatio(c.a, c.b), AppTheme::contrastRatio(c.b, c.a));
    }
}

TEST(AppTheme, NamedMatchesTheExactIdOnly)
{
    EXPECT_EQ(AppTheme::named(std::nullopt), std::nullopt);
    EXPECT_EQ(AppTheme::named(QString()), std::nullopt);
    EXPECT_EQ(AppTheme::named(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(AppTheme::named(QStringLiteral("Nightshade")), std::nullopt) << "the display name is not an id";
    EXPECT_EQ(AppTheme::named(QStringLiteral("no-such-theme")), std::nullopt);
    EXPECT_EQ(AppTheme::named(QStringLiteral("crepusculo-light")), AppTheme::allThemes().constLast());
    EXPECT_EQ(AppTheme::named(QStringLiteral("nightshade"))->id, u"nightshade");
}

TEST(AppTheme, EqualityAndHashingCoverEveryField)
{
    const AppTheme ciruela = *AppTheme::named(QStringLiteral("ciruela"));
    const AppTheme ciruelaLight = *AppTheme::named(QStringLiteral("ciruela-light"));
    EXPECT_EQ(ciruela.name, ciruelaLight.name);
    EXPECT_NE(ciruela, ciruelaLight);

    AppTheme oneAnsi = ciruela;
    oneAnsi.ansi16[11] ^= 1;
    EXPECT_NE(oneAnsi, ciruela);
    EXPECT_NE(qHash(oneAnsi), qHash(ciruela));

    AppTheme noBackdrop = ciruela;
    noBackdrop.backdrop.reset();
    EXPECT_NE(noBackdrop, ciruela);
    EXPECT_NE(qHash(noBackdrop), qHash(ciruela));

    AppTheme copy = ciruela;
    EXPECT_EQ(copy, ciruela);
    EXPECT_EQ(qHash(copy), qHash(ciruela));

    QSet<AppTheme> all(AppTheme::allThemes().cbegin(), AppTheme::allThemes().cend());
    EXPECT_EQ(all.size(), 39);
}

TEST(AppTheme, PaletteConstantsAreFixed)
{
    struct Case {
        const char *name;
        const QColor &color;
        float red, green, blue;
    };
    const Case cases[] = {
        {"blue", Palette::blue(), 0.42f, 0.62f, 0.92f},     {"green", Palette::green(), 0.34f, 0.66f, 0.43f},
        {"red", Palette::red(), 0.86f, 0.42f, 0.40f},       {"orange", Palette::orange(), 0.94f, 0.62f, 0.32f},
        {"purple", Palette::purple(), 0.60f, 0.46f, 0.84f}, {"teal", Palette::teal(), 0.36f, 0.70f, 0.74f},
        {"yellow", Palette::yellow(), 0.95f, 0.78f, 0.30f}, {"sand", Palette::sand(), 0.72f, 0.62f, 0.45f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.color.redF(), c.red, 1e-4);
        EXPECT_NEAR(c.color.greenF(), c.green, 1e-4);
        EXPECT_NEAR(c.color.blueF(), c.blue, 1e-4);
        EXPECT_EQ(c.color.alphaF(), 1.0f);
        EXPECT_EQ(c.color.spec(), QColor::Rgb);
    }
}

} // namespace
