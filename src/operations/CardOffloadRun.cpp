#include "operations/CardOffloadRun.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityKind.h"
#include "browser/BrowserState.h"
#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "offload/MHL.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CountedText.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QSet>
#include <QtCore/QThread>

#include <QCoro/QCoroFuture>

#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace wf::CardOffload {

namespace {

constexpr char kContext[] = "wf::CardOffload";

QString tr(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

QString counted(const char *key, const char *singular, qint64 count)
{
    return platform::countedText(kContext, key, singular, count);
}

std::function<QDateTime()> &clockOverride()
{
    static std::function<QDateTime()> clock;
    return clock;
}

OffloadRecorder &offloadOverride()
{
    static OffloadRecorder recorder;
    return recorder;
}

std::function<qint64(const QUrl &)> &freeBytesOverride()
{
    static std::function<qint64(const QUrl &)> free;
    return free;
}

QDateTime now()
{
    return clockOverride() ? clockOverride()() : QDateTime::currentDateTime();
}

/// The cards whose run has started and not ended, from the click on.
QSet<QString> &startingCards()
{
    static QSet<QString> starting;
    return starting;
}

/// The id of the last verified notice shown for each card.
QHash<QString, QUuid> &verifiedNotices()
{
    static QHash<QString, QUuid> notices;
    return notices;
}

QString pathOf(const QUrl &url)
{
    return platform::canonicalPath(url.toLocalFile());
}

/// The names of `folders`, each told apart from the others of `among` (all of them when empty).
QStringList namesOf(const QList<QUrl> &folders, const QList<QUrl> &among = {})
{
    QStringList names;
    for (const QUrl &folder : folders)
        names.append(destinationName(folder, among.isEmpty() ? folders : among));
    return names;
}

/// The id of the "was removed" notice shown for each card, taken away when the card is back.
QHash<QString, QUuid> &removedNotices()
{
    static QHash<QString, QUuid> notices;
    return notices;
}

/// Once a card's removed notice was shown: a volume that comes and is that card takes it away.
void watchForReturningCards()
{
    static bool watching = false;
    if (std::exchange(watching, true))
        return;
    platform::NotificationCenter::shared().addObserver(
        QString::fromLatin1(MountWatcher::kDidMount), &IslandNoticeService::shared(), [](const platform::Notification &posted) {
            const QUrl volume = posted.object.toUrl();
            const std::optional<CameraCard> back = volume.isLocalFile() ? CameraCard::card(volume) : std::nullopt;
            if (!back)
                return;
            if (const auto shown = removedNotices().constFind(back->identity); shown != removedNotices().cend()) {
                IslandNoticeService::shared().dismissNotice(*shown);
                removedNotices().erase(shown);
            }
        });
}

void setRunning(const QString &identity, bool running)
{
    CardOffloadMonitor &monitor = CardOffloadMonitor::shared();
    QSet<QString> cards = monitor.running();
    if (running)
        cards.insert(identity);
    else
        cards.remove(identity);
    monitor.setRunning(cards);
}

/// A notice of the offload: a new id, no time limit, no folder, the pane as its owner and a
/// close button.
IslandNoticeService::Notice notice(IslandNoticeService::Tone tone, const char *symbol, const QString &title,
                                   const QString &subtitle, BrowserState *pane)
{
    IslandNoticeService::Notice made;
    made.id = QUuid::createUuid();
    made.tone = tone;
    made.symbol = QString::fromLatin1(symbol);
    made.title = title;
    made.subtitle = subtitle;
    made.state = pane;
    made.close = IslandNoticeService::Action{tr("Close"), [] { IslandNoticeService::shared().dismissNotice(); }};
    return made;
}

IslandNoticeService::Action tryAgain(const CameraCard &card, BrowserState *pane)
{
    return {tr("Try Again"), [card, guarded = QPointer<BrowserState>(pane)] { offload(card, guarded.data()); }};
}

void showNoDestination(const QList<QUrl> &stored, BrowserState *pane)
{
    IslandNoticeService::shared().show(notice(IslandNoticeService::Tone::warning, "externaldrive.badge.xmark",
                                              tr("None of the offload drives are connected"),
                                              listOfNames(namesOf(stored)), pane));
}

void showEmpty(const CameraCard &card, BrowserState *pane)
{
    IslandNoticeService::shared().show(notice(IslandNoticeService::Tone::accent, "sdcard",
                                              tr("%1 is empty").arg(card.name), tr("There is nothing to offload."),
                                              pane));
}

void showNoSpace(const QUrl &destination, const QList<QUrl> &among, qint64 needed, qint64 free, BrowserState *pane)
{
    IslandNoticeService::shared().show(
        notice(IslandNoticeService::Tone::warning, "externaldrive.badge.exclamationmark",
               tr("Not enough space on %1").arg(destinationName(destination, among)),
               tr("The card needs %1, and %2 is free.")
                   .arg(platform::formattedByteCount(needed), platform::formattedByteCount(free)),
               pane));
}

/// Whether each folder exists as a folder. Reads the destinations: on the pool.
QList<bool> foldersExist(const QList<QUrl> &folders)
{
    QList<bool> exist;
    for (const QUrl &folder : folders) {
        struct stat st {};
        const std::optional<QByteArray> bytes = platform::nativePath(pathOf(folder));
        exist.append(bytes && ::stat(bytes->constData(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    return exist;
}

/// What the engine's thread hands back to the run.
struct EngineRun {
    std::shared_ptr<OffloadControl> control = std::make_shared<OffloadControl>();
    QPromise<CardOffloadEngine::Result> result;
};

void applyEvent(const QUuid &id, const CardOffloadEngine::Event &event, const QList<qint64> &sizes)
{
    FileTransferService &service = FileTransferService::shared();
    using Kind = CardOffloadEngine::Event::Kind;
    switch (event.kind) {
    case Kind::started:
        service.updateItem(id, event.index, FileTransferItemStatus::copying);
        break;
    case Kind::bytes:
        service.addPendingBytes(event.bytes, id);
        break;
    case Kind::verifying:
        service.updateItem(id, event.index, FileTransferItemStatus::verifying);
        break;
    case Kind::finished:
        if (event.ok)
            service.updateItem(id, event.index, FileTransferItemStatus::completed, sizes.value(event.index));
        else
            service.updateItem(id, event.index, FileTransferItemStatus::failed);
        break;
    }
}

/// The island's words for a run the card left: how many files have no copy on every drive
/// (`notCopied` of `files`), on the item that failed (or the first one not finished), not
/// "1 item failed".
void tellCardRemoved(FileTransferService &service, const QUuid &id, qint64 notCopied, qint64 files)
{
    const FileTransferOperation *listed = service.operation(id);
    if (!listed)
        return;
    qsizetype at = -1;
    for (qsizetype i = 0; i < listed->items.size() && at < 0; ++i) {
        if (listed->items[i].status == FileTransferItemStatus::failed)
            at = i;
    }
    for (qsizetype i = 0; i < listed->items.size() && at < 0; ++i) {
        if (listed->items[i].status != FileTransferItemStatus::completed)
            at = i;
    }
    if (at < 0)
        return;
    //: Transfer island detail when the camera card was pulled out during an offload; files not copied, all files
    service.updateItem(id, int(at), FileTransferItemStatus::failed, std::nullopt,
                       counted("%1 of %n files were not copied \u2014 the card was removed",
                               "%1 of 1 file was not copied \u2014 the card was removed", files)
                           .arg(QLocale().toString(notCopied)));
}

QCoro::Task<> runOffload(CameraCard card, QPointer<BrowserState> pane)
{
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    auto *pool = platform::ThreadPools::userInitiated();

    // Destinations: the chooser when none is stored yet.
    QList<QUrl> stored = destinations(defaults);
    if (stored.isEmpty()) {
        QCoro::Task<std::optional<QUrl>> choosing = chooseDestination(card);
        const std::optional<QUrl> chosen = co_await std::move(choosing);
        if (chosen)
            saveDestinations({*chosen}, defaults);
        stored = destinations(defaults);
    }

    // Usable: a folder is there and it is not on the card. A destination may be on a
    // network mount: looked at on the pool.
    QFuture<QList<bool>> looking = platform::ThreadPools::run(pool, [stored] { return foldersExist(stored); });
    const QList<bool> exist = co_await looking;
    QList<QUrl> usable, missing;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (exist.value(i) && !isInside(stored[i], card.root))
            usable.append(stored[i]);
        else
            missing.append(stored[i]);
    }
    if (usable.isEmpty()) {
        if (!stored.isEmpty())
            showNoDestination(stored, pane.data());
        co_return;
    }

    const QString root = platform::canonicalPath(card.root.toLocalFile());
    QFuture<QList<CardOffloadEngine::File>> listing =
        platform::ThreadPools::run(pool, [root] { return CardOffloadEngine::files(root); });
    const QList<CardOffloadEngine::File> files = co_await listing;
    if (files.isEmpty()) {
        showEmpty(card, pane.data());
        co_return;
    }

    const QDateTime started = now();
    const std::optional<Record> earlier = record(card, defaults);
    QString folder;
    if (earlier) {
        folder = earlier->folder;
    } else {
        QFuture<QString> naming =
            platform::ThreadPools::run(pool, [card, started, usable] { return folderName(card, started, usable); });
        folder = co_await naming;
    }
    QStringList folders;
    for (const QUrl &destination : usable)
        folders.append(pathOf(destination) + u'/' + folder);

    // What each destination still lacks, on the pool. Nothing is written before the person
    // answers: a folder that is not there yet lacks everything.
    QFuture<QList<qint64>> measuring = platform::ThreadPools::run(pool, [files, folders] { return neededBytes(files, folders); });
    const QList<qint64> needed = co_await measuring;
    qint64 total = 0;
    for (const CardOffloadEngine::File &file : files)
        total += file.size;

    if (missing.isEmpty() && std::ranges::all_of(needed, [](qint64 bytes) { return bytes == 0; })) {
        saveRecord({folder, earlier && earlier->verifiedAt ? earlier->verifiedAt : std::optional<QDateTime>(started),
                    qint64(files.size()), total},
                   card, defaults);
        showVerified(card, files.size(), usable, folder, pane.data());
        co_return;
    }

    auto free = freeBytesOverride() ? freeBytesOverride() : std::function<qint64(const QUrl &)>(freeBytes);
    QFuture<QList<qint64>> asking = platform::ThreadPools::run(pool, [usable, free] {
        QList<qint64> space;
        for (const QUrl &destination : usable)
            space.append(free(destination));
        return space;
    });
    const QList<qint64> space = co_await asking;
    for (qsizetype i = 0; i < usable.size(); ++i) {
        if (space.value(i) < needed.value(i)) {
            QFuture<qint64> again = platform::ThreadPools::run(pool, [free, destination = usable[i]] { return free(destination); });
            const qint64 freeNow = co_await again;
            showNoSpace(usable[i], stored, needed.value(i), freeNow, pane.data());
            co_return;
        }
    }

    QCoro::Task<bool> question = confirm(files.size(), total, usable, missing);
    if (!co_await std::move(question))
        co_return;
    QFuture<void> making = platform::ThreadPools::run(pool, [folders] {
        for (const QString &path : folders)
            QDir().mkpath(path);
    });
    co_await making;

    // Registering: the card is being copied from here on.
    setRunning(card.identity, true);
    const OffloadChecksum checksum = selectedOffloadChecksum(defaults);
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = FileTransferKind::copy;
    operation.sourceLabelURL = card.root;
    operation.destinationFolder = platform::fileUrl(folders.first());
    operation.activityKind = ActivityKind::offload;
    QList<qint64> sizes;
    for (const CardOffloadEngine::File &file : files) {
        FileTransferItem item;
        item.id = QUuid::createUuid();
        item.source = platform::fileUrl(file.source);
        item.destination = platform::fileUrl(folders.first() + u'/' + file.path);
        item.totalBytes = file.size;
        item.status = FileTransferItemStatus::queued;
        operation.items.append(item);
        sizes.append(file.size);
    }
    FileTransferService &service = FileTransferService::shared();
    QUuid id;
    {
        const ActivityContext::Scope scope({ActivityActor::device(card.name)});
        id = service.startExternal(std::move(operation));
    }
    const auto engine = std::make_shared<EngineRun>();
    service.setExternalCancel([control = engine->control] { control->stop(); }, id);
    // The engine waits at its next check while the person has the operation paused.
    auto mirrorPause = [id, control = engine->control] {
        const FileTransferOperation *listed = FileTransferService::shared().operation(id);
        control->setPaused(listed && listed->status == FileTransferStatus::paused);
    };
    const QMetaObject::Connection pausing =
        QObject::connect(&service, &FileTransferService::operationsChanged, &service, mirrorPause);
    mirrorPause();

    // A thread of its own: a paused run parks there for as long as the person likes, and a
    // read blocked on a dying card must not hold a shared pool.
    QFuture<CardOffloadEngine::Result> copying = engine->result.future();
    engine->result.start();
    QThread *thread = QThread::create([engine, files, folders, checksum, id, sizes] {
        QObject *app = QCoreApplication::instance();
        CardOffloadEngine::Result result = CardOffloadEngine::run(
            files, folders, checksum,
            [app, id, sizes](const CardOffloadEngine::Event &event) {
                QMetaObject::invokeMethod(app, [id, event, sizes] { applyEvent(id, event, sizes); }, Qt::QueuedConnection);
            },
            *engine->control);
        // After every event, in the same queue.
        QMetaObject::invokeMethod(
            app,
            [engine, result = std::move(result)] {
                engine->result.addResult(result);
                engine->result.finish();
            },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    const CardOffloadEngine::Result result = co_await copying;
    QObject::disconnect(pausing);

    // Finishing.
    const QDateTime finish = now();
    const QString base = card.safeName();
    QFuture<QStringList> listingHashes = platform::ThreadPools::run(
        pool, [destinations = result.destinations, base, started, finish] {
            return CardOffloadEngine::writeHashLists(destinations, base, started, finish);
        });
    (void)co_await listingHashes;
    service.removeExternalCancel(id);
    if (!result.cardLost && !result.cancelled) {
        QSet<QString> failedPaths;
        for (const CardOffloadEngine::DestinationResult &destination : result.destinations) {
            for (const auto &[path, reason] : destination.failed)
                failedPaths.insert(path);
        }
        QSet<int> failed;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (failedPaths.contains(files[i].path))
                failed.insert(int(i));
        }
        service.markItems(id, int(files.size()) - 1, failed);
    }
    const bool safe = result.allVerified() && missing.isEmpty();
    ActivityReceipt receipt = makeReceipt(result, card, files, missing, checksum, started, safe);
    if (result.cardLost)
        tellCardRemoved(service, id, receipt.files - receipt.verified, receipt.files);
    service.setReceipt(std::move(receipt), id);
    if (safe)
        saveRecord({folder, now(), qint64(files.size()), total}, card, defaults);
    else if (earlier)
        saveRecord({folder, earlier->verifiedAt, earlier->files, earlier->bytes}, card, defaults);
    else
        saveRecord({folder, std::nullopt, 0, 0}, card, defaults);
    reportOutcome(result, card, files.size(), usable, missing, folder, pane.data());
}

/// Ejects the card; a failure is not shown here.
QCoro::Task<> eject(QUrl volume)
{
    QCoro::Task<std::expected<void, QString>> ejecting = FileOperations::eject(std::move(volume));
    (void)co_await std::move(ejecting);
}

/// Runs the offload and lets go of the card however it ends.
QCoro::Task<> guardedRun(CameraCard card, QPointer<BrowserState> pane)
{
    struct Release {
        QString identity;
        ~Release()
        {
            startingCards().remove(identity);
            setRunning(identity, false);
        }
    } release{card.identity};
    QCoro::Task<> running = runOffload(std::move(card), std::move(pane));
    co_await std::move(running);
}

} // namespace

void offload(const CameraCard &card, BrowserState *pane)
{
    if (offloadOverride()) {
        offloadOverride()(card, pane);
        return;
    }
    if (isOffloading(card)) {
        platform::beep();
        return;
    }
    startingCards().insert(card.identity);
    guardedRun(card, QPointer<BrowserState>(pane));
}

bool isOffloading(const CameraCard &card)
{
    return startingCards().contains(card.identity) || CardOffloadMonitor::shared().running().contains(card.identity);
}

QString folderName(const CameraCard &card, const QDateTime &date, const QList<QUrl> &destinations)
{
    const QString base = card.safeName() + u' ' + QLocale::c().toString(date.toLocalTime().date(), QStringLiteral("yyyy-MM-dd"));
    auto taken = [&](const QString &name) {
        return std::ranges::any_of(destinations, [&](const QUrl &destination) {
            struct stat st {};
            const std::optional<QByteArray> bytes = platform::nativePath(pathOf(destination) + u'/' + name);
            return bytes && ::lstat(bytes->constData(), &st) == 0;
        });
    };
    QString candidate = base;
    for (int number = 2; taken(candidate); ++number)
        candidate = base + u' ' + QString::number(number);
    return candidate;
}

QList<qint64> neededBytes(const QList<CardOffloadEngine::File> &files, const QStringList &folders)
{
    QList<qint64> needed;
    for (const QString &folder : folders) {
        const QHash<QString, MHL::Entry> entries = MHL::read(folder);
        qint64 bytes = 0;
        for (const CardOffloadEngine::File &file : files) {
            if (!CardOffloadEngine::alreadyHeld(entries, file, folder))
                bytes += file.size;
        }
        needed.append(bytes);
    }
    return needed;
}

qint64 freeBytes(const QUrl &folder)
{
    const std::optional<QByteArray> bytes = platform::nativePath(pathOf(folder));
    struct statvfs st {};
    if (!bytes || ::statvfs(bytes->constData(), &st) != 0)
        return 0;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

bool OffloadControl::shouldContinue()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopped || !m_paused; });
    return !m_stopped;
}

void OffloadControl::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

void OffloadControl::setPaused(bool paused)
{
    {
        const std::lock_guard lock(m_mutex);
        m_paused = paused;
    }
    m_changed.notify_all();
}

bool OffloadControl::isStopped() const
{
    const std::lock_guard lock(m_mutex);
    return m_stopped;
}

QString destinationName(const QUrl &destination, const QList<QUrl> &among)
{
    const QString path = pathOf(destination);
    const QString name = platform::lastPathComponent(path);
    const bool confused = std::ranges::any_of(among, [&](const QUrl &other) {
        const QString otherPath = pathOf(other);
        return otherPath != path && platform::lastPathComponent(otherPath) == name;
    });
    if (!confused)
        return name;
    //: A destination named by its drive and its folder there, where two folders have one name
    return tr("%1 \u203A %2").arg(driveName(destination).value_or(platform::lastPathComponent(platform::deletingLastPathComponent(path))), name);
}

std::optional<QString> driveName(const QUrl &folder)
{
    const QString path = pathOf(folder);
    // By the media root first: it still names a drive that was pulled out.
    if (const std::optional<VolumeRoot> root = volumeRoot(path))
        return root->name;
    const std::vector<MountEntry> entries = MountTable::shared().entries();
    const MountEntry *entry = MountTable::entryHolding(entries, path);
    if (entry && MountTable::normalizedPath(entry->mountPoint) != QLatin1String("/")) {
        const std::optional<QString> label = VolumeTraits::label(entry->source);
        return label && !label->isEmpty() ? *label : platform::lastPathComponent(MountTable::normalizedPath(entry->mountPoint));
    }
    return std::nullopt;
}

QString listOfNames(const QStringList &names)
{
    return QLocale().createSeparatedList(names);
}

QCoro::Task<bool> confirm(qint64 files, qint64 bytes, QList<QUrl> destinations, QList<QUrl> missing)
{
    const QString title = counted("Offload %n files (%1)", "Offload 1 file (%1)", files).arg(platform::formattedByteCount(bytes));
    const QList<QUrl> all = destinations + missing;
    const QString detail = tr("To %1.").arg(listOfNames(namesOf(destinations, all)));
    const std::optional<QString> warning =
        missing.isEmpty() ? std::nullopt
                          : std::optional<QString>(tr("%1 is not connected and gets no copy this time.")
                                                       .arg(listOfNames(namesOf(missing, all))));
    if (FileTransferService::shared().islandHosts() > 0) {
        QCoro::Task<bool> asking = IslandNoticeService::shared().ask([=](IslandNoticeService::FinishPrompt finish) {
            IslandNoticeService::Prompt prompt;
            prompt.id = QUuid::createUuid();
            prompt.symbol = QStringLiteral("sdcard");
            prompt.tone = IslandNoticeService::Tone::accent;
            prompt.title = title;
            prompt.subtitle = detail;
            prompt.warning = warning;
            prompt.primary = {tr("Offload"), [finish] { finish(true); }};
            prompt.secondary = {tr("Cancel"), [finish] { finish(false); }};
            return prompt;
        });
        co_return co_await std::move(asking);
    }
    platform::Alert alert;
    alert.title = title;
    alert.message = warning ? detail + QStringLiteral("\n\n") + *warning : detail;
    alert.buttons = {tr("Offload"), tr("Cancel")};
    alert.cancelButton = 1;
    QFuture<int> answering = platform::AlertService::shared().ask(alert);
    const int answer = co_await answering;
    co_return answer == 0;
}

void reportOutcome(const CardOffloadEngine::Result &result, const CameraCard &card, qint64 files,
                   const QList<QUrl> &destinations, const QList<QUrl> &missing, const QString &folder,
                   BrowserState *pane)
{
    if (result.cancelled)
        return;
    const bool anyLost = std::ranges::any_of(result.destinations, &CardOffloadEngine::DestinationResult::lost);
    const bool anyFailed = std::ranges::any_of(result.destinations, [](const CardOffloadEngine::DestinationResult &d) {
        return !d.failed.isEmpty();
    });
    if (!result.cardLost && !anyLost && !anyFailed && missing.isEmpty()) {
        showVerified(card, files, destinations, folder, pane);
        return;
    }
    using Tone = IslandNoticeService::Tone;
    IslandNoticeService &notices = IslandNoticeService::shared();
    const QList<QUrl> all = destinations + missing;
    const QString keep = tr("Don\u2019t format the card yet. Reconnect the drive and offload again to finish.");
    if (result.cardLost) {
        const IslandNoticeService::Notice shown =
            notice(Tone::warning, "exclamationmark.triangle", tr("%1 was removed").arg(card.name),
                   tr("What was verified is kept. Insert the card and offload again to finish."), pane);
        removedNotices().insert(card.identity, shown.id);
        watchForReturningCards();
        notices.show(shown);
        return;
    }
    if (anyLost) {
        // A destination's chosen folder is the parent of the card's folder on it.
        auto chosen = [](const CardOffloadEngine::DestinationResult &destination) {
            return platform::fileUrl(platform::deletingLastPathComponent(platform::canonicalPath(destination.folder)));
        };
        QStringList gone, full;
        const CardOffloadEngine::DestinationResult *firstFull = nullptr;
        for (const CardOffloadEngine::DestinationResult &destination : result.destinations) {
            if (destination.lost && destination.full) {
                full.append(driveName(chosen(destination)).value_or(destinationName(chosen(destination), all)));
                firstFull = firstFull ? firstFull : &destination;
            } else if (destination.lost) {
                gone.append(destinationName(chosen(destination), all));
            }
        }
        IslandNoticeService::Notice shown;
        if (!gone.isEmpty()) {
            shown = notice(Tone::warning, "exclamationmark.triangle", tr("%1 stopped taking files").arg(listOfNames(gone)), keep, pane);
        } else if (full.size() == 1) {
            QSet<QString> onIt;
            for (const MHL::Entry &entry : firstFull->verified)
                onIt.insert(entry.path);
            for (const MHL::Entry &entry : firstFull->skipped)
                onIt.insert(entry.path);
            shown = notice(Tone::warning, "externaldrive.badge.exclamationmark", tr("%1 is full").arg(full.first()),
                           counted("%1 of %n files are on it. Free some space and offload again to finish.",
                                   "%1 of 1 file is on it. Free some space and offload again to finish.", files)
                               .arg(QLocale().toString(onIt.size())),
                           pane);
        } else {
            //: Title when several offload drives filled up; the list of their names
            shown = notice(Tone::warning, "externaldrive.badge.exclamationmark",
                           tr("%1 are full").arg(listOfNames(full)),
                           tr("Don\u2019t format the card yet. Free some space and offload again to finish."), pane);
        }
        shown.primary = tryAgain(card, pane);
        notices.show(shown);
        return;
    }
    if (anyFailed) {
        QSet<QString> paths;
        for (const CardOffloadEngine::DestinationResult &destination : result.destinations) {
            for (const auto &[path, reason] : destination.failed)
                paths.insert(path);
        }
        IslandNoticeService::Notice shown = notice(
            Tone::warning, "exclamationmark.triangle",
            counted("%n files did not verify", "1 file did not verify", paths.size()),
            tr("Don\u2019t format the card yet. Their copies were removed; try again or check the drive."), pane);
        shown.primary = tryAgain(card, pane);
        notices.show(shown);
        return;
    }
    IslandNoticeService::Notice shown =
        notice(Tone::warning, "exclamationmark.triangle",
               tr("%1 is on %2 of %3 drives")
                   .arg(card.name, QLocale().toString(destinations.size()),
                        QLocale().toString(destinations.size() + missing.size())),
               tr("Connect %1 and offload again before formatting the card.").arg(listOfNames(namesOf(missing, all))), pane);
    shown.primary = tryAgain(card, pane);
    notices.show(shown);
}

void showVerified(const CameraCard &card, qint64 files, const QList<QUrl> &destinations, const QString &folder,
                  BrowserState *pane)
{
    IslandNoticeService::Notice shown =
        notice(IslandNoticeService::Tone::positive, "checkmark.seal", tr("%1 is verified").arg(card.name),
               counted("%n files on %1. You can format the card.", "1 file on %1. You can format the card.", files)
                   .arg(listOfNames(namesOf(destinations))),
               pane);
    const QUrl volume = card.root;
    shown.primary = IslandNoticeService::Action{tr("Eject"), [volume] {
        IslandNoticeService::shared().dismissNotice();
        eject(volume);
    }};
    const QUrl target = destinations.isEmpty() ? QUrl() : platform::fileUrl(pathOf(destinations.first()) + u'/' + folder);
    shown.secondary = IslandNoticeService::Action{tr("Show"), [target, guarded = QPointer<BrowserState>(pane)] {
        IslandNoticeService::shared().dismissNotice();
        if (guarded && !target.isEmpty())
            guarded->navigate(target, true, false);
    }};
    verifiedNotices().insert(card.identity, shown.id);
    IslandNoticeService::shared().show(shown);
}

void dismissVerifiedNotice(const CameraCard &card)
{
    const auto found = verifiedNotices().constFind(card.identity);
    if (found != verifiedNotices().cend())
        IslandNoticeService::shared().dismissNotice(*found);
}

ActivityReceipt makeReceipt(const CardOffloadEngine::Result &result, const CameraCard &card,
                            const QList<CardOffloadEngine::File> &files, const QList<QUrl> &missing,
                            OffloadChecksum checksum, const QDateTime &started, bool safeToFormat)
{
    std::vector<QSet<QString>> present, skipped;
    for (const CardOffloadEngine::DestinationResult &destination : result.destinations) {
        QSet<QString> there, before;
        for (const MHL::Entry &entry : destination.verified)
            there.insert(entry.path);
        for (const MHL::Entry &entry : destination.skipped) {
            there.insert(entry.path);
            before.insert(entry.path);
        }
        present.push_back(std::move(there));
        skipped.push_back(std::move(before));
    }
    auto inEvery = [](const std::vector<QSet<QString>> &sets, const QString &path) {
        return !sets.empty() && std::ranges::all_of(sets, [&](const QSet<QString> &set) { return set.contains(path); });
    };
    ActivityReceipt receipt;
    receipt.source = card.name;
    receipt.files = int(files.size());
    for (const CardOffloadEngine::File &file : files) {
        receipt.verified += inEvery(present, file.path) ? 1 : 0;
        receipt.alreadyThere += inEvery(skipped, file.path) ? 1 : 0;
    }
    for (const CardOffloadEngine::DestinationResult &destination : result.destinations)
        receipt.destinations.append(platform::canonicalPath(destination.folder));
    receipt.missing = namesOf(missing);
    receipt.checksum = displayName(checksum);
    receipt.safeToFormat = safeToFormat;
    receipt.started = started;
    receipt.finished = now();
    return receipt;
}

void setClockForTesting(std::function<QDateTime()> clock)
{
    clockOverride() = std::move(clock);
}

void setOffloadForTesting(OffloadRecorder recorder)
{
    offloadOverride() = std::move(recorder);
}

void setFreeBytesForTesting(std::function<qint64(const QUrl &)> freeBytes)
{
    freeBytesOverride() = std::move(freeBytes);
}

} // namespace wf::CardOffload
