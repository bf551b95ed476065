#include "operations/DeviceImportRun.h"

#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "devices/DeviceImport.h"
#include "devices/DeviceImportChoice.h"
#include "devices/DevicePhotosSession.h"
#include "devices/PhotoPlaceNamer.h"
#include "model/DeviceImportIndex.h"
#include "model/DeviceImportScan.h"
#include "model/MobileDeviceService.h"
#include "operations/ChunkedCopier.h"
#include "operations/DevicePhotos.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/CountedText.h"
#include "platform/DefaultsStore.h"
#include "platform/Delay.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "platform/NewFileMode.h"
#include "platform/PlaceLookup.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSession.h"
#include "remote/RemoteSessionRegistry.h"
#include "rules/FolderRulesService.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <QtCore/QPromise>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace wf::DeviceImport {

namespace {

constexpr char kContext[] = "DeviceImport";
constexpr auto kLockPoll = 500ms;
// A camera that keeps saying "locked" while the device says it is not gets this many tries.
constexpr int kLockedRefusals = 20;
// Copies on the pool at once at most: one writing, the others flushed and read back.
constexpr std::size_t kMostCopiesInFlight = 6;

QString text(const char *source, const char *comment = nullptr)
{
    return QCoreApplication::translate(kContext, source, comment);
}

AccessoryViews &accessoryViews()
{
    static AccessoryViews views;
    return views;
}

ImportNewRecorder &importNewRecorder()
{
    static ImportNewRecorder recorder;
    return recorder;
}

std::shared_ptr<platform::TimeSource> &timeOverride()
{
    static std::shared_ptr<platform::TimeSource> time;
    return time;
}

std::shared_ptr<platform::TimeSource> clock()
{
    return timeOverride() ? timeOverride() : platform::TimeSource::system();
}

QString folderName(const QUrl &folder)
{
    const QString name = QFileInfo(folder.toLocalFile()).fileName();
    return name.isEmpty() ? folder.toLocalFile() : name;
}

bool islandHosted()
{
    return FileTransferService::shared().islandHosts() > 0;
}

bool isDiskFull(const RemoteError &error)
{
    return error.kind() == RemoteError::Kind::localFile && (error.number() == ENOSPC || error.number() == EDQUOT);
}

bool isLockedRefusal(const RemoteError &error)
{
    return error.deviceError() && error.deviceError()->kind == DeviceError::Kind::locked;
}

/// One question before or after copying, asked in the island while one is shown, else as an
/// alert; true for `yes`.
struct Question {
    QString symbol;
    IslandNoticeService::Tone tone = IslandNoticeService::Tone::accent;
    platform::Alert::Style style = platform::Alert::Style::Informational;
    QString title;
    QString detail;
    std::function<QObject *()> accessory;
    int accessoryWidth = 0;
    QString yes;
    QString no;
};

QCoro::Task<bool> ask(Question question)
{
    QPointer<QObject> accessory = question.accessory ? question.accessory() : nullptr;
    bool answer = false;
    if (islandHosted()) {
        QCoro::Task<bool> asking = IslandNoticeService::shared().ask([question, accessory](IslandNoticeService::FinishPrompt finish) {
            IslandNoticeService::Prompt prompt;
            prompt.id = QUuid::createUuid();
            prompt.symbol = question.symbol;
            prompt.tone = question.tone;
            prompt.title = question.title;
            prompt.subtitle = question.detail;
            prompt.accessory = accessory;
            prompt.primary = {question.yes, [finish] { finish(true); }};
            prompt.secondary = {question.no, [finish] { finish(false); }};
            return prompt;
        });
        answer = co_await std::move(asking);
    } else {
        platform::Alert alert;
        alert.style = question.style;
        alert.title = question.title;
        alert.message = question.detail;
        alert.buttons = {question.yes, question.no};
        alert.cancelButton = 1;
        alert.accessory = accessory;
        alert.accessoryWidth = question.accessoryWidth;
        QFuture<int> answering = platform::AlertService::shared().ask(alert);
        answer = co_await answering == 0;
    }
    // A view nobody took in (the question answered before it was drawn) is ours to drop.
    if (accessory && !accessory->parent())
        accessory->deleteLater();
    co_return answer;
}

/// A short message: an island notice of the pane while an island is shown, else an alert.
void tell(IslandNoticeService::Tone tone, const QString &symbol, const QString &title, const QString &detail,
          BrowserState *pane, platform::Alert::Style style = platform::Alert::Style::Informational)
{
    if (islandHosted()) {
        IslandNoticeService::Notice notice;
        notice.id = QUuid::createUuid();
        notice.tone = tone;
        notice.symbol = symbol;
        notice.title = title;
        notice.subtitle = detail;
        notice.autoDismiss = 8.0;
        notice.state = pane;
        IslandNoticeService::shared().show(notice);
        return;
    }
    platform::Alert alert;
    alert.style = style;
    alert.title = title;
    alert.message = detail;
    alert.buttons = {text("OK")};
    platform::AlertService::shared().show(alert, qApp, [](int) { });
}

QUrl photosLocation(const QString &udid)
{
    return QUrl(QStringLiteral("wrenfold-device://%1/photos").arg(udid.toLower()));
}

QString plannedFolder(const QString &destination, const QHash<QUrl, QString> &folders, const FileItem &item)
{
    const auto folder = folders.constFind(item.url);
    if (folder == folders.cend() || folder->isEmpty())
        return destination;
    return destination + u'/' + *folder;
}

/// Makes `path` and its missing parents as real folders; the errno of the first that cannot be
/// made.
int makeFolders(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat there {};
    if (::stat(encoded.constData(), &there) == 0)
        return S_ISDIR(there.st_mode) ? 0 : ENOTDIR;
    const QString parent = QFileInfo(path).path();
    if (parent != path) {
        if (const int error = makeFolders(parent); error != 0)
            return error;
    }
    if (::mkdir(encoded.constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

/// What the copier's thread does for one photo: the folder, the copy under a free name (never
/// replacing anything), its date and the size check against the temporary copy.
std::expected<std::pair<QString, qint64>, RemoteError> placeCopy(const QString &temporary, const QString &folder,
                                                                 const QString &name, const QUrl &itemURL,
                                                                 const QSet<QString> &promised,
                                                                 std::optional<QDateTime> date,
                                                                 const std::function<void()> &written)
{
    if (const int error = makeFolders(folder); error != 0)
        return std::unexpected(RemoteError::localFile(error, folder));
    QSet<QString> tried;
    auto taken = [&](const QString &path) { return promised.contains(path) || tried.contains(path); };
    const auto first = FileOperations::uniqueDestination(name, QUrl::fromLocalFile(folder), itemURL, taken);
    if (!first)
        return std::unexpected(RemoteError::localFile(first.error().code, folder));
    ChunkedCopier::Hooks hooks;
    hooks.freeName = [&](const QString &takenPath) -> std::optional<QString> {
        tried.insert(takenPath);
        const auto next = FileOperations::uniqueDestination(name, QUrl::fromLocalFile(folder), itemURL, taken);
        if (!next)
            return std::nullopt;
        return next->toLocalFile();
    };
    // Every byte handed to the disk has its room taken (a full disk refuses the write itself),
    // so the next copy may start writing while this one is flushed and read back.
    struct stat temporaryStatus {};
    const qint64 size = ::stat(QFile::encodeName(temporary).constData(), &temporaryStatus) == 0 ? qint64(temporaryStatus.st_size) : -1;
    qint64 handed = 0;
    hooks.copyProgress = [&written, &handed, size](qint64 bytes) {
        handed += bytes;
        if (size >= 0 && handed >= size)
            written();
    };
    hooks.verifyProgress = [&written](qint64) { written(); };
    const QString target = first->toLocalFile();
    const auto copied = ChunkedCopier::copy(temporary, target, true, hooks);
    if (!copied)
        return std::unexpected(DevicePhotoActions::remoteErrorOf(copied.error(), target));
    const QString landed = copied->landedAt;
    const QByteArray landedName = QFile::encodeName(landed);
    // The download is private to the session; the person's photo is a file like any other.
    ::chmod(landedName.constData(), platform::newFileMode());

    // Linux sets no birth time: the photo's date becomes the copy's modification date, which
    // is also what the folder's match rule reads back.
    if (date && date->isValid()) {
        const qint64 msecs = date->toMSecsSinceEpoch();
        struct timespec times[2];
        times[0].tv_sec = time_t(msecs / 1000);
        times[0].tv_nsec = long((msecs % 1000) * 1000000);
        if (times[0].tv_nsec < 0) {
            times[0].tv_sec -= 1;
            times[0].tv_nsec += 1000000000;
        }
        times[1] = times[0];
        ::utimensat(AT_FDCWD, landedName.constData(), times, AT_SYMLINK_NOFOLLOW);
    }

    struct stat source {};
    struct stat copy {};
    const bool sizesRead = ::stat(QFile::encodeName(temporary).constData(), &source) == 0
                           && ::lstat(landedName.constData(), &copy) == 0;
    if (!sizesRead || source.st_size <= 0 || source.st_size != copy.st_size) {
        ChunkedCopier::removePartialCopy(landed);
        return std::unexpected(RemoteError::device(DeviceError::sessionFailed(text("The copy is incomplete."))));
    }
    return std::pair<QString, qint64>(landed, qint64(copy.st_size));
}

/// Said once from the copier's thread: a copy's bytes are all handed to the disk, or it ended.
struct Written {
    QPromise<void> promise;
    std::once_flag once;
    /// Whether every byte was handed over (read after the promise finished).
    bool handedAll = false;
    void finish(bool all)
    {
        std::call_once(once, [this, all] {
            handedAll = all;
            promise.finish();
        });
    }
};

/// The names that other listed operations will take: a free name must not be one of them.
QSet<QString> promisedByOthers(const QUuid &id)
{
    QSet<QString> taken;
    for (const FileTransferOperation &operation : FileTransferService::shared().operations()) {
        if (operation.id == id)
            continue;
        for (const FileTransferItem &item : operation.items)
            if (isUnfinished(item.status))
                taken.insert(item.destination.isLocalFile() ? item.destination.toLocalFile() : item.destination.path());
    }
    return taken;
}

void reportBytes(qint64 bytes, const QUuid &id)
{
    QMetaObject::invokeMethod(
        qApp, [bytes, id] { FileTransferService::shared().addPendingBytes(bytes, id); }, Qt::QueuedConnection);
}

/// The photo's temporary copy, waiting while the device is locked: the same photo is asked for
/// again once it is unlocked.
QCoro::Task<std::expected<QUrl, RemoteError>> download(std::shared_ptr<RemoteSession> session, QString path, QUuid id,
                                                       QString udid)
{
    FileTransferService &transfers = FileTransferService::shared();
    int refusals = 0;
    for (;;) {
        TransferOptions options;
        options.progress = [id](qint64 bytes) { reportBytes(bytes, id); };
        QCoro::Task<std::expected<QUrl, RemoteError>> downloading = awaitedResult(session->download(path, options));
        std::expected<QUrl, RemoteError> copy = co_await std::move(downloading);
        if (copy || !isLockedRefusal(copy.error()))
            co_return copy;
        std::optional<MobileDevice> record = MobileDeviceService::shared().device(udid);
        if (record && record->isLocked) {
            while (record && record->isLocked) {
                if (transfers.isCancelled(id))
                    co_return std::unexpected(RemoteError::cancelled());
                QCoro::Task<> waiting = platform::delay(clock(), kLockPoll);
                co_await std::move(waiting);
                record = MobileDeviceService::shared().device(udid);
            }
            refusals = 0;
            continue;
        }
        // The camera refuses while the device says it is unlocked (a moment after unlocking):
        // try again a little later, a bounded number of times.
        if (++refusals >= kLockedRefusals)
            co_return std::unexpected(RemoteError::device(DeviceError::locked()));
        QCoro::Task<> waiting = platform::delay(clock(), kLockPoll);
        co_await std::move(waiting);
        if (transfers.isCancelled(id))
            co_return std::unexpected(RemoteError::cancelled());
    }
}

struct LockWatch {
    std::optional<QUuid> notice;
};

QCoro::Task<> watchLockInto(MobileDevice device, QPointer<BrowserState> pane, platform::CancelToken cancel,
                            std::shared_ptr<LockWatch> watch)
{
    for (;;) {
        if (cancel.isCancelled()) {
            if (watch->notice)
                IslandNoticeService::shared().dismissNotice(*std::exchange(watch->notice, std::nullopt));
            co_return;
        }
        const std::optional<MobileDevice> record = MobileDeviceService::shared().device(device.id);
        if (record && record->isLocked && !watch->notice) {
            IslandNoticeService::Notice notice;
            notice.id = QUuid::createUuid();
            notice.tone = IslandNoticeService::Tone::warning;
            notice.symbol = QStringLiteral("lock");
            //: Import New, while the device is locked; the device's name
            notice.title = text("Unlock %1 to continue").arg(device.name);
            notice.subtitle = text("The import picks up where it stopped.");
            notice.state = pane;
            IslandNoticeService::shared().show(notice);
            watch->notice = notice.id;
        } else if ((!record || !record->isLocked) && watch->notice) {
            IslandNoticeService::shared().dismissNotice(*std::exchange(watch->notice, std::nullopt));
        }
        QCoro::Task<> waiting = platform::delay(clock(), kLockPoll);
        co_await std::move(waiting);
    }
}

template <typename T>
QCoro::Task<T> onPool(std::function<T()> work)
{
    QFuture<T> running = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), std::move(work));
    co_await QFuture<void>(running);
    co_return running.result();
}

QCoro::Task<> offerDelete(QList<ImportedCopy> imported, std::shared_ptr<RemoteSession> session, MobileDevice device,
                          QUrl folder, QPointer<BrowserState> pane)
{
    const QString kind = kindWord(device.deviceClass);
    Question question;
    question.symbol = QStringLiteral("trash");
    question.tone = IslandNoticeService::Tone::destructive;
    question.style = platform::Alert::Style::Warning;
    //: Import New, after copying; the device's name
    question.title = text("Free up %1?").arg(device.name);
    question.detail = platform::countedText(kContext,
                                            "%n photos are now in %1. Deleting them moves them to Recently Deleted on the %2 for 30 days.",
                                            "1 photo is now in %1. Deleting it moves it to Recently Deleted on the %2 for 30 days.",
                                            imported.size())
                          .arg(folderName(folder), kind);
    //: Import New, the button that deletes the imported photos; the device kind
    question.yes = text("Delete from %1").arg(kind);
    question.no = text("Keep");
    QCoro::Task<bool> asking = ask(question);
    if (!co_await std::move(asking))
        co_return;

    std::optional<RemoteError> failure;
    for (const ImportedCopy &pair : std::as_const(imported)) {
        // Only while the copy is still there as it was checked: a copy replaced, cut short or
        // edited since must not let the only original go.
        QFuture<bool> checking = sizeMatches(pair.copy, pair.size);
        co_await QFuture<void>(checking);
        if (!checking.result())
            continue;
        QCoro::Task<std::expected<void, RemoteError>> removing = awaitedResult(session->remove(pair.item.url.path(), false));
        const std::expected<void, RemoteError> removed = co_await std::move(removing);
        if (!removed) {
            failure = removed.error();
            break;
        }
    }
    if (pane) {
        pane->setSelection({});
        pane->reload();
    }
    if (failure)
        //: Import New, a deletion on the device failed; the device's name
        tell(IslandNoticeService::Tone::warning, QStringLiteral("exclamationmark"),
             text("Couldn’t delete from %1").arg(device.name), RemoteFailure::oneLine(*failure), pane,
             platform::Alert::Style::Warning);
}

/// Waits until the pane has finished loading; false when it went away meanwhile.
QCoro::Task<bool> loaded(QPointer<BrowserState> pane)
{
    while (pane && pane->isLoading()) {
        auto changed = qCoro(pane.data(), &BrowserState::isLoadingChanged, std::chrono::seconds(1));
        co_await std::move(changed);
    }
    co_return bool(pane);
}

} // namespace

void setAccessoryViews(AccessoryViews views)
{
    accessoryViews() = std::move(views);
}

void setImportNewForTesting(ImportNewRecorder recorder)
{
    importNewRecorder() = std::move(recorder);
}

void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    timeOverride() = std::move(time);
}

