// Entries taken out of archives to be looked at: the private temporary area in the cache
// folder, the extraction of chosen entries into batch folders, the read-only view copies that
// are reused while the archive is unchanged, and the launch clean-up.

#include "archives/ArchiveBrowser.h"

#include "archives/ArchiveExtraction.h"
#include "archives/ArchiveJob.h"
#include "archives/ArchiveNames.h"
#include "archives/ArchiveReader.h"
#include "archives/ArchiveWorkFolder.h"
#include "archives/LibArchive.h"
#include "platform/Fnv1a.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDateTime>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

using Failure = ArchiveBrowser::Failure;

QString stagingRoot()
{
    return platform::appendingPathComponent(platform::cacheDir(), QStringLiteral("Archive Staging"));
}

/// The failure of a folder at `path` that could not be made, or could not be trusted.
Failure createFailure(const QString &path, int code)
{
    ArchiveReaderError error = ArchiveReaderError::of(ArchiveReaderError::Case::createFailed);
    error.path = path;
    error.errorCode = code;
    return {Failure::Case::writeFailed, error.localizedDescription()};
}

/// The root of the work folders, made private (0700, ours, not a link) when missing; none when
/// what stands there cannot be trusted, so that nothing is read or written through it.
std::optional<QString> trustedRoot()
{
    const QString root = platform::localPathOrEmpty(ArchiveBrowser::temporaryRoot());
    return platform::ensurePrivateDir(root) ? std::optional<QString>(root) : std::nullopt;
}

/// Opens the folder `name` inside the open folder `parent`, making it (0700) when missing. A
/// file or a link standing there is removed first: inside our own area only folders we made
/// belong there, and a link is never followed. -1 with errno set when it cannot be had.
int openOrMakeFolderAt(int parent, const QByteArray &name)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST)
            return -1;
        const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || (errno != ENOTDIR && errno != ELOOP))
            return fd;
        removeTreeAt(parent, name);
    }
    errno = EEXIST;
    return -1;
}

/// Opens (making them when missing) the folders `components` below the open folder `fd`, one
/// at a time and never through a link; -1 with errno set when one cannot be had.
int openOrMakeFoldersAt(int fd, const QStringList &components)
{
    int folder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    for (const QString &component : components) {
        const std::optional<QByteArray> name = platform::nativePath(component);
        const int next = folder >= 0 && name ? openOrMakeFolderAt(folder, *name) : -1;
        const int code = name ? errno : EILSEQ;
        if (folder >= 0)
            ::close(folder);
        if (next < 0) {
            errno = code;
            return -1;
        }
        folder = next;
    }
    return folder;
}

