// Reads the attributes with owner and group names, and the access lists, of 10 000 files (every
// tenth with a named entry), as the Sharing tab does for each, against `ls -ln` (attributes) and
// `getfacl -R` (lists) over the same folder in the same run. Each is run once to warm the
// caches, then the median of five runs is taken. Target: within 1.5× of each peer.
//
//   bench/bench_permissions_read   (the folder is made once, under the build tree)

#include "BenchFolders.h"
#include "BenchTiming.h"

#include "inspect/AccessList.h"
#include "inspect/AccountNames.h"
#include "inspect/FileSystemAttributes.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>

#include <cstdio>
#include <vector>

#include <dirent.h>

namespace {

QList<QUrl> urlsIn(const QString &folder)
{
    QList<QUrl> urls;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    while (dirent *entry = dir ? ::readdir(dir) : nullptr) {
        if (entry->d_name[0] != '.')
            urls.append(wf::platform::fileUrl(folder + u'/' + QFile::decodeName(entry->d_name)));
    }
    if (dir)
        ::closedir(dir);
    return urls;
}

int readAttributes(const QString &folder)
{
    int named = 0;
    for (const QUrl &url : urlsIn(folder)) {
        if (const auto attributes = wf::fileSystemAttributes(url)) {
            named += wf::accountName(attributes->uid).has_value();
            named += wf::groupName(attributes->gid).has_value();
        }
    }
    return named;
}

int readLists(const QString &folder)
{
    int entries = 0;
    for (const QUrl &url : urlsIn(folder)) {
        if (const auto list = wf::AccessList::read(url))
            entries += int(list->entries.size());
    }
    return entries;
}

void report(const char *what, const char *peerName, std::vector<double> ours, std::vector<double> peer, int answer)
{
    const double mine = wf::bench::median(std::move(ours)), theirs = wf::bench::median(std::move(peer));
    std::printf("%s: %.1f ms (%d)   %s: %.1f ms   ratio %.2f (target at most 1.50) %s\n", what, mine, answer, peerName, theirs,
                mine / theirs, mine <= 1.5 * theirs ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = wf::bench::makeFolder(QStringLiteral("permissions-read-10000"), 10000, false);
    const QList<QUrl> urls = urlsIn(folder);
    for (qsizetype i = 0; i < urls.size(); i += 10) {
        if (const auto added = wf::AccessList::add(urls[i], wf::ACLEntry::Kind::user, QStringLiteral("nobody"), wf::SharingAccess::readOnly);
            !added) {
            std::printf("cannot give access entries here: %s\n", qPrintable(added.error().description));
            return 1;
        }
    }
    const QString ls = QStringLiteral("ls -ln %1").arg(wf::bench::shellQuoted(folder));
    const QString getfacl = QStringLiteral("getfacl -R -p %1").arg(wf::bench::shellQuoted(folder));

    int named = readAttributes(folder), entries = readLists(folder);
    (void)wf::bench::timeShell(ls);
    (void)wf::bench::timeShell(getfacl);
    std::vector<double> ourAttributes, lsTimes, ourLists, getfaclTimes;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        named = readAttributes(folder);
        ourAttributes.push_back(wf::bench::msSince(clock));
        lsTimes.push_back(wf::bench::timeShell(ls));
        clock.restart();
        entries = readLists(folder);
        ourLists.push_back(wf::bench::msSince(clock));
        getfaclTimes.push_back(wf::bench::timeShell(getfacl));
    }
    report("attributes with names", "ls -ln", ourAttributes, lsTimes, named);
    report("access lists", "getfacl -R", ourLists, getfaclTimes, entries);
    return 0;
}
