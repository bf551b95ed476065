/*
 * Answers questions about one file for the rules code: when it was last used, its text, its
 * download sources and comment, and which tokens mark it as done. A URL is first turned into a
 * local path and then into the native bytes that system calls take, and a URL with no such path
 * gives an empty answer or false. Done marks are kept in an extended attribute, and where the file
 * system answers ENOTSUP they go to a JSON-lines list keyed by file identity. Two pieces of state
 * outlive a call, the table of recent uses and the in-memory copy of that list, each behind its
 * own mutex.
 */
#include "rules/FileProbe.h"

#include "model/ExactJson.h"
#include "model/RecentlyUsedList.h"
#include "model/TagColorTitle.h"
#include "platform/ContentTypes.h"
#include "platform/ExtendedAttributes.h"
#include "platform/Paths.h"
#include "sidebar/RecentsCache.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringDecoder>
#include <QtCore/QTimeZone>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <mutex>

namespace wf {

namespace {

std::optional<QByteArray> nativeOf(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path ? platform::nativePath(*path) : std::nullopt;
}

// ---- The recently-used list ---------------------------------------------------------------

// The shared reader parses the list again only when the file changed; the table of last uses
// by canonical path is built again only when the reader handed back a new parse.
FileProbe::RecentUses readRecentUses()
{
    // This lock guards the two statics below it. They change together, so that `uses` is the table
    // built from `readFrom`.
    static std::mutex lock;
    static RecentlyUsedList::Bookmarks readFrom;
    static FileProbe::RecentUses uses;

    const RecentlyUsedList::Bookmarks bookmarks = RecentlyUsedList::read(RecentsCache::recentlyUsedFilePath());
    std::lock_guard guard(lock);
    if (!uses || bookmarks != readFrom) {
        // The table is built aside and then swapped in, so a caller still holding the previous one
        // keeps an unchanged table.
        auto parsed = std::make_shared<QHash<QString, QDateTime>>();
        for (const RecentlyUsedList::Bookmark &bookmark : *bookmarks) {
            const std::optional<QString> usedPath = platform::localPath(bookmark.url);
            if (usedPath && bookmark.lastUsed.isValid()) {
                // Several bookmarks can lead to one canonical path, for instance through a link,
                // and the latest use wins: 09:00 followed by 10:00 leaves 10:00, in either order.
                // A path seen for the first time starts with an invalid date, which the next test
                // replaces.
                QDateTime &known = (*parsed)[platform::canonicalPath(*usedPath)];
                if (!known.isValid() || known < bookmark.lastUsed)
                    known = bookmark.lastUsed;
            }
        }
        uses = std::move(parsed);
        readFrom = bookmarks;
    }
    return uses;
}

// ---- Text content -------------------------------------------------------------------------

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Takes the bytes as UTF-8 when they decode without an error, else as Latin-1, which gives every
// byte a character and so cannot fail. The bytes 63 61 66 E9 20 are broken UTF-8, because E9 needs
// continuation bytes after it, and come out as "café ".
QString decodedText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

// Reads what is left of `fd` when it is at most `limit` bytes; none when there is more.
std::optional<QByteArray> readAtMost(int fd, qint64 limit)
{
    // An empty file gives an empty array, which is not the same answer as none.
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt the read before a byte has arrived; that is no failure, so it is
        // tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
        // Exactly `limit` bytes still pass. The test runs after each block, so at most one buffer
        // is held beyond the limit.
        if (bytes.size() > limit)
            return std::nullopt;
    }
}

// The text of a PDF through pdftotext in a child process of its own group, never a shell and
// never a parser in this process, so that a damaged file can neither hang nor crash the app.
// The child reads the very file we opened (through our descriptor's /proc entry), so a name
// that is not UTF-8 or one swapped for a link since reaches it no differently.
std::optional<QString> pdfText(int fd)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProgram(program);
    // The final "-" sends the text to standard output, where the loop below collects it, so no
    // temporary file is needed.
    process.setArguments({QStringLiteral("-q"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("--"),
                          QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd), QStringLiteral("-")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before the program starts. The child becomes leader of a new group whose
    // id is its own pid, which is what lets the kill below address the group as -pid without
    // hitting the app's.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted())
        return std::nullopt;
    const qint64 pid = process.processId();
    QDeadlineTimer deadline(FileProbe::kPdfTimeoutMs);
    QByteArray output;
    bool failed = false;
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            failed = true;
            break;
        }
        // Waits in slices of at most 250 ms, so the deadline and the process state are looked at
        // again even when the child writes nothing. Draining the output on each turn also keeps
        // the child from blocking on a full pipe.
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 250)));
        output += process.readAllStandardOutput();
        if (output.size() > FileProbe::kMaxTextBytes) {
            failed = true;
            break;
        }
    }
    if (failed) {
        // The whole group: a wrapper script's children would otherwise run on. The child is
        // not reaped yet, so the group is still its own.
        ::kill(-pid_t(pid), SIGKILL);
        // Reaps the killed child, waiting at most five seconds, before `process` is destroyed.
        process.waitForFinished(5000);
        return std::nullopt;
    }
    // The child may have written its last output just before the loop saw it end. This final drain
    // can pass the size limit, so the limit is tested once more below.
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || output.size() > FileProbe::kMaxTextBytes)
        return std::nullopt;
    return QString::fromUtf8(output);
}

