/*
 * Checks pill buttons, chips, panels and their shadows, mostly by drawing them and reading pixels
 * back. A typical test selects a look through the shared ThemeService, puts a control on the grey
 * Host, grabs an image and compares a sampled pixel with the expected colour composited over what
 * lies behind it. The look has to be selected before colours are read, since ControlColors and
 * ThemeService answer for the current one. Shadows are compared as whole images, and two tests
 * also save pictures to a folder under the build directory.
 */
#include "PixelTestSupport.h"
#include "ThemeTestSupport.h"

#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"
#include "ui/widgets/CapsuleIconButton.h"
#include "ui/widgets/FloatingSurface.h"
#include "ui/widgets/GlassChip.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/PillButton.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QDir>
#include <QtGui/QEnterEvent>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtCore/QVariantAnimation>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <tuple>

namespace wf::test {
namespace {

// Mid grey leaves room on both sides: a translucent black fill darkens it and a translucent white
// one lightens it, so either shows in a sampled pixel. On a black or white backdrop one of them
// would vanish.
const QColor kBackground(0x80, 0x80, 0x80);

/// An opaque grey backdrop holding one control at (10, 10).
struct Host {
    // Controls are created as children of this widget, so they are deleted with the Host at the
    // end of each case or test.
    QWidget widget;
    Host()
    {
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, kBackground);
        widget.setPalette(palette);
        widget.resize(260, 120);
    }
    // Grabs the widget with its children, so the samples include the backdrop. The tests use
    // widget coordinates as pixel positions, which agree while the device pixel ratio is 1.
    QImage shot() { return widget.grab().toImage(); }
};

// Sends the enter event straight to the control, so the result does not depend on where the real
// pointer is. A fade needs time to run after this returns, so a caller that wants the full hover
// look has to wait.
void hover(QWidget *control)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(control, &enter);
}

enum class State { rest, hovered, pressed, disabled, disabledPressed, active };

class PillsAndSurfacesTest : public ThemeServiceTest
{
protected:
    // The path is joined at compile time, so WF_BINARY_DIR must be a string literal. mkpath also
    // creates missing parents and succeeds when the folder exists, so tests can call this in any
    // order.
    static QString reviewFolder()
    {
        const QString folder = QStringLiteral(WF_BINARY_DIR "/review/pills");
        QDir().mkpath(folder);
        return folder;
    }
};

