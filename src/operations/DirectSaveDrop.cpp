#include "operations/DirectSaveDrop.h"

#include "operations/FailureNotice.h"
#include "operations/PendingDrop.h"
#include "operations/StartedPromise.h"
#include "platform/Paths.h"
#include "platform/X11DirectSave.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

/// Takes away what a failed reception left: the file the source began, when it is a regular
/// file of ours, then the staging folder when that leaves it empty.
void removeLeftovers(const QString &folder, const QString &name)
{
    const std::optional<QByteArray> file = platform::nativePath(platform::appendingPathComponent(folder, name));
    struct stat status {};
    if (file && ::lstat(file->constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid())
        (void)::unlink(file->constData());
    if (const std::optional<QByteArray> native = platform::nativePath(folder))
        (void)::rmdir(native->constData());
}

} // namespace

QCoro::Task<std::optional<QUrl>> receiveDirectSave(QUrl promise)
{
    const QString name = platform::X11DirectSave::promisedName(promise);
    const std::optional<QUrl> staging = makeDropStagingFolder();
    if (!staging) {
        FailureNotice::showNotReceived(
            name, QCoreApplication::translate("DirectSaveDrop", "Wrenfold couldn’t make a folder to receive it in."));
        co_return std::nullopt;
    }
    const QString folder = platform::localPathOrEmpty(*staging);
    constexpr int giveUpAfter = int(std::chrono::milliseconds(StartedPromise::kGiveUpAfter).count());
    QFuture<std::expected<QUrl, QString>> receiving = platform::X11DirectSave::receive(folder, name, giveUpAfter);
    const std::expected<QUrl, QString> received = co_await receiving;
    if (!received) {
        removeLeftovers(folder, name);
        FailureNotice::showNotReceived(name, received.error());
        co_return std::nullopt;
    }
    co_return *received;
}

} // namespace wf
