/*
 * Paints a small widget from the theme service, grabs it under two themes and the light system
 * look, and saves each picture as a PNG. One widget serves for all cases and reads its colours
 * inside paintEvent, so a grab after a theme change shows whether painting follows the service.
 * Two pixels are checked per picture: one of the content background and one of the gray tag dot.
 */
#include "ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

using namespace wf;
using test::ThemeServiceTest;
using TagColor = wf::TagColor;

namespace {

/// A small list-like surface that reads every colour from the theme service while it paints,
/// as the app's views do.
class Swatch : public QWidget
{
public:
    Swatch() { resize(220, 132); }

    // The bar and five rows take 24 + 5 * 20 = 124 of the 132 pixels, leaving a strip of bare
    // content at the bottom.
    static constexpr int kBar = 24;
    static constexpr int kRow = 20;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const std::optional<ThemeColors> colors = ThemeService::shared().colors();
        const QColor text = colors ? colors->text : palette().color(QPalette::WindowText);
        const QColor accent = colors ? colors->accent : palette().color(QPalette::Highlight);
        painter.fillRect(QRect(0, 0, width(), kBar), ThemeService::windowStyle());
        painter.fillRect(QRect(0, kBar, width(), height() - kBar), ThemeService::contentColor());
        // Drawn after both fills, on the last line of the bar (y = 23).
        painter.fillRect(QRect(0, kBar - 1, width(), 1), ThemeService::separatorColor());
        for (int row = 0; row < 5; ++row) {
            const QRect line(0, kBar + row * kRow, width(), kRow);
            if (row % 2 == 1)
                painter.fillRect(line, ThemeService::alternateRowColor());
            if (row == 2)
                painter.fillRect(line.adjusted(4, 1, -4, -1), accent);
            // onAccent exists only while a theme is in force, so under the system look row 2 keeps
            // the ordinary text colour.
            painter.setPen(row == 2 && colors ? colors->onAccent : text);
            painter.drawText(line.adjusted(10, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Folder %1").arg(row + 1));
        }
        painter.setRenderHint(QPainter::Antialiasing);
        int x = 10;
        for (const TagColor tag : {TagColor::red, TagColor::orange, TagColor::yellow, TagColor::green, TagColor::blue,
                                   TagColor::purple, TagColor::gray}) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemeService::tagColor(tag));
            painter.drawEllipse(QRectF(x, 6, 12, 12));
            x += 16;
        }
        painter.setBrush(ThemeService::controlStyle());
        painter.drawRoundedRect(QRectF(width() - 52, 4, 44, 16), 8, 8);
    }
};

TEST_F(ThemeServiceTest, ASurfacePaintedFromTheServiceFollowsTheTheme)
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/theme");
    QDir().mkpath(folder);
    struct Case {
        const char *name;
        std::optional<const char *> theme;
        QColor content;
        QColor tagGray;
    };
    desktop.dark = false;
    const Case cases[] = {
        {"nightshade", "nightshade", QColor(0x282a36), QColor(0x6272a4)},
        {"paper", "paper", QColor(0xfafafa), QColor(0xa0a1a7)},
        {"system-light", std::nullopt, SystemColors::textBackground.in(ColorScheme::light),
         SystemColors::gray.in(ColorScheme::light)},
    };
    Swatch swatch;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThemeService::shared().apply(c.theme ? AppTheme::named(QLatin1String(*c.theme)) : std::nullopt);
        const QImage shot = swatch.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/%1.png").arg(QLatin1String(c.name))));
        // 24 + 10 = 34 is the middle of row 0, which has neither stripe nor accent; two pixels
        // from the right edge the text is out of the way.
        const int body = Swatch::kBar + Swatch::kRow / 2;
        EXPECT_EQ(shot.pixelColor(shot.width() - 2, body), c.content) << "the content colour, read while painting";
        // Gray is the seventh dot: it starts at 10 + 6 * 16 = 106, and its centre is 6 further on,
        // at (112, 12).
        EXPECT_EQ(shot.pixelColor(10 + 6 * 16 + 6, 12), c.tagGray);
    }
}

} // namespace
