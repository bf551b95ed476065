#include "platform/SymbolNames.h"

#include "platform/IconThemeLookup.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

using namespace wf::platform;

namespace {

TEST(SymbolNames, EveryMappedSymbolDrawsFromTheInstalledThemes)
{
    const QStringList symbols = SymbolNames::knownSymbols();
    EXPECT_EQ(symbols.size(), 263);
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
