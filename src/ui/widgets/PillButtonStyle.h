#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QPushButton>

#include <optional>

namespace wf {

/// How a PillStyleButton draws: standalone (a filled accent pill when prominent, else a faint
/// chip; regular or compact), or in-row, for buttons inside the rows of a list, where the
/// other fields are not used.
struct PillButtonStyle {
    bool prominent = false;
    std::optional<QColor> color = std::nullopt; ///< fill of a prominent pill; none takes the theme's
    bool compact = false;        ///< 12 px text, 26 px high, instead of 13 and 32
    bool inRow = false;          ///< 22 px high, on the content colour with a thin border

    friend bool operator==(const PillButtonStyle &, const PillButtonStyle &) = default;
};

/// The label font of a pill in `style`.
QFont pillLabelFont(const PillButtonStyle &style);
/// The height of the pill itself (an in-row pill has 2 px more below for its shadow).
int pillHeight(const PillButtonStyle &style);
/// The size a pill takes for `text` (and an icon): PillStyleButton's size hint.
QSize pillSize(const PillButtonStyle &style, const QString &text, bool hasIcon = false);
/// The colour of a pill's text in `style`, from the theme in force: what sits on the pill
/// (a spinner in place of its icon) takes it too.
QColor pillTextColor(const PillButtonStyle &style);
/// Paints the pill PillStyleButton draws, at `rect`'s top-left and width, for views that paint
/// their buttons themselves (the rows of a list, which have no widget per button).
void paintPill(QPainter &painter, const QRectF &rect, const PillButtonStyle &style, const QString &text, const QIcon &icon,
               double opacity, bool enabled = true);

/// A standard push button drawn as a pill; the caller keeps its own label (text, or icon and
/// text) and its clicked() signal. Disabled (isEnabled(), which follows the ancestors) it
/// draws at 0.45 opacity, also while held down; held down (isDown()) at 0.75. It has no hover
/// look. Colours come from the theme in force while it paints. GUI thread.
class PillStyleButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PillStyleButton(PillButtonStyle style = {}, QWidget *parent = nullptr);
    PillStyleButton(const QString &text, PillButtonStyle style = {}, QWidget *parent = nullptr);

    const PillButtonStyle &pillStyle() const { return m_style; }
    void setPillStyle(const PillButtonStyle &style);

    /// The opacity the whole pill is drawn at in its present state.
    double drawnOpacity() const;
    /// Drawn as if disabled while it still takes clicks: a button that says what is missing
    /// when pressed.
    void setDimmed(bool dimmed);
    bool isDimmed() const { return m_dimmed; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// Whether the focus ring shows: the button has the focus and got it by keyboard.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void changeEvent(QEvent *event) override;

private:
    int pillHeight() const;
    QFont labelFont() const;

    PillButtonStyle m_style;
    bool m_keyboardFocus = false;
    bool m_dimmed = false;
};

} // namespace wf
