#pragma once

namespace wf {

/// Readies libexiv2 once, for use from any thread: its XMP toolkit is set up with a lock (it is
/// not thread-safe on its own, and every read of a file with XMP reaches it) and its warnings
/// go quiet. Call before any other libexiv2 call. Any thread.
void prepareExiv2();

} // namespace wf
