#include "operations/CardOffloadEngine.h"

#include "model/BulkDirectoryReader.h"
#include "model/MountTable.h"
#include "offload/CameraCard.h"
#include "operations/ChunkedCopier.h"
#include "operations/FileMetadataCopy.h"
#include "platform/Collation.h"
#include "platform/NewFileMode.h"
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

int openPath(const QString &path, int flags, mode_t mode = 0)
{
    const QByteArray bytes = native(path);
    if (bytes.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    int fd;
    do
        fd = ::open(bytes.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int openRead(const QString &path)
{
    return openPath(path, O_RDONLY);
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

/// Opens a file to be read back with none of its pages in memory: what is read after this
/// comes from the drive, not from memory, or reading it back would prove nothing. A page that
/// cannot be dropped (another process maps it) could not be dropped before each chunk either.
int openFromDrive(const QString &path)
{
    const int fd = openRead(path);
    if (fd >= 0) {
        dropCache(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    return fd;
}

/// The digest of an open file read from its start through `buffer`, its pages dropped
/// behind the read; none on a read error.
std::optional<QString> hashOpenFile(int fd, OffloadChecksum checksum, std::vector<char> &buffer)
{
    auto &calls = ChunkedCopier::Calls::shared();
    OffloadChecksumHasher hasher(checksum);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = calls.read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        dropCache(fd, offset, got);
        offset += got;
        hasher.update(QByteArrayView(buffer.data(), got));
    }
    return hasher.finalize();
}

QString tempPathFor(const QString &finalPath)
{
    const qsizetype slash = finalPath.lastIndexOf(u'/');
    return finalPath.left(slash + 1) + u'.' + finalPath.mid(slash + 1) + QStringLiteral(".wfoffload");
}

struct CardStat {
    mode_t mode = 0;
    struct timespec accessed {};
    struct timespec modified {};
};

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
    /// Whether the card's file system keeps permission bits of its own; a FAT, exFAT or NTFS
    /// card answers 0777 for everything, which says nothing about its files.
    bool cardKeepsModes = true;
    mode_t umask = 022; ///< the process's, read once per run
    Result result;
    std::vector<char> buffer;
    std::vector<Written> pending;
    qint64 pendingBytes = 0;
    QHash<int, int> remaining;
    QSet<int> failedFiles;
    /// The card file's permission bits and dates as its copy step read them, for the copy
    /// that matches: the card is not opened again for them.
    QHash<int, CardStat> cardStats;
    /// Folders this run made or found: a small card's files are many, its folders few.
    QSet<QString> folders;
    /// The device each destination was on when the run began (0 when none answered).
    std::vector<dev_t> destinationDevices;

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

/// Whether a failed call says the drive has no more room (or the person no more quota).
bool isFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

/// The device of the nearest folder of `path` or above it that is there; 0 when none is.
dev_t deviceOfNearest(const QString &path)
{
    for (QString at = path; !at.isEmpty(); at = platform::deletingLastPathComponent(at)) {
        struct stat st {};
        const QByteArray bytes = native(at);
        if (!bytes.isEmpty() && ::stat(bytes.constData(), &st) == 0)
            return st.st_dev;
        if (at == QLatin1String("/"))
            break;
    }
    return 0;
}

/// Whether a destination is still on the drive it was on when the run began. A drive pulled
/// out leaves its empty mount folder on the computer's own disk: folders made there again
/// would put the copies on the wrong disk.
bool onItsDrive(const Run &run, int destination)
{
    const dev_t device = run.destinationDevices[std::size_t(destination)];
    if (device != 0 && deviceOfNearest(run.destinations[destination]) == device)
        return true;
    errno = ENODEV;
    return false;
}

struct CopyOutcome {
    std::vector<Written> written;   ///< in target order
    std::set<int> full;             ///< destinations that failed for want of room
    std::optional<QString> digest;  ///< of the card bytes; none when not read to the end
    Failure reason = Failure::destinationUnwritable;
    bool cardLost = false;
    bool cancelled = false;
};

/// A copy waiting to be verified is the person's alone: it takes its mode once verified.
int openTemporary(const QString &temp)
{
    return openPath(temp, O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

/// Puts a written copy's bytes on its device and waits for them, so that a failing drive
/// answers for this copy. The journal and the drive's own cache are flushed once per batch
/// (syncfs); where the range call is not offered, a whole fsync does both.
bool flushCopy(int fd)
{
    auto &calls = ChunkedCopier::Calls::shared();
    int flushed;
    do
        flushed = calls.syncFileRange(fd, 0, 0,
                                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    while (flushed != 0 && errno == EINTR);
    if (flushed != 0 && (errno == EINVAL || errno == ENOSYS || errno == ESPIPE || errno == EOPNOTSUPP)) {
        do
            flushed = calls.fsync(fd);
        while (flushed != 0 && errno == EINTR);
    }
    return flushed == 0;
}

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
    struct stat cardStat {};
    const bool statted = ::fstat(card, &cardStat) == 0;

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
        const bool known = run.folders.contains(folder);
        if (!known && (!onItsDrive(run, destination) || !QDir().mkpath(folder))) {
            if (isFull(errno))
                outcome.full.insert(destination);
            continue;
        }
        run.folders.insert(folder);
        const QString temp = tempPathFor(finalPath);
        int fd = openTemporary(temp);
        // Someone removed a folder this run had made: make it again.
        if (fd < 0 && errno == ENOENT && known && onItsDrive(run, destination) && QDir().mkpath(folder))
            fd = openTemporary(temp);
        if (fd >= 0)
            outputs.push_back({destination, fd, temp, finalPath});
        else if (isFull(errno))
            outcome.full.insert(destination);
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
        const bool more = std::size_t(got) == run.buffer.size();
        // The card reads its next chunk into memory while this one is hashed and written.
        if (more)
            ::posix_fadvise(card, offset + got, off_t(run.buffer.size()), POSIX_FADV_WILLNEED);
        hasher.update(QByteArrayView(run.buffer.data(), got));
        for (auto it = outputs.begin(); it != outputs.end();) {
            if (writeAll(it->fd, run.buffer.data(), std::size_t(got))) {
                // The drive takes this chunk while the card is read for the next one, so the
                // flush at the end waits for the last chunk alone.
                if (more)
                    ::sync_file_range(it->fd, offset, got, SYNC_FILE_RANGE_WRITE);
                ++it;
            } else {
                if (isFull(errno))
                    outcome.full.insert(it->destination);
                dropOutput(*it);
                it = outputs.erase(it);
            }
        }
        offset += got;
        if (reportBytes)
            run.send(Event::byteCount(got));
    }
    if (!outputs.empty())
        outcome.digest = hasher.finalize();
    // Every copy's last bytes go to the drives together; each is then waited for in turn.
    for (Output &output : outputs) {
        copyExtendedAttributes(card, output.fd);
        ::sync_file_range(output.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    for (Output &output : outputs) {
        bool flushed = flushCopy(output.fd);
        int error = flushed ? 0 : errno;
        // Only pages on the drive can be dropped: the read-back must find none of them.
        if (flushed)
            dropCache(output.fd);
        if (::close(output.fd) != 0 && errno != EINTR) {
            flushed = false;
            error = errno;
        }
        if (!flushed) {
            if (isFull(error))
                outcome.full.insert(output.destination);
            removeFile(output.temp);
            continue;
        }
        outcome.written.push_back({index, output.destination, output.temp, output.final, *outcome.digest});
    }
    if (statted && !outcome.written.empty())
        run.cardStats.insert(index, {cardStat.st_mode, cardStat.st_atim, cardStat.st_mtim});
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

void fail(Run &run, const Written &copy, Failure reason, bool lose, bool full = false)
{
    DestinationResult &destination = run.result.destinations[copy.destination];
    run.failedFiles.insert(copy.index);
    if (lose) {
        destination.lost = true;
        destination.full = destination.full || full;
    }
    if (reason != Failure::cancelled)
        destination.failed.append({run.files[copy.index].path, reason});
    fileDone(run, copy.index);
}

/// Puts the card file's permission bits, less the umask as `cp` would, and its dates on the
/// verified copy (its extended attributes went on while it was written). A card without modes
/// of its own gives what any new file gets. Set-id bits are never taken from a card: a copy
/// that ran as its finder would be the card's choice. Failures change nothing: the copy is
/// good without them.
void copyCardMetadata(const Run &run, int index, int copy)
{
    const auto stat = run.cardStats.constFind(index);
    const mode_t bits = run.cardKeepsModes && stat != run.cardStats.cend() ? stat->mode : 0666;
    ::fchmod(copy, bits & 0777 & ~run.umask);
    if (stat == run.cardStats.cend())
        return;
    const struct timespec times[2] = {stat->accessed, stat->modified};
    ::futimens(copy, times);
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

    // One full flush per destination, through its newest copy; destinations on one file
    // system share it, as the second would find nothing left to flush.
    std::map<int, const Written *> newest;
    for (const Written &copy : batch)
        newest[copy.destination] = &copy;
    std::set<dev_t> flushedDevices;
    for (const auto &[destination, copy] : newest) {
        const int fd = openRead(copy->temp);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && flushedDevices.insert(st.st_dev).second)
            ChunkedCopier::Calls::shared().syncfs(fd);
        if (fd >= 0)
            ::close(fd);
    }

    // Copies ahead of the one being read are opened, their pages dropped, and asked for
    // from the drive at once, so that the drive serves many small copies together instead of
    // one after another. Pages read that way come from the drive as surely as those read
    // by the copy's own turn; the bytes asked for ahead stay bounded.
    std::vector<int> fds(batch.size(), -1);
    std::size_t opened = 0;
    qint64 ahead = 0;
    auto sizeOf = [&](std::size_t i) { return run.files[batch[i].index].size; };

    std::vector<Written> retries;
    std::set<QString> namedFolders;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const Written &copy = batch[i];
        if (opened <= i) {
            fds[i] = openFromDrive(copy.temp);
            opened = i + 1;
        } else {
            ahead -= sizeOf(i);
        }
        while (opened < batch.size() && opened - i <= std::size_t(kReadAheadCopies)
               && ahead + sizeOf(opened) <= kReadAheadBytes) {
            fds[opened] = openFromDrive(batch[opened].temp);
            if (fds[opened] >= 0)
                ::posix_fadvise(fds[opened], 0, 0, POSIX_FADV_WILLNEED);
            ahead += sizeOf(opened);
            ++opened;
        }
        const int fd = std::exchange(fds[i], -1);
        const std::optional<QString> readBack = fd < 0 ? std::nullopt : hashOpenFile(fd, run.checksum, run.buffer);
        if (!readBack) {
            if (fd >= 0)
                ::close(fd);
            removeFile(copy.temp);
            fail(run, copy, Failure::destinationUnwritable, true);
            continue;
        }
        if (*readBack != copy.hash) {
            ::close(fd);
            removeFile(copy.temp);
            if (allowRetry)
                retries.push_back(copy);
            else
                fail(run, copy, Failure::mismatch, false);
            continue;
        }
        const File &file = run.files[copy.index];
        copyCardMetadata(run, copy.index, fd);
        ::close(fd);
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
        fail(run, copy, again.reason, again.reason == Failure::destinationUnwritable, again.full.contains(copy.destination));
    }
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

bool keepsModes(const QString &fileSystemType)
{
    // A FUSE disk ("fuseblk") is exFAT or NTFS here: exfat-fuse and ntfs-3g, as cards and
    // camera drives come, both answer one mode for every file.
    static const QSet<QString> modeless = {QStringLiteral("vfat"),   QStringLiteral("msdos"),
                                           QStringLiteral("exfat"),  QStringLiteral("ntfs"),
                                           QStringLiteral("ntfs3"),  QStringLiteral("fuseblk"),
                                           QStringLiteral("fuse.exfat"), QStringLiteral("fuse.ntfs-3g"),
                                           QStringLiteral("fuse.fusefat")};
    return !modeless.contains(fileSystemType);
}

bool alreadyHeld(const QHash<QString, MHL::Entry> &entries, const File &file, const QString &folder)
{
    const auto held = entries.constFind(file.path);
    if (held == entries.cend() || held->size != file.size)
        return false;
    if (!held->modified.isValid() || !file.modified.isValid() || std::abs(held->modified.msecsTo(file.modified)) > 2000)
        return false;
    struct stat st {};
    const QByteArray bytes = native(folder + u'/' + file.path);
    return !bytes.isEmpty() && ::stat(bytes.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == held->size;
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
    const int fd = openFromDrive(path);
    if (fd < 0)
        return std::nullopt;
    std::optional<QString> digest = hashOpenFile(fd, checksum, buffer);
    ::close(fd);
    return digest;
}

Result run(const QList<File> &files, const QStringList &destinations, OffloadChecksum checksum,
           const Progress &progress, Control &control)
{
    Run state(files, destinations, checksum, progress, control);
    for (const QString &folder : destinations) {
        DestinationResult result;
        result.folder = folder;
        state.result.destinations.append(result);
    }
    std::vector<QHash<QString, MHL::Entry>> existing;
    for (const QString &folder : destinations) {
        existing.push_back(MHL::read(folder));
        state.destinationDevices.push_back(deviceOfNearest(folder));
    }
    if (!files.isEmpty()) {
        if (const auto holding = MountTable::shared().fileSystemHolding(files.first().source)) {
            state.cardMount = holding->mountPoint;
            state.cardKeepsModes = keepsModes(holding->fileSystemType);
        }
    }
    state.umask = platform::processUmask();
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
            if (alreadyHeld(existing[d], file, destinations[d]))
                destination.skipped.append(existing[d].value(file.path));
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
            fail(state, {index, d, {}, {}, {}}, outcome.reason, outcome.reason == Failure::destinationUnwritable,
                 outcome.full.contains(d));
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