/// Opens the trusted root of the work folders; -1 with errno set (EACCES for one that cannot
/// be trusted).
int openTrustedRoot()
{
    const std::optional<QString> root = trustedRoot();
    const std::optional<QByteArray> native = root ? platform::nativePath(*root) : std::nullopt;
    if (!native) {
        errno = EACCES;
        return -1;
    }
    return ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/// What the view folder of one archive version holds for the files asked for.
struct ViewFolderState {
    QString workKey;
    QString viewFolder;
    /// Per file asked for: the size of the regular file at its place, none when something
    /// else (or nothing) stands there.
    QList<std::optional<qint64>> regularSizes;
    std::optional<Failure> refused;
};

ViewFolderState viewFolderState(const QUrl &archive, const QStringList &files)
{
    ViewFolderState state;
    const std::optional<QString> root = trustedRoot();
    if (!root) {
        state.refused = createFailure(platform::localPathOrEmpty(ArchiveBrowser::temporaryRoot()), EACCES);
        return state;
    }
    const std::expected<ArchiveBrowser::Stamp, int> stamp = ArchiveBrowser::stamp(archive);
    state.workKey = ArchiveBrowser::workFolderKey(platform::localPathOrEmpty(archive),
                                                  stamp ? std::optional<ArchiveBrowser::Stamp>(*stamp) : std::nullopt);
    state.viewFolder = platform::appendingPathComponent(platform::appendingPathComponent(*root, state.workKey), QStringLiteral("view"));
    for (const QString &file : files) {
        const std::optional<QByteArray> native = platform::nativePath(platform::appendingPathComponent(state.viewFolder, file));
        struct stat status {};
        const bool regular = native && ::lstat(native->constData(), &status) == 0 && S_ISREG(status.st_mode);
        state.regularSizes.append(regular ? std::optional<qint64>(qint64(status.st_size)) : std::nullopt);
    }
    return state;
}

/// Moves each extracted file to its place in the view folder of `workKey`: the folders on the
/// way are made without following a link, a folder standing where the file belongs is
/// removed, and rename() replaces a stale file at once, so that a reader of the old copy (or
/// another materialisation of the same entry) only ever sees a whole file. On the pool.
std::optional<Failure> placeViewCopies(const QString &workKey, const QStringList &paths, const QList<QUrl> &extracted)
{
    const int rootFd = openTrustedRoot();
    if (rootFd < 0)
        return createFailure(platform::localPathOrEmpty(ArchiveBrowser::temporaryRoot()), errno);
    const auto closeRoot = qScopeGuard([rootFd] { ::close(rootFd); });
    for (qsizetype i = 0; i < paths.size() && i < extracted.size(); ++i) {
        QStringList components{workKey, QStringLiteral("view")};
        components += paths.at(i).split(u'/', Qt::SkipEmptyParts);
        const QString leafName = components.takeLast();
        const int folder = openOrMakeFoldersAt(rootFd, components);
        if (folder < 0)
            return createFailure(paths.at(i), errno);
        const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
        const std::optional<QByteArray> leaf = platform::nativePath(leafName);
        const std::optional<QByteArray> from = platform::nativePath(platform::localPathOrEmpty(extracted.at(i)));
        if (!leaf || !from)
            return createFailure(paths.at(i), EILSEQ);
        struct stat standing {};
        if (::fstatat(folder, leaf->constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(standing.st_mode))
            removeTreeAt(folder, *leaf);
        if (::renameat(AT_FDCWD, from->constData(), folder, leaf->constData()) != 0)
            return createFailure(paths.at(i), errno);
    }
    return std::nullopt;
}

/// A new folder "<kind>/<UUID>" in the work folder of the archive's current version, made
/// (0700) without following a link. On the pool.
std::expected<QUrl, Failure> makeWorkSubfolder(const QUrl &archive, const QString &kind)
{
    const int rootFd = openTrustedRoot();
    if (rootFd < 0)
        return std::unexpected(createFailure(platform::localPathOrEmpty(ArchiveBrowser::temporaryRoot()), errno));
    const auto closeRoot = qScopeGuard([rootFd] { ::close(rootFd); });
    const QUrl work = ArchiveBrowser::workFolder(archive);
    const QStringList components{platform::urlFileName(work), kind, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()};
    const int folder = openOrMakeFoldersAt(rootFd, components);
    if (folder < 0)
        return std::unexpected(createFailure(components.join(u'/'), errno));
    ::close(folder);
    return platform::fileUrl(platform::localPathOrEmpty(work) + u'/' + components.mid(1).join(u'/'));
}

/// A new copies folder "copies/<UUID>" of the archive's current work folder. On the pool.
std::expected<QUrl, Failure> makeCopiesFolder(const QUrl &archive)
{
    return makeWorkSubfolder(archive, QStringLiteral("copies"));
}

/// Writes `head` as a new read-only file named `name` in a new folder "heads/<UUID>" of the
/// archive's current work folder and stretches it to `size` bytes with a hole. On the pool.
std::optional<QUrl> writeHeadCopy(const QUrl &archive, const QString &name, const QByteArray &head, qint64 size)
{
    if (name.isEmpty() || name.contains(u'/'))
        return std::nullopt;
    const std::expected<QUrl, Failure> folder = makeWorkSubfolder(archive, QStringLiteral("heads"));
    if (!folder)
        return std::nullopt;
    const QString path = platform::localPathOrEmpty(*folder) + u'/' + name;
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    // Read-only, as every copy made for viewing.
    if (!platform::createFileExclusively(path, head) || (size > head.size() && ::truncate(native->constData(), off_t(size)) != 0)
        || ::chmod(native->constData(), 0400) != 0)
        return std::nullopt;
    return platform::fileUrl(path);
}

/// The declared bytes of each path (a folder's: the files below it), and their total; no
/// total when one is unknown or a path is not in the index.
struct DeclaredSizes {
    QHash<QString, qint64> byPath;
    std::optional<qint64> total;
};

DeclaredSizes declaredSizes(const ArchiveContents &contents, const QStringList &paths)
{
    DeclaredSizes sizes;
    bool known = true;
    qint64 total = 0;
    for (const QString &path : paths) {
        const auto entry = contents.entries.constFind(path);
        if (entry == contents.entries.cend()) {
            known = false;
            continue;
        }
        std::optional<qint64> size = entry->isDirectory ? std::optional<qint64>(0) : entry->size;
        if (entry->isDirectory) {
            const QString prefix = path + u'/';
            for (const ArchiveEntry &inside : contents.entries) {
                if (inside.isDirectory || inside.isSymlink || !inside.path.startsWith(prefix))
                    continue;
                size = size && inside.size ? std::optional<qint64>(*size + *inside.size) : std::nullopt;
            }
        }
        if (!size) {
            known = false;
            continue;
        }
        sizes.byPath.insert(path, *size);
        total += *size;
    }
    if (known)
        sizes.total = total;
    return sizes;
}

/// One reader pass over `archive` for `paths`: in the listed job when there is one (its
/// progress, Pause and Cancel), else on the user-initiated pool.
QFuture<ArchiveReader::ExtractResult> readEntries(const QStringList &paths, const QUrl &archive, const QUrl &destination,
                                                  const std::optional<QString> &password, bool readOnly,
                                                  std::optional<qint64> expectedBytes, const std::shared_ptr<ArchiveJob> &job)
{
    if (job) {
        return job->start<ArchiveReader::ExtractResult>([=](const ArchiveJob::Hooks &hooks) {
            ExtractHooks extractHooks = ArchiveJob::extractHooks(hooks);
            extractHooks.expectedBytes = expectedBytes;
            return ArchiveReader::extract(archive, destination, paths, password, readOnly, extractHooks);
        });
    }
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [=] {
        ExtractHooks extractHooks;
        extractHooks.expectedBytes = expectedBytes;
        return ArchiveReader::extract(archive, destination, paths, password, readOnly, extractHooks);
    });
}

ArchiveError jobErrorOf(const Failure &failure)
{
    if (failure.kind == Failure::Case::cancelled)
        return ArchiveError{ArchiveError::Case::cancelled, {}};
    return ArchiveError::failed(failure.localizedDescription());
}

/// Removes each of this user's items directly in `folder` last modified before `cutoff`
/// (seconds since the epoch), or whose date cannot be read. A folder that is a link, or not
/// ours, is left alone.
void removeItemsOlderThan(const QString &folder, qint64 cutoff)
{
    const std::optional<QByteArray> native = platform::nativePath(folder);
    const int fd = native ? ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fd < 0)
        return;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat own {};
    if (::fstat(fd, &own) != 0 || own.st_uid != ::geteuid())
        return;
    for (const QByteArray &name : namesInFolderAt(fd)) {
        struct stat status {};
        const bool dated = ::fstatat(fd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        if (dated && (status.st_uid != ::geteuid() || status.st_mtim.tv_sec >= cutoff))
            continue;
        removeTreeAt(fd, name);
    }
}

} // namespace

