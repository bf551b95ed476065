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

/// The XDG user folders of the current home, from "$XDG_CONFIG_HOME/user-dirs.dirs", in file
/// order: values of the form "$HOME/…" or an absolute path, in double quotes. An entry set to
/// the home folder itself means "no such folder" and is left out, and a folder named twice
/// keeps its first key. Read once per home folder and configuration folder (a change to the
/// file counts from the next start). Any thread.
QList<UserFolder> userFolders();

} // namespace wf::platform
