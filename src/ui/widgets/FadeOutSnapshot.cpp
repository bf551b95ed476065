#include "ui/widgets/FadeOutSnapshot.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>

namespace wf {

FadeOutSnapshot *FadeOutSnapshot::cover(QWidget *leaving)
{
    if (!leaving || !leaving->parentWidget() || !leaving->isVisible() || leaving->size().isEmpty())
        return nullptr;
    auto *snapshot = new FadeOutSnapshot(leaving->grab(), leaving->parentWidget());
    snapshot->setGeometry(leaving->geometry());
    snapshot->show();
    snapshot->raise();
    snapshot->m_animation->start();
    return snapshot;
}

FadeOutSnapshot::FadeOutSnapshot(const QPixmap &picture, QWidget *parent)
    : QWidget(parent)
    , m_picture(picture)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("fadeOutSnapshot"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
}

void FadeOutSnapshot::paintEvent(QPaintEvent *)
{
    if (m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(rect(), m_picture);
}

} // namespace wf