// ---- The temporary area ----------------------------------------------------------------------

QUrl ArchiveBrowser::temporaryRoot()
{
    return platform::fileUrl(platform::appendingPathComponent(platform::cacheDir(), QStringLiteral("Archives")));
}

QString ArchiveBrowser::workFolderKey(const QString &path, const std::optional<Stamp> &stamp)
{
    const QString stampText =
        stamp ? QStringLiteral("%1-%2-%3").arg(stamp->size).arg(stamp->inode).arg(stamp->modifiedSeconds) : QStringLiteral("0");
    // The path's own bytes, so that two names that are not UTF-8 never share a key.
    const QByteArray bytes = platform::nativePath(path).value_or(path.toUtf8()) + '|' + stampText.toUtf8();
    return QString::number(platform::fnv1a64(bytes), 36);
}

QUrl ArchiveBrowser::workFolder(const QUrl &archive)
{
    const std::expected<Stamp, int> current = stamp(archive);
    const QString key = workFolderKey(platform::localPathOrEmpty(archive), current ? std::optional<Stamp>(*current) : std::nullopt);
    return platform::fileUrl(platform::appendingPathComponent(platform::localPathOrEmpty(temporaryRoot()), key));
}

std::expected<QUrl, ArchiveBrowser::Failure> ArchiveBrowser::makeStagingFolder()
{
    const QString base = stagingRoot();
    if (!platform::ensurePrivateDir(base))
        return std::unexpected(createFailure(base, EACCES));
    const QString folder = platform::appendingPathComponent(base, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    if (!platform::ensurePrivateDir(folder))
        return std::unexpected(createFailure(folder, EACCES));
    return platform::fileUrl(folder);
}

void ArchiveBrowser::removeQuietly(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path || *path == QLatin1String("/"))
        return;
    const std::optional<QByteArray> parent = platform::nativePath(platform::deletingLastPathComponent(*path));
    const std::optional<QByteArray> name = platform::nativePath(platform::lastPathComponent(*path));
    const int fd = parent && name ? ::open(parent->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0)
        return;
    removeTreeAt(fd, *name);
    ::close(fd);
}

