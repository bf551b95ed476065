#include "operations/CardOffloadEngine.h"

#include "model/BulkDirectoryReader.h"
#include "model/MountTable.h"
#include "offload/CameraCard.h"
#include "operations/ChunkedCopier.h"
#include "operations/FileMetadataCopy.h"
#include "platform/Collation.h"
#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::CardOffloadEngine {

Control::~Control() = default;

bool Result::allVerified() const
{
    if (cardLost || cancelled)
        return false;
    return std::ranges::all_of(destinations, [](const DestinationResult &d) { return !d.lost && d.failed.isEmpty(); });
}

namespace {

QByteArray native(const QString &path)
{
    return platform::nativePath(path).value_or(QByteArray());
}

int openRead(const QString &path)
{
    const QByteArray bytes = native(path);
    if (bytes.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    int fd;
    do
        fd = ::open(bytes.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void removeFile(const QString &path)
{
    const QByteArray bytes = native(path);
    if (!bytes.isEmpty())
        ::unlink(bytes.constData());
}

void dropCache(int fd, off_t offset = 0, off_t length = 0)
{
    ::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
}

QString tempPathFor(const QString &finalPath)
{
    const qsizetype slash = finalPath.lastIndexOf(u'/');
    return finalPath.left(slash + 1) + u'.' + finalPath.mid(slash + 1) + QStringLiteral(".wfoffload");
}

/// One run's state, shared by the copy step and the verification batches.
struct Run {
    Run(const QList<File> &files, const QStringList &destinations, OffloadChecksum checksum,
        const Progress &progress, Control &control)
        : files(files), destinations(destinations), checksum(checksum), progress(progress), control(control)
    {
    }

    const QList<File> &files;
    const QStringList &destinations;
    OffloadChecksum checksum;
    const Progress &progress;
    Control &control;
    QString cardMount; ///< the mount point holding the card's files when the run began
    Result result;
    std::vector<char> buffer;
    std::vector<Written> pending;
    qint64 pendingBytes = 0;
    QHash<int, int> remaining;
    QSet<int> failedFiles;

    void send(const Event &event) const
    {
        if (progress)
            progress(event);
    }
};

/// A pulled card: the error says the device is gone, or the card's mount point left the table,
/// or its file cannot be found any more. A FUSE mount whose daemon went with the card answers
/// ENOTCONN (ESHUTDOWN) for good, while the kernel still answers lstat from its cached
/// attributes and the mount stays in the table until someone unmounts it.
bool cardGone(const Run &run, const QString &source, int error)
{
    if (error == ENOENT || error == ENXIO || error == ENODEV || error == ENOTCONN || error == ESHUTDOWN)
        return true;
    struct stat st {};
    const QByteArray bytes = native(source);
    if (bytes.isEmpty() || ::lstat(bytes.constData(), &st) != 0)
        return true;
    if (!run.cardMount.isEmpty()) {
        const auto holding = MountTable::shared().fileSystemHolding(source);
        if (!holding || holding->mountPoint != run.cardMount)
            return true;
    }
    return false;
}

struct CopyOutcome {
    std::vector<Written> written;   ///< in target order
    std::optional<QString> digest;  ///< of the card bytes; none when not read to the end
    Failure reason = Failure::destinationUnwritable;
    bool cardLost = false;
    bool cancelled = false;
};

/// Copies one card file to `targets` (destination indexes) under their temporary names.
CopyOutcome copyStep(Run &run, int index, const std::vector<int> &targets, bool reportBytes)
{
    CopyOutcome outcome;
    const File &file = run.files[index];
    auto &calls = ChunkedCopier::Calls::shared();

    const int card = openRead(file.source);
    if (card < 0) {
        const int error = errno;
        outcome.reason = Failure::cardUnreadable;
        outcome.cardLost = cardGone(run, file.source, error);
        return outcome;
    }
    ::posix_fadvise(card, 0, 0, POSIX_FADV_SEQUENTIAL);

    struct Output {
        int destination;
        int fd;
        QString temp;
        QString final;
    };
    std::vector<Output> outputs;
    for (int destination : targets) {
        const QString finalPath = run.destinations[destination] + u'/' + file.path;
        const QString folder = finalPath.left(finalPath.lastIndexOf(u'/'));
        if (!QDir().mkpath(folder))
            continue;
        const QString temp = tempPathFor(finalPath);
        const QByteArray bytes = native(temp);
        int fd = -1;
        if (!bytes.isEmpty()) {
            do
                fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            while (fd < 0 && errno == EINTR);
        }
        if (fd >= 0)
            outputs.push_back({destination, fd, temp, finalPath});
    }

    auto dropOutput = [](Output &output) {
        ::close(output.fd);
        removeFile(output.temp);
    };
    auto cleanup = [&](Failure reason) {
        for (Output &output : outputs)
            dropOutput(output);
        ::close(card);
        outcome.reason = reason;
        return outcome;
    };

    OffloadChecksumHasher hasher(run.checksum);
    off_t offset = 0;
    while (!outputs.empty()) {
        if (!run.control.shouldContinue()) {
            outcome.cancelled = true;
            return cleanup(Failure::cancelled);
        }
        ssize_t got;
        do
            got = calls.read(card, run.buffer.data(), run.buffer.size());
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            const int error = errno;
            outcome.cardLost = cardGone(run, file.source, error);
            return cleanup(Failure::cardUnreadable);
        }
        if (got == 0)
            break;
        // The card's pages are of no more use once written: a long offload should not push
        // everything else out of memory.
        dropCache(card, offset, got);
        offset += got;
        hasher.update(QByteArrayView(run.buffer.data(), got));
        for (auto it = outputs.begin(); it != outputs.end();) {
            if (writeAll(it->fd, run.buffer.data(), std::size_t(got))) {
                ++it;
            } else {
                dropOutput(*it);
                it = outputs.erase(it);
            }
        }
        if (reportBytes)
            run.send(Event::byteCount(got));
    }
    if (!outputs.empty())
        outcome.digest = hasher.finalize();
    for (Output &output : outputs) {
        int flushed;
        do
            flushed = calls.fsync(output.fd);
        while (flushed != 0 && errno == EINTR);
        if (flushed == 0)
            dropCache(output.fd);
        if (::close(output.fd) != 0 && errno != EINTR)
            flushed = -1;
        if (flushed != 0) {
            removeFile(output.temp);
            continue;
        }
        outcome.written.push_back({index, output.destination, output.temp, output.final, *outcome.digest});
    }
    ::close(card);
    outcome.reason = Failure::destinationUnwritable;
    return outcome;
}

void fileDone(Run &run, int index)
{
    auto it = run.remaining.find(index);
    int left = it == run.remaining.end() ? 0 : it.value() - 1;
    if (left > 0) {
        it.value() = left;
        return;
    }
    if (it != run.remaining.end())
        run.remaining.erase(it);
    run.send(Event::finished(index, !run.failedFiles.contains(index)));
}

void fail(Run &run, const Written &copy, Failure reason, bool lose)
{
    DestinationResult &destination = run.result.destinations[copy.destination];
    run.failedFiles.insert(copy.index);
    if (lose)
        destination.lost = true;
    if (reason != Failure::cancelled)
        destination.failed.append({run.files[copy.index].path, reason});
    fileDone(run, copy.index);
}

/// Puts the card file's dates, permission bits and extended attributes on the verified copy.
/// Failures change nothing: the copy is good without them.
void copyCardMetadata(const QString &source, const QString &temp)
{
    const int card = openRead(source);
    if (card < 0)
        return;
    const QByteArray bytes = native(temp);
    const int copy = bytes.isEmpty() ? -1 : ::open(bytes.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (copy >= 0 && ::fstat(card, &st) == 0) {
        copyExtendedAttributes(card, copy);
        ::fchmod(copy, st.st_mode & 0777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(copy, times);
    }
    if (copy >= 0)
        ::close(copy);
    ::close(card);
}

/// The first free "<stem> N.<ext>" beside `path`, from 2 on.
QString numberedName(const QString &path, int number)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    return path.left(slash + 1) + stem + u' ' + QString::number(number) + ext;
}

/// Gives a verified copy its final name without ever losing a file already there: the same
/// bytes are replaced (only their dates change); anything else is first kept under the first
/// free numbered name beside it. A folder at the name is not moved.
bool moveIntoPlace(Run &run, const Written &copy)
{
    auto moved = platform::renameNoReplace(copy.temp, copy.final);
    if (moved)
        return true;
    if (moved.error().code != EEXIST)
        return false;
    struct stat st {};
    const QByteArray finalBytes = native(copy.final);
    if (::lstat(finalBytes.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (S_ISREG(st.st_mode) && st.st_size == run.files[copy.index].size) {
        if (digest(copy.final, run.checksum, run.buffer) == copy.hash)
            return ::rename(native(copy.temp).constData(), finalBytes.constData()) == 0;
    }
    for (int number = 2; number < 10000; ++number) {
        const QString kept = numberedName(copy.final, number);
        auto keptMove = platform::renameNoReplace(copy.final, kept);
        if (keptMove) {
            qInfo().noquote() << QStringLiteral("kept %1 as %2").arg(copy.final, kept.mid(kept.lastIndexOf(u'/') + 1));
            return bool(platform::renameNoReplace(copy.temp, copy.final));
        }
        if (keptMove.error().code != EEXIST)
            return false;
    }
    return false;
}

void verify(Run &run, bool allowRetry)
{
    std::vector<Written> batch = std::exchange(run.pending, {});
    run.pendingBytes = 0;
    if (batch.empty())
        return;

    std::set<int> indexes;
    for (const Written &copy : batch)
        indexes.insert(copy.index);
    for (int index : indexes)
        run.send(Event::verifying(index));

    // One full flush per destination, through its newest copy.
    std::map<int, const Written *> newest;
    for (const Written &copy : batch)
        newest[copy.destination] = &copy;
    for (const auto &[destination, copy] : newest) {
        const int fd = openRead(copy->temp);
        if (fd >= 0) {
            ChunkedCopier::Calls::shared().syncfs(fd);
            ::close(fd);
        }
    }

    std::vector<Written> retries;
    std::set<QString> namedFolders;
    for (const Written &copy : batch) {
        const std::optional<QString> readBack = digest(copy.temp, run.checksum, run.buffer);
        if (!readBack) {
            removeFile(copy.temp);
            fail(run, copy, Failure::destinationUnwritable, true);
            continue;
        }
        if (*readBack != copy.hash) {
            removeFile(copy.temp);
            if (allowRetry)
                retries.push_back(copy);
            else
                fail(run, copy, Failure::mismatch, false);
            continue;
        }
        const File &file = run.files[copy.index];
        copyCardMetadata(file.source, copy.temp);
        if (!moveIntoPlace(run, copy)) {
            removeFile(copy.temp);
            fail(run, copy, Failure::destinationUnwritable, true);
            continue;
        }
        namedFolders.insert(copy.final.left(copy.final.lastIndexOf(u'/')));
        run.result.destinations[copy.destination].verified.append(
            {file.path, file.size, file.modified, run.checksum, copy.hash, QDateTime::currentDateTimeUtc()});
        fileDone(run, copy.index);
    }
    // The names, not only the bytes, must survive a power cut before the card is formatted.
    for (const QString &folder : namedFolders) {
        const QByteArray bytes = native(folder);
        const int fd = bytes.isEmpty() ? -1 : ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ChunkedCopier::Calls::shared().fsync(fd);
            ::close(fd);
        }
    }

    for (const Written &copy : retries) {
        CopyOutcome again = copyStep(run, copy.index, {copy.destination}, false);
        run.result.cardLost = run.result.cardLost || again.cardLost;
        run.result.cancelled = run.result.cancelled || again.cancelled;
        if (!again.written.empty() && again.digest == copy.hash) {
            run.pending = std::move(again.written);
            verify(run, false);
            continue;
        }
        for (const Written &made : again.written)
            removeFile(made.temp);
        if (!again.written.empty()) {
            // The card read differently the second time: neither reading can be trusted.
            fail(run, copy, Failure::mismatch, false);
            continue;
        }
        fail(run, copy, again.reason, again.reason == Failure::destinationUnwritable);
    }
}

bool alreadyHeld(const Run &run, const MHL::Entry &entry, const File &file, const QString &folder)
{
    if (entry.size != file.size)
        return false;
    if (!entry.modified.isValid() || !file.modified.isValid()
        || std::abs(entry.modified.msecsTo(file.modified)) > 2000)
        return false;
    struct stat st {};
    const QByteArray bytes = native(folder + u'/' + file.path);
    return !bytes.isEmpty() && ::stat(bytes.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == entry.size;
}

} // namespace

QList<File> files(const QString &root)
{
    QList<File> listed;
    const QString base = QDir::cleanPath(root);
    BulkDirectoryReader reader;
    // Folders named as housekeeping are still walked by the reader; every entry below one is
    // left out by its path.
    std::vector<std::string> skippedFolders;
    auto below = [&](const std::string &folder) {
        return std::ranges::any_of(skippedFolders, [&](const std::string &skipped) {
            return folder == skipped || (folder.size() > skipped.size() && folder.starts_with(skipped)
                                         && folder[skipped.size()] == '/');
        });
    };
    (void)reader.walkWithPaths(base, {}, [&](const std::string &folder, const BulkDirectoryReader::Entry &entry) {
        if (below(folder))
            return true;
        const std::string relative = folder.empty() ? entry.name : folder + '/' + entry.name;
        if (CameraCard::isHousekeeping(entry.displayName())) {
            if (entry.type == BulkDirectoryReader::Type::Directory)
                skippedFolders.push_back(relative);
            return true;
        }
        if (entry.type != BulkDirectoryReader::Type::Regular)
            return true;
        const QString path = platform::pathFromNative(QByteArray::fromStdString(relative));
        listed.append({base + u'/' + path, path, qint64(entry.dataSize),
                       entry.modified ? BulkDirectoryReader::toDateTime(*entry.modified) : MHL::distantPast()});
        return true;
    });
    std::ranges::sort(listed, [](const File &a, const File &b) {
        return std::is_lt(platform::localizedStandardCompare(a.path, b.path));
    });
    return listed;
}

bool writeAll(int fd, const char *bytes, std::size_t size)
{
    auto &calls = ChunkedCopier::Calls::shared();
    while (size > 0) {
        const ssize_t wrote = calls.write(fd, bytes, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (wrote == 0)
            return false;
        bytes += wrote;
        size -= std::size_t(wrote);
    }
    return true;
}

std::optional<QString> digest(const QString &path, OffloadChecksum checksum, std::vector<char> &buffer)
{
    const int fd = openRead(path);
    if (fd < 0)
        return std::nullopt;
    auto &calls = ChunkedCopier::Calls::shared();
    // The copy must come from the drive, not from memory, or reading it back proves nothing.
    dropCache(fd);
    OffloadChecksumHasher hasher(checksum);
    off_t offset = 0;
    for (;;) {
        dropCache(fd, offset, 0);
        const ssize_t got = calls.read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        dropCache(fd, offset, got);
        offset += got;
        hasher.update(QByteArrayView(buffer.data(), got));
    }
    ::close(fd);
    return hasher.finalize();
}

Result run(const QList<File> &files, const QStringList &destinations, OffloadChecksum checksum,
           const Progress &progress, Control &control)
{
    Run state(files, destinations, checksum, progress, control);
    for (const QString &folder : destinations)
        state.result.destinations.append({folder, {}, {}, {}, false});
    std::vector<QHash<QString, MHL::Entry>> existing;
    for (const QString &folder : destinations)
        existing.push_back(MHL::read(folder));
    if (!files.isEmpty()) {
        if (const auto holding = MountTable::shared().fileSystemHolding(files.first().source))
            state.cardMount = holding->mountPoint;
    }
    state.buffer.resize(kBufferSize);

    for (int index = 0; index < files.size(); ++index) {
        if (!control.shouldContinue()) {
            state.result.cancelled = true;
            break;
        }
        state.send(Event::started(index));
        const File &file = files[index];
        std::vector<int> targets;
        for (int d = 0; d < destinations.size(); ++d) {
            DestinationResult &destination = state.result.destinations[d];
            if (destination.lost)
                continue;
            const auto held = existing[d].constFind(file.path);
            if (held != existing[d].cend() && alreadyHeld(state, *held, file, destinations[d]))
                destination.skipped.append(*held);
            else
                targets.push_back(d);
        }
        if (targets.empty()) {
            state.send(Event::byteCount(file.size));
            state.send(Event::finished(index, true));
            continue;
        }
        CopyOutcome outcome = copyStep(state, index, targets, true);
        state.result.cardLost = state.result.cardLost || outcome.cardLost;
        state.result.cancelled = state.result.cancelled || outcome.cancelled;
        state.remaining[index] = int(targets.size());
        for (int d : targets) {
            if (std::ranges::any_of(outcome.written, [d](const Written &w) { return w.destination == d; }))
                continue;
            fail(state, {index, d, {}, {}, {}}, outcome.reason, outcome.reason == Failure::destinationUnwritable);
        }
        state.pendingBytes += file.size * qint64(outcome.written.size());
        std::ranges::move(outcome.written, std::back_inserter(state.pending));
        if (state.result.cardLost || state.result.cancelled)
            break;
        if (state.pending.size() >= std::size_t(kBatchCopies) || state.pendingBytes >= kBatchBytes)
            verify(state, true);
        if (std::ranges::all_of(state.result.destinations, &DestinationResult::lost))
            break;
    }
    verify(state, true);
    return std::move(state.result);
}

QStringList writeHashLists(const QList<DestinationResult> &results, const QString &card, const QDateTime &start,
                           const QDateTime &finish)
{
    QStringList written;
    const MHL::Creator creator = MHL::Creator::current();
    for (const DestinationResult &destination : results) {
        if (destination.verified.isEmpty())
            continue;
        const QString path = destination.folder + u'/' + MHL::fileName(card, start);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            continue;
        file.write(MHL::xml(destination.verified, creator, start, finish).toUtf8());
        if (file.commit())
            written.append(path);
    }
    return written;
}

} // namespace wf::CardOffloadEngine
