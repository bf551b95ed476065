// Asks FileIcons::icon(for:) for every item of a 10,000-file folder of mixed types, cold (caches
// emptied, application lookup reread) and then warm, and in the same run lists the same folder
// with `gio list -a standard::icon,standard::content-type`; prints the times and the cold ratio.
// Targets: warm under 50 ms; cold at most 1.0 × gio list. Then declares the folder a cifs share
// in a mount-table fixture and asks again under strace: no status read of anything inside it.
//
// The path cache keeps at most 5000 icons, the first stored leaving first, so a second pass over
// 10,000 items in order finds none of them kept: each is made again (one status read, the type
// and application caches warm). The run therefore also times the warm pass over the 5000 items
// that are kept, which is what a view showing part of such a folder meets.
//
//   bench/bench_file_icons [files]      (the folder is made once, under the build tree)

#include "model/FileItem.h"
#include "model/FileItemReader.h"
#include "model/icons/FileIcons.h"
#include "model/MountTable.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 5;

QString makeFolder(int files)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/icons-%1").arg(files);
    const QString marker = dir + QStringLiteral("/.complete");
    if (QFile::exists(marker))
        return dir;
    std::printf("making %d files in %s …\n", files, qPrintable(dir));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    static const char *const extensions[] = {".txt", ".png", ".pdf", ".c", ".mp3", ".odt", "", ".tar.gz",
                                             ".json", ".html", ".py", ".jpg", ".svg", ".md", ".zip", ".xyz"};
    for (int i = 0; i < files; ++i) {
        const QByteArray path = QStringLiteral("%1/file-%2%3").arg(dir).arg(i, 5, 10, QLatin1Char('0'))
                                    .arg(QLatin1String(extensions[i % 16])).toUtf8();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)::write(fd, "data\n", 5);
            ::close(fd);
        }
    }
    QFile(marker).open(QIODevice::WriteOnly);
    return dir;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeIcons(const QList<wf::FileItem> &items, bool cold, qsizetype from = 0)
{
    if (cold) {
        wf::FileIcons::clearAll();
        wf::platform::MimeApplications::shared().reload();
    }
    QElapsedTimer timer;
    timer.start();
    int nulls = 0;
    for (qsizetype i = from; i < items.size(); ++i)
        nulls += wf::FileIcons::icon(items[i]).isNull() ? 1 : 0;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (nulls > 0)
        std::printf("note: %d items got no icon\n", nulls);
    return ms;
}

double timeGio(const QString &dir)
{
    QProcess gio;
    gio.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    gio.start(QStringLiteral("gio"), {QStringLiteral("list"), QStringLiteral("-a"),
                                      QStringLiteral("standard::icon,standard::content-type"), dir});
    gio.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e6;
}

// The items of a folder from their names alone (readdir, no status read), as a share's
// listing hands them over.
QList<wf::FileItem> itemsByName(const QString &dir)
{
    QList<wf::FileItem> items;
    DIR *d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return items;
    while (const dirent *entry = ::readdir(d)) {
        if (entry->d_name[0] == '.')
            continue;
        items.append(wf::FileItem::placeholderFor(wf::platform::fileUrl(dir + u'/' + QFile::decodeName(entry->d_name))));
    }
    ::closedir(d);
    return items;
}

// Child mode: the folder declared a cifs share, every item asked for once.
int iconsOnShare(const QString &dir)
{
    const QString fixture = QDir::tempPath() + QStringLiteral("/wf-bench-mountinfo-%1").arg(::getpid());
    QFile file(fixture);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("100 1 0:100 / %1 rw - cifs //nas/share rw\n").arg(dir).toUtf8());
    file.close();
    wf::MountTable table(fixture);
    wf::MountTable::setShared(&table);
    const QList<wf::FileItem> items = itemsByName(dir);
    std::fprintf(stderr, "@@ asking %lld items\n", qlonglong(items.size()));
    for (const wf::FileItem &item : items)
        (void)wf::FileIcons::icon(item);
    std::fprintf(stderr, "@@ done\n");
    wf::MountTable::setShared(nullptr);
    QFile::remove(fixture);
    return 0;
}

