#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>

#include <optional>

namespace wf {

/// The capsule button of floating surfaces (island prompts and cards, sheets): a one-line
/// title, prominent (filled with the tint, else the theme's selection colour) or plain (a
/// faint fill of the primary colour). Hover changes the fill at once. There is no platform
/// glass button here, so it always draws its own pill, with or without `onGlass`.
/// With `fills` it takes all the width offered; a title that does not fit is cut. GUI thread.
class GlassPillButton : public QAbstractButton
{
    Q_OBJECT
public:
    /// The platform control sizes; only `small` has smaller metrics.
    enum class ControlSize { mini, small, regular, large };

    struct Options {
        bool prominent = false;
        ControlSize size = ControlSize::regular;
        bool fills = false;
        bool onGlass = false;
        std::optional<QColor> tint = std::nullopt;
    };

    GlassPillButton(const QString &title, Options options, QWidget *parent = nullptr);

    const Options &options() const { return m_options; }
    void setOptions(Options options);
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool isSmall() const { return m_options.size == ControlSize::small; }
    int padX() const { return isSmall() ? 10 : 12; }
    int padY() const { return isSmall() ? 5 : 8; }

    Options m_options;
    bool m_hovered = false;
};

} // namespace wf
