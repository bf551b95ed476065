/*
 * Draws the round divider handle and fades it in. The owner sets the direction, places the circle
 * and calls fadeIn; the animation then drives the opacity property, whose setter repaints the
 * widget at the new strength. placeCircle and circleRect convert between the circle and the larger
 * widget frame, and paintEvent relies on the same margins.
 */
#include "window/widgets/PaneResizeGrip.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>

namespace wf {

namespace {

constexpr int kArrowPoints = 13;

// Answers for the grip's class name alone, which is what makes the cast valid; null leaves other
// objects to other factories.
QAccessibleInterface *gripAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(PaneResizeGrip::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}

void installGripAccessibility()
{
    // The static initialiser runs once per process, when the first grip is made.
    static const bool installed = [] {
        QAccessible::installFactory(gripAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

PaneResizeGrip::PaneResizeGrip(QWidget *parent)
    : QWidget(parent)
    , m_fade(new QPropertyAnimation(this, "opacity", this))
{
    installGripAccessibility();
    setObjectName(QStringLiteral("pane.resizeGrip"));
    //: Accessibility label for the circular handle on the line between two panes.
    setAccessibleName(tr("Drag to resize the panes"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    followTheme(this);
    // An explicitly hidden child stays hidden when its parent is shown, so the grip waits for
    // fadeIn.
    hide();
}

void PaneResizeGrip::setVertical(bool vertical)
{
    if (m_vertical == vertical)
        return;
    m_vertical = vertical;
    update();
}

QString PaneResizeGrip::arrowSymbol() const
{
    return m_vertical ? QStringLiteral("arrow.left.and.right") : QStringLiteral("arrow.up.and.down");
}

void PaneResizeGrip::placeCircle(const QRect &circle)
{
    // The extra pixel at the bottom holds the shadow's downward shift: a 25 × 25 circle at (100,
    // 50) gives a 31 × 32 frame at (97, 47). circleRect undoes exactly this.
    const QRect frame = circle.adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin + 1);
    if (geometry() != frame)
        setGeometry(frame);
}

QRect PaneResizeGrip::circleRect() const
{
    return geometry().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin - 1);
}

void PaneResizeGrip::fadeIn()
{
    if (!isHidden())
        return;
    m_fade->stop();
    // Made transparent before show(), or the grip could flash at its previous opacity.
    setOpacity(0);
    show();
    raise();
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->start();
}

void PaneResizeGrip::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void PaneResizeGrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF circle(shadowMargin, shadowMargin, diameter, diameter);

    // A soft black shadow, 1 px below, fading over about 2 px.
    painter.setPen(Qt::NoPen);
    // Three stacked discs of alpha 17 (255 * 0.2 / 3) grow by 1.4, 0.7 and 0 px. They all overlap
    // in the middle and only the largest reaches the rim, which gives the soft edge.
    for (int ring = 2; ring >= 0; --ring) {
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.2 / 3)));
        painter.drawEllipse(circle.translated(0, 1).adjusted(-ring * 0.7, -ring * 0.7, ring * 0.7, ring * 0.7));
    }

    // One device pixel, so 0.5 at a ratio of 2. Insetting by half of it below keeps the stroke
    // inside the circle.
    const qreal hairline = 1.0 / devicePixelRatioF();
    painter.setBrush(ControlColors::content());
    painter.setPen(QPen(ControlColors::controlBorder(), hairline));
    painter.drawEllipse(circle.adjusted(hairline / 2, hairline / 2, -hairline / 2, -hairline / 2));

    const QPixmap arrows = symbolPixmap(arrowSymbol(), kArrowPoints, ControlColors::secondary(), devicePixelRatioF());
    // The pixmap's size is in device pixels; centring needs logical ones.
    const QSizeF size = QSizeF(arrows.size()) / arrows.devicePixelRatio();
    painter.drawPixmap(QPointF(circle.center().x() - size.width() / 2, circle.center().y() - size.height() / 2), arrows);
}

} // namespace wf