void statusReadsOnShare(const QString &dir)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty()) {
        std::printf("strace is not installed: no system-call count on the share\n");
        return;
    }
    const QString out = QDir::tempPath() + QStringLiteral("/wf-bench-strace-%1").arg(::getpid());
    QProcess strace;
    strace.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-e"),
                                            QStringLiteral("trace=statx,newfstatat,stat,lstat,access,faccessat,faccessat2,openat,getxattr,"
                                                           "lgetxattr,listxattr,llistxattr"),
                                            QStringLiteral("-o"), out, QCoreApplication::applicationFilePath(),
                                            QStringLiteral("--icons-on-share"), dir});
    strace.waitForFinished(-1);
    QFile file(out);
    const QByteArray trace = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    QFile::remove(out);
    // The child opens the folder itself to read its names: without that line it did not run.
    if (strace.exitCode() != 0 || !trace.contains('"' + dir.toUtf8() + '"')) {
        std::printf("the traced run failed (strace exit %d): %s\n", strace.exitCode(),
                    strace.readAllStandardError().left(300).constData());
        return;
    }
    const QByteArray inside = '"' + dir.toUtf8() + '/';
    int stats = 0, opens = 0, xattrs = 0;
    for (const QByteArray &line : trace.split('\n')) {
        if (!line.contains(inside))
            continue;
        if (line.contains("xattr("))
            ++xattrs;
        else if (line.contains("openat("))
            ++opens;
        else
            ++stats;
    }
    std::printf("\non a share declared by a mount-table fixture, icon(for:) of every item:\n");
    std::printf("status reads inside it:  %d (expected 0)%s\n", stats, stats == 0 ? "" : "  ✗");
    std::printf("opens inside it:         %d (expected 0)%s\n", opens, opens == 0 ? "" : "  ✗");
    std::printf("attribute calls:         %d (expected 0)%s\n", xattrs, xattrs == 0 ? "" : "  ✗");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--icons-on-share")
        return iconsOnShare(args[2]);
    const int files = args.size() > 1 ? args[1].toInt() : 10000;
    const QString dir = makeFolder(files);

    const auto listing = wf::FileItemReader::listFolderNow(QUrl::fromLocalFile(dir), false, false);
    if (!listing) {
        std::printf("cannot list %s\n", qPrintable(dir));
        return 1;
    }
    const QList<wf::FileItem> &items = *listing;

    const bool haveGio = !QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty();
    timeIcons(items, true); // the theme index and the page cache, for both sides
    if (haveGio)
        timeGio(dir);
    const qsizetype keptFrom = std::max<qsizetype>(0, items.size() - wf::FileIcons::kPathIconLimit);
    std::vector<double> cold, warm, kept, gio;
    for (int i = 0; i < kRuns; ++i) {
        cold.push_back(timeIcons(items, true));
        warm.push_back(timeIcons(items, false));
        kept.push_back(timeIcons(items, false, keptFrom));
        if (haveGio)
            gio.push_back(timeGio(dir));
    }
    std::printf("items:                         %lld\n", qlonglong(items.size()));
    std::printf("icon(for:) cold   (median of %d): %8.1f ms\n", kRuns, median(cold));
    std::printf("icon(for:) warm   (median of %d): %8.1f ms (target under 50)%s\n", kRuns, median(warm),
                median(warm) < 50 ? "" : "  ✗ (more items than the path cache keeps)");
    std::printf("  of which kept   (median of %d): %8.1f ms for the last %lld items, all found in the path cache\n",
                kRuns, median(kept), qlonglong(items.size() - keptFrom));
    if (haveGio) {
        const double ratio = median(cold) / median(gio);
        std::printf("gio list          (median of %d): %8.1f ms\n", kRuns, median(gio));
        std::printf("cold ratio:                    %8.2f (target at most 1.0)%s\n", ratio, ratio <= 1.0 ? "" : "  ✗");
    } else {
        std::printf("gio is not installed (libglib2.0-bin): no comparison\n");
    }
    statusReadsOnShare(dir);
    return 0;
}
