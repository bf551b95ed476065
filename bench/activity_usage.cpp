// What the Activity tab of Get Info costs, against peer tools doing the same work in the
// same run:
//
// - the folder survey (FolderUsage) of a generated tree, against
//   `find DIR -type f -newermt START -printf '%TY-%Tm-%Td\n'` over the same tree;
// - one poll of the recently-used list (RecentlyUsedList::read) of a generated 10 MB file,
//   unchanged since the last poll (one stat) and just changed (a parse), against
//   `xmllint --stream --noout` of that file.
//
//   bench/bench_activity_usage [files]      (default 200,000; made under the build tree)
//
// FolderUsage stops after FolderUsage::kMaxWalkEntries entries; past that, find walks more
// of the tree than the survey does, and the line says so: run it with 95000 as well for the
// same work on both sides.

#include "model/RecentlyUsedList.h"
#include "model/icons/FolderUsage.h"

#include "BenchTiming.h"
#include "support/RecentlyUsedFiles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 5;
constexpr int kFilesPerFolder = 1000;

/// `files` empty files in folders of kFilesPerFolder, one in seven modified within the week.
bool makeTree(const QString &root, int files, const QDateTime &now)
{
    if (QFileInfo::exists(root + QStringLiteral("/.complete-%1").arg(files)))
        return true;
    QDir(root).removeRecursively();
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/folder-%1").arg(i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0 && !QDir().mkpath(folder))
            return false;
        const QByteArray path = (folder + QStringLiteral("/file-%1.txt").arg(i)).toUtf8();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const qint64 age = i % 7 == 0 ? (i % 6) * 86400 + 3600 : 30 * 86400 + i;
        const timespec times[2] = {{now.toSecsSinceEpoch() - age, 0}, {now.toSecsSinceEpoch() - age, 0}};
        ::futimens(fd, times);
        ::close(fd);
    }
    QFile marker(root + QStringLiteral("/.complete-%1").arg(files));
    return marker.open(QIODevice::WriteOnly);
}

/// A GTK-format recently-used list of about 10 MB.
bool makeRecentlyUsed(const QString &path)
{
    QList<wf::test::RecentBookmark> bookmarks;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1760000000, Qt::UTC);
    for (int i = 0; i < 18000; ++i)
        bookmarks.append({QStringLiteral("/home/someone/Documents/project %1/notes-%2.txt").arg(i % 97).arg(i),
                          start.addSecs(i * 37)});
    return wf::test::writeRecentlyUsed(path, wf::test::recentlyUsedXbel(bookmarks));
}

void setModified(const QString &path, qint64 seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.toUtf8().constData(), times, 0);
}

} // namespace

int main(int argc, char **argv)
{
    // The survey reads the recently-used list of the data folder: this run's own, empty one.
    const QByteArray base = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath().toLocal8Bit() + "/activity-usage";
    qputenv("XDG_DATA_HOME", base + "/data");
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 200000;
    const QString root = QString::fromLocal8Bit(base) + QStringLiteral("/tree-%1").arg(files);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::printf("making a tree of %d files…\n", files);
    if (!makeTree(root, files, now)) {
        std::fprintf(stderr, "cannot make the tree\n");
        return 1;
    }
    const QDateTime since = now.addDays(-7);

    std::vector<double> ours, peer;
    qsizetype edits = 0;
    const QString find = QStringLiteral("find ") + wf::bench::shellQuoted(root)
                         + QStringLiteral(" -type f -newermt @%1 -printf '%TY-%Tm-%Td\\n'").arg(since.toSecsSinceEpoch());
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const wf::FolderUsage usage(QUrl::fromLocalFile(root), since, now, QTimeZone::utc());
        ours.push_back(wf::bench::msSince(timer));
        edits = usage.editDates.size();
        peer.push_back(wf::bench::timeShell(find));
    }
    std::printf("folder survey, %d files (%lld edits listed%s)\n", files, static_cast<long long>(edits),
                files > wf::FolderUsage::kMaxWalkEntries ? ", the walk stops at its entry cap" : "");
    std::printf("  FolderUsage:        %9.2f ms (median of %d)\n", wf::bench::median(ours), kRuns);
    std::printf("  find -newermt:      %9.2f ms\n", wf::bench::median(peer));
    std::printf("  ratio: %.2f (target within 1.5)\n", wf::bench::median(ours) / wf::bench::median(peer));

    const QString xbel = QString::fromLocal8Bit(base) + QStringLiteral("/recently-used.xbel");
    if (!makeRecentlyUsed(xbel)) {
        std::fprintf(stderr, "cannot write the recently-used list\n");
        return 1;
    }
    const bool haveXmllint = !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty();
    std::vector<double> unchanged, changed, lint;
    qsizetype bookmarks = 0;
    qint64 stamp = now.toSecsSinceEpoch() - 3600;
    for (int run = 0; run < kRuns; ++run) {
        setModified(xbel, ++stamp);
        QElapsedTimer timer;
        timer.start();
        bookmarks = wf::RecentlyUsedList::read(xbel)->size();
        changed.push_back(wf::bench::msSince(timer));
        timer.restart();
        wf::RecentlyUsedList::read(xbel);
        unchanged.push_back(wf::bench::msSince(timer));
        if (haveXmllint)
            lint.push_back(wf::bench::timeShell(QStringLiteral("xmllint --stream --noout ") + wf::bench::shellQuoted(xbel)));
    }
    std::printf("recently-used list, %.1f MB, %lld bookmarks\n", double(QFileInfo(xbel).size()) / 1e6,
                static_cast<long long>(bookmarks));
    std::printf("  poll, unchanged:    %9.3f ms (median of %d)\n", wf::bench::median(unchanged), kRuns);
    std::printf("  poll, changed:      %9.2f ms\n", wf::bench::median(changed));
    if (haveXmllint) {
        std::printf("  xmllint --stream:   %9.2f ms\n", wf::bench::median(lint));
        std::printf("  ratio, changed: %.2f (target within 2)\n", wf::bench::median(changed) / wf::bench::median(lint));
    } else {
        std::printf("  xmllint is not installed (libxml2-utils): no comparison\n");
    }
    return 0;
}
