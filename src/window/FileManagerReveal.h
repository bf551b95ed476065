#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

class QDBusConnection;

namespace wf {

/// "Show in File Manager": asks the desktop's file manager, through the session bus's
/// org.freedesktop.FileManager1, to show items selected in their folders. GUI thread.
namespace FileManagerReveal {

inline constexpr char kServiceName[] = "org.freedesktop.FileManager1";

/// Whether a reveal would reach another program: false when this process's own connection
/// holds the file-manager name (the app offers it when nobody else does), since the call would
/// only come back to Wrenfold; true otherwise, whether or not anybody answers. Asks the bus.
bool reachesAnotherFileManager();

/// Whether menus offer "Show in File Manager": "Wrenfold.settings.showFinderActions" is on
/// (off when absent, read at each call) and reachesAnotherFileManager(). The address bar's and
/// the mini layout's menus both ask this.
bool offeredInMenus();

/// Calls ShowItems with the URLs and an empty startup id without waiting; beeps when no
/// service answers.
void showItems(const QList<QUrl> &urls);

/// The connection both use instead of the session bus; a disconnected one restores it.
void setConnectionForTesting(const QDBusConnection &connection);

} // namespace FileManagerReveal
} // namespace wf
