// What server transfers and single server operations lean on: the lane count, extra sessions,
// item sizes, final refusals, the activity record and the error alert.

#include "operations/RemoteOperations.h"

#include "activity/ActivityLog.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/ThreadPools.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {
const QString kParallelTransfersKey = QStringLiteral("Wrenfold.settings.parallelTransfers");
}

// Yields a count from 1 to 8 whatever is stored. A whole number is held to that range, so 20 gives
// 8 and 0 gives 1. A missing value, another type or a fraction such as 2.5 leaves the starting 1.
int RemoteOperations::parallelTransfers()
{
    const QVariant stored = platform::DefaultsStore::shared().value(kParallelTransfersKey);
    qint64 raw = 1;
    if (stored.typeId() == QMetaType::LongLong) {
        raw = stored.toLongLong();
    } else if (stored.typeId() == QMetaType::Double) {
        const double number = stored.toDouble();
        // Clamped before the cast, because converting a double beyond the range of qint64 is
        // undefined. The bounds lie just outside 1 to 8, so 1e300 becomes 9 here and 8 in the
        // final clamp.
        if (std::isfinite(number) && number == std::trunc(number))
            raw = qint64(std::clamp(number, -1.0, 9.0));
    }
    return int(std::clamp<qint64>(raw, 1, 8));
}

// The list may hold fewer than `count` sessions, or none: a failed attempt is skipped and its
// error dropped, so callers must go by the list's length.
QCoro::Task<QList<std::shared_ptr<RemoteSession>>> RemoteOperations::openExtraSessions(RemoteConnection connection,
                                                                                       std::optional<QString> password, int count)
{
    QList<std::shared_ptr<RemoteSession>> opened;
    // Mounted servers are browsed as folders: there is no session of the app to multiply.
    if (connection.scheme == RemoteScheme::smb || connection.scheme == RemoteScheme::webdav || connection.scheme == RemoteScheme::davs)
        co_return opened;
    // One after the other: a server that limits connections answers each attempt in turn.
    for (int attempt = 0; attempt < count; ++attempt) {
        QCoro::Task<SessionResult> opening = RemoteSessionRegistry::shared().open(connection, password);
        const SessionResult session = co_await std::move(opening);
        if (session && session->session)
            opened.append(session->session);
    }
    co_return opened;
}

// A local item is measured on a pool thread, so the awaiting thread stays free. For a remote one,
// 0 means either empty or unknown, since a missing session and a failed query both end there.
QCoro::Task<qint64> RemoteOperations::itemSize(QUrl url, bool isRemote)
{
    if (!isRemote) {
        QFuture<qint64> measuring =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] { return FileTransferService::totalBytes(url); });
        const qint64 measured = co_await measuring;
        co_return measured;
    }
    const std::shared_ptr<RemoteSession> session = RemoteSessionRegistry::shared().session(url);
    if (!session)
        co_return 0;
    QCoro::Task<std::expected<std::optional<qint64>, RemoteError>> sizing =
        awaitedResult(session->size(url.path().isEmpty() ? QStringLiteral("/") : url.path()));
    const std::expected<std::optional<qint64>, RemoteError> size = co_await std::move(sizing);
    // Two layers are checked: the query may fail, or succeed without a size. A negative answer
    // also counts as 0.
    co_return size && *size ? std::max<qint64>(**size, 0) : 0;
}

bool RemoteOperations::isPermanentRefusal(const RemoteError &error)
{
    // FTP replies from 500 up are permanent, so 550 gives true and 450 false. 530 is left out
    // because it means not logged in, which says nothing final about the item.
    return error.kind() == RemoteError::Kind::ftp && error.number() >= 500 && error.number() != 530;
}

// A lost connection at the last try would hide a more telling earlier error, so that one wins. If
// both are notConnected, or there is no earlier error, `last` stands.
RemoteError RemoteOperations::reasonAfterTries(const RemoteError &last, const std::optional<RemoteError> &earlier)
{
    if (last.kind() == RemoteError::Kind::notConnected && earlier && earlier->kind() != RemoteError::Kind::notConnected)
        return *earlier;
    return last;
}

void RemoteOperations::logServerOperation(ActivityKind kind, const QList<ActivityItem> &items, const QUrl &folder)
{
    const QString place = folder.isLocalFile() ? QDir::cleanPath(folder.toLocalFile()) : folder.toString(QUrl::FullyEncoded);
    ActivityLog::log(kind, items, place);
}

QCoro::Task<> RemoteOperations::showError(RemoteError error, QString title)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = title;
    alert.message = RemoteFailure::oneLine(error);
    alert.buttons = {QCoreApplication::translate("RemoteOperations", "OK", "Dismiss button on a remote-operation error alert")};
    alert.cancelButton = 0;
    QFuture<int> dismissed = platform::AlertService::shared().ask(alert);
    // The task ends only once the alert is answered. With a single button the answer carries no
    // choice, so it is dropped.
    co_await dismissed;
}

} // namespace wf
