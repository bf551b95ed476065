/*
 * Keeps one hidden child widget of the host and lays it around a single target at a time. follow()
 * lets go of the old target before it takes a new one; from then on an event filter on the target
 * moves the ring along with it or ends it. The application's focus signal is the second way to end
 * it, for focus that lands anywhere but on the target. Both ways meet in letGo(), which leaves no
 * target and a hidden ring.
 */
#include "window/widgets/KeyboardFocusRing.h"

#include "ui/ControlColors.h"
#include "views/widgets/PaneFileView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

namespace wf {

namespace {

// The margin is as wide as the stroke: a target of 100 x 30 gets a ring widget of 104 x 34, and
// along its sides the 2 px line fills just the margin and covers none of the target.
constexpr int kOutset = 2;
constexpr qreal kWidth = 2;
constexpr qreal kRadius = 8;

} // namespace

KeyboardFocusRing::KeyboardFocusRing(QWidget *host)
    : QWidget(host)
{
    setObjectName(QStringLiteral("keyboardFocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Without this the ring would appear together with the host, as child widgets do when their
    // parent is first shown.
    hide();
    // Any move of the focus the ring was not told of (a click, a page that claimed it) ends it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now != m_target)
            letGo();
    });
}

bool KeyboardFocusRing::drawsOwnFocus(const QWidget *widget)
{
    // Null counts as drawing its own focus, so follow(nullptr) only ends the ring. The casts also
    // match subclasses of these kinds.
    return !widget || widget->property(kDrawsOwnFocusProperty).toBool() || qobject_cast<const QLineEdit *>(widget)
        || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
        || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QAbstractItemView *>(widget)
        || dynamic_cast<const PaneFileView *>(widget);
}

void KeyboardFocusRing::follow(QWidget *target)
{
    letGo();
    // mapTo() in place() needs the host to be an ancestor of the target, so a widget of another
    // window gets no ring.
    if (drawsOwnFocus(target) || !parentWidget()->isAncestorOf(target))
        return;
    m_target = target;
    target->installEventFilter(this);
    place();
    raise();
    show();
}

void KeyboardFocusRing::letGo()
{
    // The pointer empties itself when the target is destroyed, so there may be no filter left to
    // remove.
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = nullptr;
    hide();
}

void KeyboardFocusRing::place()
{
    if (!m_target)
        return;
    // The ring is the host's child, so its geometry is in the host's coordinates, not in those of
    // the target's own parent.
    const QRect frame(m_target->mapTo(parentWidget(), QPoint()), m_target->size());
    setGeometry(frame.adjusted(-kOutset, -kOutset, kOutset, kOutset));
    update();
}

bool KeyboardFocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::Hide:
        case QEvent::FocusOut:
            letGo();
            break;
        default:
            break;
        }
    }
    // The filter only observes: the target still gets the events handled above.
    return QWidget::eventFilter(watched, event);
}

void KeyboardFocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ControlColors::accent(), kWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path. Pulled in by 1 px, half of the 2 px pen, the outer half of the
    // line stays within the widget instead of being clipped.
    const qreal inset = kWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
}

} // namespace wf