// ---- The done-mark fallback list ----------------------------------------------------------

struct FileKey {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 born = 0; // birth time, else modification time, in nanoseconds
    friend bool operator==(const FileKey &, const FileKey &) = default;
};

size_t qHash(const FileKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.device, key.inode, key.born);
}

std::optional<FileKey> keyOf(const QByteArray &native)
{
    // A link is identified as itself, not as its target, and asking does not trigger an automount.
    struct statx st {};
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO | STATX_BTIME | STATX_MTIME, &st) != 0)
        return std::nullopt;
    // Not every file system records a birth time, and the mask says whether this one did. With the
    // modification time in its place, the key changes when the file's content is written.
    const statx_timestamp &time = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
    // Seconds and nanoseconds become one number: 5 s and 7 ns give 5,000,000,007.
    return FileKey{quint64(makedev(st.stx_dev_major, st.stx_dev_minor)), quint64(st.stx_ino),
                   qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec};
}

// Past this size an append tries to trim the list. Trimming goes by lines, so a large file with no
// more than the kept number of lines stays as it is.
constexpr qint64 kFallbackTrimBytes = 10 * 1024 * 1024;
constexpr qsizetype kFallbackKeptLines = 50'000;

// The done marks of files whose file system takes no extended attributes, one JSON object per line
// with the newest last. The mutex orders the threads of this process, while the ".lock" file
// orders appends and trims between processes. Readers take no file lock: a trim replaces the list
// by a rename, so they open either the old file or the new one.
class FallbackList
{
public:
    static FallbackList &shared()
    {
        static FallbackList list;
        return list;
    }

    QStringList tokens(const FileKey &key)
    {
        std::lock_guard guard(m_lock);
        refresh();
        return m_tokens.value(key);
    }

