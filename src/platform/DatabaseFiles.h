#pragma once

#include <QtCore/QString>

/// The files of an SQLite database as a whole: the database and its "-wal" and "-shm"
/// companions. Shared by every store that keeps a database, so that each treats damage,
/// clean-up and scratch files the same way.
namespace wf::platform {

/// Whether an SQLite result code (primary or extended) says the file is damaged or not a
/// database at all. Only these justify setting a database aside; busy, locked, read-only or
/// a full disk never do.
bool isDatabaseDamage(int sqliteResult);

/// Keeps the bytes of a damaged database, with its write-ahead log when it has one, under the
/// first free name of "<file>.unreadable", ".unreadable.2" … ".unreadable.5" (the log as
/// "<kept>-wal"); when all five are taken, the oldest copy is removed for it. Copies, never
/// moves: call it while the damaged file is still open so that closing cannot fold the log
/// into it first, then remove the original with removeDatabaseFiles(). The kept name, or
/// empty when the bytes could not be kept (and then nothing should be removed). Blocks on disk.
QString keepDamagedDatabase(const QString &path);

/// Removes the file and its "-wal" and "-shm" companions; failures are ignored.
void removeDatabaseFiles(const QString &path);

/// A new file name "<prefix><UUID>.sqlite" (the UUID upper case) in scratchDir(), after
/// removing this user's regular files there that carry exactly that form of name (or its
/// "-wal" or "-shm" companion) and are older than an hour. Anything else in the folder, a
/// person's "<prefix>notes.txt" included, is left alone. Empty when there is no private
/// scratch folder. Blocks on disk.
QString makeScratchDatabasePath(const QString &prefix);

/// Whether `name` is "<prefix><UUID>.sqlite", or that with "-wal" or "-shm" (the UUID upper
/// case, as makeScratchDatabasePath() writes it). Pure.
bool isScratchDatabaseName(const QString &name, const QString &prefix);

} // namespace wf::platform
