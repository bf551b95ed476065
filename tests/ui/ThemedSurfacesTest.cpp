/*
 * Renders themed widgets and list rows into images and compares single pixels with expected
 * colours, under themes and under the system look. Helpers place a surface or a divider on a
 * parent of known colour, so a pixel that still shows that colour was not drawn over. Row drawing
 * is called directly with a painter, without a list. The last tests put widgets below a themed
 * root, to check that switching themes gives the same picture as building under the new theme and
 * that the palette reaches the widgets inside.
 */
#include "ThemeTestSupport.h"

#include "ui/AppearanceMode.h"
#include "ui/ThemedTableRowView.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/CollapsibleSection.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/SurfaceBackground.h"
#include "ui/widgets/ThemedRoot.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtTest/QTest>

using namespace wf;
using test::ThemeServiceTest;

namespace {

using Kind = SurfaceBackground::Kind;

/// A colour close enough to an expected one (gradients and blending round).
::testing::AssertionResult near(const QColor &actual, QRgb expected, int tolerance = 2)
{
    // fromRgb drops the alpha of the expected value, and the last condition below demands an
    // opaque actual pixel, so a half-transparent result fails however well its channels match.
    const QColor want = QColor::fromRgb(expected);
    if (std::abs(actual.red() - want.red()) <= tolerance && std::abs(actual.green() - want.green()) <= tolerance
        && std::abs(actual.blue() - want.blue()) <= tolerance && actual.alpha() == 255)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not "
                                         << want.name().toStdString();
}

/// A colour laid over an opaque one.
QRgb over(const QColor &top, QRgb bottom)
{
    // Plain alpha blending for each channel: black at alpha 0.2 over white gives lround(0 * 0.2 +
    // 255 * 0.8) = 204. The result is opaque, as near() expects of a grabbed pixel.
    const double a = top.alphaF();
    const auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return qRgb(mix(top.red(), qRed(bottom)), mix(top.green(), qGreen(bottom)), mix(top.blue(), qBlue(bottom)));
}

constexpr QRgb kUnderneath = 0xffff0000; // what shows where a surface draws nothing

/// The image of a surface laid on an opaque red parent.
QImage surfaceImage(Kind kind, bool onBackdrop, QSize size = {120, 80})
{
    QWidget parent;
    parent.resize(size);
    // Without this the parent would not paint its window colour, and untouched areas could not be
    // recognised.
    parent.setAutoFillBackground(true);
    QPalette red = parent.palette();
    red.setColor(QPalette::Window, QColor::fromRgb(kUnderneath));
    parent.setPalette(red);
    // The flag goes on the parent; the surface made next takes it from there. The parent also owns
    // the surface, so returning destroys both.
    EnvironmentValues::setOnBackdrop(&parent, onBackdrop);
    auto *surface = new SurfaceBackground(kind, &parent);
    surface->setGeometry(parent.rect());
    return parent.grab().toImage();
}

class ThemedSurfacesTest : public ThemeServiceTest
{
protected:
    // Hides the base class's use(): a null id means the system look, and the appearance setting is
    // left as it is.
    void use(const char *id) { ThemeService::shared().apply(id ? std::optional(theme(id)) : std::nullopt); }
};

TEST_F(ThemedSurfacesTest, SurfacesFillAsTheThemeAndTheBackdropFlagSay)
{
    struct Case {
        const char *theme;
        Kind kind;
        bool onBackdrop;
        QRgb fill;
    } cases[] = {
        {"ciruela-light", Kind::sidebar, true, kUnderneath}, // clear: the backdrop shows through
        {"ciruela", Kind::sidebar, true, 0xff1b1427},       // a dark backdrop theme keeps its sidebar
        {"paper", Kind::sidebar, true, 0xffeaeaeb},         // no backdrop at all
        {"ciruela-light", Kind::sidebar, false, 0xffe9d7e9},
        {"nightshade", Kind::window, false, 0xff21222c},
        {"nightshade", Kind::window, true, 0xff21222c},
        {"ciruela", Kind::floating, false, 0xff322438}, // never the gradient
        {"ciruela", Kind::floating, true, 0xff322438},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.theme) + " kind " + std::to_string(int(c.kind)) + " onBackdrop "
                     + std::to_string(c.onBackdrop));
        use(c.theme);
        const QImage image = surfaceImage(c.kind, c.onBackdrop);
        // Sampled near two opposite corners and in the middle with no tolerance, so a gradient
        // could not pass as a plain fill.
        for (const QPoint at : {QPoint(1, 1), QPoint(60, 40), QPoint(118, 78)})
            EXPECT_TRUE(near(image.pixelColor(at), c.fill, 0)) << at.x() << "," << at.y();
    }
}

