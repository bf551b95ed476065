// Extracting a whole archive beside itself, as an archive job: the safe extractor unpacks it
// into a hidden work folder in the archive's folder, and only what came out moves to a free
// name there, never over anything.

#include "archives/ArchiveService.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveJob.h"
#include "archives/ArchiveReader.h"
#include "archives/ArchiveWorkFolder.h"
#include "model/FileItem.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/RenameNoReplace.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

namespace wf {

namespace {

struct ExtractText {
    Q_DECLARE_TR_FUNCTIONS(ArchiveService)
};

using Result = std::expected<QUrl, ArchiveError>;

/// An entry the extractor left out for its name, and why.
struct SkippedEntry {
    QString path;
    QString reason;
};

/// A name from the archive as one line of an alert: elided in its middle, so that both its
/// start and its extension stay in sight, and isolated from the text around it.
QString shownEntryName(const QString &path)
{
    constexpr qsizetype kKept = 24; // characters kept at each end
    QString shown = platform::displayText(path);
    if (shown.size() > 2 * kKept + 1) {
        qsizetype head = kKept;
        if (shown.at(head - 1).isHighSurrogate())
            --head;
        qsizetype tail = shown.size() - kKept;
        if (shown.at(tail).isLowSurrogate())
            ++tail;
        shown = shown.left(head) + QChar(0x2026) + shown.mid(tail);
    }
    return QChar(0x2068) + shown + QChar(0x2069);
}

/// Tells the person which entries did not come out, in one alert once the rest is in place.
void presentSkipped(const QList<SkippedEntry> &skipped)
{
    constexpr qsizetype kListed = 8;
    QStringList lines;
    for (qsizetype i = 0; i < skipped.size() && i < kListed; ++i)
        //: One entry an extraction left out; its name (shortened in the middle), the system's reason
        lines.append(ExtractText::tr("“%1”: %2").arg(shownEntryName(skipped.at(i).path), skipped.at(i).reason));
    if (skipped.size() > kListed)
        //: The last line of the list of entries an extraction left out; plural-aware count of the rest
        lines.append(ExtractText::tr("and %n more", nullptr, int(skipped.size() - kListed)));
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    //: Alert title when an extraction finished without some entries; plural-aware
    alert.title = ExtractText::tr("%n items couldn’t be extracted", nullptr, int(skipped.size()));
    alert.message = lines.join(QLatin1Char('\n'));
    //: Dismiss button of that alert
    alert.buttons = {ExtractText::tr("OK")};
    platform::AlertService::shared().show(alert, &platform::AlertService::shared(), [](int) {});
}

/// The mode a folder a person makes gets: 0777 less the process's umask, read without
/// changing it (umask() would, for every thread at once).
mode_t ordinaryFolderMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(0777 & ~mask);
            }
        }
    }
    return 0755;
}

ArchiveError errorOf(const ArchiveBrowser::Failure &failure)
{
    switch (failure.kind) {
    case ArchiveBrowser::Failure::Case::cancelled:
        return ArchiveError{ArchiveError::Case::cancelled, {}};
    case ArchiveBrowser::Failure::Case::notFound:
        return ArchiveError{ArchiveError::Case::missingArchive, {}};
    default:
        return ArchiveError::failed(failure.localizedDescription());
    }
}

/// Moves `from` to a free place for `name` in `folder`: when someone takes the name between the
/// choice and the move, the next free one. Answers where it went.
Result moveToFreeName(const QString &from, const QString &name, const QUrl &folder)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::expected<QUrl, platform::PosixError> place = ArchiveService::uniqueDestination(name, folder);
        if (!place)
            return std::unexpected(ArchiveError::failed(place.error().description));
        const std::expected<void, platform::PosixError> moved = platform::renameNoReplace(from, platform::localPathOrEmpty(*place));
        if (moved)
            return *place;
        if (moved.error().code != EEXIST)
            return std::unexpected(ArchiveError::failed(moved.error().description));
    }
    return std::unexpected(ArchiveError::failed(platform::PosixError::fromErrno(EEXIST).description));
}

/// Puts what the work folder holds in place beside the archive: a lone item under its own
/// name, else the work folder itself under the base name. On the job's thread.
Result settle(ArchiveWorkFolder &work, const QString &folder, const QString &baseName)
{
    // From here on a killed job leaves a folder that no sweep takes for its own.
    work.dropMarker();
    for (const QByteArray &junk : {QByteArrayLiteral("__MACOSX"), QByteArrayLiteral(".DS_Store")})
        work.remove(junk);
    const QList<QByteArray> kept = work.names();
    const QUrl folderUrl = platform::fileUrl(folder);
    if (kept.size() == 1) {
        const QString name = platform::pathFromNative(kept.first());
        return moveToFreeName(platform::appendingPathComponent(work.path(), name), name, folderUrl);
    }
    // The work folder is private; the person's new folder must not be.
    if (::fchmod(work.fd(), ordinaryFolderMode()) != 0)
        return std::unexpected(ArchiveError::failed(platform::PosixError::fromErrno(errno).description));
    Result moved = moveToFreeName(work.path(), baseName, folderUrl);
    if (moved)
        work.release();
    return moved;
}

