#include "platform/SymbolNames.h"

#include "platform/IconThemeLookup.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <initializer_list>

using namespace wf::platform;

namespace {

TEST(SymbolNames, EveryMappedSymbolDrawsFromTheInstalledThemes)
{
    const QStringList symbols = SymbolNames::knownSymbols();
    EXPECT_EQ(QSet<QString>(symbols.cbegin(), symbols.cend()).size(), symbols.size()) << "each name once";

    int mapped = 0;
    for (const QString &symbol : symbols) {
        const QString icon = SymbolNames::themeIconName(symbol);
        if (icon.isEmpty())
            continue;
        ++mapped;
        SCOPED_TRACE(qPrintable(symbol + QStringLiteral(" -> ") + icon));
        const QString path = IconThemeLookup::shared().iconPath(icon, 215);
        ASSERT_FALSE(path.isEmpty()) << "no installed theme has this icon (breeze-icon-theme, adwaita-icon-theme)";
        EXPECT_TRUE(path.contains(QStringLiteral("/breeze/")) || path.contains(QStringLiteral("/Adwaita/"))) << qPrintable(path);
        const QImage image = IconThemeLookup::render(path, 215);
        ASSERT_FALSE(image.isNull()) << qPrintable(path);
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << qPrintable(path);
    }
    EXPECT_GE(mapped, 90);
}

TEST(SymbolNames, UnknownNamesMapToNothing)
{
    EXPECT_TRUE(SymbolNames::themeIconName(u"no.such.symbol").isEmpty());
    EXPECT_TRUE(SymbolNames::themeIconName(u"").isEmpty());
    EXPECT_TRUE(SymbolNames::themeIconName(u"STAR.FILL").isEmpty()) << "names match exactly";
    EXPECT_EQ(SymbolNames::themeIconName(u"star.fill"), QStringLiteral("rating"));
}

} // namespace

namespace {

/// Each of `symbols` draws from Breeze alone and from Adwaita alone, at `pixels`.
void expectDrawnByBothThemes(std::initializer_list<const char *> symbols, int pixels)
{
    for (const char *theme : {"breeze", "Adwaita"}) {
        const IconThemeLookup lookup({QString::fromLatin1(theme)});
        for (const char *symbol : symbols) {
            SCOPED_TRACE(std::string(theme) + " " + symbol);
            const QString path = lookup.iconPath(SymbolNames::themeIconName(QString::fromLatin1(symbol)), pixels);
            ASSERT_FALSE(path.isEmpty());
            EXPECT_TRUE(path.contains(QLatin1Char('/') + QString::fromLatin1(theme) + QLatin1Char('/'))) << qPrintable(path);
        }
    }
}

TEST(SymbolNames, WorkspaceSymbolsDrawInBreezeAndInAdwaita)
{
    // A workspace's symbol must show whichever of the two themes the desktop uses.
    expectDrawnByBothThemes({"square.stack.3d.up.fill", "sparkle", "tray.full.fill", "book.fill", "sparkles.rectangle.stack",
                             "info.circle.fill", "folder", "square.stack.3d.up", "slider.horizontal.3", "ellipsis.circle"},
                            32);
}

TEST(SymbolNames, LinkCopyPathAndShareDrawInBreezeAndInAdwaita)
{
    // Texts that lead with these read by their symbol, whichever theme the desktop uses.
    expectDrawnByBothThemes({"arrow.up.forward", "document.on.clipboard", "ellipsis.circle"}, 16);
}

} // namespace

namespace {

TEST(SymbolNames, RowsDrawnSideBySideAreToldApartInBreezeAndInAdwaita)
{
    // The sidebar's Recents and Activity rows lie one under the other: whichever theme the
    // desktop uses, each draws and they do not draw alike.
    const std::pair<const char *, const char *> neighbours[] = {{"clock", "clock.arrow.circlepath"}};
    for (const char *theme : {"breeze", "Adwaita"}) {
        const IconThemeLookup lookup({QString::fromLatin1(theme)});
        for (const auto &[a, b] : neighbours) {
            SCOPED_TRACE(std::string(theme) + " " + a + " / " + b);
            const QString first = lookup.iconPath(SymbolNames::themeIconName(QString::fromLatin1(a)), 16);
            const QString second = lookup.iconPath(SymbolNames::themeIconName(QString::fromLatin1(b)), 16);
            ASSERT_FALSE(first.isEmpty());
            ASSERT_FALSE(second.isEmpty());
            EXPECT_TRUE(second.contains(QLatin1Char('/') + QString::fromLatin1(theme) + QLatin1Char('/'))) << qPrintable(second);
            EXPECT_NE(first, second);
            EXPECT_NE(IconThemeLookup::render(first, 16), IconThemeLookup::render(second, 16));
        }
    }
}

} // namespace
