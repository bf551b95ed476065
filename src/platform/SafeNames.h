#pragma once

#include <QtCore/QString>

namespace wf::platform {

/// Whether a name that came from outside (a server listing, an archive, another
/// application's database, an imported file) names exactly one child of a folder: it is
/// not empty, not "." or "..", and holds neither "/" nor NUL. A path built from a name
/// that fails this test could leave the folder it was meant for. Pure; any thread.
bool isSafeChildName(QStringView name);

/// Whether `name` can be given to a new item: a safe child name that holds no other control
/// character (U+0001 to U+001F, U+007F) and takes at most 255 bytes in UTF-8, the most a
/// Linux file system keeps in one name. A name that fails it is refused before anyone is
/// asked about it, since the change could only fail. Pure; any thread.
bool isNewItemName(QStringView name);

/// Text from outside (a server's reply, a name another program wrote) made fit to show: every
/// control character (U+0000 to U+001F, U+007F to U+009F), the line and paragraph separators
/// and every bidirectional embedding, override or isolate (U+202A to U+202E, U+2066 to U+2069)
/// becomes U+FFFD, so that the text can neither break a line, move the cursor of a terminal
/// it is pasted into, nor turn the rest of a sentence around. Other text is kept. Pure; any
/// thread.
QString displaySafeText(const QString &text);

} // namespace wf::platform
