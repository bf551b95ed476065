/*
 * Takes a picture of the old arrangement, runs the change, then fades the picture out over the
 * result. The change runs exactly once on either path.
 */
#include "window/widgets/LayoutCrossFade.h"

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>

namespace wf {

QWidget *crossFadeLayout(QWidget *source, QWidget *host, int ms, QEasingCurve curve, const std::function<void()> &change)
{
    if (!source || !host || !source->isVisible()) {
        change();
        return nullptr;
    }
    auto *snapshot = new QLabel(host);
    snapshot->setObjectName(QStringLiteral("pane.layoutFade"));
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Grabbed before change() runs, since afterwards the source would already show the new
    // arrangement.
    snapshot->setPixmap(source->grab());
    snapshot->setGeometry(QRect(source->mapTo(host, QPoint(0, 0)), source->size()));
    auto *effect = new QGraphicsOpacityEffect(snapshot);
    snapshot->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", snapshot);
    fade->setDuration(ms);
    fade->setEasingCurve(curve);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The effect and the animation are children of the picture and go with it. Deletion waits for
    // the event loop, so the returned pointer is still good on return even if `ms` is 0.
    QObject::connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
    QPointer<QLabel> kept(snapshot);
    change();
    // The change may have rebuilt what lies under the picture, or removed the host with it.
    if (!kept)
        return nullptr;
    // Raised only now, so that widgets the change added to the host lie below it.
    snapshot->show();
    snapshot->raise();
    fade->start();
    return snapshot;
}

} // namespace wf