QString kindWord(MobileDevice::Class deviceClass)
{
    switch (deviceClass) {
    case MobileDevice::Class::iPhone: return QStringLiteral("iPhone");
    case MobileDevice::Class::iPad: return QStringLiteral("iPad");
    case MobileDevice::Class::iPod: return QStringLiteral("iPod touch");
    }
    return QStringLiteral("iPhone");
}

PromptTexts promptTexts(qsizetype newCount, qsizetype already, qsizetype total, const QString &folder)
{
    if (already == 0)
        return {platform::countedText(kContext, "Import %n photos", "Import 1 photo", newCount),
                //: Import New; the folder's name
                text("None of them are in %1 yet.").arg(folder)};
    //: Import New; the new photos, then all photos of the device
    return {QCoreApplication::translate(kContext, "Import %1 of %2 photos", nullptr, int(total)).arg(newCount).arg(total),
            platform::countedText(kContext, "%n already in %1. Only the rest are copied.",
                                  "1 already in %1. Only the rest are copied.", already)
                .arg(folder)};
}

QCoro::Task<std::optional<QUrl>> destination(MobileDevice device, QPointer<PaneHost> window)
{
    QFuture<std::optional<QUrl>> remembering = rememberedFolder(device.id, platform::DefaultsStore::shared());
    co_await QFuture<void>(remembering);
    if (const std::optional<QUrl> remembered = remembering.result())
        co_return remembered;
    BrowserState *next = window ? window->nextPane() : nullptr;
    if (!next || !next->currentURL().isLocalFile())
        co_return std::nullopt;
    const QUrl shown = next->currentURL();
    QFuture<bool> checking = isExistingFolder(shown);
    co_await QFuture<void>(checking);
    if (checking.result())
        co_return shown;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QUrl>> chooseFolder(MobileDevice device)
{
    co_return co_await DeviceImport::chooseFolder(device.id, device.name, device.deviceClass);
}

void importNew(BrowserState *pane, PaneHost *window, bool chooseFolder)
{
    if (importNewRecorder()) {
        importNewRecorder()(pane, window, chooseFolder);
        return;
    }
    runImportNew(pane, window, chooseFolder);
}

QCoro::Task<> runImportNew(QPointer<BrowserState> pane, QPointer<PaneHost> window, bool choose)
{
    // 1. Only a device pane whose device and session are known, listing at least one photo.
    const QUrl location = pane ? pane->currentURL() : QUrl();
    const std::optional<MobileDevice> found = location.scheme() == u"wrenfold-device" && !location.host().isEmpty()
        ? MobileDeviceService::shared().device(location.host())
        : std::nullopt;
    const std::shared_ptr<RemoteSession> session = found ? RemoteSessionRegistry::shared().session(location) : nullptr;
    QList<FileItem> roll;
    if (session) {
        for (const FileItem &item : pane->items())
            if (!item.isDirectory)
                roll.append(item);
    }
    if (roll.isEmpty()) {
        platform::beep();
        co_return;
    }
    const MobileDevice device = *found;
    const std::shared_ptr<DevicePhotosSession> photos = std::dynamic_pointer_cast<DevicePhotosSession>(session);

    // 2. Where to.
    std::optional<QUrl> folder;
    if (!choose) {
        QCoro::Task<std::optional<QUrl>> finding = destination(device, window);
        folder = co_await std::move(finding);
    }
    if (!folder) {
        QCoro::Task<std::optional<QUrl>> asking = chooseFolder(device);
        folder = co_await std::move(asking);
    }
    if (!folder || !pane)
        co_return;

    // 3. What the folder does not hold yet.
    QCoro::Task<QList<Existing>> scanning = onPool<QList<Existing>>([path = folder->toLocalFile()] { return scanExisting(path); });
    const QList<Existing> existing = co_await std::move(scanning);
    if (!pane)
        co_return;
    const NewItems fresh = newItems(roll, existing);
    const QString name = folderName(*folder);

    // 4. Nothing to do.
    if (fresh.items.isEmpty()) {
        //: Import New, nothing new; the device's name, then the folder's
        tell(IslandNoticeService::Tone::positive, QStringLiteral("checkmark"),
             text("Everything on %1 is already in %2").arg(device.name, name),
             platform::countedText(kContext, "%n photos checked by name and size.", "1 photo checked by name and size.",
                                   roll.size()),
             pane);
        co_return;
    }
    const PromptTexts texts = promptTexts(fresh.items.size(), fresh.present, roll.size(), name);

    // 6. Sorting by place sends positions away only with the person's consent.
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    // By Place stored while no lookup names places would put every photo in one folder.
    const Grouping stored = grouping(device.id, defaults);
    const Grouping sorting = isAvailable(stored, PhotoPlaceNamer::shared().lookup()) ? stored : Grouping::none;
    if (sorting == Grouping::place && !defaults.boolValue(QString::fromLatin1(kPlacesAllowedKey)).value_or(false)
        && PhotoPlaceNamer::shared().lookup().sendsLocationsAway()) {
        Question consent;
        consent.symbol = QStringLiteral("square.and.arrow.down");
        consent.title = texts.title;
        // The island shows the note as its view under the question; an alert says it in words.
        consent.detail = islandHosted() ? texts.detail : placeConsentText();
        if (islandHosted())
            consent.accessory = accessoryViews().placeConsent;
        consent.yes = text("Allow");
        consent.no = text("Not Now");
        QCoro::Task<bool> asking = ask(consent);
        if (!co_await std::move(asking))
            co_return;
        defaults.setBool(QString::fromLatin1(kPlacesAllowedKey), true);
        if (!pane)
            co_return;
    }

    // 7. The plan, and the question with its preview.
    std::unique_ptr<DeviceImportChoice> choice;
    if (sorting == Grouping::place) {
        choice = std::make_unique<DeviceImportChoice>(sorting, fresh.items, *folder, roll, QHash<QUrl, QString>(), Preview());
        if (photos) {
            choice->findPlaces(*photos, PhotoPlaceNamer::shared());
        } else {
            const QHash<QUrl, QString> plan = folders(roll, sorting, calendar(), {}, QLocale());
            choice->setFolders(plan);
            choice->setPreview(preview(fresh.items, plan, sorting));
        }
    } else {
        const QHash<QUrl, QString> plan = folders(roll, sorting, calendar(), {}, QLocale());
        choice = std::make_unique<DeviceImportChoice>(sorting, fresh.items, *folder, roll, plan,
                                                      preview(fresh.items, plan, sorting));
    }
    Question confirm;
    confirm.symbol = QStringLiteral("square.and.arrow.down");
    confirm.title = texts.title;
    confirm.detail = texts.detail;
    if (const auto maker = accessoryViews().preview)
        confirm.accessory = [maker, shown = choice.get()] { return maker(shown, 4); };
    confirm.accessoryWidth = 300;
    confirm.yes = text("Import");
    confirm.no = text("Cancel");
    QCoro::Task<bool> confirming = ask(confirm);
    if (!co_await std::move(confirming) || !pane) {
        choice->cancelPlaces();
        co_return;
    }
    while (choice->hasPlacesTask()) {
        auto finished = qCoro(choice.get(), &DeviceImportChoice::placesFinished, std::chrono::seconds(1));
        co_await std::move(finished);
    }
    if (!pane)
        co_return;

    // 8. Copying.
    QCoro::Task<QList<ImportedCopy>> copying =
        copyNew(choice->newItems(), session, *folder, choice->folders(), device, pane, fresh.present);
    const QList<ImportedCopy> imported = co_await std::move(copying);

    // 9. What depends on the folder.
    DeviceImportIndex::shared().refresh(device.id, roll, folder->toLocalFile());
    QPointer<BrowserState> next = window ? window->nextPane() : nullptr;
    if (next && next->currentURL().isLocalFile()) {
        QCoro::Task<bool> same = onPool<bool>([shown = next->currentURL(), folder = *folder] {
            return platform::canonicalUrl(shown) == platform::canonicalUrl(folder);
        });
        if (co_await std::move(same) && next) {
            next->reload();
            QCoro::Task<bool> loading = loaded(next);
            if (co_await std::move(loading)) {
                QCoro::Task<> pass = FolderRulesService::shared().runPass(next, false);
                co_await std::move(pass);
            }
        }
    }
    if (imported.isEmpty() || !photos || !photos->canDeleteOneFile())
        co_return;

    // 10. Freeing up the device.
    QCoro::Task<> deleting = offerDelete(imported, session, device, *folder, pane);
    co_await std::move(deleting);
}

QCoro::Task<> watchLock(MobileDevice device, QPointer<BrowserState> pane, platform::CancelToken cancel)
{
    QCoro::Task<> watching = watchLockInto(std::move(device), pane, std::move(cancel), std::make_shared<LockWatch>());
    co_await std::move(watching);
}

QCoro::Task<QList<ImportedCopy>> copyNew(QList<FileItem> items, std::shared_ptr<RemoteSession> session, QUrl destination,
                                         QHash<QUrl, QString> folders, MobileDevice device, QPointer<BrowserState> pane,
                                         qsizetype already)
{
    FileTransferService &transfers = FileTransferService::shared();
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const QString destinationPath = QDir::cleanPath(destination.toLocalFile());
    const std::shared_ptr<DevicePhotosSession> photos = std::dynamic_pointer_cast<DevicePhotosSession>(session);

    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = FileTransferKind::copy;
    operation.sourceLabelURL = photosLocation(device.id);
    operation.destinationFolder = destination;
    for (const FileItem &item : std::as_const(items)) {
        FileTransferItem row;
        row.id = QUuid::createUuid();
        row.source = item.url;
        row.destination = QUrl::fromLocalFile(plannedFolder(destinationPath, folders, item) + u'/' + item.name);
        row.totalBytes = std::max<qint64>(0, item.size.value_or(0));
        operation.items.append(row);
    }
    const QUuid id = transfers.startExternal(operation);

    platform::CancelToken stopWatching;
    auto watch = std::make_shared<LockWatch>();
    watchLockInto(device, pane, stopWatching, watch);

    using Placed = std::expected<std::pair<QString, qint64>, RemoteError>;
    // One photo written on the pool while those before it are flushed and read back and the
    // next one is fetched: the disk, which answers several requests at once far faster than
    // one after another, and the camera both keep working. Photos are settled in order.
    struct InFlight {
        int index = 0;
        QString target; ///< folder and name asked for: two of one name never run at once
        QFuture<Placed> placing;
        QFuture<void> written; ///< finished once all its bytes are written (or it ended)
        std::shared_ptr<Written> state;
    };
    std::deque<InFlight> flights;
    const std::size_t inFlight = std::size_t(
        std::clamp<int>(platform::ThreadPools::userInitiated()->maxThreadCount() - 2, 2, int(kMostCopiesInFlight)));
    QList<ImportedCopy> imported;
    std::optional<RemoteError> full;
    const auto settle = [&](int index, const Placed &placed) {
        const FileItem &item = items[index];
        if (placed) {
            imported.append({item, QUrl::fromLocalFile(placed->first), placed->second});
            transfers.updateItem(id, index, FileTransferItemStatus::completed, placed->second);
            // The copy is safe in the folder: the session need not keep its own any longer.
            if (photos)
                photos->discardTemporaryCopy(item.url.path());
            return;
        }
        transfers.updateItem(id, index, FileTransferItemStatus::failed, std::nullopt, RemoteFailure::oneLine(placed.error()));
        if (!full && isDiskFull(placed.error()))
            full = placed.error();
    };
    // Awaited at once, so the lambda outlives every run of it.
    const auto settleOldest = [&]() -> QCoro::Task<> {
        co_await QFuture<void>(flights.front().placing);
        settle(flights.front().index, flights.front().placing.result());
        flights.pop_front();
    };
    int next = 0;
    for (; next < items.size() && !full; ++next) {
        const int index = next;
        if (transfers.isCancelled(id))
            break;
        const FileItem item = items[index];
        transfers.updateItem(id, index, FileTransferItemStatus::copying);
        QCoro::Task<std::expected<QUrl, RemoteError>> downloading = download(session, item.url.path(), id, device.id);
        const std::expected<QUrl, RemoteError> temporary = co_await std::move(downloading);
        if (!temporary) {
            transfers.updateItem(id, index, FileTransferItemStatus::failed, std::nullopt, RemoteFailure::oneLine(temporary.error()));
            continue;
        }
        // The camera fetches the next photo meanwhile; asking for it then joins that fetch or
        // finds its temporary copy.
        if (photos && index + 1 < items.size() && !transfers.isCancelled(id))
            photos->download(items[index + 1].url.path(), TransferOptions());
        const QString folder = plannedFolder(destinationPath, folders, item);
        const QString target = folder + u'/' + item.name;
        // A copy of the same name still on its way is settled first (with all before it), so
        // that this one takes the next free name.
        const auto sameName = std::find_if(flights.cbegin(), flights.cend(),
                                           [&](const InFlight &flight) { return flight.target == target; });
        for (qsizetype waiting = sameName == flights.cend() ? 0 : (sameName - flights.cbegin()) + 1; waiting > 0; --waiting)
            co_await settleOldest();
        if (full)
            break;
        // Only one copy writes at a time (those before may still be flushed and read back),
        // so that on a disk running out of room the photos fail in their order and a later one
        // never takes the room of an earlier one. One that stopped before handing over all its
        // bytes is settled first: it may have stopped on a full disk.
        if (!flights.empty()) {
            co_await QFuture<void>(flights.back().written);
            if (!flights.back().state->handedAll) {
                while (!flights.empty())
                    co_await settleOldest();
                if (full)
                    break;
            }
        }
        const std::optional<QDateTime> date = item.createdDate ? item.createdDate : item.modifiedDate;
        auto written = std::make_shared<Written>();
        written->promise.start();
        QFuture<void> writtenFuture = written->promise.future();
        QFuture<Placed> placing = platform::ThreadPools::run(
            platform::ThreadPools::userInitiated(), [source = temporary->toLocalFile(), folder, name = item.name,
                                                     url = item.url, promised = promisedByOthers(id), date, written] {
                Placed placed = placeCopy(source, folder, name, url, promised, date, [written] { written->finish(true); });
                written->finish(false);
                return placed;
            });
        flights.push_back(InFlight{index, target, placing, writtenFuture, written});
        // The oldest are settled as they end, and a few copies at a time, each holding a thread
        // of a pool that must still list the folders a person opens meanwhile.
        while (!flights.empty() && (flights.size() > inFlight || flights.front().placing.isFinished()))
            co_await settleOldest();
    }
    while (!flights.empty())
        co_await settleOldest();
    if (full) {
        // A full disk takes no more photos: the rest are not fetched for nothing, and the
        // person learns at once why the import stopped.
        const QString why = RemoteFailure::oneLine(*full);
        for (int later = next; later < items.size(); ++later)
            transfers.updateItem(id, later, FileTransferItemStatus::failed, std::nullopt, why);
        //: Import New stopped on a full disk; the destination folder's name
        tell(IslandNoticeService::Tone::warning, QStringLiteral("exclamationmark"),
             text("Import stopped: %1 is full").arg(folderName(destination)), why, pane, platform::Alert::Style::Warning);
    } else if (next < items.size()) {
        for (int later = next; later < items.size(); ++later)
            transfers.updateItem(id, later, FileTransferItemStatus::cancelled);
        if (photos)
            photos->discardTemporaryCopy(items[next].url.path());
    }

    ActivityReceipt receipt;
    receipt.source = device.name;
    receipt.files = int(already + items.size());
    receipt.verified = int(imported.size());
    receipt.alreadyThere = int(already);
    receipt.destinations = {destinationPath};
    receipt.started = started;
    receipt.finished = QDateTime::currentDateTimeUtc();
    transfers.setReceipt(receipt, id);
    stopWatching.cancel();
    if (watch->notice)
        IslandNoticeService::shared().dismissNotice(*std::exchange(watch->notice, std::nullopt));
    co_return imported;
}

} // namespace wf::DeviceImport
