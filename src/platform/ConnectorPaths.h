#pragma once

#include <QtCore/QString>

namespace wf::platform {

// The two places the app and wrenfold-mcp agree on. QtCore only: wrenfold-mcp builds this
// file too.

/// The connector's socket: "cowork.sock" in the private run-time folder
/// ("$XDG_RUNTIME_DIR/wrenfold", or runtimeDir()'s own fallback). Empty when there is no
/// such folder.
QString connectorSocketPath();

/// The wrenfold-mcp the app ships: "<folder of the app>/../libexec/wrenfold/wrenfold-mcp" from
/// the real path of the running executable, unless a test set another (empty goes back).
QString connectorExecutablePath();
void setConnectorExecutableForTesting(const QString &path);

} // namespace wf::platform
