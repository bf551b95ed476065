#pragma once

#include <QtCore/QObject>
#include <QtCore/QRect>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QWidget;

namespace wf {

/// The move of a part of a view in from one of its edges, or out to it, over 0.18 s
/// ease-in-out, with a fade unless told otherwise. It places the part: at the rectangle the
/// view's layout gives it, shifted toward the edge by what is left of the move. A part that
/// leaves takes no input and is deleted at the end; one that arrives rests where it was
/// placed, with no motion left on it. GUI thread.
class PartMotion : public QObject
{
public:
    enum class Edge { top, bottom, trailing };
    static constexpr int durationMs = 180;

    /// Starts the move of `part`, placed where it rests, in or out; a move already running
    /// turns round where it is.
    static void start(QWidget *part, Edge edge, bool entering, bool fades = true);
    /// Hands the move of `from`, still coming in, on to `to`, built anew in its place and placed
    /// where it rests: `to` goes on from where `from` was, so that a part rebuilt mid-move
    /// neither jumps to its place nor starts over. Nothing happens unless `from` is arriving.
    static void handOver(const QWidget *from, QWidget *to);
    /// Puts the part at `rect`, shifted while it moves.
    static void place(QWidget *part, const QRect &rect);
    /// The move running on `part`, none once it rests.
    static PartMotion *of(const QWidget *part);

    /// Its animation: what waits for its end waits on finished().
    QVariantAnimation *animation() const { return m_animation; }
    /// How much of the part shows now: 0 away at its edge, 1 at rest in its place.
    qreal presence() const { return m_presence; }
    /// Whether it is on its way in.
    bool entering() const { return m_entering; }

private:
    PartMotion(QWidget *part, Edge edge, bool entering, bool fades, qreal presence);

    /// Moves from where the part is to in or out, in the share of the time that is left.
    void run();
    void turn(bool entering);
    void apply();
    void finish();

    QWidget *m_part;
    Edge m_edge;
    QRect m_rect;
    bool m_entering;
    QVariantAnimation *m_animation = nullptr;
    qreal m_presence = 0;
    qreal m_baseOpacity = 1;
    QGraphicsOpacityEffect *m_effect = nullptr;
    bool m_ownsEffect = false;
};

} // namespace wf
