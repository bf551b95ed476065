/*
 * Recognises damage in an SQLite database, sets its bytes aside and names scratch databases. On
 * damage a caller goes from the result code to a copy of the file and its log, and removes the
 * original last. File names are matched exactly and links are not followed, so only files of the
 * expected form are touched. The functions share no state but the folder contents, which they read
 * afresh on each call.
 */
#include "DatabaseFiles.h"

#include "Log.h"
#include "Paths.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace wf::platform {

namespace {

constexpr int kMaxKeptCopies = 5;
constexpr qint64 kScratchMaxAgeSeconds = 3600;

// Copies `from` to `to`, a name that must be new (no link followed); a failed copy removes
// what it created.
bool copyToNewFile(const QString &from, const QString &to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    const QByteArray target = QFile::encodeName(to);
    // O_EXCL refuses a name that exists, a dangling link included. `out` is then negative, the
    // loop is skipped, and the file already there is neither written nor unlinked below.
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            // A short write is normal: `done` moves on and the rest of the buffer goes out in the
            // next round.
            ok = w > 0;
            done += w;
        }
    }
    ::close(in);
    // Some file systems report a write error only at close, so a failed close counts as a failed
    // copy.
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    if (!ok && out >= 0)
        ::unlink(target.constData());
    return ok;
}

// The first free one of "<file>.unreadable", ".unreadable.2" … ".unreadable.5"; when all are
// taken, the oldest copy is removed for it.
QString nextKeptName(const QString &path)
{
    const auto nameAt = [&](int i) {
        return path + QStringLiteral(".unreadable") + (i == 1 ? QString() : QStringLiteral(".%1").arg(i));
    };
    QString oldest;
    timespec oldestTime{};
    for (int i = 1; i <= kMaxKeptCopies; ++i) {
        const QString name = nameAt(i);
        struct stat st {};
        // lstat() sees a link itself, so a dangling one counts as taken, just as O_EXCL treats it
        // when the copy is made.
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
            return name;
        const timespec time = st.st_mtim;
        if (oldest.isEmpty() || time.tv_sec < oldestTime.tv_sec
            || (time.tv_sec == oldestTime.tv_sec && time.tv_nsec < oldestTime.tv_nsec)) {
            oldest = name;
            oldestTime = time;
        }
    }
    // The companions go too, because the log of the new copy needs its own name to be free.
    removeDatabaseFiles(oldest);
    qCWarning(lcPlatform, "%d damaged copies of %s are kept already; removed the oldest, %s", kMaxKeptCopies,
              qUtf8Printable(path), qUtf8Printable(oldest));
    return oldest;
}

} // namespace

bool isDatabaseDamage(int sqliteResult)
{
    // The low byte of an extended code is the primary one: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primary = sqliteResult & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

QString keepDamagedDatabase(const QString &path)
{
    const QString keep = nextKeptName(path);
    if (!copyToNewFile(path, keep))
        return {};
    const QString log = path + QStringLiteral("-wal");
    // A missing log has size 0 here and is skipped. A log that cannot be copied costs only a
    // warning: the database copy still counts as kept.
    if (QFileInfo(log).size() > 0 && !copyToNewFile(log, keep + QStringLiteral("-wal")))
        qCWarning(lcPlatform, "could not keep the write-ahead log of the damaged database beside %s", qUtf8Printable(keep));
    qCWarning(lcPlatform, "%s is damaged; kept its bytes as %s", qUtf8Printable(path), qUtf8Printable(keep));
    return keep;
}

void removeDatabaseFiles(const QString &path)
{
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        ::unlink(QFile::encodeName(file).constData());
}

bool isScratchDatabaseName(const QString &name, const QString &prefix)
{
    static const QRegularExpression tail(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.sqlite(-wal|-shm)?$"));
    return name.startsWith(prefix) && tail.match(QStringView(name).mid(prefix.size())).hasMatch();
}

QString makeScratchDatabasePath(const QString &prefix)
{
    const QString dir = scratchDir();
    if (dir.isEmpty())
        return {};

    // The folder is ours and private, yet the clean-up still removes only regular files we
    // own under the exact names we give: a link, a folder or a person's file that happens to
    // share the prefix is none of its business.
    const qint64 now = std::time(nullptr);
    if (DIR *listing = ::opendir(QFile::encodeName(dir).constData())) {
        const int fd = ::dirfd(listing);
        while (const dirent *item = ::readdir(listing)) {
            if (!isScratchDatabaseName(QFile::decodeName(item->d_name), prefix))
                continue;
            struct stat st {};
            if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // A file exactly 3600 seconds old stays; at 3601 it goes.
            if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > kScratchMaxAgeSeconds)
                ::unlinkat(fd, item->d_name, 0);
        }
        ::closedir(listing);
    }
    // Only a name is made here, no file. The upper case is what isScratchDatabaseName() needs to
    // find the file again at a later clean-up.
    return dir + QLatin1Char('/') + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".sqlite");
}

} // namespace wf::platform
