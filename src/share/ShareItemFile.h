#pragma once

#include <QtCore/QByteArray>

namespace wf {

/// Opens the file at the native path `path` to read what a link sends: read-only, never
/// through a link, and without waiting on anything but a regular file (a named pipe or a
/// device put in the item's place would hold the open, or every read, for ever). Answers the
/// descriptor of a regular file, or -1 with errno set: ENXIO for anything else. Blocks on the
/// disk; any thread.
int openItemToSend(const QByteArray &path);

} // namespace wf
