#pragma once

#include <QtCore/QList>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class QVariantAnimation;

namespace wf {

/// The move of a window's panes from one arrangement to another (a change of the pane count
/// or of the pane layout made by a command), drawn over the panes' area while the panes
/// themselves stand at their new places at once: each pane's picture goes from where it was to
/// where it is now over 0.18 s, ease-in-out (WindowMotion), the old picture giving way to the
/// new one; a pane that comes grows from the edge it comes from, one that goes shrinks away.
/// Every picture keeps the layout it was taken with, cut to the room it has, so nothing is laid
/// out again while the panes move. It takes no clicks and no keyboard focus: what is clicked or
/// tabbed to is the pane at its new place. It deletes itself once the panes are at rest.
/// GUI thread only.
class PaneArrangementMotion : public QWidget
{
    Q_OBJECT
public:
    /// One pane shown, keyed by what it shows (its slot), at `rect` in the host's coordinates.
    struct Pane {
        const void *key = nullptr;
        QRect rect;
        QPixmap picture;
    };

    /// Starts a move in `host` over `area`, from the panes shown now: what a change about to be
    /// made lays out anew is given later, to arrive(). A move already under way in `host` turns
    /// round from where its panes are now instead, and waits for arrive() again; called again
    /// before arrive(), it changes nothing, so one change sent as several signals is one move.
    static PaneArrangementMotion *depart(QWidget *host, const QRect &area, const QList<Pane> &panes);
    /// The move running in `host`, none once the panes rest.
    static PaneArrangementMotion *of(const QWidget *host);

    /// Where the panes are now: the move runs to them from where it departed.
    void arrive(const QRect &area, const QList<Pane> &panes);
    /// Whether it waits for arrive().
    bool departing() const { return m_departing; }
    /// Its animation: what waits for its end waits on finished().
    QVariantAnimation *animation() const { return m_animation; }
    /// The share of the move run, after its curve: 0 where it departed, 1 at rest.
    double progress() const { return m_progress; }
    /// Where the pane keyed `key` is drawn now; empty for one not drawn.
    QRect currentRect(const void *key) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Move {
        const void *key = nullptr;
        QRect from;
        QRect to;
        QPixmap before;
        QPixmap after;
        bool leaves = false;
        bool comes = false;
    };

    explicit PaneArrangementMotion(QWidget *host);
    void frame(double progress);
    void rest();
    QRect rectAt(const Move &move, double progress) const;
    /// `rect` folded to nothing toward the side of `area` it lies against.
    QRect folded(const QRect &rect) const;

    QList<Move> m_moves;
    QRect m_area;
    bool m_departing = true;
    double m_progress = 0;
    QVariantAnimation *m_animation;
};

} // namespace wf
