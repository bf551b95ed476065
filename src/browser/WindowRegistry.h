#pragma once

#include "browser/PaneHost.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The open browser windows, as their hosts, most recently focused first. The window layer
/// adds a window when it opens and moves it to the front when it gains focus; a closed window
/// drops out by itself (the list holds its hosts weakly). GUI thread only.
class WindowRegistry
{
public:
    /// The live windows, most recently focused first.
    static QList<PaneHost *> windows();
    /// Adds `host` at the front, or moves it there.
    static void bringToFront(PaneHost *host);
    static void remove(PaneHost *host);

private:
    static QList<QPointer<PaneHost>> &list();
};

/// The item a newly opened window must select: left by whoever opens the window, claimed by
/// the first pane whose listing shows it. Process-wide. GUI thread only.
class WindowOpenerBridge
{
public:
    static const std::optional<QUrl> &pendingReveal();
    static void setPendingReveal(const std::optional<QUrl> &url);
};

} // namespace wf