QCoro::Task<Result> extractInQueue(QUrl archive, std::optional<QString> password, QPointer<platform::UndoManager> undoManager,
                                   bool mayAskForPassword, std::function<void()> retry);

/// Extracts again, for the island's Retry of a job whose caller has its answer already.
QCoro::Task<> extractAgain(QUrl archive, std::optional<QString> password, QPointer<platform::UndoManager> undoManager, bool mayAsk)
{
    QCoro::Task<Result> extracting = extractInQueue(archive, password, undoManager, mayAsk,
                                                    [=] { extractAgain(archive, password, undoManager, mayAsk); });
    co_await std::move(extracting);
}

const QSet<QString> &singleStreamExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("gz"), QStringLiteral("bz2"), QStringLiteral("xz"), QStringLiteral("z"),
                                          QStringLiteral("zst")};
    return extensions;
}

/// Whether the name is a compressed tar's, whose index would cost a whole decompression.
bool isCompressedTar(const QString &lowerName)
{
    static const QLatin1StringView suffixes[] = {QLatin1StringView(".tar.gz"), QLatin1StringView(".tgz"), QLatin1StringView(".tar.bz2"),
                                                 QLatin1StringView(".tbz"),    QLatin1StringView(".tbz2"), QLatin1StringView(".tar.xz"),
                                                 QLatin1StringView(".txz"),    QLatin1StringView(".tar.z"), QLatin1StringView(".tar.zst"),
                                                 QLatin1StringView(".tzst")};
    for (const QLatin1StringView suffix : suffixes) {
        if (lowerName.endsWith(suffix))
            return true;
    }
    return false;
}

