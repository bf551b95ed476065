#pragma once

#include <QtCore/QString>

class QWindow;

namespace wf::platform {

/// Raises `window` and asks for it to be activated on behalf of an outside request, handing the
/// compositor that request's token where Qt can take one: on Wayland the xdg-activation token,
/// which Qt reads when it asks for the activation. X11's startup id has no way into Qt once it
/// runs, so there the window is raised without it. A request the window system refuses is not
/// an error. GUI thread; nothing for a null window.
void activateForRequest(QWindow *window, const QString &activationToken, const QString &startupId);

} // namespace wf::platform
