#include "platform/WindowActivation.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

namespace wf::platform {

void activateForRequest(QWindow *window, const QString &activationToken, const QString &startupId)
{
    if (!window)
        return;
    Q_UNUSED(startupId);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && !activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8()); // taken and cleared by the next activation
    window->raise();
    window->requestActivate();
}

} // namespace wf::platform