void ArchiveBrowser::removeStaleTemporaryFiles(std::chrono::seconds olderThan)
{
    const qint64 cutoff = QDateTime::currentSecsSinceEpoch() - qint64(olderThan.count());
    removeItemsOlderThan(platform::localPathOrEmpty(temporaryRoot()), cutoff);
    // A staging folder lives only during one extraction: an old one was left by a crash.
    removeItemsOlderThan(stagingRoot(), cutoff);
}

// ---- Taking chosen entries out ---------------------------------------------------------------

QList<ArchiveBrowser::ArchiveGroup> ArchiveBrowser::groupedByArchive(const QList<QUrl> &urls)
{
    QList<ArchiveGroup> groups;
    QHash<QString, qsizetype> byArchive;
    for (const QUrl &url : urls) {
        const std::optional<Split> parts = split(url);
        if (!parts || parts->innerPath.isEmpty())
            continue;
        const QString key = keyOf(parts->archive);
        auto found = byArchive.constFind(key);
        if (found == byArchive.cend()) {
            found = byArchive.insert(key, groups.size());
            groups.append(ArchiveGroup{parts->archive, {}});
        }
        groups[*found].innerPaths.append(parts->innerPath);
    }
    return groups;
}

QCoro::Task<ArchiveBrowser::Extracted> ArchiveBrowser::extractEntries(QStringList paths, QUrl archive, QUrl destination, bool readOnly,
                                                                      ExtractOptions options)
{
    // Entries land flat in their batch folder under their own names: equal names go apart.
    QList<QStringList> batches;
    QList<QSet<QString>> namesOfBatch;
    for (const QString &path : std::as_const(paths)) {
        const QString name = platform::lastPathComponent(path);
        qsizetype batch = 0;
        while (batch < batches.size() && namesOfBatch.at(batch).contains(name))
            ++batch;
        if (batch == batches.size()) {
            batches.append(QStringList());
            namesOfBatch.append(QSet<QString>());
        }
        batches[batch].append(path);
        namesOfBatch[batch].insert(name);
    }
    const QString folder = platform::localPathOrEmpty(destination);
    QHash<QString, QUrl> extracted;
    for (qsizetype k = 0; k < batches.size(); ++k) {
        const QStringList batch = batches.at(k);
        const QUrl batchFolder = platform::fileUrl(platform::appendingPathComponent(folder, QString::number(k)));
        std::optional<qint64> expectedBytes;
        for (const QString &path : batch) {
            if (const auto size = options.declaredSizes.constFind(path); size != options.declaredSizes.cend())
                expectedBytes = expectedBytes.value_or(0) + *size;
        }
        const PasswordOperation<QList<QUrl>> pass = [batch, archive, batchFolder, readOnly, expectedBytes,
                                                     job = options.job](const std::optional<QString> &password) {
            return readEntries(batch, archive, batchFolder, password, readOnly, expectedBytes, job);
        };
        QCoro::Task<Extracted> reading = withPassword<QList<QUrl>>(archive, pass, std::nullopt, options.mayAskForPassword);
        const Extracted read = co_await std::move(reading);
        if (!read)
            co_return read;
        for (qsizetype i = 0; i < batch.size(); ++i)
            extracted.insert(batch.at(i), read->value(i));
    }
    QList<QUrl> answer;
    answer.reserve(paths.size());
    for (const QString &path : std::as_const(paths))
        answer.append(extracted.value(path));
    co_return answer;
}

