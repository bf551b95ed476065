// The sidebar editor's building blocks: the chips' line breaking and layout, the card, the row,
// the chip, the eye, the minus and the label, and how they look on either side.

#include "sidebar/widgets/SidebarEditorControls.h"

#include "model/icons/FileIcons.h"
#include "platform/Paths.h"
#include "sidebar/FileIconLookup.h"
#include "sidebar/SidebarMetrics.h"
#include "ui/ControlColors.h"
#include "ui/widgets/FlowLayout.h"

#include "support/SidebarRecords.h"
#include "support/TestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

struct ChipsCase {
    const char *name;
    QList<QSize> sizes;
    std::optional<int> width;
    QList<QList<int>> rows;
    QSize size;
    QList<QPoint> positions;
};

QList<ChipsCase> chipsCases()
{
    const QSize chip(60, 26);
    return {
        {"no chips", {}, 120, {}, QSize(120, 0), {}},
        {"one chip with no width", {chip}, std::nullopt, {{0}}, QSize(60, 26), {QPoint(0, 0)}},
        {"three in 132: two and one", {chip, chip, chip}, 132, {{0, 1}, {2}}, QSize(132, 58),
         {QPoint(0, 0), QPoint(66, 0), QPoint(0, 32)}},
        {"three in 192: an exact fit stays", {chip, chip, chip}, 192, {{0, 1, 2}}, QSize(192, 26),
         {QPoint(0, 0), QPoint(66, 0), QPoint(132, 0)}},
        {"a chip wider than the width sits alone", {chip, QSize(250, 26), chip}, 200, {{0}, {1}, {2}}, QSize(200, 90),
         {QPoint(0, 0), QPoint(0, 32), QPoint(0, 64)}},
        {"no width at all: one line", {chip, chip, chip}, std::nullopt, {{0, 1, 2}}, QSize(192, 26),
         {QPoint(0, 0), QPoint(66, 0), QPoint(132, 0)}},
        {"mixed heights: tops aligned, the line as tall as its tallest", {QSize(60, 20), QSize(60, 40), chip}, 130,
         {{0, 1}, {2}}, QSize(130, 72), {QPoint(0, 0), QPoint(66, 0), QPoint(0, 46)}},
    };
}

TEST(HiddenSectionChips, LineBreaking)
{
    for (const ChipsCase &c : chipsCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlowLayout::lines(c.sizes, c.width, 6), c.rows);
        EXPECT_EQ(FlowLayout::size(c.sizes, c.width, 6, 6), c.size);
        EXPECT_EQ(FlowLayout::positions(c.sizes, c.width, 6, 6), c.positions);
    }
}

TEST(HiddenSectionChips, TheLayoutPlacesRealWidgets)
{
    for (const ChipsCase &c : chipsCases()) {
        if (!c.width)
            continue;
        SCOPED_TRACE(c.name);
        QWidget host;
        auto *layout = new FlowLayout(&host, 6, 6);
        QList<QWidget *> chips;
        for (const QSize &size : c.sizes) {
            auto *chip = new QWidget(&host);
            chip->setFixedSize(size);
            layout->addWidget(chip);
            chips << chip;
        }
        EXPECT_TRUE(layout->hasHeightForWidth());
        EXPECT_EQ(layout->heightForWidth(*c.width), c.size.height());
        layout->setGeometry(QRect(0, 0, *c.width, c.size.height()));
        for (int i = 0; i < int(chips.size()); ++i)
            EXPECT_EQ(chips.at(i)->geometry(), QRect(c.positions.at(i), c.sizes.at(i))) << "chip " << i;
    }
}

class SidebarEditorControlsTest : public ThemeServiceTest
{
protected:
    static QImage shot(QWidget &widget)
    {
        widget.ensurePolished();
        return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    static bool near(QColor a, QColor b, int tolerance = 12)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
               && std::abs(a.blue() - b.blue()) <= tolerance;
    }
};

TEST_F(SidebarEditorControlsTest, CardFillFollowsTheSide)
{
    use(std::nullopt, ColorScheme::light);
    EXPECT_EQ(cardFill(), QColor(Qt::white));
    use(std::nullopt, ColorScheme::dark);
    EXPECT_EQ(cardFill(), QColor(255, 255, 255, int(0.08 * 255)));
    // A card made on one side draws the other after a switch, without being made again.
    use(std::nullopt, ColorScheme::light);
    SidebarEditorCard card;
    card.resize(200, 60);
    const QColor lightPixel = shot(card).pixelColor(100, 30);
    use(std::nullopt, ColorScheme::dark);
    const QColor darkPixel = shot(card).pixelColor(100, 30);
    EXPECT_TRUE(near(lightPixel, Qt::white));
    EXPECT_FALSE(near(darkPixel, Qt::white));
}