TEST_F(PillsAndSurfacesTest, ControlsFillWithTheColourAndOpacityOfTheirLookAndState)
{
    // One control in one look and state. An empty theme stands for the system colours of the given
    // side. Both make and fill are functions because the table is built before any row's look is
    // selected; a colour stored directly would belong to whichever look was current at that
    // moment.
    struct Case {
        const char *name;
        std::optional<const char *> theme;
        ColorScheme side;
        std::function<QWidget *(QWidget *)> make;
        State state;
        std::function<QColor()> fill; ///< the fill with its opacity, read under the case's look
    };
    auto pill = [](PillButton::Style style) {
        return [style](QWidget *parent) -> QWidget * { return new PillButton(QStringLiteral("Go"), style, parent); };
    };
    auto styled = [](PillButtonStyle style) {
        return [style](QWidget *parent) -> QWidget * { return new PillStyleButton(QStringLiteral("Go"), style, parent); };
    };
    auto glass = [](GlassPillButton::Options options) {
        return [options](QWidget *parent) -> QWidget * { return new GlassPillButton(QStringLiteral("Go"), options, parent); };
    };
    auto icon = [](QWidget *parent) -> QWidget * { return new CapsuleIconButton(QStringLiteral("star.fill"), parent); };
    using CC = std::function<QColor()>;
    auto at = [](CC color, double opacity) -> CC { return [color, opacity] { return ControlColors::withOpacity(color(), opacity); }; };
    const CC primary = [] { return ControlColors::primary(); };
    const CC themeColors = [] { return QColor(); };
    Q_UNUSED(themeColors);
    const CC accent = [] { return ControlColors::accent(); };
    const CC selection = [] { return ControlColors::selection(); };
    const CC red = [] { return ControlColors::systemRed(); };
    const CC inactive = [] { return ControlColors::selectionInactive(); };
    const CC content = [] { return ControlColors::content(); };
    const QColor plum(0x7f, 0x3f, 0xbf);
    const CC plumColor = [plum] { return plum; };

    // Reading a row: "style quiet chip, system dark" builds a default PillStyleButton, and its
    // fill must be the primary colour at 0.12, twice the 0.06 of the light side. Rows in different
    // looks check that themes reach the fill, and the destructive rows that they do not.
    const Case cases[] = {
        {"PillButton prominent, system light", std::nullopt, ColorScheme::light, pill(PillButton::Style::prominent), State::rest, at(accent, 1)},
        {"PillButton prominent hovered, nightshade", "nightshade", ColorScheme::dark, pill(PillButton::Style::prominent), State::hovered, at(accent, 0.85)},
        {"PillButton secondary, system dark", std::nullopt, ColorScheme::dark, pill(PillButton::Style::secondary), State::rest, at(inactive, 0.5)},
        {"PillButton secondary hovered, paper", "paper", ColorScheme::light, pill(PillButton::Style::secondary), State::hovered, at(inactive, 0.7)},
        {"PillButton destructive, nightshade: red whatever the theme", "nightshade", ColorScheme::dark, pill(PillButton::Style::destructive), State::rest, at(red, 0.12)},
        {"PillButton destructive hovered, system light", std::nullopt, ColorScheme::light, pill(PillButton::Style::destructive), State::hovered, at(red, 0.18)},
        {"PillButton draws no disabled look", std::nullopt, ColorScheme::light, pill(PillButton::Style::prominent), State::disabled, at(accent, 1)},

        {"style prominent, system light", std::nullopt, ColorScheme::light, styled({.prominent = true}), State::rest, at(selection, 1)},
        {"style prominent, paper", "paper", ColorScheme::light, styled({.prominent = true}), State::rest, at(selection, 1)},
        {"style prominent with a colour", "nightshade", ColorScheme::dark, styled({.prominent = true, .color = plum}), State::rest, at(plumColor, 1)},
        {"style prominent pressed", std::nullopt, ColorScheme::light, styled({.prominent = true}), State::pressed, at(selection, 0.75)},
        {"style prominent disabled", std::nullopt, ColorScheme::light, styled({.prominent = true}), State::disabled, at(selection, 0.45)},
        {"style disabled stays at 0.45 while pressed", std::nullopt, ColorScheme::light, styled({.prominent = true}), State::disabledPressed, at(selection, 0.45)},
        {"style quiet chip, system light: 0.06", std::nullopt, ColorScheme::light, styled({}), State::rest, at(primary, 0.06)},
        {"style quiet chip, system dark: 0.12", std::nullopt, ColorScheme::dark, styled({}), State::rest, at(primary, 0.12)},
        {"style quiet chip, nightshade", "nightshade", ColorScheme::dark, styled({.compact = true}), State::rest, at(primary, 0.12)},
        {"style quiet chip, paper", "paper", ColorScheme::light, styled({.compact = true}), State::rest, at(primary, 0.06)},
        {"style in a row, system dark", std::nullopt, ColorScheme::dark, styled({.inRow = true}), State::rest, at(content, 1)},
        {"style in a row ignores prominent and colour, paper", "paper", ColorScheme::light, styled({.prominent = true, .color = plum, .inRow = true}), State::rest, at(content, 1)},

        {"glass prominent, system light", std::nullopt, ColorScheme::light, glass({.prominent = true}), State::rest, at(selection, 1)},
        {"glass prominent hovered, system light", std::nullopt, ColorScheme::light, glass({.prominent = true}), State::hovered, at(selection, 0.9)},
        {"glass prominent tinted on glass, nightshade", "nightshade", ColorScheme::dark, glass({.prominent = true, .onGlass = true, .tint = plum}), State::rest, at(plumColor, 1)},
        {"glass plain, system dark", std::nullopt, ColorScheme::dark, glass({}), State::rest, at(primary, 0.1)},
        {"glass plain hovered, paper", "paper", ColorScheme::light, glass({.size = GlassPillButton::ControlSize::small}), State::hovered, at(primary, 0.16)},

        {"icon button at rest, system light", std::nullopt, ColorScheme::light, icon, State::rest, at(primary, 0.05)},
        {"icon button hovered, system dark", std::nullopt, ColorScheme::dark, icon, State::hovered, at(primary, 0.14)},
        {"icon button active, system dark", std::nullopt, ColorScheme::dark, icon, State::active, at(primary, 0.16)},
        {"icon button active, nightshade", "nightshade", ColorScheme::dark, icon, State::active, at(primary, 0.16)},
        {"icon button disabled: no backing", std::nullopt, ColorScheme::dark, icon, State::disabled, [] { return QColor(Qt::transparent); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Selected before the control is made and before fill() is read, so the drawn and the
        // expected colour come from the same look.
        use(c.theme, c.side);
        Host host;
        QWidget *control = c.make(&host.widget);
        control->move(10, 10);
        control->resize(control->sizeHint());
        host.widget.show();
        switch (c.state) {
        case State::rest: break;
        case State::hovered:
            hover(control);
            QTest::qWait(200); // past the pill's 0.12 s fade
            break;
        // setDown gives the pressed look without a click, so no clicked signal is emitted. The
        // cast fits because the pressed row builds a PillStyleButton.
        case State::pressed: static_cast<QAbstractButton *>(control)->setDown(true); break;
        case State::disabled: control->setEnabled(false); break;
        // In the disabledPressed case below, the fill must stay at 0.45 as it does here;
        // multiplying in the pressed 0.75 would give about 0.34 and fail the row.
        case State::disabledPressed:
            control->setEnabled(false);
            static_cast<QAbstractButton *>(control)->setDown(true);
            break;
        case State::active: static_cast<CapsuleIconButton *>(control)->setActive(true); break;
        }
        const QImage shot = host.shot();
        // The middle of the capsule's left end: inside the fill, clear of the label.
        const int h = qobject_cast<PillStyleButton *>(control) && static_cast<PillStyleButton *>(control)->pillStyle().inRow
                          ? 22
                          : control->height();
        // Positions are in host pixels, with the control at (10, 10). An in-row pill is 24 high
        // but its capsule 22, so the sampled row is 10 + 11 = 21; a regular pill of 32 gives 10 +
        // 16 = 26. The icon button's 36 pixel circle is sampled at its own (8, 18), on the centre
        // line near its left edge.
        const QPoint sample = qobject_cast<CapsuleIconButton *>(control) ? QPoint(10 + 8, 10 + 18) : QPoint(10 + 6, 10 + h / 2);
        EXPECT_TRUE(near(shot.pixelColor(sample), over(c.fill(), kBackground)));
    }
}

TEST_F(PillsAndSurfacesTest, EveryThemeColoursThePillsFromItsPalette)
{
    for (const AppTheme &theme : AppTheme::allThemes()) {
        SCOPED_TRACE(qPrintable(theme.id));
        ThemeService::shared().apply(theme);
        const ThemeColors colors = *ThemeService::shared().colors();
        Host host;
        auto *quiet = new PillStyleButton(QStringLiteral("Go"), {}, &host.widget);
        auto *prominent = new GlassPillButton(QStringLiteral("Go"), {.prominent = true}, &host.widget);
        auto *destructive = new PillButton(QStringLiteral("Go"), PillButton::Style::destructive, &host.widget);
        // The three controls sit at x = 10, 90 and 170, so each must be narrower than 80 to keep
        // clear of the left end of the next.
        int x = 10;
        for (QWidget *control : {static_cast<QWidget *>(quiet), static_cast<QWidget *>(prominent), static_cast<QWidget *>(destructive)}) {
            control->move(x, 10);
            control->resize(control->sizeHint());
            x += 80;
        }
        host.widget.show();
        const QImage shot = host.shot();
        auto middleOfLeftEnd = [](QWidget *w) { return w->pos() + QPoint(6, w->height() / 2); };
        const QColor chip = ControlColors::withOpacity(colors.text, theme.isDark ? 0.12 : 0.06);
        EXPECT_TRUE(near(shot.pixelColor(middleOfLeftEnd(quiet)), over(chip, kBackground)));
        EXPECT_TRUE(near(shot.pixelColor(middleOfLeftEnd(prominent)), colors.selection));
        // Taken from the system palette for the theme's side and not from the theme, because a
        // destructive pill stays red in every theme.
        const QColor red = SystemColors::red.in(theme.isDark ? ColorScheme::dark : ColorScheme::light);
        EXPECT_TRUE(near(shot.pixelColor(middleOfLeftEnd(destructive)), over(ControlColors::withOpacity(red, 0.12), kBackground)));
    }
}

TEST_F(PillsAndSurfacesTest, LabelsAndSizes)
{
    use(std::nullopt);
    // A prominent pill with a caller's colour has white text, even where the theme's text on
    // accent is dark.
    use("paper");
    // qGray of this fill is (32 * 11 + 96 * 16 + 32 * 5) / 32 = 64, far below the 240 asked for,
    // so the bright pixels must come from the text. Eight M's put many upright strokes on the
    // middle row that is scanned.
    PillStyleButton coloured(QStringLiteral("MMMMMMMM"), {.prominent = true, .color = QColor(0x20, 0x60, 0x20)});
    coloured.resize(coloured.sizeHint());
    const QImage shot = coloured.grab().toImage();
    int whitest = 0;
    for (int x = 0; x < shot.width(); ++x)
        whitest = std::max(whitest, qGray(shot.pixel(x, shot.height() / 2)));
    EXPECT_GT(whitest, 240);

    // Heights: the compact standalone pill is 26, the regular 32, the in-row 22 (+ its shadow).
    EXPECT_EQ(PillStyleButton(QStringLiteral("A"), {.compact = true}).sizeHint().height(), 26);
    EXPECT_EQ(PillStyleButton(QStringLiteral("A"), {}).sizeHint().height(), 32);
    EXPECT_EQ(PillStyleButton(QStringLiteral("A"), {.compact = true, .inRow = true}).sizeHint().height(), 24);

    // Only `small` is smaller: mini and large take the regular metrics.
    auto glassSize = [](GlassPillButton::ControlSize size) {
        return GlassPillButton(QStringLiteral("Open"), {.size = size}).sizeHint();
    };
    const QSize regular = glassSize(GlassPillButton::ControlSize::regular);
    EXPECT_EQ(glassSize(GlassPillButton::ControlSize::mini), regular);
    EXPECT_EQ(glassSize(GlassPillButton::ControlSize::large), regular);
    EXPECT_LT(glassSize(GlassPillButton::ControlSize::small).height(), regular.height());
    EXPECT_LT(glassSize(GlassPillButton::ControlSize::small).width(), regular.width());

    // In a row, prominent, colour and compact make no difference.
    use(std::nullopt);
    PillStyleButton plainRow(QStringLiteral("Show"), {.inRow = true});
    PillStyleButton loudRow(QStringLiteral("Show"), {.prominent = true, .color = Qt::red, .compact = true, .inRow = true});
    plainRow.resize(plainRow.sizeHint());
    loudRow.resize(loudRow.sizeHint());
    EXPECT_EQ(plainRow.size(), loudRow.size());
    EXPECT_EQ(plainRow.grab().toImage(), loudRow.grab().toImage());

    // A long glass title is cut to one line; a PillButton's wraps.
    GlassPillButton cut(QStringLiteral("A title far too long for the room it is given"), {});
    // The same height as a one-letter title shows there is no second line; for the wrapping
    // button, a width of 80 must ask for more height than the hint.
    EXPECT_EQ(cut.sizeHint().height(), GlassPillButton(QStringLiteral("A"), {}).sizeHint().height());
    PillButton wraps(QStringLiteral("A title far too long for the room it is given"), PillButton::Style::secondary);
    EXPECT_GT(wraps.heightForWidth(80), wraps.sizeHint().height());
}

TEST_F(PillsAndSurfacesTest, AGalleryOfEveryControlToLookAt)
{
    for (const auto &[name, theme, side] : {std::tuple{"light", std::optional<const char *>(), ColorScheme::light},
                                            std::tuple{"dark", std::optional<const char *>(), ColorScheme::dark},
                                            std::tuple{"nightshade", std::optional<const char *>("nightshade"), ColorScheme::dark}}) {
        use(theme, side);
        QWidget gallery;
        gallery.setAutoFillBackground(true);
        QPalette palette = gallery.palette();
        palette.setColor(QPalette::Window, ThemeService::windowStyle());
        gallery.setPalette(palette);
        auto *rows = new QVBoxLayout(&gallery);
        // The widgets start without a parent. Adding the line to rows, the layout installed on
        // gallery, gives them gallery as parent, so they are deleted with it at the end of each
        // pass. The stretch takes the spare width and keeps them at the left.
        auto row = [&](std::initializer_list<QWidget *> widgets) {
            auto *line = new QHBoxLayout;
            for (QWidget *widget : widgets)
                line->addWidget(widget);
            line->addStretch();
            rows->addLayout(line);
        };
        row({new PillButton(QStringLiteral("Prominent"), PillButton::Style::prominent),
             new PillButton(QStringLiteral("Secondary"), PillButton::Style::secondary),
             new PillButton(QStringLiteral("Destructive"), PillButton::Style::destructive)});
        auto *disabled = new PillStyleButton(QStringLiteral("Disabled"), {.prominent = true});
        disabled->setEnabled(false);
        row({new PillStyleButton(QStringLiteral("Primary"), {.prominent = true}),
             new PillStyleButton(QStringLiteral("Quiet"), {.compact = true}), disabled,
             new PillStyleButton(QStringLiteral("In row"), {.inRow = true})});
        auto *active = new CapsuleIconButton(QStringLiteral("star.fill"));
        active->setActive(true);
        auto *off = new CapsuleIconButton(QStringLiteral("star.fill"));
        off->setEnabled(false);
        row({new GlassPillButton(QStringLiteral("Cancel"), {}), new GlassPillButton(QStringLiteral("Continue"), {.prominent = true}),
             new GlassPillButton(QStringLiteral("Small"), {.prominent = true, .size = GlassPillButton::ControlSize::small}),
             new CapsuleIconButton(QStringLiteral("star.fill")), active, off});
        gallery.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(gallery.grab().save(reviewFolder() + QStringLiteral("/gallery-%1.png").arg(QLatin1String(name))));
    }
}

TEST_F(PillsAndSurfacesTest, APillButtonFadesItsHoverOverATenthOfASecond)
{
    use(std::nullopt);
    PillButton button(QStringLiteral("Go"), PillButton::Style::secondary);
    button.show();
    hover(&button);
    // Half way through on the fade's own clock, whatever the machine's load.
    auto *fade = button.findChild<QVariantAnimation *>();
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration(), 120);
    fade->pause();
    // 60 of 120 ms is half the duration, so progress is 0.5 for a linear or a symmetric curve.
    // Pausing first keeps real time from moving the fade on before it is read.
    fade->setCurrentTime(60);
    EXPECT_NEAR(button.hoverProgress(), 0.5, 0.01) << "half way through the fade";
    fade->resume();
    ASSERT_TRUE(waitUntil([&] { return button.hoverProgress() == 1; }, 1000));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    ASSERT_TRUE(waitUntil([&] { return button.hoverProgress() == 0; }, 1000));
}

TEST_F(PillsAndSurfacesTest, DisabledButtonsTakeNoClicks)
{
    use(std::nullopt);
    QWidget parent;
    CapsuleIconButton icon(QStringLiteral("star.fill"), &parent);
    PillStyleButton pill(QStringLiteral("Go"), {.prominent = true}, &parent);
    pill.move(50, 0);
    pill.resize(pill.sizeHint());
    parent.show();
    QSignalSpy iconClicks(&icon, &QAbstractButton::clicked);
    QSignalSpy pillClicks(&pill, &QAbstractButton::clicked);
    parent.setEnabled(false); // an ancestor's state counts
    QTest::mouseClick(&icon, Qt::LeftButton, {}, QPoint(18, 18));
    QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(10, 16));
    EXPECT_EQ(iconClicks.count(), 0);
    EXPECT_EQ(pillClicks.count(), 0);
    EXPECT_EQ(icon.chipTint(), 0);
    EXPECT_EQ(pill.drawnOpacity(), 0.45);
    parent.setEnabled(true);
    QTest::mouseClick(&icon, Qt::LeftButton, {}, QPoint(18, 18));
    // From the centre (18, 18) to (1, 1) is about 24 pixels, beyond the radius of 18 though inside
    // the square widget. The count must therefore stay at the one click in the centre.
    QTest::mouseClick(&icon, Qt::LeftButton, {}, QPoint(1, 1)); // outside the circle
    EXPECT_EQ(iconClicks.count(), 1);
    EXPECT_EQ(icon.size(), QSize(36, 36));
}