QCoro::Task<Result> extractInQueue(QUrl archive, std::optional<QString> password, QPointer<platform::UndoManager> undoManager,
                                   bool mayAskForPassword, std::function<void()> retry)
{
    // Who extracts and why (a rules pass, an undo) is read before the first wait.
    const ActivityContext context = ActivityContext::current();
    if (isInMailStorage(archive))
        co_return std::unexpected(ArchiveError::failed(platform::PosixError::fromErrno(EACCES).description));
    const std::optional<QString> path = platform::localPath(archive);
    if (!path)
        co_return std::unexpected(ArchiveError{ArchiveError::Case::remoteUnsupported, {}});
    const QString name = platform::lastPathComponent(*path);
    const QString baseName = ArchiveService::nameWithoutArchiveExtension(archive);
    if (!platform::isSafeChildName(baseName))
        //: Error when an archive's name leaves nothing to name its contents
        co_return std::unexpected(
            ArchiveError::failed(ExtractText::tr("Couldn’t find a name for what comes out of “%1”.").arg(platform::displayText(name))));
    // The archive may lie on a network mount.
    QFuture<bool> looking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                       [at = *path] { return platform::existsWithoutFollowingLinks(at); });
    co_await QFuture<void>(looking);
    if (looking.resultCount() == 0 || !looking.result())
        co_return std::unexpected(ArchiveError{ArchiveError::Case::missingArchive, {}});

    const QString folder = platform::deletingLastPathComponent(*path);
    const QString lower = name.toLower();
    const qsizetype dot = lower.lastIndexOf(u'.');
    FileItem item;
    item.url = archive;
    const bool singleStream =
        !ArchiveBrowser::canBrowse(item) && dot > 0 && singleStreamExtensions().contains(lower.mid(dot + 1));
    std::optional<QString> singleFileName;
    if (singleStream) {
        const QString rest = name.left(dot);
        singleFileName = rest.isEmpty() ? QStringLiteral("decompressed") : rest;
    }
    // What the archive declares, against the free space, before anything is written.
    std::optional<qint64> expectedBytes;
    if (!singleStream && !isCompressedTar(lower)) {
        QCoro::Task<ArchiveBrowser::IndexResult> indexing = ArchiveBrowser::shared().index(archive, mayAskForPassword);
        const ArchiveBrowser::IndexResult indexed = co_await std::move(indexing);
        if (!indexed)
            co_return std::unexpected(errorOf(indexed.error()));
        qint64 declared = 0;
        for (const ArchiveEntry &entry : (*indexed)->entries) {
            if (!entry.isDirectory && !entry.isSymlink && entry.size)
                declared += *entry.size;
        }
        expectedBytes = declared;
    }

    ArchiveJobQueue::Listing listing;
    listing.kind = ArchiveJobQueue::Kind::extract;
    listing.sources = {archive};
    listing.destinations = {platform::fileUrl(platform::appendingPathComponent(folder, baseName))};
    listing.destinationFolder = platform::fileUrl(folder);
    const std::shared_ptr<ArchiveJob> job = ArchiveJob::list(listing, std::move(retry));

    // The work folder lives on the job's thread: it is made, filled, settled and removed there.
    auto work = std::make_shared<std::optional<ArchiveWorkFolder>>();
    QFuture<std::optional<ArchiveError>> making =
        job->start<std::optional<ArchiveError>>([work, folder, baseName](const ArchiveJob::Hooks &) -> std::optional<ArchiveError> {
            std::expected<ArchiveWorkFolder, platform::PosixError> made = ArchiveWorkFolder::make(folder, ArchiveWorkFolder::Kind::extract, baseName);
            if (!made)
                return ArchiveError::failed(made.error().description);
            work->emplace(std::move(*made));
            return std::nullopt;
        });
    co_await QFuture<void>(making);
    if (const std::optional<ArchiveError> failed = making.result())
        co_return job->finish(std::unexpected(*failed));

    // Written on the job's thread while an attempt runs, read here once it has finished.
    auto skipped = std::make_shared<QList<SkippedEntry>>();
    const ArchiveBrowser::PasswordOperation<bool> attempt = [job, work, archive, expectedBytes, singleFileName,
                                                             skipped](const std::optional<QString> &tried) {
        return job->start<std::expected<bool, ArchiveReaderError>>(
            [work, archive, expectedBytes, singleFileName, tried,
             skipped](const ArchiveJob::Hooks &hooks) -> std::expected<bool, ArchiveReaderError> {
                ArchiveWorkFolder &into = **work;
                into.clear(); // what an attempt with another password wrote
                skipped->clear();
                ExtractHooks extractHooks = ArchiveJob::extractHooks(hooks);
                extractHooks.expectedBytes = expectedBytes;
                extractHooks.singleFileName = singleFileName;
                extractHooks.skipped = [skipped](const QString &path, const ArchiveReaderError &why) {
                    skipped->append(SkippedEntry{path, platform::PosixError::fromErrno(why.errorCode).description});
                };
                const ArchiveReader::ExtractResult extracted =
                    ArchiveReader::extract(archive, platform::fileUrl(into.path()), std::nullopt, tried, false, extractHooks);
                if (!extracted)
                    return std::unexpected(extracted.error());
                return true;
            });
    };
    QCoro::Task<std::expected<bool, ArchiveBrowser::Failure>> extracting =
        ArchiveBrowser::shared().withPassword<bool>(archive, attempt, password, mayAskForPassword);
    const std::expected<bool, ArchiveBrowser::Failure> extracted = co_await std::move(extracting);

    QFuture<Result> finishing = job->start<Result>([work, folder, baseName, ok = extracted.has_value()](const ArchiveJob::Hooks &) -> Result {
        Result settled = ok ? settle(**work, folder, baseName) : std::unexpected(ArchiveError{ArchiveError::Case::cancelled, {}});
        work->reset(); // removes the work folder with whatever is still inside
        return settled;
    });
    co_await QFuture<void>(finishing);
    const Result landed =
        job->finish(extracted ? finishing.result() : std::unexpected(errorOf(extracted.error())), int(skipped->size()));
    if (!landed)
        co_return landed;
    if (!skipped->isEmpty() && mayAskForPassword)
        presentSkipped(*skipped);

    const ActivityContext::Scope scope(context);
    ActivityLog::log(ActivityKind::extract, {ActivityItem::make(archive, *landed)},
                     platform::deletingLastPathComponent(platform::localPathOrEmpty(*landed)));
    //: Undo action name for extracting an archive
    ArchiveService::registerUndoToTrash(*landed, undoManager.data(), ExtractText::tr("Extract"));
    co_return landed;
}

} // namespace

QCoro::Task<std::expected<QUrl, ArchiveError>> ArchiveService::extractArchive(QUrl archive, std::optional<QString> password,
                                                                              platform::UndoManager *undoManager, bool mayAskForPassword,
                                                                              std::function<void()> retry)
{
    const QPointer<platform::UndoManager> undo(undoManager);
    if (!retry)
        retry = [=] { extractAgain(archive, password, undo, mayAskForPassword); };
    QCoro::Task<Result> extracting = extractInQueue(archive, password, undo, mayAskForPassword, std::move(retry));
    co_return co_await std::move(extracting);
}

} // namespace wf
