#include "ui/ThemeService.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <gtest/gtest.h>

using namespace wf;
using TagColor = FileContextMenuModel::TagColor;

namespace {

/// Sets the application palette for one test and puts the old one back.
class PaletteScope
{
public:
    explicit PaletteScope(const QColor &window) : m_saved(QGuiApplication::palette())
    {
        QPalette palette = m_saved;
        palette.setColor(QPalette::Window, window);
        QGuiApplication::setPalette(palette);
    }
    ~PaletteScope() { QGuiApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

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

} // namespace
