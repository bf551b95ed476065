#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QWidget;

namespace wf {

/// Shows and hides one overlay or column of the window content: it moves in from an edge of
/// its resting place while fading in, and leaves the same way, over 0.18 s; or it jumps. The
/// widget is hidden once it has left. GUI thread only.
class EdgeTransition : public QObject
{
    Q_OBJECT
public:
    enum class Edge { leading, trailing, bottom, top };
    static constexpr int durationMs = 180;

    /// Drives `widget` (not owned; the transition is its child).
    EdgeTransition(QWidget *widget, Edge edge, bool easeOut = false);

    QWidget *widget() const { return m_widget; }
    /// Where the widget rests while shown; a move under way keeps its offset from it.
    void setRestingGeometry(const QRect &rect);
    QRect restingGeometry() const { return m_rest; }
    /// Enters or leaves, animated or at once. Asking again for the state in force changes
    /// nothing; asking for the other one mid-way turns back from where the widget is.
    void setShown(bool shown, bool animated);
    /// The state asked for last, whether or not the move has ended.
    bool isShown() const { return m_shown; }
    bool isMoving() const;
    /// 0 when gone, 1 when at rest.
    double progress() const { return m_progress; }

Q_SIGNALS:
    /// The widget moved along its way; not sent when only its resting place changed.
    void progressChanged(double progress);

private:
    void apply(double progress);

    QPointer<QWidget> m_widget;
    Edge m_edge;
    QRect m_rest;
    bool m_shown = false;
    double m_progress = 0;
    QVariantAnimation *m_animation;
    QPointer<QGraphicsOpacityEffect> m_fade;
};

} // namespace wf
