#pragma once

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class QVariantAnimation;

namespace wf {

/// A picture of a widget that is going away, laid where the widget was and fading out over
/// what replaces it; it deletes itself once gone. The widget itself can be deleted at once, so
/// nothing of it keeps working while it fades. It takes no mouse events. GUI thread.
class FadeOutSnapshot : public QWidget
{
    Q_OBJECT
public:
    static constexpr int durationMs = 180;

    /// Covers `leaving` (which must have a parent) with its picture and starts the fade; none
    /// when the widget is not visible.
    static FadeOutSnapshot *cover(QWidget *leaving);

    /// The opacity the picture is drawn at now, from 1 down to 0.
    qreal opacity() const { return m_opacity; }
    QVariantAnimation *animation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FadeOutSnapshot(const QPixmap &picture, QWidget *parent);

    QPixmap m_picture;
    qreal m_opacity = 1;
    QVariantAnimation *m_animation;
};

} // namespace wf