TEST_F(PillsAndSurfacesTest, Chips)
{
    struct Case {
        const char *name;
        ColorScheme side;
        GlassChip chip;
        QColor fill;   ///< expected, with its opacity
        QColor border; ///< expected, with its opacity
    };
    const QColor blue(0, 0x60, 0xff);
    auto with = [](QColor color, double alpha) {
        color.setAlphaF(float(alpha));
        return color;
    };
    // Without a colour, a tint of 0.12 is black at 0.06 on the light side and white at 0.12 on the
    // dark. With one, 0.2 becomes 0.44 on either side, a ratio of 2.2; at that ratio 0.46 would be
    // 1.012, past full, and the last row expects an opaque fill.
    const Case cases[] = {
        {"no colour, light: half the tint", ColorScheme::light, {.tint = 0.12}, with(Qt::black, 0.06), with(Qt::black, 0.18)},
        {"no colour, dark: the tint", ColorScheme::dark, {.tint = 0.12}, with(Qt::white, 0.12), with(Qt::white, 0.08)},
        {"a colour, light", ColorScheme::light, {.tint = 0.2, .color = blue}, with(blue, 0.44), with(Qt::black, 0.18)},
        {"a colour, dark: the same fill", ColorScheme::dark, {.tint = 0.2, .color = blue}, with(blue, 0.44), with(Qt::white, 0.08)},
        {"a strong colour is opaque", ColorScheme::dark, {.tint = 0.46, .color = blue, .radius = 6}, blue, with(Qt::white, 0.08)},
    };
    use(std::nullopt);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(near(c.chip.fillColor(c.side), c.fill));
        EXPECT_NEAR(c.chip.fillColor(c.side).alphaF(), c.fill.alphaF(), 0.01);
        QImage image(80, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(kBackground);
        QPainter painter(&image);
        c.chip.paint(painter, QRectF(0, 0, 80, 30), c.side);
        painter.end();
        EXPECT_TRUE(near(image.pixelColor(40, 15), over(c.fill, kBackground))) << "fill";
        // The border lies on top of the fill, so the expected colour is composited twice. In the
        // first row, black at 0.06 over grey 128 is about 120, and black at 0.18 over that is
        // about 99.
        EXPECT_TRUE(near(image.pixelColor(40, 0), over(c.border, over(c.fill, kBackground)))) << "border, inside the edge";
    }

    // Tint 0 draws nothing at all, not even its border.
    QImage content(80, 30, QImage::Format_ARGB32_Premultiplied);
    content.fill(Qt::transparent);
    QPainter text(&content);
    text.setPen(Qt::darkGreen);
    text.drawText(content.rect(), Qt::AlignCenter, QStringLiteral("Tag"));
    text.end();
    // QImage shares its data until one copy is written to, so painting on chipped leaves content
    // as the reference. The text painter has to be finished by then.
    QImage chipped = content;
    QPainter painter(&chipped);
    GlassChip{.tint = 0, .color = blue}.paint(painter, QRectF(chipped.rect()), ColorScheme::dark);
    painter.end();
    EXPECT_EQ(chipped, content);
}