TEST_F(ThemedSurfacesTest, TheWindowOfABackdropThemeIsAGradientFromTopRightToBottomLeft)
{
    use("ciruela");
    // A square makes both diagonals equal, so the corners off the gradient's axis sit at its
    // midpoint.
    const QImage image = surfaceImage(Kind::window, false, {200, 200});
    EXPECT_TRUE(near(image.pixelColor(199, 0), 0xff2c1322, 3));
    EXPECT_TRUE(near(image.pixelColor(0, 199), 0xff1a1530, 3));
    // Along the other diagonal the two colours meet half way.
    const QRgb middle = qRgb((0x2c + 0x1a) / 2, (0x13 + 0x15) / 2, (0x22 + 0x30) / 2);
    // The middle works out at #231429: red (44 + 26) / 2 = 35, green (19 + 21) / 2 = 20, blue (34
    // + 48) / 2 = 41.
    EXPECT_TRUE(near(image.pixelColor(0, 0), middle, 3));
    EXPECT_TRUE(near(image.pixelColor(199, 199), middle, 3));

    QWidget host;
    host.setLayoutDirection(Qt::RightToLeft); // the trailing corner is on the left
    auto *surface = new SurfaceBackground(Kind::window, &host);
    surface->resize(200, 200);
    // Only the horizontal direction flips: the first colour moves to the top left and the second
    // to the bottom right.
    const QImage mirrored = surface->grab().toImage();
    EXPECT_TRUE(near(mirrored.pixelColor(0, 0), 0xff2c1322, 3));
    EXPECT_TRUE(near(mirrored.pixelColor(199, 199), 0xff1a1530, 3));
}

TEST_F(ThemedSurfacesTest, TheSystemLookFillsWithTheMaterialOfTheSideInForce)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), dark ? 2 : 1);
        ThemeService::shared().applyAppearance();
        const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
        ASSERT_EQ(ThemeService::shared().colorScheme(), scheme);
        // Each kind has its own entry in the system table; rgb() leaves out any alpha there, so
        // the surface has to come out opaque.
        const struct {
            Kind kind;
            SystemColor material;
        } kinds[] = {{Kind::window, SystemColors::window},
                     {Kind::sidebar, SystemColors::sidebarMaterial},
                     {Kind::floating, SystemColors::menuMaterial}};
        for (const auto &k : kinds) {
            // The backdrop flag means nothing without a theme.
            for (const bool onBackdrop : {false, true})
                EXPECT_TRUE(near(surfaceImage(k.kind, onBackdrop).pixelColor(60, 40), k.material.in(scheme).rgb(), 0));
        }
    }
}

TEST_F(ThemedSurfacesTest, ASurfaceRepaintsWhenItsBackdropFlagChanges)
{
    use("ciruela-light");
    QWidget parent;
    parent.resize(60, 40);
    auto *surface = new SurfaceBackground(Kind::sidebar, &parent);
    surface->setGeometry(parent.rect());
    parent.show();
    // The window must be on screen before the filter is installed: a hidden widget gets no paint
    // events, and the first paint should not count.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    int paints = 0;
    struct Counter : QObject {
        // A local class cannot use the function's variables, so it reaches the counter through a
        // pointer, set before the filter goes in.
        int *paints;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++*paints;
            // False lets the event go on to the surface, which still paints.
            return false;
        }
    } counter;
    counter.paints = &paints;
    surface->installEventFilter(&counter);
    EnvironmentValues::setOnBackdrop(&parent, true);
    EXPECT_TRUE(test::waitUntil([&] { return paints > 0; }, 3000));
}