TEST_F(SidebarEditorControlsTest, CardBorderAndInsertionLine)
{
    use(std::nullopt);
    SidebarEditorCard card;
    card.resize(200, 60);
    const int middle = int(card.cardRect().center().y());
    const QColor accent = ControlColors::accent();
    EXPECT_TRUE(near(shot(card).pixelColor(1, middle), Qt::white, 20)) << "the border at alpha 0";
    card.setHighlighted(true);
    const QColor border = shot(card).pixelColor(1, middle);
    EXPECT_FALSE(near(border, Qt::white, 20)) << "the accent at 55 %";
    EXPECT_LT(border.blue() - border.red(), accent.blue() - accent.red() + 1);
    card.setInsertionAbove(true);
    const QImage lined = shot(card);
    for (const int x : {3, 100, 196})
        EXPECT_TRUE(near(lined.pixelColor(x, 1), accent)) << "the line across the full width, at " << x;
    EXPECT_FALSE(near(lined.pixelColor(100, 3), accent)) << "it ends 3 px above the card";
}

TEST_F(SidebarEditorControlsTest, RowsLineUpDimAndElide)
{
    use(std::nullopt);
    const auto label = [](const QString &text) {
        auto *l = new QLabel(text);
        l->setMinimumWidth(0);
        return l;
    };
    SidebarEditorRow withHandle(true, false, false, label(QStringLiteral("Documents")), new EyeToggle(true));
    SidebarEditorRow without(false, false, false, label(QStringLiteral("Documents")), new EyeToggle(true));
    for (SidebarEditorRow *row : {&withHandle, &without}) {
        row->resize(240, 30);
        row->show();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(withHandle.label()->x(), without.label()->x()) << "labels line up with and without a handle";
    EXPECT_GE(withHandle.height(), SidebarEditorRow::kMinimumHeight);

    SidebarEditorRow dimmed(true, true, false, label(QStringLiteral("Music")), new EyeToggle(false));
    const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(dimmed.label()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.4);
    EXPECT_EQ(dimmed.trailing()->graphicsEffect(), nullptr) << "the control stays at full strength";

    SidebarEditorRow lined(false, false, true, label(QStringLiteral("x")), new EyeToggle(true));
    lined.resize(240, 30);
    const QImage image = shot(lined);
    EXPECT_TRUE(near(image.pixelColor(120, 0), ControlColors::accent())) << "the row's line at its top edge";
    EXPECT_FALSE(near(image.pixelColor(5, 0), ControlColors::accent())) << "inset 10";

    // A long name gives way; the control keeps its size.
    SidebarItem item = sidebarItem(QStringLiteral("documents"), QStringLiteral("A very long folder name that cannot fit"), {});
    item.icon = SidebarItem::Symbol{QStringLiteral("doc"), {}};
    SidebarEditorRow narrow(true, false, false, new SidebarEditorLabel(item), new EyeToggle(true));
    narrow.resize(120, 30);
    narrow.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(narrow.trailing()->size(), QSize(26, 22));
    EXPECT_LE(narrow.label()->geometry().right(), narrow.trailing()->x());
}

TEST_F(SidebarEditorControlsTest, ChipEyeAndMinus)
{
    use(std::nullopt);
    int shown = 0;
    HiddenSectionChip chip(QStringLiteral("smart"), QStringLiteral("Saved Searches"), [&shown] { ++shown; });
    EXPECT_EQ(chip.objectName(), QStringLiteral("sidebarEditor.add.smart"));
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("Show Saved Searches"));
    EXPECT_EQ(chip.sizeHint().height(), HiddenSectionChip::kHeight);
    chip.click();
    EXPECT_EQ(shown, 1);

    EyeToggle eye(true);
    bool bound = true;
    QObject::connect(&eye, &QAbstractButton::toggled, [&bound](bool on) { bound = on; });
    EXPECT_EQ(eye.symbol(), QStringLiteral("eye"));
    EXPECT_EQ(eye.symbolColor(), ControlColors::secondary());
    EXPECT_EQ(eye.toolTip(), QStringLiteral("Hide from the sidebar"));
    EXPECT_TRUE(eye.isCheckable());
    eye.click();
    EXPECT_FALSE(bound) << "one click flips it once";
    EXPECT_EQ(eye.symbol(), QStringLiteral("eye.slash"));
    EXPECT_EQ(eye.symbolColor(), ControlColors::tertiary());
    EXPECT_EQ(eye.toolTip(), QStringLiteral("Show in the sidebar"));
    EXPECT_EQ(eye.accessibleName(), eye.toolTip());

    int removed = 0;
    MinusButton minus(QStringLiteral("Remove from Favorites"), [&removed] { ++removed; });
    EXPECT_EQ(minus.toolTip(), QStringLiteral("Remove from Favorites"));
    EXPECT_EQ(minus.accessibleName(), QStringLiteral("Remove from Favorites"));
    minus.click();
    EXPECT_EQ(removed, 1);
}