TEST_F(PillsAndSurfacesTest, InsettableShapes)
{
    const QRectF rect(0, 0, 120, 40);
    for (const AnyInsettableShape &shape : {AnyInsettableShape::capsule(), AnyInsettableShape::roundedRectangle(10)}) {
        // Insets add up: 0.5 and 0.5 give 1, and these values are exact in binary, so plain
        // equality works.
        EXPECT_EQ(shape.inset(0.5).inset(0.5).insetAmount(), 1);
        EXPECT_EQ(shape.inset(0.5).inset(0.5).path(rect), shape.inset(1).path(rect));
        EXPECT_EQ(shape.inset(0.5).inset(0.5), shape.inset(1));
        // An inset of 1 takes one unit off each side: 120 by 40 at (0, 0) becomes 118 by 38 at (1,
        // 1).
        EXPECT_EQ(shape.inset(1).path(rect).boundingRect(), rect.adjusted(1, 1, -1, -1));
    }
}

TEST_F(PillsAndSurfacesTest, Surfaces)
{
    use(std::nullopt);
    Host host;
    host.widget.resize(420, 200);
    auto *faint = new GlassPanel(12, std::nullopt, &host.widget);
    faint->setGeometry(30, 30, 120, 80);
    auto *bordered = new GlassPanel(12, QColor(Qt::red), &host.widget);
    bordered->setGeometry(200, 30, 120, 80);
    auto *capsule = new GlassCapsule(&host.widget);
    capsule->setGeometry(340, 30, 60, 24);
    host.widget.show();
    QCoreApplication::processEvents();
    const QImage shot = host.shot();
    EXPECT_TRUE(shot.save(reviewFolder() + QStringLiteral("/panels.png")));
    const QColor fill = ThemeService::floatingStyle();
    const QColor faintLine = ControlColors::withOpacity(ControlColors::primary(), 0.1);
    // Row 0 of each panel is border; row 1 is fill for a line 1 wide and half border for 1.5.
    EXPECT_TRUE(near(shot.pixelColor(90, 30), over(faintLine, fill)));
    EXPECT_TRUE(near(shot.pixelColor(90, 31), fill));
    EXPECT_TRUE(near(shot.pixelColor(260, 30), QColor(Qt::red)));
    EXPECT_TRUE(near(shot.pixelColor(260, 31), over(QColor(255, 0, 0, 128), fill), 4));
    EXPECT_TRUE(near(shot.pixelColor(260, 33), fill));
    EXPECT_TRUE(near(shot.pixelColor(370, 30), over(faintLine, fill))) << "the capsule's faint line";
    EXPECT_TRUE(near(shot.pixelColor(370, 42), fill));
    // The shadow falls outside the shape, below more than above.
    const int below = qGray(shot.pixel(90, 30 + 80 + 4));
    const int above = qGray(shot.pixel(90, 30 - 4));
    EXPECT_LT(below, qGray(kBackground.rgb()));
    EXPECT_LT(below, above);
    EXPECT_TRUE(near(shot.pixelColor(5, 195), kBackground)) << "far from any surface";

    // A solid surface is opaque, and only with shadowsContent does its text cast a shadow.
    auto solid = [&](bool shadowsContent, int x) {
        auto *surface = new SolidSurface(AnyInsettableShape::roundedRectangle(8), shadowsContent, &host.widget);
        surface->setGeometry(x, 130, 150, 60);
        auto *layout = new QVBoxLayout(surface);
        layout->setContentsMargins(12, 8, 12, 8);
        auto *label = new QLabel(QStringLiteral("████"), surface);
        QFont big = label->font();
        big.setPixelSize(20);
        label->setFont(big);
        layout->addWidget(label);
        surface->show();
        return label;
    };
    QLabel *plain = solid(false, 30);
    QLabel *casting = solid(true, 220);
    // Runs the layouts, so the labels have their final places before the new shot is taken and
    // before mapTo is called.
    QCoreApplication::processEvents();
    const QImage solids = host.shot();
    EXPECT_TRUE(solids.save(reviewFolder() + QStringLiteral("/solid.png")));
    const QColor opaque = SystemColors::controlBackground.in(ColorScheme::light);
    // With margins of 12 the label is 150 - 24 = 126 wide, so the sample is 15 pixels in, under
    // the start of the text. It lies 3 pixels below the label's last row, still on the surface,
    // where the fill is plain unless the text casts a shadow.
    auto underText = [&](QLabel *label) {
        const QPoint at = label->mapTo(&host.widget, QPoint(label->width() / 8, label->height() - 1)) + QPoint(0, 3);
        return solids.pixelColor(at);
    };
    EXPECT_TRUE(near(underText(plain), opaque)) << "no shadow from the text";
    EXPECT_LT(qGray(underText(casting).rgb()), qGray(opaque.rgb()) - 3) << "the text casts its shadow";
}

