#pragma once

#include <QtCore/QString>

namespace wf::platform {

/// Whether a name that came from outside (a server listing, an archive, another
/// application's database, an imported file) names exactly one child of a folder: it is
/// not empty, not "." or "..", and holds neither "/" nor NUL. A path built from a name
/// that fails this test could leave the folder it was meant for. Pure; any thread.
bool isSafeChildName(QStringView name);

} // namespace wf::platform
