#include "search/FileIndexFile.h"

#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QChar>
#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QSysInfo>
#include <QtCore/QTimeZone>
#include <QtCore/QUuid>
#include <QtCore/QtEndian>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

WF_DEFINE_LOG(lcIndexFile, "index.file")

namespace wf {

namespace {

using Failure = FileIndexFile::Failure;
using platform::PosixError;

constexpr quint64 kBasis = 0xcbf29ce484222325ULL;
constexpr quint64 kPrime = 0x100000001b3ULL;
constexpr qint64 kHeader = 24;
constexpr qint64 kTrailer = 8;
constexpr char kFileName[] = "names.wfindex";
constexpr char kTemporarySuffix[] = ".wfindex";
constexpr qsizetype kUuidLength = 36;
constexpr std::size_t kWriteBuffer = 1 << 20;

constexpr bool kLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

/// The word-wise checksum over bytes that arrive in pieces: up to 7 bytes wait for the rest
/// of their word.
class Checksum
{
public:
    void add(const char *data, std::size_t size)
    {
        if (m_pending > 0) {
            const std::size_t taken = std::min(size, sizeof m_tail - m_pending);
            std::memcpy(m_tail + m_pending, data, taken);
            m_pending += taken;
            if (m_pending < sizeof m_tail)
                return; // all taken into the unfinished word
            mixWord(m_tail);
            m_pending = 0;
            data += taken;
            size -= taken;
        }
        for (; size >= 8; data += 8, size -= 8)
            mixWord(data);
        std::memcpy(m_tail, data, size);
        m_pending = size;
    }

    quint64 finish() const
    {
        quint64 h = m_hash;
        for (std::size_t i = 0; i < m_pending; ++i)
            h = (h ^ quint64(uchar(m_tail[i]))) * kPrime;
        return h;
    }

private:
    void mixWord(const char *bytes) { m_hash = (m_hash ^ qFromLittleEndian<quint64>(bytes)) * kPrime; }

    quint64 m_hash = kBasis;
    char m_tail[8] = {};
    std::size_t m_pending = 0;
};

/// Writes a file through a buffer, summing what it writes.
class SummingWriter
{
public:
    explicit SummingWriter(int fd) : m_fd(fd), m_buffer(new char[kWriteBuffer]) { }

    bool append(const void *data, std::size_t size)
    {
        m_sum.add(static_cast<const char *>(data), size);
        return appendUnsummed(data, size);
    }
    bool appendWord(quint64 value)
    {
        char bytes[8];
        qToLittleEndian(value, bytes);
        return append(bytes, 8);
    }
    /// The checksum itself, which is not part of what it sums.
    bool appendChecksum()
    {
        char bytes[8];
        qToLittleEndian(m_sum.finish(), bytes);
        return appendUnsummed(bytes, 8) && flush();
    }
    template<typename T>
    bool appendColumn(const T *elements, qsizetype count)
    {
        if (!appendWord(quint64(count)))
            return false;
        if constexpr (sizeof(T) == 1 || kLittleEndian) {
            return count == 0 || append(elements, std::size_t(count) * sizeof(T));
        } else {
            for (qsizetype i = 0; i < count; ++i) {
                char bytes[sizeof(T)];
                qToLittleEndian(elements[i], bytes);
                if (!append(bytes, sizeof(T)))
                    return false;
            }
            return true;
        }
    }
    bool flush()
    {
        const char *at = m_buffer.get();
        while (m_used > 0) {
            const ssize_t written = ::write(m_fd, at, m_used);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                m_error = errno;
                return false;
            }
            at += written;
            m_used -= std::size_t(written);
        }
        return true;
    }
    int error() const { return m_error; }

private:
    bool appendUnsummed(const void *data, std::size_t size)
    {
        const char *bytes = static_cast<const char *>(data);
        while (size > 0) {
            if (m_used == kWriteBuffer && !flush())
                return false;
            const std::size_t take = std::min(size, kWriteBuffer - m_used);
            std::memcpy(m_buffer.get() + m_used, bytes, take);
            m_used += take;
            bytes += take;
            size -= take;
        }
        return true;
    }

    int m_fd;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    Checksum m_sum;
    int m_error = 0;
};

/// Reads the body of an index file front to back straight into the columns, summing what it
/// reads: no copy of the whole file is ever held. Every count is checked against the bytes
/// left before anything is allocated.
class BodyReader
{
public:
    BodyReader(int fd, qint64 body) : m_fd(fd), m_left(body) { }

    enum class Outcome { ok, damaged, unreadable };

