#pragma once

#include <QtWidgets/QWidget>

class QPropertyAnimation;

namespace wf {

/// The round handle that fades in on the divider under the pointer: a 25 px circle in the
/// content colour with a hairline border and a soft shadow below, and two arrows along the
/// direction the divider moves. Only a picture: it never takes a mouse event, so a click on it
/// reaches the divider or pane beneath. The widget reaches a little beyond the circle to hold
/// the shadow; circleRect() is the circle. GUI thread only.
class PaneResizeGrip : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    static constexpr int diameter = 25;
    static constexpr int shadowMargin = 3;
    static constexpr int fadeMs = 120;

    explicit PaneResizeGrip(QWidget *parent = nullptr);

    /// Whether it sits on a vertical divider: left-right arrows, else up-down.
    bool isVertical() const { return m_vertical; }
    void setVertical(bool vertical);
    /// The arrows' symbol name.
    QString arrowSymbol() const;

    /// Puts the circle at `circle` (in the parent's coordinates).
    void placeCircle(const QRect &circle);
    /// The circle, in the parent's coordinates.
    QRect circleRect() const;

    /// Fades in over fadeMs when hidden; a shown grip stays as it is.
    void fadeIn();
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_vertical = true;
    qreal m_opacity = 1;
    QPropertyAnimation *m_fade;
};

} // namespace wf
