#include "operations/PendingDrop.h"

#include "archives/ArchiveEntryPromise.h"
#include "devices/DevicePhotoPromise.h"
#include "operations/CrossAppPaste.h"
#include "operations/DropStaging.h"
#include "operations/FailureNotice.h"
#include "operations/PasteWaits.h"
#include "platform/Delay.h"
#include "platform/Paths.h"
#include "platform/X11DirectSave.h"
#include "platform/ThreadPools.h"
#include "model/locations/RemoteUrl.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QSet>

#include <QCoro/QCoroFuture>

#include <map>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/stat.h>

namespace wf {

QStringList PendingDrop::readableTypes()
{
    return {QStringLiteral("text/uri-list"), QString::fromLatin1(kInAppItemsType), QString::fromLatin1(ArchiveEntryPromise::kMimeType),
            QString::fromLatin1(DevicePhotoPromise::kMimeType), QString::fromLatin1(platform::X11DirectSave::kMimeType)};
}

QList<QUrl> PendingDrop::fileURLs(const QMimeData &data)
{
    QList<QUrl> urls;
    // Asking a drag of archive entries for its files would extract them: it brings entries.
    if (ArchiveEntryPromise::carriesEntries(data))
        return urls;
    for (const QUrl &url : data.urls()) {
        if (const std::optional<QString> path = platform::localPath(url))
            urls << platform::fileUrl(*path);
        else if (platform::isRefusedFileUrl(url))
            urls << url;
        else if (isInAppRemote(url) && !isDeviceLocation(url))
            urls << url; // a server's files, dragged from a server pane: the drop fetches them
    }
    return urls;
}

QList<QUrl> PendingDrop::takeOtherComputerURLs(QList<QUrl> &urls)
{
    QList<QUrl> elsewhere;
    QList<QUrl> here;
    for (const QUrl &url : std::as_const(urls))
        (platform::isRefusedFileUrl(url) ? elsewhere : here) << url;
    urls = std::move(here);
    return elsewhere;
}

bool PendingDrop::takesNothing(const QList<QUrl> &urls)
{
    return !urls.isEmpty() && std::ranges::all_of(urls, [](const QUrl &url) { return platform::isRefusedFileUrl(url); });
}

void PendingDrop::tellWhyRefused(const QList<QUrl> &urls)
{
    if (takesNothing(urls))
        FailureNotice::showOnOtherComputer(urls);
}

Qt::DropAction PendingDrop::answerToSource(const QMimeData &data, Qt::DropAction done)
{
    if (done == Qt::IgnoreAction || ArchiveEntryPromise::carriesEntries(data))
        return done;
    QList<QUrl> taken = fileURLs(data);
    // Refused by name: nothing, or only part, is done, and the answer is for the whole drag.
    if (!takeOtherComputerURLs(taken).isEmpty())
        return Qt::IgnoreAction;
    if (data.hasFormat(QString::fromLatin1(kInAppItemsType)))
        return done;
    if (taken.size() != data.urls().size() || done == Qt::MoveAction)
        return Qt::IgnoreAction;
    return done;
}

void PendingDrop::writeInAppActions(QMimeData &data, Qt::DropActions actions)
{
    data.setData(QString::fromLatin1(kInAppItemsType), QByteArray::number(actions.toInt()));
}

Qt::DropActions PendingDrop::allowedActions(const QMimeData &data, Qt::DropActions offered)
{
    const QString type = QString::fromLatin1(kInAppItemsType);
    if (!data.hasFormat(type))
        return offered;
    bool ok = false;
    const int stored = data.data(type).toInt(&ok);
    constexpr int known = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    return ok ? Qt::DropActions::fromInt(stored & known) : offered;
}

std::optional<QUrl> makeDropStagingFolder()
{
    const std::optional<QByteArray> root = platform::nativePath(DropStaging::stagingRoot());
    if (!root || root->isEmpty())
        return std::nullopt;
    QByteArray pattern = *root + '/' + DropStaging::kDropStagingPrefix + "XXXXXX";
    // mkdtemp makes the folder 0700 under a name nobody else can take first.
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return platform::fileUrl(platform::pathFromNative(pattern));
}

StartedPromises PendingDrop::receivePromises(const QList<std::shared_ptr<FilePromiseReceiver>> &receivers,
                                             const std::optional<QUrl> &folder,
                                             std::shared_ptr<platform::TimeSource> time)
{
    StartedPromises promises;
    promises.reserve(receivers.size());
    for (const std::shared_ptr<FilePromiseReceiver> &receiver : receivers) {
        std::shared_ptr<StartedPromise> promise = StartedPromise::start(time);
        promises.append(promise);
        if (!folder || !receiver) {
            // Nowhere to write the file: the promise cannot be kept.
            promise->finish({});
            continue;
        }
        receiver->receive(*folder, [promise](const FilePromiseReceiver::Outcome &outcome) {
            promise->finish(outcome ? QList<QUrl>{*outcome} : QList<QUrl>());
        });
    }
    return promises;
}

QCoro::Task<QList<QUrl>> PendingDrop::collectPromises(QList<std::shared_ptr<FilePromiseReceiver>> receivers,
                                                      std::optional<QUrl> folder,
                                                      std::shared_ptr<platform::TimeSource> time)
{
    if (receivers.isEmpty())
        co_return QList<QUrl>();
    const StartedPromises promises = receivePromises(receivers, folder, std::move(time));
    QFuture<QList<QUrl>> landing = joinLandedPromises(promises);
    QList<QUrl> landed = co_await landing;
    co_return landed;
}

namespace {

/// One candidate of a drop's existence rounds.
struct Candidate {
    QUrl url;
    QString path;
    QByteArray native;
};

/// Which of `missing` are there now (lstat: a link counts, wherever it points), and, of
/// those, which lie in a sandboxed application's folder. One pool job per round.
struct RoundResult {
    std::vector<char> found;
    std::vector<char> sandboxed;
};

RoundResult lookFor(const std::vector<Candidate> &missing)
{
    RoundResult result;
    result.found.assign(missing.size(), 0);
    result.sandboxed.assign(missing.size(), 0);
    std::optional<SandboxedContainerCheck> check;
    // Dropped files mostly share a folder: it is opened once and its entries looked at by
    // name, rather than walking the whole path for every file.
    QByteArray openFolder;
    int folderFd = -1;
    // Whether a place is sandboxed follows from its folder and its file system (a mount
    // point has a device of its own), so one answer serves every file that shares both.
    std::map<std::pair<QByteArray, dev_t>, bool> sandboxedPlaces;
    for (size_t i = 0; i < missing.size(); ++i) {
        const QByteArray &native = missing[i].native;
        const qsizetype slash = native.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? native.left(slash) : QByteArray(slash == 0 ? "/" : ".");
        const QByteArray name = native.mid(slash + 1);
        if (folder != openFolder) {
            if (folderFd >= 0)
                ::close(folderFd);
            folderFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            openFolder = folder;
        }
        struct stat status {};
        const int rc = folderFd >= 0 && !name.isEmpty() ? ::fstatat(folderFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW)
                                                        : ::lstat(native.constData(), &status);
        if (rc != 0)
            continue;
        result.found[i] = 1;
        const auto place = sandboxedPlaces.try_emplace({folder, status.st_dev}, false);
        if (place.second) {
            if (!check)
                check.emplace();
            place.first->second = check->holds(missing[i].path);
        }
        result.sandboxed[i] = place.first->second;
    }
    if (folderFd >= 0)
        ::close(folderFd);
    return result;
}

/// Copies the sandboxed files out and names the application the drop came from for its own
/// staging folder too.
QList<QUrl> copyOut(const QList<QUrl> &sandboxed, const std::optional<QUrl> &staging)
{
    if (staging) {
        if (const std::optional<QString> app = crossapp::sourceAppName(sandboxed))
            recordDropSourceApp(*app, *staging);
    }
    return copySandboxedFilesToStaging(sandboxed);
}

} // namespace

QCoro::Task<QList<QUrl>> PendingDrop::resolveURLs(PendingDrop drop, int attempts, std::chrono::nanoseconds interval,
                                                  std::shared_ptr<platform::TimeSource> time)
{
    PreparingTicket ticket(time);
    ticket.arm();

    QList<QUrl> landed;
    if (!drop.promises.isEmpty()) {
        QFuture<QList<QUrl>> landing = joinLandedPromises(drop.promises);
        landed = co_await landing;
    }
    QSet<QString> landedNames;
    for (const QUrl &url : std::as_const(landed)) {
        if (const std::optional<QString> path = platform::localPath(url))
            landedNames.insert(platform::lastPathComponent(*path));
    }

    FailureNotice::showOnOtherComputer(takeOtherComputerURLs(drop.directURLs));
    std::vector<Candidate> missing;
    QList<QUrl> remote;
    for (const QUrl &url : std::as_const(drop.directURLs)) {
        if (!url.isLocalFile()) {
            if (isInAppRemote(url))
                remote << url;
            continue;
        }
        const std::optional<QString> path = platform::localPath(url);
        const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
        // A file offered both ways comes from the promise.
        if (native && !landedNames.contains(platform::lastPathComponent(*path)))
            missing.push_back({url, *path, *native});
    }

    // Each round looks for every file still missing in one job: a drop of many files costs
    // one stat per file and round, not a task per file.
    QList<QUrl> plain;
    QList<QUrl> sandboxed;
    for (int round = 0; !missing.empty(); ++round) {
        QFuture<RoundResult> looking =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [missing] { return lookFor(missing); });
        const RoundResult result = co_await looking;
        std::vector<Candidate> still;
        for (size_t i = 0; i < missing.size(); ++i) {
            if (!result.found[i])
                still.push_back(std::move(missing[i]));
            else
                (result.sandboxed[i] ? sandboxed : plain) << missing[i].url;
        }
        missing = std::move(still);
        if (missing.empty() || round >= attempts)
            break;
        QCoro::Task<> waiting = platform::delay(time, interval);
        co_await std::move(waiting);
    }

    QList<QUrl> copies;
    if (!sandboxed.isEmpty()) {
        QFuture<QList<QUrl>> copying = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                                  [sandboxed, staging = drop.staging] {
                                                                      return copyOut(sandboxed, staging);
                                                                  });
        copies = co_await copying;
    }
    // rmdir leaves a folder that something did land in.
    if (drop.staging) {
        if (const std::optional<QString> path = platform::localPath(*drop.staging))
            QDir().rmdir(*path);
    }
    ticket.finish();
    co_return landed + plain + copies + remote;
}

} // namespace wf
