#pragma once

// The XDG autostart entries Wrenfold writes for itself and for its background agent, in
// $XDG_CONFIG_HOME/autostart. Each is recognised as ours by a marker key set to 1; a file of
// the same name without it is someone else's and is never touched.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf::platform {

namespace AutostartEntry {

enum class Status {
    absent,      ///< no file of that name
    enabled,     ///< ours, and the desktop will run it
    switchedOff, ///< ours, switched off in the desktop's startup programs (Hidden or GNOME's key)
    foreign,     ///< a file of that name without our marker, or not a readable regular file
    stale,       ///< ours, but its TryExec program is gone (a moved or reinstalled app)
};

struct Fields {
    QString name;
    QString comment;
    QString program; ///< an absolute path, also the TryExec
    QStringList arguments;
    QString icon;
    bool noDisplay = false;
    QString marker; ///< the key that marks the entry as ours, "X-Wrenfold-Login" say
};

/// "$XDG_CONFIG_HOME/autostart".
QString folder();
QString path(const QString &fileName);
/// Reads the entry (blocks on the config folder). Any thread.
Status status(const QString &fileName, const QString &marker);
/// The entry's text, `Exec` quoted by the desktop entry rules; none when the program's path
/// cannot stand in an entry (not absolute, not UTF-8, a control character in it). Pure.
std::optional<QByteArray> text(const Fields &fields);
/// Writes the entry atomically, making the folder; false with the reason otherwise.
bool write(const QString &fileName, const Fields &fields, QString *reason);
/// Removes our entry of that name; a foreign one stays. When a system folder of
/// $XDG_CONFIG_DIRS holds an entry of that name, an override with Hidden=true is written
/// instead, so that the system's entry stays off. False with the reason when that fails.
bool remove(const QString &fileName, const QString &marker, QString *reason);
/// The first system folder's entry of that name (of $XDG_CONFIG_DIRS, /etc/xdg by default).
std::optional<QString> systemEntryPath(const QString &fileName);

} // namespace AutostartEntry

} // namespace wf::platform
