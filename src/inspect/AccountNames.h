#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace wf {

/// The account name of a user id, from the passwd database (getpwuid_r), or nothing when no
/// account has that id: the caller shows the number. Every answer, found or not, is kept for
/// the process, so many items of one owner cost one lookup. Any thread (the cache is guarded);
/// the first lookup of an id may wait for a network directory, so never on the GUI thread.
std::optional<QString> accountName(quint32 uid);
/// The same for a group id (getgrgid_r), with its own cache.
std::optional<QString> groupName(quint32 gid);
/// The name of the effective user, else that user's id in decimal. Same cost as accountName().
QString currentAccountName();

/// How many times the account and group databases have been asked by the two lookups above
/// since the process started: what a cache miss costs, for tests and benchmarks.
std::uint64_t accountDatabaseLookups();

} // namespace wf
