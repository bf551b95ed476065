#pragma once

#include "model/locations/RemoteConnection.h"
#include "remote/RemoteError.h"

#include <QtCore/QFuture>

#include <expected>
#include <functional>
#include <optional>

namespace wf {

/// Whether a share can be signed in to and read, without mounting it for the person: what the
/// server sheet's Test does for smb, webdav and davs. The folder count comes back on success.
/// GUI thread; the future may finish on any thread.
using ShareProbeResult = std::expected<int, RemoteError>;
QFuture<ShareProbeResult> probeShare(const RemoteConnection &connection, const std::optional<QString> &user,
                                     const std::optional<QString> &password);

/// Answers probeShare() instead (tests); an empty function goes back to the real one.
using ShareProbeScript = std::function<QFuture<ShareProbeResult>(const RemoteConnection &, const std::optional<QString> &password)>;
void setShareProbeScriptForTesting(ShareProbeScript script);

} // namespace wf
