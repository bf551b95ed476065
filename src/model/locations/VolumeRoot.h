#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf {

/// A removable or extra volume as a person sees it: the folder it is mounted on (or was, or
/// will be) directly inside one of the media roots, and that folder's name.
struct VolumeRoot {
    QString path; ///< canonical, e.g. "/media/anna/Backup"
    QString name; ///< "Backup"

    friend bool operator==(const VolumeRoot &, const VolumeRoot &) = default;
};

/// The folders that hold volume mount points, in the order they are tried:
/// "/media/<user>", "/run/media/<user>" and "/mnt", <user> being the current user's login name.
/// Tests install their own list. Any thread.
QStringList mediaRoots();
/// Replaces the media roots (canonical paths) for tests; nothing goes back to the system's.
void setMediaRoots(const std::optional<QStringList> &roots);

/// The volume a canonical path lies on: the first media root that holds the path with at
/// least one component below it gives the root plus that component. "/media/anna/Backup/x"
/// and "/media/anna/Backup" give "/media/anna/Backup"; "/media/anna" and paths outside every
/// root give nothing. Pure apart from reading the media roots; never touches the disk.
std::optional<VolumeRoot> volumeRoot(const QString &path);

} // namespace wf
