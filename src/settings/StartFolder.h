#pragma once

// The folder new windows and tabs open at, "Wrenfold.settings.defaultStartFolder": the start
// page's sentinel, a folder's path, or empty for the home folder (AppState reads it).

#include <QtCore/QList>
#include <QtCore/QString>

namespace wf::StartFolder {

inline constexpr char kSettingKey[] = "Wrenfold.settings.defaultStartFolder";
inline constexpr char kStartPage[] = "__wrenfold.startPage";

struct Preset {
    QString title;
    QString symbol;
    QString storedPath;
    friend bool operator==(const Preset &, const Preset &) = default;
};

/// The start page ("Home"), the home folder (the login name, else "User"), then Desktop,
/// Documents and Downloads: the XDG user folders, else the home folder and the English name.
QList<Preset> presets();
/// What the picker shows for a stored text: the home preset's title for empty text, "Home"
/// for the sentinel, a preset's title for its exact path, else the folder's last name as it
/// is, whether it exists or not.
QString displayName(const QString &stored);
/// Where the folder chooser opens: the stored folder when it is one, else the home folder.
/// Blocks on the disk.
QString chooserDirectory(const QString &stored);
/// The home preset's title: the login name, else "User".
QString homeTitle();

} // namespace wf::StartFolder