/// A divider laid on an opaque white parent, sampled in its line.
QColor dividerPixel(Qt::Orientation orientation)
{
    QWidget parent;
    parent.resize(40, 40);
    parent.setAutoFillBackground(true);
    QPalette white = parent.palette();
    white.setColor(QPalette::Window, Qt::white);
    parent.setPalette(white);
    // A horizontal line belongs in a vertical layout, and the other way round. The cast gives both
    // branches a common type, which the conditional operator needs.
    QBoxLayout *layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout *>(new QVBoxLayout(&parent))
                                                       : new QHBoxLayout(&parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *divider = new Divider(orientation, &parent);
    // Stretches on both sides take up the spare room, so the divider keeps its own thickness in
    // the middle.
    layout->addStretch();
    layout->addWidget(divider);
    layout->addStretch();
    // The parent is never shown, so the layout is run by hand; otherwise geometry() below would
    // not be valid yet.
    layout->activate();
    const QRect line = divider->geometry();
    EXPECT_EQ(orientation == Qt::Horizontal ? line.height() : line.width(), 1);
    EXPECT_EQ(orientation == Qt::Horizontal ? line.width() : line.height(), 40);
    return parent.grab().toImage().pixelColor(line.center());
}

TEST_F(ThemedSurfacesTest, ADividerIsOnePixelInTheSeparatorColour)
{
    const struct {
        const char *theme;
        QRgb line;
    } cases[] = {
        {"nightshade", 0xff41434d},
        {"paper", 0xffe1e1e2},
        {nullptr, over(SystemColors::separator.in(ColorScheme::light), 0xffffffff)},
    };
    // Fixes the system look to the light side, which is the side the last case blends its
    // separator for.
    defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.theme ? c.theme : "system look");
        use(c.theme);
        ThemeService::shared().applyAppearance();
        for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical})
            EXPECT_TRUE(near(dividerPixel(orientation), c.line, 1));
    }
}

// --- rows -------------------------------------------------------------------------------------

constexpr QRgb kTableBackground = 0xffffffff;

