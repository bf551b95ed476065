// Lists a 100,000-entry folder (dot-files left out, as ls does) with the folder reader and times `ls -lU` on the same folder in
// the same run; prints both and their ratio (target: at most 1.5). Then lists it once more under
// strace and prints the system-call counts: no read of any file's contents, one llistxattr per
// child, lgetxattr only for the tagged children.
//
//   bench/bench_folder_listing [entries]      (the folder is made once, under the build tree)

#include "model/FileItemReader.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 5;

// Every hundredth file carries tags; every fiftieth entry is a folder.
bool isTagged(int i) { return i % 100 == 7; }
bool isFolder(int i) { return i % 50 == 3; }

QString makeFolder(int entries)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/listing-%1").arg(entries);
    const QString marker = dir + QStringLiteral("/.complete");
    if (QFile::exists(marker))
        return dir;
    std::printf("making %d entries in %s …\n", entries, qPrintable(dir));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    static const char *const extensions[] = {".txt", ".jpg", ".pdf", ".cpp", ".mp4", "", ".tar.gz", ".json"};
    int tagged = 0;
    for (int i = 0; i < entries; ++i) {
        const QByteArray path = QStringLiteral("%1/entry-%2%3").arg(dir).arg(i, 6, 10, QLatin1Char('0'))
                                    .arg(QLatin1String(isFolder(i) ? "" : extensions[i % 8])).toUtf8();
        if (isFolder(i)) {
            ::mkdir(path.constData(), 0755);
            continue;
        }
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)::write(fd, "data", 4);
            ::close(fd);
        }
        if (isTagged(i) && ::setxattr(path.constData(), "user.xdg.tags", "Work,Red", 8, 0) == 0)
            ++tagged;
    }
    if (tagged == 0)
        std::printf("note: this file system keeps no user attributes, so nothing is tagged\n");
    QFile(marker).open(QIODevice::WriteOnly);
    return dir;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeListing(const QString &dir, qsizetype &count)
{
    QElapsedTimer timer;
    timer.start();
    QFuture<wf::FileItemReader::Listing> future = wf::FileItemReader::listFolder(QUrl::fromLocalFile(dir), false, false);
    future.waitForFinished();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    count = future.result() ? future.result()->size() : -1;
    return ms;
}

double timeLs(const QString &dir)
{
    QProcess ls;
    ls.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    ls.start(QStringLiteral("ls"), {QStringLiteral("-lU"), dir});
    ls.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e6;
}

QByteArray runUnderStrace(const QStringList &straceArgs, const QString &dir, const QString &out)
{
    QProcess strace;
    QStringList args = straceArgs;
    args << QStringLiteral("-o") << out << QCoreApplication::applicationFilePath() << QStringLiteral("--list-once") << dir;
    strace.start(QStringLiteral("strace"), args);
    strace.waitForFinished(-1);
    QFile file(out);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void straceCounts(const QString &dir, qsizetype children, int tagged)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty()) {
        std::printf("strace is not installed: no system-call counts\n");
        return;
    }
    const QString out = QDir::tempPath() + QStringLiteral("/wf-bench-strace-%1").arg(::getpid());
    const QByteArray summary = runUnderStrace({QStringLiteral("-c"), QStringLiteral("-f")}, dir, out);
    std::printf("\nstrace -c -f of one listing:\n%s\n", summary.constData());

    // With -y every descriptor shows its path: a read of a descriptor inside the folder would
    // be a read of a file's contents.
    const QByteArray trace = runUnderStrace({QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-e"),
                                             QStringLiteral("trace=read,pread64,readv,llistxattr,lgetxattr,listxattr,getxattr")},
                                            dir, out);
    QFile::remove(out);
    const QByteArray inside = dir.toUtf8() + '/';
    int contentReads = 0, lists = 0, gets = 0, otherXattr = 0;
    for (const QByteArray &line : trace.split('\n')) {
        if (!line.contains(inside))
            continue;
        if (line.contains(" read(") || line.contains(" pread64(") || line.contains(" readv("))
            ++contentReads;
        else if (line.contains(" llistxattr("))
            ++lists;
        else if (line.contains(" lgetxattr("))
            ++gets;
        else if (line.contains("xattr("))
            ++otherXattr;
    }
    std::printf("reads of file contents:  %d (expected 0)%s\n", contentReads, contentReads == 0 ? "" : "  ✗");
    std::printf("llistxattr calls:        %d (expected %lld, one per child)%s\n", lists, qlonglong(children),
                lists == children ? "" : "  ✗");
    std::printf("lgetxattr calls:         %d (expected %d, the tagged children)%s\n", gets, tagged, gets == tagged ? "" : "  ✗");
    std::printf("other attribute calls:   %d (expected 0)\n", otherXattr);
}

int taggedCount(const QString &dir)
{
    int tagged = 0;
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        char value[64];
        if (::lgetxattr((dir + u'/' + name).toUtf8().constData(), "user.xdg.tags", value, sizeof value) > 0)
            ++tagged;
    }
    return tagged;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--list-once") {
        qsizetype count = 0;
        timeListing(args[2], count);
        return count >= 0 ? 0 : 1;
    }
    const int entries = args.size() > 1 ? args[1].toInt() : 100000;
    const QString dir = makeFolder(entries);

    qsizetype count = 0;
    timeListing(dir, count); // warm the caches for both sides
    timeLs(dir);
    std::vector<double> listing, ls;
    for (int i = 0; i < kRuns; ++i) {
        listing.push_back(timeListing(dir, count));
        ls.push_back(timeLs(dir));
    }
    const double ours = median(listing), theirs = median(ls);
    std::printf("entries listed:          %lld\n", qlonglong(count));
    std::printf("listFolder (median of %d): %8.1f ms\n", kRuns, ours);
    std::printf("ls -lU     (median of %d): %8.1f ms\n", kRuns, theirs);
    std::printf("ratio:                   %8.2f (target at most 1.5)%s\n", ours / theirs, ours / theirs <= 1.5 ? "" : "  ✗");

    straceCounts(dir, count, taggedCount(dir));
    return 0;
}
