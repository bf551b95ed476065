#pragma once

#include "diskspace/SpaceSuggestion.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

class DiskNode;

/// Decides what the Free Up Space page offers to remove, from a finished scan tree.
///
/// suggestions() reads only the tree and the context: the context's two functions are the only
/// way it touches the disk. It runs synchronously on the caller's thread (a pool thread, never
/// the GUI thread, since the context's look-ups block), and nobody may change the tree
/// meanwhile. It keeps no state between runs. Nothing here removes anything.
class SpaceSuggestions
{
public:
    /// A Flatpak runtime that no installed application needs.
    struct UnusedRuntime {
        enum class Installation { user, system };

        QString path; ///< the ref's folder, "<installation>/runtime/<id>/<arch>/<branch>"
        QString id;
        QString arch;
        QString branch;
        Installation installation = Installation::system;
        qint64 size = 0; ///< bytes it frees; the tree cannot tell, since hard links count once

        bool operator==(const UnusedRuntime &) const = default;
    };

    /// The inputs of one run; the caller gives every field.
    struct Context {
        QUrl home;
        QDateTime now;                ///< every age is measured from it
        QStringList installedApps;    ///< the names as the person knows them
        /// The last time a file was opened, if anything knows it.
        std::function<std::optional<QDateTime>(const QUrl &file)> lastUsed;
        /// Whether every regular file of the zip is in the folder with the same size.
        std::function<bool(const QUrl &zip, const QUrl &folder)> zipIsCopyOfFolder;
        qint64 largeFileMinimum = 0;
        double unopenedFor = 0;       ///< seconds
        double oldDownloadAge = 0;    ///< seconds
        qint64 cardMinimum = 0;
        QUrl downloads;               ///< the XDG download folder, else "~/Downloads"
        QUrl desktop;                 ///< the XDG desktop folder, else "~/Desktop"
        QUrl cacheHome;               ///< $XDG_CACHE_HOME, else "~/.cache"
        QList<UnusedRuntime> unusedRuntimes;
    };

    /// The detection's own limits, whatever the context says.
    static constexpr qint64 kCacheMinimum = 10000000;

    /// At most one card per kind, in kind order, items largest first, no empty card, no item in
    /// two cards. Only nodes of the tree are suggested. Never fails: what cannot be tested is
    /// not suggested.
    static QList<SpaceSuggestion> suggestions(DiskNode *root, const Context &context);

    /// `cards` without the items at `urls` (compared on their canonical paths) and without the
    /// cards left empty; card totals are not held against the minimum again. Pure.
    static QList<SpaceSuggestion> removing(const QList<QUrl> &urls, const QList<SpaceSuggestion> &cards);

    /// The comparison key of an installer's or an application's name: lowercased, without an
    /// installer's extension, without words of platform and packaging, cut at the version,
    /// letters and digits only. "code_1.85.1_amd64.deb" and "Code" both give "code". Pure.
    static QString matchKey(const QString &name);

    // The look-ups that fill a context: facts about this computer, read from the disk or from
    // a tool. Each blocks its caller (a pool thread, never the GUI thread), changes nothing on
    // disk and never fails: whatever cannot be read answers "nothing", so fewer suggestions
    // appear, never wrong ones.

    /// The names of the installed applications, duplicates allowed: for every desktop entry
    /// of the XDG application folders, then of the Flatpak and Snap export folders, its
    /// unlocalised Name, its id and, for a reverse-domain id, its last part; then the
    /// AppImages in the home's "Applications" folder; then the installed Debian packages.
    static QStringList installedAppNames(const QUrl &home);
    /// The context's `lastUsed`: the later of the recent-files list's date for the file and
    /// its access time (the link's own, never its target's). The list is read once, here.
    static std::function<std::optional<QDateTime>(const QUrl &file)> lastUsedLookup();
    /// Whether every regular file the zip lists (with or without the folder's name as prefix)
    /// is a regular file in the folder, beneath it, with the listed size; false for a name
    /// that could point elsewhere, for a listing above 20,000 entries, and whenever `unzip`
    /// cannot tell.
    static bool zipMatchesFolder(const QUrl &zip, const QUrl &folder);
    /// The Flatpak runtimes that Flatpak itself would remove as unused, per installation
    /// (user, then system), with their sizes; nothing without Flatpak. Removes nothing.
    static QList<UnusedRuntime> unusedFlatpakRuntimes();

    /// Where the look-ups read this computer's own lists and tools; tests point them at
    /// fixtures.
    struct LookupPaths {
        QString dpkgStatus = QStringLiteral("/var/lib/dpkg/status");
        QString unzip = QStringLiteral("/usr/bin/unzip");
        QString flatpak = QStringLiteral("/usr/bin/flatpak");
        /// The system's Flatpak and Snap export folders.
        QStringList systemExportFolders{QStringLiteral("/var/lib/flatpak/exports/share/applications"),
                                        QStringLiteral("/var/lib/snapd/desktop/applications")};
    };
    static LookupPaths lookupPaths();
    /// Replaces the paths until called again with the defaults ({}). Not while a look-up runs.
    static void setLookupPathsForTesting(const LookupPaths &paths);
};

} // namespace wf