/// One row of 200 × 24 drawn as the list draws it: the selection for a selected row, else the
/// background.
QImage rowImage(const ThemedTableRowView::Row &row, bool selected, const QPalette &palette = QPalette())
{
    QImage image(200, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(kTableBackground);
    QPainter painter(&image);
    if (selected)
        ThemedTableRowView::drawSelection(painter, row, palette);
    else
        ThemedTableRowView::drawBackground(painter, row, palette);
    // Finishes painting before the image is returned, as the painter is still in scope at that
    // point.
    painter.end();
    return image;
}

/// Checks the inset rounded shape: filled between 10 px from either side, untouched outside
/// that and in the rounded corners.
void expectInsetShape(const QImage &image, QRgb fill)
{
    // In a 200 pixel row the shape covers x from 10 to 189, so 11 and 188 are just inside. With a
    // 5 pixel radius the left corner ends at x = 15, where the top edge is already full.
    EXPECT_TRUE(near(image.pixelColor(100, 12), fill, 1)) << "middle";
    EXPECT_TRUE(near(image.pixelColor(11, 12), fill, 1)) << "just inside the left inset";
    EXPECT_TRUE(near(image.pixelColor(188, 12), fill, 1)) << "just inside the right inset";
    EXPECT_TRUE(near(image.pixelColor(15, 0), fill, 1)) << "top edge past the corner";
    // 9 and 190 are the first columns outside. For the corners checked after that, the limit is
    // half way between the fill and the white background: a fill of #f4f4f4 has lightness 244, so
    // a corner pixel needs more than 244 + (255 - 244) / 2 = 249.
    for (const QPoint outside : {QPoint(9, 12), QPoint(190, 12), QPoint(0, 0), QPoint(199, 23)})
        EXPECT_TRUE(near(image.pixelColor(outside), kTableBackground, 0)) << outside.x() << "," << outside.y();
    // Radius 5: the very corner pixels stay (nearly) clear.
    for (const QPoint corner : {QPoint(10, 0), QPoint(189, 0), QPoint(10, 23), QPoint(189, 23)})
        EXPECT_GT(image.pixelColor(corner).lightness(), QColor::fromRgb(fill).lightness()
                                                            + (QColor::fromRgb(kTableBackground).lightness()
                                                               - QColor::fromRgb(fill).lightness()) / 2)
            << corner.x() << "," << corner.y();
}

TEST_F(ThemedSurfacesTest, RowsDrawInsetRoundedSelectionsAndStripesOnOddRowsOnly)
{
    const QRectF rect(0, 0, 200, 24);
    struct Case {
        const char *name;
        const char *theme;
        // The values are the rectangle, the row number, whether it is a group row and whether it
        // has focus. Row number -1 draws no stripe although it is odd.
        ThemedTableRowView::Row row;
        bool selected;
        std::optional<QRgb> fill; // none: the row draws nothing
    } cases[] = {
        {"row 0", "paper", {rect, 0, false, false}, false, std::nullopt},
        {"row 1", "paper", {rect, 1, false, false}, false, 0xfff4f4f4},
        {"row 3", "nightshade", {rect, 3, false, true}, false, 0xff30323e},
        {"row 2", "nightshade", {rect, 2, false, true}, false, std::nullopt},
        {"group row 1", "paper", {rect, 1, true, false}, false, std::nullopt},
        {"unknown row", "paper", {rect, -1, false, false}, false, std::nullopt},
        {"selected, focused", "paper", {rect, 0, false, true}, true, 0xff3c71e3},
        {"selected, unfocused", "paper", {rect, 1, false, false}, true, 0xffe5e5e6},
        {"selected, focused", "nightshade", {rect, 4, false, true}, true, 0xffbd93f9},
        {"selected, unfocused", "nightshade", {rect, 4, false, false}, true, 0xff44475a},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.theme) + ", " + c.name);
        use(c.theme);
        const QImage image = rowImage(c.row, c.selected);
        if (c.fill) {
            expectInsetShape(image, *c.fill);
        } else {
            for (const QPoint at : {QPoint(100, 12), QPoint(15, 0), QPoint(5, 5)})
                EXPECT_TRUE(near(image.pixelColor(at), kTableBackground, 0));
        }
    }
}

TEST_F(ThemedSurfacesTest, UnderTheSystemLookRowsTakeThePalettesHighlightAndAlternateBase)
{
    use(nullptr);
    // Three pure colours, so a pixel tells which role was used: active highlight for a focused
    // selection, inactive highlight for an unfocused one, alternate base for a stripe.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0xff0000));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x00ff00));
    palette.setColor(QPalette::AlternateBase, QColor(0x0000ff));
    const QRectF rect(0, 0, 200, 24);
    expectInsetShape(rowImage({rect, 2, false, true}, true, palette), 0xffff0000);
    expectInsetShape(rowImage({rect, 2, false, false}, true, palette), 0xff00ff00);
    expectInsetShape(rowImage({rect, 1, false, true}, false, palette), 0xff0000ff);
    for (const ThemedTableRowView::Row row : {ThemedTableRowView::Row{rect, 0, false, true},
                                              ThemedTableRowView::Row{rect, 1, true, true}})
        EXPECT_TRUE(near(rowImage(row, false, palette).pixelColor(100, 12), kTableBackground, 0));
}

// --- the root ---------------------------------------------------------------------------------

