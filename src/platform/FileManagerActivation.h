#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace wf::platform {

/// The session bus's activation file for org.freedesktop.FileManager1 in the person's data
/// folder ("$XDG_DATA_HOME/dbus-1/services/org.freedesktop.FileManager1.service"): with it, a
/// "Show in folder" request of another program starts the executable it names when no file
/// manager holds the name. Any thread; the file work may block (the home folder can be on a
/// network mount).
namespace FileManagerActivation {

QString filePath();

/// The file's text for `executable`: its group, the bus name and "Exec=" with the path quoted
/// as desktop entries quote arguments. Pure.
QByteArray text(const QString &executable);

/// The executable the file names; none when it is missing or names none.
std::optional<QString> namedExecutable();
/// The executable of an "Exec=" value: its first argument, quotes and escapes undone. Pure.
QString firstArgument(const QString &exec);

/// Writes the file for `executable` atomically. Nothing on success, else the reason.
std::optional<QString> write(const QString &executable);
/// Removes the file when it names `executable`; one naming another program stays.
void removeIfNaming(const QString &executable);

} // namespace FileManagerActivation

} // namespace wf::platform
