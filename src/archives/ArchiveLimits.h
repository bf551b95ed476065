#pragma once

#include <QtCore/QtGlobal>

#include <cstddef>

// What archive jobs share about moving bytes: one buffer per file, and the free space they
// always leave on a disk.
namespace wf::archive_limits {

inline constexpr size_t kChunkSize = 262144;
/// Below this much free space an archive job stops: the disk stays usable for everything else.
inline constexpr qint64 kSpaceFloor = 64LL * 1024 * 1024;
/// How many bytes pass between two reads of the free space.
inline constexpr qint64 kSpaceCheckInterval = 32LL * 1024 * 1024;

} // namespace wf::archive_limits
