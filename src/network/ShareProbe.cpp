#include "network/ShareProbe.h"

#include "network/ShareMounting.h"

#include <QtCore/QPromise>

#include <memory>

namespace wf {

namespace {

ShareProbeScript &script()
{
    static ShareProbeScript installed;
    return installed;
}

using Promise = std::shared_ptr<QPromise<ShareProbeResult>>;
// The GIO test of the share (ShareMounting), named by its type: it shares this one's name.
using GioProbe = QCoro::Task<std::expected<int, RemoteError>> (*)(RemoteConnection, std::optional<QString>, std::optional<QString>);

QCoro::Task<> answerFromGio(RemoteConnection connection, std::optional<QString> user, std::optional<QString> password, Promise promise)
{
    const GioProbe gio = &probeShare;
    QCoro::Task<std::expected<int, RemoteError>> probing = gio(std::move(connection), std::move(user), std::move(password));
    ShareProbeResult result = co_await std::move(probing);
    promise->addResult(std::move(result));
    promise->finish();
}

} // namespace

void setShareProbeScriptForTesting(ShareProbeScript probe)
{
    script() = std::move(probe);
}

QFuture<ShareProbeResult> probeShare(const RemoteConnection &connection, const std::optional<QString> &user, const std::optional<QString> &password)
{
    if (script())
        return script()(connection, password);
    // The share is listed where it is mounted already; otherwise it is mounted for the listing
    // alone, out of the person's sight, and unmounted again.
    auto promise = std::make_shared<QPromise<ShareProbeResult>>();
    promise->start();
    QFuture<ShareProbeResult> future = promise->future();
    answerFromGio(connection, user, password, promise);
    return future;
}

} // namespace wf
