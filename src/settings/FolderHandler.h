#pragma once

#include <QCoro/QCoroTask>

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <optional>

class QDBusConnection;

namespace wf {

/// Wrenfold as the desktop's folder opener: the default application of "inode/directory" in
/// the person's mimeapps.list, and the bus activation file that makes "Show in folder" requests
/// of other programs (org.freedesktop.FileManager1) start Wrenfold. Remembers the person's wish
/// ("folderHandler.userWantsDefault"); the platform's state is read back, never assumed.
class FolderHandler
{
public:
    static constexpr char kWishKey[] = "folderHandler.userWantsDefault";

    static FolderHandler &shared();

    /// The application the lookup finds for folders is ours. Any thread.
    bool opensFolders() const;
    /// Our desktop entry is installed where the desktop finds applications, usable: only then
    /// can it be the folder opener. Any thread; reads the applications folders on first use.
    bool isInstalled() const;
    /// Another installed, usable application opens folders too: only then can folders be
    /// handed back when the switch goes off. Any thread.
    bool hasOtherOpener() const;
    /// Our activation file exists and names this executable, and the bus name is free or ours.
    /// False without a session bus. Any thread; it reads a file in the home folder.
    bool isFileViewer() const;

    /// Stores the wish, then makes folders and "Show in folder" come here (`wants`) or hands
    /// them back to the desktop's own choice; only our own entries change. Answers whether the
    /// folder opener now matches the wish. The wish is forgotten when neither setting took it.
    /// Without our installed desktop entry nothing is written for `wants` (a mimeapps.list
    /// line naming no file would only hide the desktop's choice) and the answer is false.
    /// Where folders would still come here once our lines are out (we are first among the
    /// applications that claim them), the next of those becomes the person's default; where
    /// no other application opens folders they stay here and the answer is false.
    /// Called on the GUI thread; the file work runs on the utility pool.
    QCoro::Task<bool> setDefault(bool wants);

    /// The launch step. While the wish holds, an activation file of ours naming an executable
    /// that is gone (the app was moved) is pointed at this one. Nothing else is written: a
    /// folder opener chosen later elsewhere, or an activation file removed, stays so. GUI
    /// thread; the future ends when the file work on the utility pool is done.
    QFuture<void> restoreAtLaunch();

    /// The wish as stored (absent = false).
    static bool wish();

    /// The executable the activation file names; the running program's unless a test sets
    /// another (an empty text goes back to it).
    static QString executable();
    static void setExecutableForTesting(const QString &path);
    /// The bus the name is looked up on instead of the session bus: an unconnected one stands
    /// for no bus at all; none goes back to the session bus.
    static void setBusForTesting(const std::optional<QDBusConnection> &bus);

private:
    FolderHandler() = default;
};

} // namespace wf
