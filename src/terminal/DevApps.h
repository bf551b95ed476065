#pragma once

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// The person's installed developer applications (terminals, editors) as their desktop entries
/// describe them, and starting them. GUI thread unless a member says otherwise.
class DevApps
{
public:
    struct App {
        QString desktopId; ///< "org.gnome.Terminal.desktop"
        QString name;      ///< "Name=", unlocalized
        QString entryPath; ///< the desktop entry that was read
        QString exec;      ///< "Exec=", its string escapes undone
        QString icon;      ///< "Icon=", may be empty

        friend bool operator==(const App &, const App &) = default;
    };

    /// The application a desktop entry file describes; none when it cannot be read or has no
    /// Exec= line. Reads the file.
    static std::optional<App> appAt(const QString &entryPath);
    /// The installed, usable applications among `ids`, in the order of `ids`. Any thread.
    static QList<App> installedApps(const QStringList &ids);

    /// The terminals Wrenfold knows by name, in the order one is picked
    /// (TerminalApp::knownTerminals()).
    static QStringList terminalDesktopIds();
    /// The editors the context menu and the address bar offer, in menu order.
    static QStringList editorDesktopIds();
    /// The installed terminals: those of terminalDesktopIds() in that order, then every other
    /// installed entry whose Categories holds "TerminalEmulator" (not hidden, not ours), by
    /// name. The second part comes from a scan kept on the side, so that building a menu never
    /// reads the disk: a call starts a scan on the utility pool when none runs, and the scan
    /// reads the entries again only when an application folder's modification time changed.
    /// So a terminal installed meanwhile is listed once that scan has ended. GUI thread.
    static QList<App> installedTerminals();
    /// Starts that scan when none runs; the future ends when it has (at once when nothing
    /// changed). GUI thread.
    static QFuture<void> refreshTerminals();
    /// Sees each scan that read the entries, on the thread that read them; an empty function
    /// stops that.
    static void setTerminalScanObserverForTesting(std::function<void()> observer);
    /// The app of `among` whose desktop id the string setting `key` holds, else the first of
    /// `among`; none when `among` is empty.
    static std::optional<App> preferredApp(const QString &key, const QList<App> &among);

    /// The command an Exec= line gives for `urls`, by the desktop entry rules: words split at
    /// blanks, double quotes keep blanks and take \", \`, \$ and \\ as escapes; "%%" is "%";
    /// %f and %u the first item (a local one as its path), %F and %U every item as its own
    /// word; %i "--icon" and the icon when there is one; %c the name; %k the entry's path;
    /// other codes are dropped. None when the line does not split (an open quote) or is empty.
    static std::optional<QStringList> expandExec(const App &app, const QList<QUrl> &urls);

    /// The item's path relative to the root of the git repository holding it
    /// (GitStatusService::repositoryRoot() of the item itself): "." for the root, the rest of
    /// the path below it, none outside every repository. Both paths are compared in canonical
    /// form, so an item reached through a link the root's path does not share gets none.
    /// Blocks on disk.
    static std::optional<QString> repositoryRelativePath(const QUrl &url);

    /// Starts `app` on `url` from its desktop entry, in the item's folder. False when it
    /// could not start.
    static bool open(const QUrl &url, const App &app);

    /// Starts `command` (program first) detached, never through a shell, in
    /// `workingDirectory`; the process id, or none when it could not start.
    static std::optional<qint64> start(const QStringList &command, const QString &workingDirectory);
    /// Sees every start() that succeeded (the command, the folder and the process id); an
    /// empty function stops that.
    static void setStartObserverForTesting(std::function<void(const QStringList &, const QString &, qint64)> observer);
};

} // namespace wf