/// A small window: a themed root over a window surface with text, a divider, a section and a
/// segmented control.
struct SmallWindow {
    explicit SmallWindow(bool rebuildsOnChange)
    {
        auto *surface = new SurfaceBackground(Kind::window);
        auto *layout = new QVBoxLayout(surface);
        layout->addWidget(new QLabel(QStringLiteral("Recent files")));
        layout->addWidget(new Divider);
        layout->addWidget(new CollapsibleSection(QStringLiteral("recent"), QStringLiteral("clock.fill"),
                                                 QStringLiteral("Recent"), 5, QStringLiteral("Wrenfold.test.recent"),
                                                 new QLabel(QStringLiteral("notes.txt"))));
        layout->addWidget(new CapsuleSegments({1, 2}, 1, [](const QVariant &v) { return v.toString(); }));
        layout->addWidget(new QPushButton(QStringLiteral("Open")));
        root = new ThemedRoot(surface, rebuildsOnChange, &window);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(root);
        window.resize(260, 200);
        window.show();
        // Google Test's ASSERT macros cannot be used in a constructor, so a failure here is
        // recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QImage image()
    {
        // Lets pending layout and repaint requests finish before the grab, so the picture shows
        // the settled state.
        QCoreApplication::processEvents();
        return window.grab().toImage();
    }
    QList<QWidget *> widgets() const { return window.findChildren<QWidget *>(); }

    QWidget window;
    ThemedRoot *root;
};

TEST_F(ThemedSurfacesTest, AWindowSwitchedToAThemeLooksLikeOneBuiltUnderIt)
{
    for (const bool rebuilds : {true, false}) {
        SCOPED_TRACE(rebuilds ? "rebuilds on change" : "keeps its views");
        use("paper");
        SmallWindow switched(rebuilds);
        const QImage underPaper = switched.image();
        // Compared by pointer afterwards: the list is equal only if no widget was replaced, added
        // or reordered, and this must hold for both settings of the flag.
        const QList<QWidget *> before = switched.widgets();

        use("nightshade");
        const QImage afterSwitch = switched.image();
        EXPECT_EQ(switched.widgets(), before) << "the same widgets, recoloured";
        EXPECT_NE(afterSwitch, underPaper);

        // Same size and contents as the switched window but never seen under paper, so the two
        // pictures should match in each pixel.
        SmallWindow built(rebuilds);
        const QImage fresh = built.image();
        EXPECT_EQ(afterSwitch, fresh);
        // The check above does not stop the test, so on a mismatch both pictures can be saved for
        // comparison.
        if (afterSwitch != fresh) {
            afterSwitch.save(QStringLiteral("/tmp/themed-root-switched.png"));
            fresh.save(QStringLiteral("/tmp/themed-root-fresh.png"));
        }
        use(nullptr);
    }
}

TEST_F(ThemedSurfacesTest, TheRootGivesTheThemesTextAccentAndTintToEverythingBelowIt)
{
    use("nightshade");
    auto *label = new QLabel(QStringLiteral("name"));
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->addWidget(label);
    ThemedRoot root(inner, false);
    // Reading through the optional needs a theme in force, which use() has just set. The copy
    // keeps nightshade's values.
    const ThemeColors colors = *ThemeService::shared().colors();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), colors.text);
    EXPECT_EQ(label->palette().color(QPalette::Text), colors.text);
    EXPECT_EQ(label->palette().color(QPalette::PlaceholderText), colors.textTertiary);
    EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText), colors.textTertiary);
    EXPECT_EQ(label->palette().color(QPalette::Highlight), colors.accent);
    EXPECT_EQ(label->palette().color(QPalette::Link), colors.accent);
    EXPECT_EQ(label->palette().color(QPalette::HighlightedText), colors.onAccent);

    use("paper");
    // The root was told not to rebuild, and the same label must still get the new colours.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), ThemeService::shared().colors()->text);

    // Back to the system look: the application's palette again, for every role.
    use(nullptr);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Highlight, QPalette::PlaceholderText})
        EXPECT_EQ(label->palette().color(role), QApplication::palette().color(role)) << role;
}

} // namespace
