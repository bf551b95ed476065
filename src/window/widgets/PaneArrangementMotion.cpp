#include "window/widgets/PaneArrangementMotion.h"

#include "ui/WindowMotion.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

const QString kName = QStringLiteral("pane.arrangementMotion");

int between(int from, int to, double progress)
{
    return int(std::lround(from + (to - from) * progress));
}

} // namespace

PaneArrangementMotion::PaneArrangementMotion(QWidget *host)
    : QWidget(host)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(kName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_animation->setDuration(WindowMotion::durationMs);
    m_animation->setEasingCurve(WindowMotion::curveType);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // Setting the ends of a stopped animation reports a value too: only a running one moves.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_animation->state() == QAbstractAnimation::Running)
            frame(value.toDouble());
    });
    connect(m_animation, &QVariantAnimation::finished, this, &PaneArrangementMotion::rest);
}

void PaneArrangementMotion::rest()
{
    // Out of of()'s sight at once: a change right after starts a move of its own.
    setObjectName(QString());
    hide();
    deleteLater();
}

PaneArrangementMotion *PaneArrangementMotion::of(const QWidget *host)
{
    return host ? host->findChild<PaneArrangementMotion *>(kName, Qt::FindDirectChildrenOnly) : nullptr;
}

PaneArrangementMotion *PaneArrangementMotion::depart(QWidget *host, const QRect &area, const QList<Pane> &panes)
{
    if (PaneArrangementMotion *running = of(host)) {
        if (running->m_departing)
            return running;
        // Turned round: every pane goes on from where it is drawn now, with the picture that
        // shows most of it there.
        running->m_animation->stop();
        QList<Move> moves;
        for (const Move &move : std::as_const(running->m_moves)) {
            const QRect here = running->rectAt(move, running->m_progress);
            const bool afterShows = !move.leaves && (move.comes || running->m_progress >= 0.5);
            Move next;
            next.key = move.key;
            next.from = here;
            next.before = afterShows ? move.after : move.before;
            moves.append(next);
        }
        running->m_moves = moves;
        running->m_departing = true;
        running->m_progress = 0;
        running->update();
        return running;
    }
    auto *motion = new PaneArrangementMotion(host);
    motion->m_area = area;
    for (const Pane &pane : panes)
        motion->m_moves.append(Move{pane.key, pane.rect, pane.rect, pane.picture, QPixmap(), false, false});
    motion->setGeometry(area);
    motion->show();
    motion->raise();
    return motion;
}

void PaneArrangementMotion::arrive(const QRect &area, const QList<Pane> &panes)
{
    if (!m_departing)
        return;
    m_departing = false;
    const QRect oldArea = m_area;
    m_area = area;
    QList<Move> moves;
    for (const Pane &pane : panes) {
        const auto it = std::ranges::find(m_moves, pane.key, &Move::key);
        Move move;
        move.key = pane.key;
        move.to = pane.rect;
        move.after = pane.picture;
        if (it != m_moves.end() && pane.key) {
            move.from = it->from;
            move.before = it->before;
        } else {
            move.from = folded(pane.rect);
            move.comes = true;
        }
        moves.append(move);
    }
    // What no longer shows shrinks away; it is drawn first, under the panes that stay.
    QList<Move> leaving;
    for (const Move &old : std::as_const(m_moves)) {
        const bool stays = old.key && std::ranges::any_of(panes, [&](const Pane &pane) { return pane.key == old.key; });
        if (stays)
            continue;
        Move move = old;
        move.to = folded(old.from);
        move.leaves = true;
        move.comes = false;
        leaving.append(move);
    }
    m_moves = leaving + moves;
    const bool still = std::ranges::all_of(m_moves, [](const Move &move) { return !move.comes && !move.leaves && move.from == move.to; });
    if (still) {
        rest();
        return;
    }
    setGeometry(area.united(oldArea));
    m_progress = 0;
    update();
    m_animation->start();
}

QRect PaneArrangementMotion::currentRect(const void *key) const
{
    const auto it = std::ranges::find_if(m_moves, [&](const Move &move) { return move.key == key && !move.leaves; });
    return it == m_moves.end() ? QRect() : rectAt(*it, m_progress);
}

void PaneArrangementMotion::frame(double progress)
{
    m_progress = progress;
    update();
}

QRect PaneArrangementMotion::rectAt(const Move &move, double progress) const
{
    if (m_departing)
        return move.from;
    const QRect &a = move.from;
    const QRect &b = move.to;
    return QRect(between(a.x(), b.x(), progress), between(a.y(), b.y(), progress), between(a.width(), b.width(), progress),
                 between(a.height(), b.height(), progress));
}

QRect PaneArrangementMotion::folded(const QRect &rect) const
{
    // A pane at the trailing side comes from, and goes to, that edge; one at the bottom, from
    // the bottom; any other from its middle.
    if (rect.right() >= m_area.right() && rect.left() > m_area.left())
        return QRect(rect.right() + 1, rect.top(), 0, rect.height());
    if (rect.bottom() >= m_area.bottom() && rect.top() > m_area.top())
        return QRect(rect.left(), rect.bottom() + 1, rect.width(), 0);
    return QRect(rect.center(), QSize(0, 0));
}

void PaneArrangementMotion::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor backdrop = parentWidget() ? parentWidget()->palette().color(QPalette::Window) : palette().color(QPalette::Window);
    painter.fillRect(rect(), backdrop);
    painter.translate(-pos());
    for (const Move &move : std::as_const(m_moves)) {
        const QRect here = rectAt(move, m_progress);
        if (here.isEmpty())
            continue;
        painter.save();
        painter.setClipRect(here);
        if (move.leaves) {
            painter.setOpacity(1 - m_progress);
            painter.drawPixmap(here.topLeft(), move.before);
        } else if (m_departing || move.after.isNull()) {
            painter.drawPixmap(here.topLeft(), move.before);
        } else {
            painter.fillRect(here, backdrop);
            painter.drawPixmap(here.topLeft(), move.after);
            if (!move.comes && !move.before.isNull()) {
                painter.setOpacity(1 - m_progress);
                painter.drawPixmap(here.topLeft(), move.before);
            }
        }
        painter.restore();
    }
}

} // namespace wf