TEST_F(SidebarEditorControlsTest, LabelIconsAtEachSizeAndNeverMadeOnTheGuiThread)
{
    use(std::nullopt);
    const SidebarEditorLabel::Metrics small = SidebarEditorLabel::metricsFor(SidebarIconSize::small);
    const SidebarEditorLabel::Metrics medium = SidebarEditorLabel::metricsFor(SidebarIconSize::medium);
    const SidebarEditorLabel::Metrics large = SidebarEditorLabel::metricsFor(SidebarIconSize::large);
    EXPECT_EQ((std::vector<double>{small.iconFrame, small.symbol, small.name}), (std::vector<double>{16, 12, 11}));
    EXPECT_EQ((std::vector<double>{medium.iconFrame, medium.symbol, medium.name}), (std::vector<double>{18, 15, 13}));
    EXPECT_EQ((std::vector<double>{large.iconFrame, large.symbol, large.name}), (std::vector<double>{24, 18, 15}));

    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("pinned"));
    FileIcons::clearAll();
    QMutex mutex;
    bool onGuiThread = false;
    setFileIconMakerForTesting([&](const QUrl &url, bool resolve, std::optional<bool> isDirectory) {
        {
            const QMutexLocker lock(&mutex);
            onGuiThread = onGuiThread || QThread::currentThread() == QCoreApplication::instance()->thread();
        }
        return FileIcons::makeIcon(url, resolve, isDirectory);
    });
    SidebarItem item = sidebarItem(QStringLiteral("pin:") + folder, QStringLiteral("pinned"), platform::fileUrl(folder));
    item.icon = SidebarItem::System{};
    SidebarEditorLabel label(item);
    EXPECT_FALSE(label.hasFileIcon()) << "an empty frame first";
    EXPECT_TRUE(waitUntil([&] { return label.hasFileIcon(); }));
    EXPECT_FALSE(onGuiThread);
    SidebarEditorLabel cached(item);
    EXPECT_TRUE(cached.hasFileIcon()) << "from the cache at once";
    setFileIconMakerForTesting({});
}

TEST_F(SidebarEditorControlsTest, Look)
{
    const QString out = qEnvironmentVariable("WF_LOOK_DIR");
    for (const auto &[name, themeID, side] : {std::tuple{"light", std::optional<const char *>(), ColorScheme::light},
                                              std::tuple{"dark", std::optional<const char *>(), ColorScheme::dark},
                                              std::tuple{"palette", std::optional<const char *>("nightshade"), ColorScheme::dark}}) {
        use(themeID, side);
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, side == ColorScheme::dark ? QColor(40, 40, 44) : QColor(236, 236, 236));
        host.setPalette(palette);
        auto *column = new QVBoxLayout(&host);
        auto *card = new SidebarEditorCard(&host);
        card->setInsertionAbove(true);
        for (const auto &[id, title, hidden] : {std::tuple{"home", "root", false}, std::tuple{"music", "Music", true}}) {
            SidebarItem item = sidebarItem(QLatin1String(id), QLatin1String(title), {});
            item.icon = SidebarItem::Symbol{QStringLiteral("person.crop.circle"), {}};
            card->contentLayout()->addWidget(new SidebarEditorRow(true, hidden, false, new SidebarEditorLabel(item), new EyeToggle(!hidden)));
        }
        column->addWidget(card);
        auto *chips = new QWidget(&host);
        auto *flow = new FlowLayout(chips, 6, 6);
        for (const char *title : {"Saved Searches", "Projects", "Cloud"})
            flow->addWidget(new HiddenSectionChip(QLatin1String(title), QLatin1String(title), {}));
        column->addWidget(chips);
        host.resize(260, 200);
        host.show();
        QCoreApplication::processEvents();
        if (!out.isEmpty())
            host.grab().save(QStringLiteral("%1/editor-controls-%2.png").arg(out, QLatin1String(name)));
        EXPECT_GT(card->height(), 2 * SidebarEditorRow::kMinimumHeight);
    }
}

} // namespace
} // namespace wf::test