// ---- Local copies of entries, for viewing ----------------------------------------------------

QFuture<ArchiveBrowser::Extracted> ArchiveBrowser::localCopies(const QList<QUrl> &entries, bool mayAskForPassword)
{
    if (ArchiveExtraction::hasMaterializeScript())
        return ArchiveExtraction::materializeEntries(entries);
    auto promise = std::make_shared<QPromise<Extracted>>();
    promise->start();
    QFuture<Extracted> copies = promise->future();
    // Runs to its end on its own; the promise carries the answer.
    settleCopies(entries, mayAskForPassword, promise);
    return copies;
}

QCoro::Task<> ArchiveBrowser::settleCopies(QList<QUrl> entries, bool mayAskForPassword, std::shared_ptr<QPromise<Extracted>> promise)
{
    QCoro::Task<Extracted> copying = viewCopies(entries, mayAskForPassword, false);
    promise->addResult(co_await std::move(copying));
    promise->finish();
}

QCoro::Task<ArchiveBrowser::Extracted> ArchiveBrowser::viewCopies(QList<QUrl> entries, bool mayAskForPassword, bool listLargeInQueue)
{
    const Failure cancelled{Failure::Case::cancelled, {}};
    if (ArchiveExtraction::hasMaterializeScript()) {
        QFuture<Extracted> scripted = ArchiveExtraction::materializeEntries(entries);
        co_await QFuture<void>(scripted);
        co_return scripted.resultCount() > 0 ? scripted.result() : Extracted(std::unexpected(cancelled));
    }
    if (std::ranges::none_of(entries, &ArchiveBrowser::isEntryURL))
        co_return QList<QUrl>();
    // Where each archive ends in its entries' paths is found on the disk.
    QFuture<QList<ArchiveGroup>> grouping =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [entries] { return groupedByArchive(entries); });
    co_await QFuture<void>(grouping);
    if (grouping.resultCount() == 0)
        co_return std::unexpected(cancelled);
    QList<QUrl> copies;
    for (const ArchiveGroup &group : grouping.result()) {
        QCoro::Task<Extracted> copying = viewCopiesOf(group, mayAskForPassword, listLargeInQueue);
        const Extracted copied = co_await std::move(copying);
        if (!copied)
            co_return copied;
        copies += *copied;
    }
    co_return copies;
}

