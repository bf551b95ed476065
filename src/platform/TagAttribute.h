#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <cstddef>
#include <expected>
#include <optional>

namespace wf::platform {

/// Tags of a file live in one extended attribute, "user.xdg.tags", as names joined by ",".
///
/// Another program may have written a tag in an encoding other than UTF-8. Such a tag is shown
/// with a U+FFFD for each byte that does not decode, but its stored bytes are what it is: a
/// write puts back every stored tag it keeps byte for byte, so a tag the person did not touch
/// never changes on disk.
namespace TagAttribute {

inline constexpr char kName[] = "user.xdg.tags";

/// The size of the buffer the tag probe lists attribute names into.
inline constexpr std::size_t kProbeBufferSize = 1024;

/// The tags of a stored value as they are stored: split at ",", empty pieces dropped, order
/// and bytes kept. Pure.
QList<QByteArray> pieces(const QByteArray &value);
/// The name a stored tag is shown as: its UTF-8 text, each byte that does not decode a
/// U+FFFD. Pure.
QString name(const QByteArray &piece);
/// name() of each stored tag. Pure.
QStringList names(const QList<QByteArray> &pieces);
/// The names of a stored value: names() of its pieces(). Pure.
QStringList parse(const QByteArray &value);

/// The tags to store for `names` on an item that holds `stored` now: a name that one of the
/// stored tags is shown as takes that tag's bytes (each stored tag serves once, in stored
/// order, so two tags shown alike keep their own bytes in turn); any other name is written
/// as UTF-8. Pure.
QList<QByteArray> encode(const QStringList &names, const QList<QByteArray> &stored);

/// Whether the item may carry tags, judged from its attribute names alone: true when the tag
/// attribute is among them or when they do not fit the probe buffer; false when there are none,
/// none of that name, or the list cannot be read. One llistxattr call.
bool probe(const QByteArray &path);

/// The tags of an item as stored (one lgetxattr call): empty when it has none or the read fails.
QList<QByteArray> readPieces(const QByteArray &path);
/// The tags of an item as names (one lgetxattr call): empty when it has none or the read fails.
QStringList read(const QByteArray &path);

/// Replaces the tags of an item itself, never of what a link points to (lsetxattr): the
/// names encode()d against the tags the item holds now (one lgetxattr call first) and joined
/// by ","; an empty list removes the attribute, and an item without one counts as done. A
/// name holding "," would come back as two names, so such a list is refused whole (EINVAL)
/// before anything is read or written. Fails with the errno value (EPERM for a link).
std::expected<void, int> write(const QByteArray &path, const QStringList &names);
/// The same for tags given as stored bytes, written exactly as given (a piece holding ","
/// refuses the list with EINVAL).
std::expected<void, int> writePieces(const QByteArray &path, const QList<QByteArray> &pieces);

} // namespace TagAttribute
} // namespace wf::platform