TEST_F(PillsAndSurfacesTest, AStretchedShadowIsTheShadowBlurredAtFullSize)
{
    struct Case {
        const char *name;
        AnyInsettableShape shape;
        QSize size;
        qreal ratio;
        ShadowLook look = {};
    };
    // The rows cover large shapes, scaled pixels, both directions of a capsule, a shape with
    // little straight edge and a look of its own. A row that gives no look gets the default
    // ShadowLook.
    const Case cases[] = {
        {"a card", AnyInsettableShape::roundedRectangle(26), QSize(360, 260), 1},
        {"a card at twice the pixels", AnyInsettableShape::roundedRectangle(26), QSize(360, 260), 2},
        {"a wide capsule", AnyInsettableShape::capsule(), QSize(420, 36), 1},
        {"a tall capsule", AnyInsettableShape::capsule(), QSize(30, 200), 1.5},
        {"too small to stretch", AnyInsettableShape::roundedRectangle(10), QSize(40, 30), 1},
        {"a panel's wider, softer shadow", AnyInsettableShape::roundedRectangle(16), QSize(600, 440), 1, {0.22, 30, 48}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage stretched = FloatingSurface::shadowImage(c.shape, c.size, c.ratio, c.look);
        const QImage blurred = FloatingSurface::blurredShadowImage(c.shape, c.size, c.ratio, c.look);
        ASSERT_EQ(stretched.size(), blurred.size());
        // The shadow spreads by reach on each side, so each dimension grows by twice that before
        // scaling: at a ratio of 2, a width of 360 becomes 720 + 4 * reach pixels.
        EXPECT_EQ(stretched.size(), (c.size + QSize(2 * c.look.reach, 2 * c.look.reach)) * c.ratio);
        EXPECT_EQ(stretched.devicePixelRatio(), c.ratio);
        int worst = 0;
        // Alpha alone is compared and the largest difference is kept, so one bad pixel, for
        // instance at a seam of the stretched band, is enough to fail.
        for (int y = 0; y < blurred.height(); ++y) {
            for (int x = 0; x < blurred.width(); ++x)
                worst = std::max(worst, std::abs(qAlpha(stretched.pixel(x, y)) - qAlpha(blurred.pixel(x, y))));
        }
        EXPECT_LE(worst, 2) << "of 56, the shadow's densest alpha; a fractional ratio rounds the band";
    }
}

TEST_F(PillsAndSurfacesTest, AShadowMadeOnThePoolIsTheOneThePaintGets)
{
    // A launch makes the onboarding card's shadow on the pool while the window asks for
    // others: many threads asking at once, for shadows both new and kept, each get the shadow
    // this thread makes afterwards.
    const ShadowLook look{0.3, 30, 50};
    QList<int> heights;
    // 300 + n % 8 gives the eight heights 300 to 307, each asked for eight times, so requests for
    // the same shadow can meet on different threads.
    for (int n = 0; n < 64; ++n)
        heights.append(300 + n % 8);
    // blockingMapped returns after all calls are done, which makes capturing look by reference
    // valid, and it keeps the input order, so made.at(i) belongs to heights.at(i).
    const QList<QImage> made = QtConcurrent::blockingMapped(heights, [&look](int height) {
        return FloatingSurface::shadowImage(AnyInsettableShape::roundedRectangle(18), QSize(440, height), 1, look);
    });
    for (qsizetype i = 0; i < heights.size(); ++i) {
        // Asked for again on this thread with the same arguments; the images must be equal pixel
        // for pixel, whichever thread made the first.
        const QImage here = FloatingSurface::shadowImage(AnyInsettableShape::roundedRectangle(18), QSize(440, heights.at(i)), 1, look);
        ASSERT_EQ(made.at(i), here) << heights.at(i);
    }
}

TEST_F(PillsAndSurfacesTest, ThemeChangesRecolourControlsAlreadyOnScreen)
{
    use("nightshade");
    Host host;
    auto *button = new GlassPillButton(QStringLiteral("Go"), {.prominent = true}, &host.widget);
    button->move(10, 10);
    button->resize(button->sizeHint());
    host.widget.show();
    const QPoint sample(10 + 6, 10 + button->height() / 2);
    EXPECT_TRUE(near(host.shot().pixelColor(sample), ThemeService::shared().colors()->selection));
    use(std::nullopt);
    // The same button is grabbed again without being rebuilt. With a theme its fill is the
    // palette's selection colour; without one it is the system accent.
    EXPECT_TRUE(near(host.shot().pixelColor(sample), SystemColors::accent.in(ColorScheme::light)));
}

} // namespace
} // namespace wf::test