QCoro::Task<ArchiveBrowser::Extracted> ArchiveBrowser::viewCopiesOf(ArchiveGroup group, bool mayAskForPassword, bool listLargeInQueue)
{
    const Failure cancelled{Failure::Case::cancelled, {}};
    QCoro::Task<IndexResult> indexing = index(group.archive, mayAskForPassword);
    const IndexResult indexed = co_await std::move(indexing);
    if (!indexed)
        co_return std::unexpected(indexed.error());
    QStringList files;
    QList<std::optional<qint64>> declared;
    for (const QString &inner : std::as_const(group.innerPaths)) {
        const auto entry = (*indexed)->entries.constFind(inner);
        if (entry == (*indexed)->entries.cend())
            co_return std::unexpected(Failure{Failure::Case::notFound, {}});
        if (entry->isDirectory)
            continue;
        files.append(inner);
        declared.append(entry->size);
    }
    if (files.isEmpty())
        co_return QList<QUrl>();

    // The cache folder is read on the pool: a home folder may sit on a network mount.
    QFuture<ViewFolderState> looking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                                  [archive = group.archive, files] { return viewFolderState(archive, files); });
    co_await QFuture<void>(looking);
    if (looking.resultCount() == 0)
        co_return std::unexpected(cancelled);
    const ViewFolderState state = looking.result();
    if (state.refused)
        co_return std::unexpected(*state.refused);

    QList<QUrl> copies;
    QStringList toExtract;
    QHash<QString, qint64> declaredSizes;
    bool large = false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        copies.append(platform::fileUrl(platform::appendingPathComponent(state.viewFolder, file)));
        const std::optional<qint64> standing = state.regularSizes.value(i);
        const std::optional<qint64> size = declared.at(i);
        if ((standing && (!size || *size == *standing)) || toExtract.contains(file))
            continue;
        toExtract.append(file);
        if (size)
            declaredSizes.insert(file, *size);
        large = large || !size || *size >= kQueuedEntrySize;
    }
    if (toExtract.isEmpty())
        co_return copies;

    QFuture<std::expected<QUrl, Failure>> making =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [] { return makeStagingFolder(); });
    co_await QFuture<void>(making);
    if (making.resultCount() == 0)
        co_return std::unexpected(cancelled);
    const std::expected<QUrl, Failure> staging = making.result();
    if (!staging)
        co_return std::unexpected(staging.error());

    std::shared_ptr<ArchiveJob> job;
    if (listLargeInQueue && large) {
        const QUrl first = copies.at(files.indexOf(toExtract.first()));
        ArchiveJobQueue::Listing listing;
        listing.kind = ArchiveJobQueue::Kind::extract;
        listing.sources = {group.archive};
        listing.destinations = {first};
        listing.destinationFolder = platform::fileUrl(platform::deletingLastPathComponent(platform::localPathOrEmpty(first)));
        job = ArchiveJob::list(listing, {});
    }
    QCoro::Task<Extracted> extracting =
        extractEntries(toExtract, group.archive, *staging, true, ExtractOptions{declaredSizes, job, mayAskForPassword});
    const Extracted extracted = co_await std::move(extracting);
    // The staging folder goes whatever happened; what was moved into place stays.
    QFuture<std::optional<Failure>> placing = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [extracted, staging = *staging, workKey = state.workKey, toExtract] {
            const std::optional<Failure> failed = extracted ? placeViewCopies(workKey, toExtract, *extracted) : std::nullopt;
            removeQuietly(staging);
            return failed;
        });
    co_await QFuture<void>(placing);
    std::optional<Failure> failure = !extracted              ? std::optional<Failure>(extracted.error())
                                     : placing.resultCount() ? placing.result()
                                                             : std::optional<Failure>(cancelled);
    if (job) {
        if (failure && job->hooks().cancel.isCancelled())
            failure = cancelled;
        job->finish(failure ? ArchiveJob::Result(std::unexpected(jobErrorOf(*failure))) : ArchiveJob::Result(copies.first()));
    }
    if (failure)
        co_return std::unexpected(*failure);
    co_return copies;
}

// ---- Writable copies, for copying entries out ------------------------------------------------

