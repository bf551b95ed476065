#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

#include <sys/types.h>

namespace wf {

/// "Open in Wrenfold" in the desktop's other file managers: the actions that run
/// wrenfold-open-in, which `cmake --install` puts in the system's data folders and which the
/// person can add for themselves from the General page.
///
/// Only the files named here are ever written; nothing else in those folders is touched. Any
/// thread (it reads and writes small files).
class OpenInFileManagers
{
public:
    /// One action file: where it goes below a data folder, its template, its mode.
    struct Action {
        QString relativePath; ///< "kio/servicemenus/com.fenwickery.wrenfold.open-in.desktop"
        QString resource;     ///< ":/open-in/kio/….desktop.in"
        mode_t mode = 0644;
        bool perUserOnly = false; ///< GNOME Files has no system-wide folder for scripts
        bool isScript = false;
    };
    static QList<Action> actions();

    /// This run's helper: wrenfold-open-in beside wrenfold-mcp.
    static QString helperPath();
    /// The text of `action` naming `helper`.
    static QByteArray actionText(const Action &action, const QString &helper);

    /// Whether the system's data folders hold every action that can be installed there, each
    /// naming this run's helper.
    static bool isInstalledSystemWide();
    /// Whether the person's data folder holds the actions written for them: the script always,
    /// the others where no system-wide copy names this helper.
    static bool isInstalledForUser();
    /// Whether a file manager offers "Open in Wrenfold" now, by either route.
    static bool isAvailable();

    /// Writes the person's copies (a file already right is left as it is). Nothing on success,
    /// else what went wrong, in the system's words.
    static std::optional<QString> installForUser();
};

} // namespace wf