    // Adds one line to the list and, if that made the file too large, trims it. It does not look
    // for the token first; a repeated line is harmless, since refresh() keeps each token once per
    // key. False means that the line was not written in full.
    bool append(const FileKey &key, const QString &token)
    {
        std::lock_guard guard(m_lock);
        // The token is free text and goes through the JSON writer to be quoted and escaped; the
        // other fields are plain integers. An escaped newline keeps the record on one line, which
        // the reader depends on when it splits.
        const QByteArray line = "{\"dev\":" + QByteArray::number(key.device) + ",\"ino\":" + QByteArray::number(key.inode)
                              + ",\"born\":" + QByteArray::number(key.born) + ",\"token\":" + compactJsonText(QJsonValue(token)) + "}\n";
        const std::optional<QByteArray> path = platform::nativePath(FileProbe::fallbackListPath());
        const std::optional<QByteArray> lockPath = platform::nativePath(FileProbe::fallbackListPath() + QStringLiteral(".lock"));
        if (!path || !lockPath)
            return false;
        // The lock sits on a file of its own because a trim replaces the list itself: a lock on
        // the list would stay with the old inode, and later openers would not meet it.
        FileDescriptor lockFile{::open(lockPath->constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
        if (lockFile.fd < 0)
            return false;
        // Appenders share the lock; the one who trims takes it alone, so no line lands in a
        // file that is being replaced.
        ::flock(lockFile.fd, LOCK_SH);
        qint64 size = 0;
        {
            // O_APPEND puts each write at the current end, so appenders sharing the lock do not
            // overwrite one another. The line goes out in a single call.
            FileDescriptor file{::open(path->constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)};
            if (file.fd < 0 || ::write(file.fd, line.constData(), size_t(line.size())) != line.size())
                return false;
            struct stat st {};
            if (::fstat(file.fd, &st) == 0)
                size = st.st_size;
        }
        ::flock(lockFile.fd, LOCK_UN);
        // The shared lock is released before the exclusive one is asked for, so another process
        // may trim in between. That does no harm, as trim() reads the file afresh and returns when
        // few enough lines are left.
        if (size > kFallbackTrimBytes) {
            ::flock(lockFile.fd, LOCK_EX);
            trim(*path);
            ::flock(lockFile.fd, LOCK_UN);
        }
        // `m_size` is not moved along, so the next refresh() finds a different size and reads the
        // file, lines of other processes included.
        m_tokens[key].append(token);
        return true;
    }

private:
    // Reads the list again when its size changed (another process appended or trimmed it).
    void refresh()
    {
        const std::optional<QByteArray> path = platform::nativePath(FileProbe::fallbackListPath());
        struct stat st {};
        if (!path || ::stat(path->constData(), &st) != 0) {
            m_tokens.clear();
            // No real file has size -1, so the list is read as soon as it exists again.
            m_size = -1;
            return;
        }
        if (st.st_size == m_size)
            return;
        m_tokens.clear();
        FileDescriptor file{::open(path->constData(), O_RDONLY | O_CLOEXEC)};
        const std::optional<QByteArray> bytes = file.fd < 0 ? std::nullopt : readAtMost(file.fd, 4 * kFallbackTrimBytes);
        // This is the size from before the file was opened. If another process appends meanwhile,
        // the next call sees a larger size and reads again, so no line is missed.
        m_size = st.st_size;
        if (!bytes)
            return;
        for (const QByteArray &line : bytes->split('\n')) {
            // An empty piece, such as the one after the last newline, or a damaged line is skipped
            // without losing the rest.
            const Decoded<ExactJsonValue> json = ExactJsonValue::parse(line);
            if (!json || json->type() != ExactJsonValue::Type::object)
                continue;
            const ExactJsonValue *device = json->member(u"dev");
            const ExactJsonValue *inode = json->member(u"ino");
            const ExactJsonValue *born = json->member(u"born");
            const ExactJsonValue *token = json->member(u"token");
            if (!device || !inode || !born || !token)
                continue;
            // The numbers are decoded as 64-bit integers because a double is exact only up to
            // 2^53, about 9.0e15, while a birth time in late 2023 is about 1.7e18 ns. A rounded
            // key would not match the one from keyOf().
            const Decoded<quint64> d = exactjson::decode<quint64>(*device, {});
            const Decoded<quint64> i = exactjson::decode<quint64>(*inode, {});
            const Decoded<qint64> b = exactjson::decode<qint64>(*born, {});
            const Decoded<QString> t = exactjson::decode<QString>(*token, {});
            if (d && i && b && t) {
                QStringList &tokens = m_tokens[FileKey{*d, *i, *b}];
                if (!tokens.contains(*t))
                    tokens.append(*t);
            }
        }
    }

    // Keeps the newest lines; the lock is held alone.
    void trim(const QByteArray &path)
    {
        FileDescriptor file{::open(path.constData(), O_RDONLY | O_CLOEXEC)};
        const std::optional<QByteArray> bytes = file.fd < 0 ? std::nullopt : readAtMost(file.fd, 4 * kFallbackTrimBytes);
        if (!bytes)
            return;
        QList<QByteArray> lines = bytes->split('\n');
        lines.removeIf([](const QByteArray &line) { return line.isEmpty(); });
        if (lines.size() <= kFallbackKeptLines)
            return;
        QByteArray kept;
        // Lines are appended, so the oldest stand first: of 50,003 lines the loop starts at index
        // 3 and drops the first three.
        for (qsizetype i = lines.size() - kFallbackKeptLines; i < lines.size(); ++i)
            kept += lines.at(i) + '\n';
        // The temporary file lies in the same directory, so the rename stays within one file
        // system and replaces the list in one step. It is synced first, so that the new name does
        // not come to stand for data not yet on the disk. On a failure the list is left untouched.
        const QByteArray temporary = path + ".trim";
        FileDescriptor out{::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
        if (out.fd < 0 || ::write(out.fd, kept.constData(), size_t(kept.size())) != kept.size() || ::fsync(out.fd) != 0) {
            ::unlink(temporary.constData());
            return;
        }
        ::rename(temporary.constData(), path.constData());
        // Forces the next refresh() to read, even if the new file should happen to have the size
        // last seen.
        m_size = -1;
    }

    // Guards the two fields below; trim() and refresh() expect it to be held already.
    std::mutex m_lock;
    // Size of the list when it was last read, or -1 to have it read again.
    qint64 m_size = -1;
    QHash<FileKey, QStringList> m_tokens;
};

// Splits a stored value at its newlines and keeps the first of equal tokens: "a", an empty line,
// "b", "a" gives a and b. A value that is not UTF-8 gives no tokens.
QStringList tokensOf(const QByteArray &value)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(value);
    if (utf8.hasError())
        return {};
    QStringList tokens = text.split(u'\n', Qt::SkipEmptyParts);
    tokens.removeDuplicates();
    return tokens;
}

} // namespace

// A name equal to a colour's raw value, in whatever letter case, gets that colour's title; other
// names come back as they are.
QString FileProbe::tagDisplayName(const QString &name)
{
    for (const TagColor color : allCases<TagColor>()) {
        if (name.compare(rawValue(color), Qt::CaseInsensitive) == 0)
            return tagColorTitle(color);
    }
    return name;
}

FileProbe::RecentUses FileProbe::recentUses()
{
    return readRecentUses();
}

std::optional<QDateTime> FileProbe::lastUsedDate(const QUrl &url)
{
    // Looks the table up anew for this one file. A caller with many files can fetch recentUses()
    // once and hand it to the other overload.
    return lastUsedDate(url, recentUses());
}

std::optional<QDateTime> FileProbe::lastUsedDate(const QUrl &url, const RecentUses &uses)
{
    // localPath() answers the canonical path, the list's key.
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return std::nullopt;
    // The recently-used list goes before the access time, which answers for files the list does
    // not hold or when there is no table.
    if (uses) {
        if (const auto found = uses->constFind(*path); found != uses->cend())
            return *found;
    }
    const std::optional<QByteArray> native = platform::nativePath(*path);
    struct statx st {};
    if (!native || ::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_ATIME, &st) != 0
        || !(st.stx_mask & STATX_ATIME))
        return std::nullopt;
    // Nanoseconds are cut down to whole milliseconds: 12 s and 345,678,901 ns give 12,345 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(st.stx_atime.tv_sec) * 1000 + st.stx_atime.tv_nsec / 1'000'000, Qt::UTC);
}

