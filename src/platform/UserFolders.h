#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf::platform {

/// One XDG user folder: "DESKTOP", "DOCUMENTS", "DOWNLOAD", "MUSIC", "PICTURES", "VIDEOS",
/// "TEMPLATES", "PUBLICSHARE" (or whatever other key the file names) and its canonical path.
struct UserFolder {
    QString key;
    QString path;

    friend bool operator==(const UserFolder &, const UserFolder &) = default;
};

/// The user's Downloads folder (the XDG download directory), or none when it does not exist.
std::optional<QUrl> downloadsFolderURL();

/// The current home folder in canonical form.
QString homeFolderPath();

/// Whether `path` (canonical) lies in the part of `home` that belongs to programs rather than
/// to the person: "<home>/Library", every hidden entry at the top of home ("<home>/.config",
/// "<home>/.mozilla", …), and the four XDG base folders (XDG_CONFIG_HOME, XDG_DATA_HOME,
/// XDG_CACHE_HOME, XDG_STATE_HOME, or their defaults) wherever they point. Folder rules never
/// tidy there in the background. Pure apart from the environment; any thread.
bool isInAppDataArea(const QString &path, const QString &home);

/// The account's login name from the password database, else $USER; empty when neither
/// names it. Any thread.
QString loginName();

/// The XDG user folders of the current home, as `xdg-user-dir` finds them: those
/// "$XDG_CONFIG_HOME/user-dirs.dirs" names, in file order (values of the form "$HOME/…" or an
/// absolute path, in double quotes), then, for each of the eight standard keys the file does
/// not set (or without the file), its default ("$HOME/Desktop", "Documents", "Downloads",
/// "Music", "Pictures", "Public", "Templates", "Videos") where that folder is there. An entry
/// set to the home folder itself means "no such folder": it is left out and takes no default.
/// A folder named twice keeps its first key. The file is read once per home folder and
/// configuration folder (a change to it counts from the next start); the defaults are looked
/// at again whenever the home folder's entries changed (one stat a call). Any thread.
QList<UserFolder> userFolders();

} // namespace wf::platform