    Outcome take(void *out, qint64 size)
    {
        if (size > m_left)
            return Outcome::damaged;
        char *at = static_cast<char *>(out);
        for (qint64 done = 0; done < size;) {
            const ssize_t got = ::read(m_fd, at + done, std::size_t(size - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return Outcome::unreadable;
            if (got == 0)
                return Outcome::damaged; // shorter now than it was measured
            done += got;
        }
        m_sum.add(at, std::size_t(size));
        m_left -= size;
        return Outcome::ok;
    }

    Outcome word(quint64 &value)
    {
        char bytes[8];
        const Outcome outcome = take(bytes, 8);
        value = qFromLittleEndian<quint64>(bytes);
        return outcome;
    }

    template<typename List>
    Outcome column(List &out)
    {
        using T = typename List::value_type;
        quint64 count = 0;
        if (const Outcome outcome = word(count); outcome != Outcome::ok)
            return outcome;
        // Checked before anything is allocated, which also keeps count × size from overflowing.
        if (count > quint64(m_left) / sizeof(T))
            return Outcome::damaged;
        const qsizetype n = qsizetype(count);
        out.reserve(n); // exactly: a loaded index holds no spare capacity
        out.resize(n);
        if (n == 0)
            return Outcome::ok;
        const Outcome outcome = take(out.data(), qint64(n) * qint64(sizeof(T)));
        if constexpr (sizeof(T) > 1 && !kLittleEndian) {
            for (T &element : out)
                element = qFromLittleEndian(element);
        }
        return outcome;
    }

    /// Reads what is left before the checksum: bytes after the last column are allowed.
    Outcome rest()
    {
        char scratch[65536];
        while (m_left > 0) {
            if (const Outcome outcome = take(scratch, std::min<qint64>(m_left, sizeof scratch)); outcome != Outcome::ok)
                return outcome;
        }
        return Outcome::ok;
    }

    quint64 checksum() const { return m_sum.finish(); }

private:
    int m_fd;
    qint64 m_left;
    Checksum m_sum;
};

/// Names of our temporaries: "." + a UUID in its 36-character text form + ".wfindex".
bool isTemporaryName(const char *name)
{
    const qsizetype length = qsizetype(std::strlen(name));
    const qsizetype suffix = qsizetype(std::strlen(kTemporarySuffix));
    if (length != 1 + kUuidLength + suffix || name[0] != '.' || std::strcmp(name + 1 + kUuidLength, kTemporarySuffix) != 0)
        return false;
    for (qsizetype i = 0; i < kUuidLength; ++i) {
        const char c = name[1 + i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !std::isxdigit(uchar(c)))
            return false;
    }
    return true;
}

/// How old a temporary may grow before it counts as left behind, whoever may still hold it.
constexpr qint64 kStaleTemporarySeconds = 60 * 60;

/// Whether the temporary `name` in `folder` has no writer any more: a writer holds an
/// exclusive flock on its temporary from just after making it until it closes it, so a lock
/// that can be taken now means that writer is gone (or done). Another process saving into the
/// same folder keeps its lock, and its file.
bool writerIsGone(int folder, const char *name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

/// Removes what an earlier write that was cut short left: regular files of ours named like a
/// temporary, older than an hour or whose writer is gone. A temporary another process is
/// writing now is kept; anything else in the folder, a link named like one included, is left
/// alone.
void removeStaleTemporaries(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        struct stat status {};
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != ::geteuid())
            continue;
        const bool old = qint64(::time(nullptr)) - qint64(status.st_mtime) > kStaleTemporarySeconds;
        if (old || writerIsGone(folder, entry->d_name)) {
            qCInfo(lcIndexFile) << "removing a temporary file an earlier save left:" << entry->d_name;
            ::unlinkat(folder, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

/// Opens (making it when missing, with mode 0700) the folder that holds the file.
std::expected<int, PosixError> openFolder(const QString &folderPath)
{
    const std::optional<QByteArray> folder = platform::nativePath(folderPath);
    if (!folder)
        return std::unexpected(PosixError::fromErrno(EILSEQ));
    if (::mkdir(folder->constData(), 0700) != 0 && errno == ENOENT) {
        QDir().mkpath(platform::deletingLastPathComponent(folderPath));
        ::mkdir(folder->constData(), 0700);
    }
    const int fd = ::open(folder->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(PosixError::fromErrno(errno));
    return fd;
}

} // namespace

void FileIndexFile::Metadata::writeJson(ExactJsonWriter &writer) const
{
    writer.beginObject();
    writer.put("scope", scope).put("savedAt", savedAt);
    writer.key("eventIDs");
    writer.beginObject();
    for (auto it = eventIDs.cbegin(); it != eventIDs.cend(); ++it) {
        writer.key(it.key());
        writer.write(it.value());
    }
    writer.endObject();
    writer.key("volumeLogs");
    writer.beginObject();
    for (auto it = volumeLogs.cbegin(); it != volumeLogs.cend(); ++it) {
        writer.key(it.key());
        writer.write(it.value());
    }
    writer.endObject();
    writer.put("walkedAt", walkedAt).put("fold", fold);
    writer.endObject();
}

Decoded<FileIndexFile::Metadata> FileIndexFile::Metadata::readJson(const ExactJsonValue &json, const QStringList &path)
{
    if (json.type() != ExactJsonValue::Type::object)
        return std::unexpected(exactjson::typeMismatch(path, "object", json));
    ExactJsonObjectReader in(json, path);
    Metadata metadata;
    in.required("scope", metadata.scope);
    in.required("savedAt", metadata.savedAt);
    in.required("walkedAt", metadata.walkedAt);
    in.optional("fold", metadata.fold);
    const auto members = [&](const char *key, auto read) {
        if (in.error())
            return;
        const ExactJsonValue *object = json.member(QLatin1StringView(key));
        if (!object) {
            in.fail(DecodingError::keyNotFound(path, QLatin1StringView(key)));
            return;
        }
        if (object->type() != ExactJsonValue::Type::object) {
            in.fail(exactjson::typeMismatch(in.pathTo(key), "object", *object));
            return;
        }
        for (const auto &[name, value] : object->members()) {
            QStringList at = in.pathTo(key);
            at.append(name);
            if (std::optional<DecodingError> error = read(name, value, at)) {
                in.fail(std::move(*error));
                return;
            }
        }
    };
    members("eventIDs", [&](const QString &name, const ExactJsonValue &value, const QStringList &at) -> std::optional<DecodingError> {
        Decoded<quint64> id = exactjson::decode<quint64>(value, at);
        if (!id)
            return id.error();
        metadata.eventIDs.insert(name, *id);
        return std::nullopt;
    });
    members("volumeLogs", [&](const QString &name, const ExactJsonValue &value, const QStringList &at) -> std::optional<DecodingError> {
        Decoded<QString> identity = exactjson::decode<QString>(value, at);
        if (!identity)
            return identity.error();
        metadata.volumeLogs.insert(name, *identity);
        return std::nullopt;
    });
    return in.finish(std::move(metadata));
}

QString FileIndexFile::defaultURL()
{
    return platform::cacheDir() + QStringLiteral("/SearchIndex/") + QLatin1StringView(kFileName);
}

int FileIndexFile::currentFoldVersion()
{
    return int(QChar::currentUnicodeVersion());
}

QDateTime FileIndexFile::distantPast()
{
    constexpr qint64 referenceMSecs = 978307200000LL; // 2001-01-01 00:00:00 UTC
    return QDateTime::fromMSecsSinceEpoch(referenceMSecs - 63114076800LL * 1000, QTimeZone::utc());
}

quint64 FileIndexFile::checksum(QByteArrayView bytes)
{
    Checksum sum;
    sum.add(bytes.data(), std::size_t(bytes.size()));
    return sum.finish();
}

std::expected<void, PosixError> FileIndexFile::write(const FileIndex &index, const Metadata &metadata,
                                                     const QString &path)
{
    ExactJsonWriter json;
    json.write(metadata);
    if (json.failed())
        return std::unexpected(PosixError::fromErrno(EINVAL));

    const std::expected<int, PosixError> folder = openFolder(platform::deletingLastPathComponent(path));
    if (!folder)
        return std::unexpected(folder.error());
    const auto closeFolder = qScopeGuard([fd = *folder] { ::close(fd); });
    const std::optional<QByteArray> target = platform::nativePath(platform::lastPathComponent(path));
    if (!target)
        return std::unexpected(PosixError::fromErrno(EILSEQ));
    removeStaleTemporaries(*folder);

    // The temporary is locked for as long as it is written, so that another process's clean-up
    // knows it has a writer. One that such a clean-up removed between its making and the lock
    // has no name left to rename: another is made.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        temporary = '.' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + kTemporarySuffix;
        fd = ::openat(*folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return std::unexpected(PosixError::fromErrno(errno));
        struct stat status {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &status) != 0 || status.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return std::unexpected(PosixError::fromErrno(EAGAIN));
    bool closed = false;
    const auto fail = [&](int code) -> std::unexpected<PosixError> {
        if (!closed)
            ::close(fd);
        ::unlinkat(*folder, temporary.constData(), 0);
        return std::unexpected(PosixError::fromErrno(code));
    };

    SummingWriter out(fd);
    const QByteArray &text = json.text();
    bool ok = out.append(magic, 8) && out.appendWord(formatVersion) && out.appendWord(quint64(text.size()))
        && out.append(text.constData(), std::size_t(text.size()));
    ok = ok && out.appendColumn(index.parents.constData(), index.parents.size())
        && out.appendColumn(index.flags.constData(), index.flags.size())
        && out.appendColumn(index.sizes.constData(), index.sizes.size())
        && out.appendColumn(index.modified.constData(), index.modified.size())
        && out.appendColumn(index.foldedStart.constData(), index.foldedStart.size())
        && out.appendColumn(index.folded.constData(), index.folded.size())
        && out.appendColumn(index.capitals.constData(), index.capitals.size())
        && out.appendColumn(index.exoticRows.constData(), index.exoticRows.size())
        && out.appendColumn(index.exoticStart.constData(), index.exoticStart.size())
        && out.appendColumn(index.exoticNames.constData(), index.exoticNames.size());
    if (ok) {
        // The huge sizes by ascending row, straight from the map: it holds few entries.
        QList<FileIndex::Row> rows = index.hugeSizes.keys();
        std::sort(rows.begin(), rows.end());
        QList<qint64> sizes;
        sizes.reserve(rows.size());
        for (const FileIndex::Row row : rows)
            sizes.append(index.hugeSizes.value(row));
        ok = out.appendColumn(rows.constData(), rows.size()) && out.appendColumn(sizes.constData(), sizes.size())
            && out.appendChecksum();
    }
    if (!ok)
        return fail(out.error() ? out.error() : EIO);
    if (::fsync(fd) != 0)
        return fail(errno);
    closed = true;
    if (::close(fd) != 0)
        return fail(errno);
    if (::renameat(*folder, temporary.constData(), *folder, target->constData()) != 0)
        return fail(errno);
    ::fsync(*folder);
    return {};
}

std::expected<FileIndexFile::Contents, Failure> FileIndexFile::read(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::unexpected(Failure::unreadable);
    const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(Failure::unreadable);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 32)
        return std::unexpected(Failure::unreadable);
    const qint64 body = qint64(status.st_size) - kTrailer;
    const auto failed = [](BodyReader::Outcome outcome) {
        return std::unexpected(outcome == BodyReader::Outcome::unreadable ? Failure::unreadable : Failure::damaged);
    };

    BodyReader in(fd, body);
    char header[kHeader];
    if (const auto outcome = in.take(header, kHeader); outcome != BodyReader::Outcome::ok)
        return failed(outcome);
    if (std::memcmp(header, magic, 8) != 0 || qFromLittleEndian<quint64>(header + 8) != formatVersion)
        return std::unexpected(Failure::wrongFormat);
    char trailer[kTrailer];
    if (::pread(fd, trailer, sizeof trailer, off_t(body)) != qint64(sizeof trailer))
        return std::unexpected(Failure::unreadable);

    // What follows is read front to back and summed on the way; the sum is compared before
    // anything read is used.
    const quint64 metadataLength = qFromLittleEndian<quint64>(header + 16);
    if (metadataLength > quint64(body - kHeader))
        return std::unexpected(Failure::damaged);
    QByteArray json(qsizetype(metadataLength), Qt::Uninitialized);
    FileIndex::Columns columns;
    using Step = std::function<BodyReader::Outcome()>;
    const Step steps[] = {
        [&] { return in.take(json.data(), json.size()); }, [&] { return in.column(columns.parents); },
        [&] { return in.column(columns.flags); },          [&] { return in.column(columns.sizes); },
        [&] { return in.column(columns.modified); },       [&] { return in.column(columns.foldedStart); },
        [&] { return in.column(columns.folded); },         [&] { return in.column(columns.capitals); },
        [&] { return in.column(columns.exoticRows); },     [&] { return in.column(columns.exoticStart); },
        [&] { return in.column(columns.exoticNames); },    [&] { return in.column(columns.hugeRows); },
        [&] { return in.column(columns.hugeSizes); },      [&] { return in.rest(); },
    };
    for (const Step &step : steps) {
        if (const BodyReader::Outcome outcome = step(); outcome != BodyReader::Outcome::ok)
            return failed(outcome);
    }
    if (qFromLittleEndian<quint64>(trailer) != in.checksum())
        return std::unexpected(Failure::damaged);

    const Decoded<ExactJsonValue> parsed = ExactJsonValue::parse(json);
    if (!parsed)
        return std::unexpected(Failure::damaged);
    Decoded<Metadata> metadata = Metadata::readJson(*parsed, {});
    if (!metadata)
        return std::unexpected(Failure::damaged);
    std::optional<FileIndex> index = FileIndex::fromColumns(columns);
    if (!index)
        return std::unexpected(Failure::damaged);
    return Contents{std::move(*index), std::move(*metadata)};
}

} // namespace wf