std::optional<QString> FileProbe::textContent(const QUrl &url, std::optional<qint64> size)
{
    // A known size merely saves opening the file; the decision rests on fstat() of the opened
    // descriptor below.
    if (size && *size > kMaxTextBytes)
        return std::nullopt;
    const std::optional<QByteArray> native = nativeOf(url);
    if (!native)
        return std::nullopt;
    // Not through a link, and without waiting for a FIFO's writer; anything that is not a
    // regular file is left before a byte is read.
    FileDescriptor file{::open(native->constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxTextBytes)
        return std::nullopt;
    // O_NONBLOCK was needed just for the open. It is cleared once the file is known to be regular,
    // so that the reads that follow are ordinary blocking ones.
    const int flags = ::fcntl(file.fd, F_GETFL);
    ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);

    // The type comes from the name alone, not from the content.
    const QString name = platform::lastPathComponent(platform::pathFromNative(*native));
    const std::optional<QString> type = platform::ContentTypes::typeForFileName(name);
    if (type && platform::ContentTypes::isPDF(*type))
        return pdfText(file.fd);
    // A name with no known type is not turned away here: the file is read and decoded as text.
    if (type && !platform::ContentTypes::isText(*type) && !platform::ContentTypes::isSourceCode(*type))
        return std::nullopt;
    // The size read above may be stale: a file that grew past the limit is given up on.
    const std::optional<QByteArray> bytes = readAtMost(file.fd, kMaxTextBytes);
    return bytes ? std::optional<QString>(decodedText(*bytes)) : std::nullopt;
}

