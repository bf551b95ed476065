#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

/// Tests on a location that many areas use to allow, refuse or skip work. Pure apart from
/// reading the mount table's cached list and, once per home folder, the user's folder
/// configuration; any thread.

/// The root, a top-level system folder, the home folder or one of its standard folders (the
/// XDG user folders configured in user-dirs.dirs, and ~/.config, ~/.local, ~/.cache). Only the
/// folders themselves, compared exactly on their standardized paths; not what they contain.
bool isProtectedStandardLocation(const QUrl &url);

/// A location on a phone or tablet, on an sftp, ftp or ftps server (connected or not), or on a
/// mounted network file system (from the mount table's cached list, never a forced refresh).
bool isRemoteOrNetworkMount(const QUrl &url);

/// Whether a location is the Activity page ("/__wrenfold__/Activity") or lies below it.
/// Only local file URLs count. Pure; any thread.
bool isActivityURL(const QUrl &url);

/// What is at a local path, as far as the GUI thread may look. A path on a listed network
/// mount (the mount table's cached list, never a forced refresh) counts as a folder without
/// being touched, since a dead share would block the caller; any other path is stat'ed,
/// links followed. A path that names no file (see platform::nativePath()) is missing.
enum class PathKindWithoutBlocking { Missing, Folder, Other };
PathKindWithoutBlocking pathKindWithoutBlocking(const QString &path);

/// A local file whose type is audio or video of a kind the media player plays, judged from its
/// extension. "ts" and "cts" never count: they are more often TypeScript than MPEG streams.
bool isPlayableMedia(const QUrl &url);

/// The protected top-level system folders, built once.
const QSet<QString> &protectedSystemFolderPaths();

/// Whether a canonical path is, or lies inside, a folder of the system rather than of the
/// people using it: /bin, /boot, /dev, /etc, /lib, /lib32, /lib64, /libx32, /opt, /proc, /run,
/// /sbin, /srv, /sys, /usr or /var. (Unlike protectedSystemFolderPaths(), not /home, /media,
/// /mnt, /tmp or /root, where people keep files.) Pure.
bool isInsideSystemFolder(const QString &path);

/// The standard folders of the current home folder, in the order tried: the home's XDG user
/// folders in file order, then ~/.config, ~/.local, ~/.cache. Read once per home folder and
/// configuration folder (a change to user-dirs.dirs counts from the next start).
QStringList protectedHomeFolderPaths();

/// The audio and video types the media player plays, in one place: the fixed list below,
/// trimmed by the filter the player installs (types its backend cannot open leave). Built once
/// per filter. GUI thread.
QStringList playableAudiovisualTypes();
/// Installs the player's filter (the preview area does at start; tests with the backend too);
/// an empty function keeps the whole list. The list is built anew at the next use.
void setPlayableTypesFilter(std::function<bool(const QString &type)> filter);

} // namespace wf
