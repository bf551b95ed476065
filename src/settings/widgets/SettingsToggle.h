#pragma once

#include <QtWidgets/QAbstractButton>

class QVariantAnimation;

namespace wf {

/// The switch-style toggle of settings rows: a checkable button drawn as a small switch, with
/// no visible label. The track takes the theme's accent when on; the knob slides across in
/// 150 ms; a focus ring shows while it was reached by keyboard; Space toggles it. GUI thread.
class SettingsToggle : public QAbstractButton
{
    Q_OBJECT
public:
    /// How large the switch draws: regular for settings rows, mini where space is short (the
    /// sidebar editor's section headers).
    enum class ControlSize { regular, mini };

    explicit SettingsToggle(QWidget *parent = nullptr);

    ControlSize controlSize() const { return m_size; }
    void setControlSize(ControlSize size);

    QSize sizeHint() const override;

    /// How long the knob takes to slide, in milliseconds.
    static constexpr int kSlideMilliseconds = 150;
    /// Where the knob is drawn: 0 at the off end, 1 at the on end.
    qreal knobPosition() const { return m_knob; }
    /// Whether the focus ring shows: the switch has the focus and got it by keyboard.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void checkStateSet() override;

private:
    QSizeF trackSize() const;

    void slideTo(qreal end);

    ControlSize m_size = ControlSize::regular;
    QVariantAnimation *m_slide = nullptr;
    qreal m_knob = 0;
    bool m_keyboardFocus = false;
};

} // namespace wf
