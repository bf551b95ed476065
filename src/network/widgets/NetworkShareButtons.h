#pragma once

#include "ui/widgets/RoundButton.h"

namespace wf {

/// A share's eject button: a 22 px circle with "eject.fill" at 9 px, help "Eject"; hovered, the
/// accent fill and the on-accent colour, otherwise the control-hover fill and the secondary
/// colour, at `restingOpacity` while not hovered. Only the circle takes clicks. GUI thread.
class NetworkEjectButton : public RoundButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 22;
    explicit NetworkEjectButton(double restingOpacity = 1.0, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_restingOpacity;
};

/// A share's "…" button, which opens its menu: at `restingOpacity` while the pointer is
/// elsewhere, fully drawn while hovered or focused. GUI thread.
class NetworkShareMenuButton : public RoundButton
{
    Q_OBJECT
public:
    NetworkShareMenuButton(int size, double restingOpacity, QWidget *parent = nullptr);
    /// The opacity while its share is not hovered (a row's button hides until then).
    void setRestingOpacity(double opacity);
    double drawnOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_restingOpacity;
};

} // namespace wf
