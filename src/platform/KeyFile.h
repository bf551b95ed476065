#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf::platform {

/// A file in the freedesktop key-file format: desktop entries, "mimeapps.list" and a folder's
/// ".directory". "[Group]" lines open groups, "Key=Value" lines fill them, "#" lines are
/// comments. Localized keys ("Icon[de]") are keys of their own, never taken for "Icon".
///
/// These files come from other programs and from folders the person browses, so nothing in
/// them is trusted: lines that do not parse are skipped, text that is not UTF-8 is decoded with
/// replacement characters, and a key or group given twice keeps its last value (as GLib does).
/// Pure; any thread.
class KeyFile
{
public:
    static KeyFile parse(QByteArrayView text);

    bool hasGroup(const QString &group) const { return m_groups.contains(group); }

    /// A string value with its escapes ("\s", "\n", "\t", "\r", "\\") undone; nothing when
    /// the group or key is missing.
    std::optional<QString> value(const QString &group, const QString &key) const;

    /// A ";"-separated list ("a;b\;c;" gives "a" and "b;c"); empty items are dropped.
    QStringList list(const QString &group, const QString &key) const;

    /// A boolean value: "true" is true, anything else (or nothing) false.
    bool boolean(const QString &group, const QString &key) const;

private:
    QHash<QString, QHash<QString, QString>> m_groups; ///< raw values, escapes kept
};

} // namespace wf::platform