QCoro::Task<ArchiveBrowser::Extracted> ArchiveBrowser::copies(QList<QUrl> entries)
{
    const Failure cancelled{Failure::Case::cancelled, {}};
    if (std::ranges::none_of(entries, &ArchiveBrowser::isEntryURL))
        co_return QList<QUrl>();
    QFuture<QList<ArchiveGroup>> grouping =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [entries] { return groupedByArchive(entries); });
    co_await QFuture<void>(grouping);
    if (grouping.resultCount() == 0)
        co_return std::unexpected(cancelled);
    QList<QUrl> made;
    QList<std::pair<QUrl, QUrl>> records; // copy, entry
    std::optional<Failure> failure;
    for (const ArchiveGroup &group : grouping.result()) {
        // The index gives the declared sizes, for the space check and the transfer queue.
        QCoro::Task<IndexResult> indexing = index(group.archive);
        const IndexResult indexed = co_await std::move(indexing);
        if (!indexed) {
            failure = indexed.error();
            break;
        }
        const DeclaredSizes sizes = declaredSizes(**indexed, group.innerPaths);
        QFuture<std::expected<QUrl, Failure>> making =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [archive = group.archive] { return makeCopiesFolder(archive); });
        co_await QFuture<void>(making);
        const std::expected<QUrl, Failure> folder = making.resultCount() > 0 ? making.result() : std::unexpected(cancelled);
        if (!folder) {
            failure = folder.error();
            break;
        }
        made.append(*folder);
        std::shared_ptr<ArchiveJob> job;
        if (!sizes.total || *sizes.total >= kQueuedEntrySize) {
            ArchiveJobQueue::Listing listing;
            listing.kind = ArchiveJobQueue::Kind::extract;
            listing.sources = {group.archive};
            listing.destinations = {*folder};
            listing.destinationFolder = *folder;
            job = ArchiveJob::list(listing, {});
        }
        QCoro::Task<Extracted> extracting =
            extractEntries(group.innerPaths, group.archive, *folder, false, ExtractOptions{sizes.byPath, job, true});
        const Extracted extracted = co_await std::move(extracting);
        if (job) {
            std::optional<Failure> ended = extracted ? std::nullopt : std::optional<Failure>(extracted.error());
            if (ended && job->hooks().cancel.isCancelled())
                ended = cancelled;
            job->finish(ended ? ArchiveJob::Result(std::unexpected(jobErrorOf(*ended))) : ArchiveJob::Result(*folder));
        }
        if (!extracted) {
            failure = job && job->hooks().cancel.isCancelled() ? cancelled : extracted.error();
            break;
        }
        for (qsizetype i = 0; i < extracted->size(); ++i)
            records.append({extracted->at(i), entryURL(group.archive, group.innerPaths.value(i))});
    }
    if (failure) {
        // Copies nobody will paste are bytes without a purpose: none stays.
        QFuture<void> removing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [made] {
            for (const QUrl &folder : made)
                removeQuietly(folder);
        });
        co_await removing;
        co_return std::unexpected(*failure);
    }
    QList<QUrl> answer;
    for (const auto &[copy, entry] : std::as_const(records)) {
        recordExtractedCopy(copy, entry);
        answer.append(copy);
    }
    co_return answer;
}

std::optional<ArchiveBrowser::KnownEntry> ArchiveBrowser::knownEntry(const QUrl &url) const
{
    // Only what this run knows: the archive is the longest known archive path the URL's path
    // lies in. Finding it on the disk (split()) would read it on the GUI thread.
    const QString path = platform::canonicalPath(platform::urlPath(url));
    const auto holds = [&path](const QString &archive) {
        return path.size() > archive.size() && path.startsWith(archive) && path.at(archive.size()) == u'/';
    };
    QString archive;
    for (auto it = m_passwords.cbegin(); it != m_passwords.cend(); ++it) {
        if (it.key().size() > archive.size() && holds(it.key()))
            archive = it.key();
    }
    for (auto it = m_indexes.cbegin(); it != m_indexes.cend(); ++it) {
        if (it.key().size() > archive.size() && holds(it.key()))
            archive = it.key();
    }
    if (archive.isEmpty())
        return std::nullopt;
    KnownEntry known{archive, nullptr};
    if (const auto indexed = m_indexes.constFind(archive); indexed != m_indexes.cend()) {
        const auto entry = indexed->contents->entries.constFind(path.mid(archive.size() + 1));
        if (entry != indexed->contents->entries.cend())
            known.entry = &*entry;
    }
    return known;
}

