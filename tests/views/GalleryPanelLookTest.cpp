// The gallery info panel's pieces draw in the look in force: the system look and a theme's
// palette, on both sides.

#include "ui/ThemeTestSupport.h"

#include "model/FileItemReader.h"
#include "ui/ControlColors.h"
#include "views/widgets/GalleryInfoPanel.h"
#include "views/widgets/GalleryPanelComponents.h"

#include <QtWidgets/QLabel>

using namespace wf;
using namespace wf::test;

namespace {

class GalleryPanelLook : public ThemeServiceTest
{
protected:
    TempTree tree;
};

/// The colour most used in `image` among pixels that are not fully transparent.
QColor dominant(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgba(best);
}

} // namespace

TEST_F(GalleryPanelLook, PiecesFollowTheSystemLookAndAThemesPalette)
{
    const QString file = tree.file(QStringLiteral("a.txt"), "x");
    const std::optional<const char *> looks[] = {std::nullopt, "paper"};
    for (const std::optional<const char *> look : looks)
        for (const ColorScheme side : {ColorScheme::light, ColorScheme::dark}) {
            use(look, side);
            const std::string name = std::string(look ? *look : "system") + (side == ColorScheme::dark ? " dark" : " light");
            SectionHeader header(QStringLiteral("Tags"), std::nullopt, {});
            const QLabel *title = header.findChild<QLabel *>();
            EXPECT_EQ(title->palette().color(QPalette::WindowText), ControlColors::secondary()) << name;
            TagPill pill(QStringLiteral("Work"));
            pill.resize(pill.sizeHint());
            const QColor fill = dominant(pill.grab().toImage());
            const QColor ink = ControlColors::primary();
            // The pill's fill is the ink at 0.07: lighter than the ink on the light side, darker on the dark.
            EXPECT_NE(fill.rgb(), ink.rgb()) << name;
            GalleryInfoPanel panel(*FileItemReader::fromUrl(QUrl::fromLocalFile(file)), nullptr);
            panel.resize(300, 600);
            EXPECT_FALSE(panel.grab().toImage().isNull()) << name;
        }
}
