#include "operations/widgets/TransferIsland.h"

#include "operations/FileTransferService.h"
#include "operations/widgets/BottomIslandRow.h"
#include "operations/widgets/TransferActivityCard.h"
#include "operations/widgets/TransferCapsule.h"
#include "operations/widgets/TransferConflictCard.h"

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

TransferIsland::TransferIsland(FileTransferService &service, QWidget *parent)
    : QWidget(parent)
    , m_service(&service)
    , m_crossFade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("island.transfer"));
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
    connect(&service, &FileTransferService::isIslandExpandedChanged, this, &TransferIsland::chooseFace);
    connect(&service, &FileTransferService::pendingConflictChanged, this, &TransferIsland::chooseFace);
    chooseFace();
}

void TransferIsland::chooseFace()
{
    if (!m_service)
        return;
    const std::optional<TransferConflict> &conflict = m_service->pendingConflict();
    const Face wanted = conflict ? Face::conflict : m_service->isIslandExpanded() ? Face::card : Face::capsule;
    const std::optional<QUuid> conflictID = conflict ? std::optional(conflict->id) : std::nullopt;
    if (m_face && wanted == m_faceKind && conflictID == m_conflictID)
        return;

    const bool first = m_face == nullptr;
    m_fromSize = m_face ? BottomIslandRow::shownSize(m_face) : QSize();
    delete m_leavingFace.data();
    // An answered conflict card goes with the focus its buttons took.
    BottomIslandRow::returnFocus(m_face);
    m_leavingFace = m_face;
    m_faceKind = wanted;
    m_conflictID = conflictID;
    switch (wanted) {
    case Face::conflict:
        m_face = new TransferConflictCard(*conflict, *m_service, this);
        break;
    case Face::card:
        m_face = new TransferActivityCard(*m_service, this);
        break;
    case Face::capsule:
        m_face = new TransferCapsule(*m_service, this);
        break;
    }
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

QSize TransferIsland::sizeHint() const
{
    const QSize face = m_face ? BottomIslandRow::shownSize(m_face) : QSize();
    const QSize shown = m_leavingFace && m_progress < 1 ? lerp(m_fromSize, face, m_progress) : face;
    return shown.grownBy(contentsMargins());
}

void TransferIsland::placeFaces()
{
    // Each face keeps its own size, at the bottom centre, while the island resizes around it.
    const QRect area = contentsRect();
    for (QWidget *face : {m_face, m_leavingFace.data()}) {
        if (!face)
            continue;
        const QSize size = BottomIslandRow::shownSize(face);
        face->setGeometry(area.left() + (area.width() - size.width()) / 2,
                          area.bottom() + 1 - size.height(), size.width(), size.height());
    }
}

bool TransferIsland::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A face changed its size.
        updateGeometry();
        placeFaces();
    }
    return QWidget::event(event);
}

void TransferIsland::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFaces();
}

} // namespace wf