std::optional<QByteArray> FileProbe::extendedAttribute(const QByteArray &name, const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    const std::expected<QByteArray, int> value = platform::ExtendedAttributes::shared().value(*native, name);
    // An attribute that is present but empty counts as absent, so callers need not tell the two
    // apart.
    if (!value || value->isEmpty())
        return std::nullopt;
    return *value;
}

bool FileProbe::setExtendedAttribute(const QByteArray &name, const QByteArray &bytes, const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    return native && platform::ExtendedAttributes::shared().setValue(*native, name, bytes).has_value();
}

QStringList FileProbe::downloadSources(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return {};
    QStringList sources;
    // The list has at most two entries, the origin before the referrer; an absent attribute leaves
    // no gap.
    for (const char *attribute : {kOriginAttribute, kReferrerAttribute}) {
        if (const std::optional<QByteArray> value = extendedAttribute(attribute, *path))
            sources.append(QString::fromUtf8(*value));
    }
    return sources;
}

std::optional<QString> FileProbe::comment(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> value = path ? extendedAttribute(kCommentAttribute, *path) : std::nullopt;
    return value ? std::optional<QString>(QString::fromUtf8(*value)) : std::nullopt;
}

QStringList FileProbe::doneMarks(const QUrl &url)
{
    const std::optional<QByteArray> native = nativeOf(url);
    if (!native)
        return {};
    const std::expected<QByteArray, int> value = platform::ExtendedAttributes::shared().value(*native, kDoneAttribute);
    if (value)
        return tokensOf(*value);
    // Only ENOTSUP leads to the list. Other errors, a missing attribute among them, mean no marks.
    // markDone() chooses by the same error, so marks it put in the list for that reason are found
    // here.
    if (value.error() == ENOTSUP) {
        if (const std::optional<FileKey> key = keyOf(*native))
            return FallbackList::shared().tokens(*key);
    }
    return {};
}

bool FileProbe::markDone(const QUrl &url, const QString &token)
{
    const std::optional<QByteArray> native = nativeOf(url);
    // Tokens are stored one per line, so one with a newline would be read back as two, and an
    // empty one would be dropped by tokensOf().
    if (!native || token.isEmpty() || token.contains(u'\n'))
        return false;
    platform::ExtendedAttributes &attributes = platform::ExtendedAttributes::shared();
    const std::expected<QByteArray, int> value = attributes.value(*native, kDoneAttribute);
    if (!value && value.error() == ENOTSUP) {
        const std::optional<FileKey> key = keyOf(*native);
        if (!key)
            return false;
        // A token already listed counts as success and adds no line. tokens() and append() each
        // take the mutex, which is not recursive, so they run one after the other, never nested.
        return FallbackList::shared().tokens(*key).contains(token) || FallbackList::shared().append(*key, token);
    }
    QStringList tokens = value ? tokensOf(*value) : QStringList();
    // Marking twice is a success and leaves the attribute unwritten.
    if (tokens.contains(token))
        return true;
    tokens.append(token);
    const std::expected<void, int> written = attributes.setValue(*native, kDoneAttribute, tokens.join(u'\n').toUtf8());
    if (!written && written.error() == ENOTSUP) {
        const std::optional<FileKey> key = keyOf(*native);
        return key && FallbackList::shared().append(*key, token);
    }
    return written.has_value();
}

QString FileProbe::fallbackListPath()
{
    // The names of the lock file and of the trim's temporary file are made from this path by
    // adding a suffix, so they lie beside the list.
    return platform::dataDir() + QStringLiteral("/RulesDone.jsonl");
}

} // namespace wf
