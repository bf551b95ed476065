#pragma once

#include <QtWidgets/QAbstractButton>

class QVariantAnimation;

namespace wf {

/// A self-contained capsule button with a title, for small actions on settings pages and
/// panels. Its fill fades over 0.12 s between its rest and hover opacities. It draws no
/// disabled look of its own: a disabled one only stops taking clicks. Its title may wrap. An
/// accent outline shows while it holds a focus the keyboard gave it.
/// Colours come from the theme in force while it paints. GUI thread.
class PillButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Style { prominent, secondary, destructive };

    PillButton(const QString &title, Style style, QWidget *parent = nullptr);

    Style style() const { return m_style; }
    /// How far the hover fade has come: 0 at rest, 1 hovered.
    qreal hoverProgress() const { return m_hover; }
    /// Whether the focus outline shows: the button has the focus and got it by keyboard.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void fadeTo(qreal target);

    Style m_style;
    qreal m_hover = 0;
    bool m_keyboardFocus = false;
    QVariantAnimation *m_fade;
};

} // namespace wf
