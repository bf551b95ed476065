#include "remote/RemoteUpload.h"

#include "remote/AwaitedResult.h"
#include "remote/ServerActivityLog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRandomGenerator>

#include <QCoro/QCoroFuture>

namespace wf {

namespace {

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString besidePath(const QString &path, const QString &suffix)
{
    const QString folder = folderOf(path);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    return (folder == u"/" ? QString() : folder) + QStringLiteral("/.") + name + suffix;
}

QString randomToken()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}

// The server would not let a new file be made in the folder.
bool refusesNewFiles(const RemoteError &error)
{
    if (error.kind() == RemoteError::Kind::sftpStatus)
        return error.number() == 3; // permission denied
    if (error.kind() == RemoteError::Kind::ftp)
        return error.number() == 550 || error.number() == 553;
    return false;
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

QString uploadTemporaryPath(const QString &path, const QString &token)
{
    return besidePath(path, QStringLiteral(".wrenfold-upload-") + token);
}

QCoro::Task<std::expected<void, RemoteError>> uploadViaTemporaryName(std::shared_ptr<RemoteSession> session, QUrl localFile,
                                                                     QString path, UploadPlacement placement)
{
    const QString token = placement.token.isEmpty() ? randomToken() : placement.token;
    const QString temporary = uploadTemporaryPath(path, token);

    // Whether something is there to replace (and to take the permissions of).
    bool existing = false;
    if (placement.mayReplace) {
        QCoro::Task<std::expected<std::optional<qint64>, RemoteError>> sizing = awaitedResult(session->size(path));
        existing = (co_await std::move(sizing)).has_value();
    }

    QCoro::Task<std::expected<void, RemoteError>> sending =
        awaitedResult(session->upload(localFile, temporary, placement.offset, placement.options));
    const std::expected<void, RemoteError> sent = co_await std::move(sending);
    if (!sent) {
        if (refusesNewFiles(sent.error()) && placement.offset == 0 && placement.mayReplace && existing) {
            // The one way left to save: over the old file itself.
            QCoro::Task<std::expected<void, RemoteError>> inPlace = awaitedResult(session->upload(localFile, path, 0, placement.options));
            const std::expected<void, RemoteError> written = co_await std::move(inPlace);
            if (written && !placement.logKey.isEmpty()) {
                //: Server activity log: a file could only be saved over the old one; the file name
                const QString line = QCoreApplication::translate("RemoteUpload", "Saved “%1” in place: the folder doesn’t allow new files.")
                                         .arg(nameOf(path));
                ServerActivityLog::shared().note(placement.logKey, placement.logName, line);
            }
            co_return written;
        }
        // A cut upload is kept only for a next attempt that continues it; a cancelled one is not
        // wanted.
        if (sent.error().kind() == RemoteError::Kind::cancelled || placement.options.cancel.isCancelled() || !placement.keepsCutUpload)
            (void)session->remove(temporary, false);
        co_return sent;
    }

    // Failures here are ignored: the bytes are what matters.
    if (placement.mayReplace && existing) {
        const std::optional<int> mode = co_await session->permissions(path);
        if (mode) {
            QCoro::Task<std::expected<void, RemoteError>> setting = awaitedResult(session->setPermissions(*mode, temporary));
            (void)co_await std::move(setting);
        }
    }
    if (placement.modificationDate)
        co_await session->setModificationDate(*placement.modificationDate, temporary);

    if (!placement.mayReplace || !existing) {
        QCoro::Task<std::expected<void, RemoteError>> renaming = awaitedResult(session->rename(temporary, path));
        const std::expected<void, RemoteError> renamed = co_await std::move(renaming);
        // Taken, or the server would not: nothing is replaced, and the new bytes are not left
        // lying beside it (a next try sends them whole anyway).
        if (!renamed)
            (void)session->remove(temporary, false);
        if (!renamed && renamed.error().kind() == RemoteError::Kind::alreadyExists)
            co_return std::unexpected(RemoteError::alreadyExists(path));
        co_return renamed;
    }
    if (session->canReplaceAtomically()) {
        QCoro::Task<std::expected<void, RemoteError>> replacing = awaitedResult(session->replace(path, temporary));
        const std::expected<void, RemoteError> replaced = co_await std::move(replacing);
        if (!replaced)
            (void)session->remove(temporary, false);
        co_return replaced;
    }

    // No swap in one step: the old file steps aside, so that a failure can put it back.
    const QString aside = besidePath(path, QStringLiteral(".wrenfold-old-") + token);
    QCoro::Task<std::expected<void, RemoteError>> parking = awaitedResult(session->rename(path, aside));
    const std::expected<void, RemoteError> parked = co_await std::move(parking);
    if (!parked) {
        (void)session->remove(temporary, false);
        co_return parked;
    }
    QCoro::Task<std::expected<void, RemoteError>> placing = awaitedResult(session->rename(temporary, path));
    const std::expected<void, RemoteError> placed = co_await std::move(placing);
    if (!placed) {
        QCoro::Task<std::expected<void, RemoteError>> restoring = awaitedResult(session->rename(aside, path));
        (void)co_await std::move(restoring);
        QCoro::Task<std::expected<void, RemoteError>> dropping = awaitedResult(session->remove(temporary, false));
        (void)co_await std::move(dropping);
        co_return placed;
    }
    QCoro::Task<std::expected<void, RemoteError>> clearing = awaitedResult(session->remove(aside, false));
    (void)co_await std::move(clearing);
    co_return std::expected<void, RemoteError>();
}

} // namespace wf
