#pragma once

#include <QtCore/QString>

namespace wf::platform {

// The places the app and wrenfold-mcp agree on. QtCore only: wrenfold-mcp builds this
// file too.

/// The folder of the running executable, links resolved; empty when it cannot be read.
QString executableFolder();

/// The connector's socket: "cowork.sock" in the private run-time folder
/// ("$XDG_RUNTIME_DIR/wrenfold", or runtimeDir()'s own fallback). Empty when there is no
/// such folder.
QString connectorSocketPath();

/// The wrenfold-mcp the app ships: "<folder of the app>/../libexec/wrenfold/wrenfold-mcp" from
/// the real path of the running executable, unless a test set another (empty goes back).
QString connectorExecutablePath();
void setConnectorExecutableForTesting(const QString &path);

/// The app wrenfold-mcp starts when nobody answers: "<folder of wrenfold-mcp>/../../bin/wrenfold"
/// from the real path of the running executable, so that a start through a link finds it too.
/// Empty when no executable file is there (a copy outside an install tree).
QString appExecutablePath();

} // namespace wf::platform
