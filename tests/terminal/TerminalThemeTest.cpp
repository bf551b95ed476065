/*
 * Checks how the terminal's colours are chosen and expanded. A stored id selects a built-in spec,
 * an applied app theme overrides that choice, and TerminalTheme turns the resulting spec into a
 * palette and a translucent selection. The tests drive this through the settings store and the
 * shared ThemeService, then read back the current spec or count the change signal.
 */
#include "ui/ThemeTestSupport.h"

#include "terminal/TerminalTheme.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace wf {
namespace {

class TerminalThemeTest : public test::ThemeServiceTest
{
protected:
    void store(const QString &id) { defaults.setString(QLatin1String(TerminalThemeSpec::kSettingKey), id); }
};

// Matching is case-sensitive, and an empty or unknown id gives Slate. Since each case overwrites
// the last, a bad id must fall back rather than keep the previous theme.
TEST_F(TerminalThemeTest, StoredIdChoosesABuiltInThemeExactly)
{
    EXPECT_EQ(TerminalThemeSpec::current().id, QStringLiteral("one-dark"));
    struct Case {
        const char *stored;
        const char *name;
    };
    const Case cases[] = {
        {"tokyo-night", "Midnight"}, {"Tokyo-Night", "Slate"}, {"", "Slate"},
        {"one-light", "Paper"},      {"solarized-light", "Parchment"}, {"gone", "Slate"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        store(QLatin1String(c.stored));
        EXPECT_EQ(TerminalThemeSpec::current().name, QLatin1String(c.name));
    }
}

TEST_F(TerminalThemeTest, AppThemeWinsWhateverIsStored)
{
    // Stored first, so that a valid choice exists for the app theme to override.
    store(QStringLiteral("tokyo-night"));
    const AppTheme app = theme("paper");
    ThemeService::shared().apply(app);
    const TerminalThemeSpec spec = TerminalThemeSpec::current();
    EXPECT_EQ(spec.id, app.id);
    EXPECT_EQ(spec.name, app.name);
    EXPECT_EQ(spec.isDark, app.isDark);
    EXPECT_EQ(spec.bg, app.surfaces.content);
    EXPECT_EQ(spec.fg, app.text.primary);
    EXPECT_EQ(spec.cursor, app.text.primary);
    EXPECT_EQ(spec.selection, app.selection.inactive);
    EXPECT_EQ(spec.selectionAlpha, 0.9);
    EXPECT_EQ(spec.ansi16, app.ansi16);
    const TerminalTheme colours(spec);
    // QColor::rgb() carries alpha in its top byte, while the spec holds plain 0xRRGGBB, so the
    // mask drops it.
    EXPECT_EQ(colours.background.rgb() & 0xFFFFFF, app.surfaces.content);
    EXPECT_NEAR(colours.selection.alphaF(), 0.9, 0.001);
}

TEST_F(TerminalThemeTest, BuiltInTable)
{
    const QList<TerminalThemeSpec> &all = TerminalThemeSpec::all();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].id, QStringLiteral("one-dark"));
    EXPECT_EQ(all[0].bg, 0x1e2127u);
    EXPECT_EQ(all[1].ansi16[4], 0x7aa2f7u);
    EXPECT_EQ(all[2].ansi16[15], 0x090a0bu);
    EXPECT_EQ(all[3].ansi16[8], 0x002b36u);
    EXPECT_FALSE(all[3].isDark);
    // In the first three themes the bright colours 9 to 14 repeat the normal 1 to 6; the fourth is
    // left out of this rule.
    for (int i = 0; i < 3; ++i) {
        for (int c = 1; c <= 6; ++c)
            EXPECT_EQ(all[i].ansi16[c + 8], all[i].ansi16[c]) << all[i].id.toStdString();
    }
    EXPECT_NE(qHash(all[0]), qHash(all[1]));
}

TEST_F(TerminalThemeTest, PaletteAndSelection)
{
    const TerminalThemeSpec &light = TerminalThemeSpec::all()[2];
    const TerminalTheme theme(light);
    auto rgb = [&](int i) { return theme.palette[std::size_t(i)].rgb() & 0xFFFFFF; };
    EXPECT_EQ(rgb(16), 0x000000u);
    EXPECT_EQ(rgb(21), 0x0000FFu);
    EXPECT_EQ(rgb(196), 0xFF0000u);
    EXPECT_EQ(rgb(231), 0xFFFFFFu);
    // The grey ramp is 8 + 10 * n: entry 232 gives 8 (0x08), entry 255 gives 238 (0xEE).
    EXPECT_EQ(rgb(232), 0x080808u);
    EXPECT_EQ(rgb(255), 0xEEEEEEu);
    // Index 67 has cube steps 1, 2 and 3; a nonzero step n is 55 + 40 * n, so 95, 135, 175.
    EXPECT_EQ(rgb(16 + 36 * 1 + 6 * 2 + 3), 0x5F87AFu);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rgb(i), light.ansi16[std::size_t(i)]) << i;
    EXPECT_NEAR(theme.selection.alphaF(), 0.7, 0.001);
    EXPECT_EQ(theme.selection.rgb() & 0xFFFFFF, light.selection);
    EXPECT_EQ(theme.foreground.alpha(), 255);
    EXPECT_NEAR(TerminalTheme(TerminalThemeSpec::all()[3]).selection.alphaF(), 0.95, 0.001);
}

TEST_F(TerminalThemeTest, ChangesFireOncePerChange)
{
    QSignalSpy changes(&TerminalThemeSpec::changes(), &TerminalThemeSpec::Changes::changed);
    store(QStringLiteral("tokyo-night"));
    EXPECT_EQ(changes.count(), 1);
    // Neither storing the same id again nor writing another key may signal, so the count stays at
    // 1.
    store(QStringLiteral("tokyo-night"));
    defaults.setString(QStringLiteral("Wrenfold.settings.devtools.other"), QStringLiteral("x"));
    EXPECT_EQ(changes.count(), 1);
    ThemeService::shared().apply(theme("paper"));
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
} // namespace wf
