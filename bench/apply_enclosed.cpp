// Applies a 755 folder with two access entries to everything inside a folder of 100 000 files
// and folders, against `chmod -R` followed by `setfacl -R -m` on a copy of the same tree, in the
// same run. Each is run once to warm the caches, then the median of three runs is taken.
// Target: within 1.5× of the peer.
//
//   bench/bench_apply_enclosed   (the trees are made once, under the build tree)

#include "BenchFolders.h"
#include "BenchTiming.h"

#include "inspect/EnclosedPermissions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString ours = wf::bench::makeFolder(QStringLiteral("apply-enclosed-100000"), 100000, true);
    const QString peer = ours + QStringLiteral("-peer");
    if (!QDir(peer).exists() && wf::bench::timeShell(QStringLiteral("cp -a %1 %2").arg(wf::bench::shellQuoted(ours), wf::bench::shellQuoted(peer))) < 0)
        return 1;
    const auto entry = [](quint32 uid, wf::SharingAccess access) {
        wf::ACLEntry e;
        e.qualifier = uid;
        e.name = QString::number(uid);
        e.access = access;
        return e;
    };
    const QList<wf::ACLEntry> entries{entry(65534, wf::SharingAccess::readWrite), entry(4242, wf::SharingAccess::readOnly)};
    // The peer's closest form: every item at 755 (no execute split for files), then both entries;
    // it also changes the folder itself, one item more.
    const QString command = QStringLiteral("chmod -R 755 %1 && setfacl -R -m u:65534:rwx,u:4242:r-x %1").arg(wf::bench::shellQuoted(peer));

    wf::EnclosedPermissions::Report report = wf::EnclosedPermissions::apply(ours, 0755, entries);
    (void)wf::bench::timeShell(command);
    std::vector<double> mine, theirs;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        report = wf::EnclosedPermissions::apply(ours, 0755, entries);
        mine.push_back(wf::bench::msSince(clock));
        theirs.push_back(wf::bench::timeShell(command));
    }
    const double a = wf::bench::median(mine), b = wf::bench::median(theirs);
    std::printf("apply to enclosed: %.0f ms (%lld items, %lld failed)   chmod -R + setfacl -R: %.0f ms   ratio %.2f (target at most 1.50) %s\n",
                a, qlonglong(report.reached), qlonglong(report.failures.size()), b, a / b, a <= 1.5 * b ? "met" : "MISSED");
    return 0;
}
