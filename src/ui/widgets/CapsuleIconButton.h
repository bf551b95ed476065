#pragma once

#include "ui/widgets/RoundButton.h"

#include <QtGui/QColor>

namespace wf {

/// A 36 px round button showing a symbol, for toolbars and pane chrome. Disabled: a dimmed
/// glyph on no backing, and no clicks. Active: the accent glyph on a chip of tint 0.16, a
/// little stronger than hover (0.14); at rest 0.10. Hover changes it at once. GUI thread.
class CapsuleIconButton : public RoundButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 36;

    CapsuleIconButton(const QString &symbol, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    /// Disabled is isEnabled() false (setEnabled(false) here or on an ancestor).
    bool isActive() const { return m_active; }
    void setActive(bool active);

    /// The glyph's colour while enabled and not active: the text colour (the default), the
    /// system accent (a filter in force) or the secondary text colour (a quiet button).
    enum class Tone { primary, accent, secondary };
    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    /// The glyph's colour in the present state.
    QColor glyphColor() const;

    /// The chip's tint in the present state.
    double chipTint() const;

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_active = false;
    Tone m_tone = Tone::primary;
};

} // namespace wf
