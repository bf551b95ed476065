#include "operations/widgets/IslandFaces.h"

#include "operations/widgets/BottomIslandRow.h"

#include <QtCore/QEvent>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>

namespace wf {

namespace {

void setOpacity(QWidget *widget, double opacity)
{
    if (opacity >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

QSize lerp(QSize from, QSize to, double t)
{
    return {qRound(from.width() + (to.width() - from.width()) * t), qRound(from.height() + (to.height() - from.height()) * t)};
}

} // namespace

IslandFaces::IslandFaces(QWidget *parent)
    : QWidget(parent)
    , m_crossFade(new QVariantAnimation(this))
{
    setContentsMargins(BottomIslandRow::kShadowMargins);
    m_crossFade->setDuration(BottomIslandRow::kAnimationMilliseconds);
    m_crossFade->setEasingCurve(QEasingCurve::InOutQuad);
    m_crossFade->setStartValue(0.0);
    m_crossFade->setEndValue(1.0);
    connect(m_crossFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        if (m_face)
            setOpacity(m_face, m_progress);
        if (m_leavingFace)
            setOpacity(m_leavingFace, 1 - m_progress);
        updateGeometry();
        placeFaces();
    });
    connect(m_crossFade, &QVariantAnimation::finished, this, [this] { delete m_leavingFace.data(); });
}

void IslandFaces::showFace(QWidget *face)
{
    const bool first = m_face == nullptr;
    m_fromSize = m_face ? BottomIslandRow::shownSize(m_face) : QSize();
    delete m_leavingFace.data();
    m_leavingFace = m_face;
    m_face = face;
    m_face->show();
    if (first) {
        m_progress = 1;
    } else {
        m_progress = 0;
        setOpacity(m_face, 0);
        m_crossFade->stop();
        m_crossFade->start();
    }
    updateGeometry();
    placeFaces();
}

QSize IslandFaces::sizeHint() const
{
    const QSize face = m_face ? BottomIslandRow::shownSize(m_face) : QSize();
    const QSize shown = m_leavingFace && m_progress < 1 ? lerp(m_fromSize, face, m_progress) : face;
    return shown.grownBy(contentsMargins());
}

void IslandFaces::placeFaces()
{
    // Each face keeps its own size, at the bottom centre, while the element resizes around it.
    const QRect area = contentsRect();
    for (QWidget *face : {m_face, m_leavingFace.data()}) {
        if (!face)
            continue;
        const QSize size = BottomIslandRow::shownSize(face);
        face->setGeometry(area.left() + (area.width() - size.width()) / 2,
                          area.bottom() + 1 - size.height(), size.width(), size.height());
    }
}

bool IslandFaces::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A face changed its size.
        updateGeometry();
        placeFaces();
    }
    return QWidget::event(event);
}

void IslandFaces::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFaces();
}

} // namespace wf
