/*
 * Supplies the fonts, the labels and a round button that share the theme's colours. Labels store
 * their colour in a palette and must be recoloured, while the button asks for its colours at each
 * paint.
 */
#include "network/widgets/NetworkPageParts.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtWidgets/QLabel>

namespace wf {

QFont networkPageFont(int pixels, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QLabel *networkPageLabel(const QString &text, int pixels, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(networkPageFont(pixels, weight));
    const auto colour = [label, secondary] {
        // Starts from the label's present palette, so only the text colour changes. It runs once
        // for the first colour and again through followTheme().
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondary ? ControlColors::secondary() : ControlColors::primary());
        label->setPalette(palette);
    };
    colour();
    followTheme(label, colour);
    return label;
}

NetworkRoundButton::NetworkRoundButton(QString symbol, int glyph, int size, const QString &name, QWidget *parent)
    : RoundButton(parent), m_symbol(std::move(symbol)), m_glyph(glyph)
{
    setFixedSize(size, size);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(name);
    setAccessibleName(name);
    followTheme(this);
}

void NetworkRoundButton::paintEvent(QPaintEvent *)
{
    // Keyboard focus gets the same fill as hovering, so the focused button can be told apart.
    paintSymbolOnCircle(m_symbol, m_glyph, ControlColors::primary(),
                        isHovered() || hasFocus() ? ThemeService::controlHoverStyle() : ThemeService::controlStyle());
}

} // namespace wf
