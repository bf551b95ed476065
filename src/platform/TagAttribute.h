#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

#include <cstddef>
#include <expected>
#include <optional>

namespace wf::platform {

/// Tags of a file live in one extended attribute, "user.xdg.tags", as names joined by ",".
namespace TagAttribute {

inline constexpr char kName[] = "user.xdg.tags";

/// The size of the buffer the tag probe lists attribute names into.
inline constexpr std::size_t kProbeBufferSize = 1024;

/// The names of a stored value: split at ",", empty pieces dropped, order and letters kept.
QStringList parse(const QByteArray &value);

/// Whether the item may carry tags, judged from its attribute names alone: true when the tag
/// attribute is among them or when they do not fit the probe buffer; false when there are none,
/// none of that name, or the list cannot be read. One llistxattr call.
bool probe(const QByteArray &path);

/// The tags of an item (one lgetxattr call): empty when it has none or the read fails.
QStringList read(const QByteArray &path);

/// Replaces the tags of an item itself, never of what a link points to (lsetxattr): the names
/// joined by ","; an empty list removes the attribute, and an item without one counts as
/// done. A name holding "," would come back as two names, so such a list is refused whole
/// (EINVAL) before anything is written. Fails with the errno value (EPERM for a link).
std::expected<void, int> write(const QByteArray &path, const QStringList &names);

} // namespace TagAttribute
} // namespace wf::platform
