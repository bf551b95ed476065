#include "network/ShareProbe.h"

#include <QtCore/QPromise>

namespace wf {

namespace {

ShareProbeScript &script()
{
    static ShareProbeScript installed;
    return installed;
}

} // namespace

void setShareProbeScriptForTesting(ShareProbeScript probe)
{
    script() = std::move(probe);
}

QFuture<ShareProbeResult> probeShare(const RemoteConnection &connection, const std::optional<QString> &, const std::optional<QString> &password)
{
    if (script())
        return script()(connection, password);
    // TODO(stand-in): a hidden, read-only probe mount of the share; until mounting lands there
    // is none, and the test says so.
    QPromise<ShareProbeResult> promise;
    promise.start();
    promise.addResult(std::unexpected(RemoteError::notImplementedYet(connection.scheme)));
    promise.finish();
    return promise.future();
}

} // namespace wf
