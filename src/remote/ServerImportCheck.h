#pragma once

#include "remote/ServerImport.h"

#include <optional>

namespace wf::ServerImport {

// The check every entry found in another tool's file passes before it is offered. Those files
// are other programs' data, which anyone with write access to them (or a shared configuration)
// can shape: nothing of an entry is opened or run here, and a key path is kept as written.

/// The longest name offered; a longer one is cut and ends in "…".
inline constexpr qsizetype kMaxNameLength = 200;
/// The longest host a server can have.
inline constexpr qsizetype kMaxHostLength = 255;
/// The longest user or key path taken.
inline constexpr qsizetype kMaxFieldLength = 1024;

/// The candidate as it may be offered and saved, its name cleaned; none when it cannot be
/// used: a host that does not read as a host alone (HostInput::parse() gives no host, or also a
/// user, port, password or path), holds a control character or white space, begins with "-"
/// or is longer than 255 characters; a port outside 1 to 65535; a user or key path holding a
/// control character or longer than 1,024 characters; a path that does not begin with "/" or
/// holds a control character. Pure; any thread.
std::optional<Candidate> checked(const Candidate &candidate);

/// A name without its control characters, cut to kMaxNameLength characters followed by "…"
/// when longer. Pure.
QString cleanedName(const QString &name);

} // namespace wf::ServerImport
