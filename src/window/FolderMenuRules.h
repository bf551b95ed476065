#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// Which rows about the pane's folder the menus offer (the toolbar's More menu, the mini bars'
/// More menu, the tab menu), so that each asks the same rule. GUI thread (the settings store
/// and the session bus are read on every call).
struct FolderMenuRules {
    /// The setting that shows the file-manager rows.
    static constexpr char kShowFileManagerKey[] = "Wrenfold.settings.showFinderActions";

    /// The setting is on (off when absent) and the desktop's file manager is not this very
    /// process, which would only show the folder here again.
    static bool fileManagerActionsOn();
    /// "Show in File Manager" for the folder `url`: fileManagerActionsOn(), and a real folder on
    /// this machine. The app's pages (Recents, Tags) exist nowhere on disk, so another program
    /// has nothing to show for them.
    static bool offersFileManager(const QUrl &url);
    /// "Open Terminal Here" at `url`: an ordinary folder on this machine, not on a server and
    /// not on a network mount.
    static bool offersTerminal(const QUrl &url);
    /// What "Copy Path" copies: a local file's path, else the URL's path (on a server, the
    /// server's path). Pure.
    static QString copyablePath(const QUrl &url);
};

} // namespace wf