bool ArchiveBrowser::needsPassword(const QUrl &url) const
{
    if (!isEntryURL(url))
        return false;
    if (m_needsPassword)
        return m_needsPassword(url);
    const std::optional<KnownEntry> known = knownEntry(url);
    if (!known)
        return true;
    if (m_passwords.contains(known->archiveKey))
        return false;
    return !known->entry || known->entry->isEncrypted;
}

std::optional<FileItem> ArchiveBrowser::knownItem(const QUrl &url) const
{
    const std::optional<KnownEntry> known = isEntryURL(url) ? knownEntry(url) : std::nullopt;
    if (!known || !known->entry)
        return std::nullopt;
    FileItem item = fileItem(*known->entry, QUrl::fromLocalFile(known->archiveKey));
    item.url = url;
    return item;
}

QCoro::Task<std::optional<ArchiveBrowser::EntryHead>> ArchiveBrowser::entryHead(QUrl url, qint64 bytes)
{
    if (!isEntryURL(url) || needsPassword(url))
        co_return std::nullopt;
    QFuture<QList<ArchiveGroup>> grouping =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] { return groupedByArchive({url}); });
    co_await QFuture<void>(grouping);
    if (grouping.resultCount() == 0 || grouping.result().size() != 1 || grouping.result().first().innerPaths.size() != 1)
        co_return std::nullopt;
    const QUrl archive = grouping.result().first().archive;
    const QString inner = grouping.result().first().innerPaths.first();
    QCoro::Task<IndexResult> indexing = index(archive, false);
    const IndexResult indexed = co_await std::move(indexing);
    if (!indexed)
        co_return std::nullopt;
    const auto entry = (*indexed)->entries.constFind(inner);
    if (entry == (*indexed)->entries.cend() || entry->isDirectory || entry->isSymlink)
        co_return std::nullopt;
    FileItem item = fileItem(*entry, archive);
    item.url = url;
    QFuture<std::optional<QByteArray>> reading = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [archive, inner, bytes, password = heldPassword(archive)]() -> std::optional<QByteArray> {
            const std::expected<struct archive *, ArchiveReaderError> opened = ArchiveReader::open(archive, password);
            if (!opened)
                return std::nullopt;
            struct archive *handle = *opened;
            const LibArchive &lib = LibArchive::loaded();
            const auto freed = qScopeGuard([&lib, handle] { lib.read_free(handle); });
            archive_entry *header = nullptr;
            while (lib.read_next_header(handle, &header) == ARCHIVE_OK) {
                const std::optional<QString> path = ArchiveReader::normalizedPath(
                    archive_names::nameOf(lib.entry_pathname_utf8(header), lib.entry_pathname(header)));
                if (path != inner)
                    continue;
                QByteArray head(qsizetype(std::max<qint64>(bytes, 0)), Qt::Uninitialized);
                qsizetype filled = 0;
                while (filled < head.size()) {
                    const la_ssize_t got = lib.read_data(handle, head.data() + filled, size_t(head.size() - filled));
                    if (got < 0)
                        return std::nullopt;
                    if (got == 0)
                        break;
                    filled += qsizetype(got);
                }
                head.truncate(filled);
                return head;
            }
            return std::nullopt;
        });
    co_await QFuture<void>(reading);
    if (reading.resultCount() == 0 || !reading.result())
        co_return std::nullopt;
    co_return EntryHead{std::move(item), *reading.result(), archive};
}

QCoro::Task<std::optional<QUrl>> ArchiveBrowser::headCopy(EntryHead head)
{
    QFuture<std::optional<QUrl>> writing =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [archive = head.archive, name = head.item.name, bytes = head.bytes,
                                                                            size = head.item.size.value_or(head.bytes.size())] {
            return writeHeadCopy(archive, name, bytes, size);
        });
    co_await QFuture<void>(writing);
    co_return writing.resultCount() == 0 ? std::nullopt : writing.result();
}

} // namespace wf
