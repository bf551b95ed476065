#pragma once

namespace wf {

/// Copies every extended attribute of the open file `from` that this process may read onto the
/// open file `to` (user attributes, ACLs, and what else the file systems allow); each failure is
/// passed over, as a copy onto a file system without attributes is still a copy. Blocks on disk.
void copyExtendedAttributes(int from, int to);

} // namespace wf
