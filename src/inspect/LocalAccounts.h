#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

namespace wf {

/// The range of user ids the system gives to people (UID_MIN and UID_MAX of /etc/login.defs,
/// 1000 and 60000 where either is missing or unreadable), and the names in it. Pure.
struct UserIdRange {
    quint32 first = 1000;
    quint32 last = 60000;

    static UserIdRange fromLoginDefs(const QByteArray &loginDefs);
    bool contains(quint32 uid) const { return uid >= first && uid <= last; }
};

/// The names of the passwd lines ("name:password:uid:…") whose uid lies in the range: unique,
/// sorted by code point ("Bob" before "alice"). Malformed lines are left out. Pure.
QStringList localAccountNamesFrom(const QByteArray &passwdLines, const QByteArray &loginDefs);

/// The people of this computer: every account of the passwd database (getpwent_r, so also the
/// network directories the system is set up for) in the range of /etc/login.defs. Root, system
/// accounts and "nobody" are left out. Any thread (enumerations are serialized); may wait for a
/// network directory, so never on the GUI thread.
QStringList localAccountNames();

} // namespace wf
