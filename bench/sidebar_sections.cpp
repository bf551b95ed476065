// What one build of the sidebar's sections costs on the GUI thread with 5,000 folders in
// ~/Projects (and as many files beside them), against `find ~/Projects -mindepth 1 -maxdepth 1
// -type d ! -name '.*'` listing the same folders in the same run. The build also sorts the
// names by collation and makes a row for each, so it may take longer than the tool; the
// target is at most 3× the tool's time, median of 15 runs each.

#include "sidebar/SidebarSections.h"

#include "BenchHome.h"
#include "BenchTiming.h"

#include "platform/DefaultsStore.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <vector>

using namespace wf;

namespace {

constexpr int kFolders = 5000;
constexpr int kRuns = 15;

bool buildProjects(const QString &projects)
{
    QDir dir;
    for (int i = 0; i < kFolders; ++i) {
        if (!dir.mkpath(projects + QStringLiteral("/project %1").arg(i)))
            return false;
        QFile file(projects + QStringLiteral("/notes %1.txt").arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return dir.mkpath(projects + QStringLiteral("/.hidden"));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    const std::optional<QString> temporaryHome = wf::bench::useTemporaryHome(dir);
    if (!temporaryHome)
        return 1;
    const QString home = *temporaryHome;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    const QString projects = home + QStringLiteral("/Projects");
    if (!buildProjects(projects)) {
        std::fprintf(stderr, "cannot fill %s\n", qPrintable(projects));
        return 1;
    }

    qsizetype rows = 0;
    std::vector<double> builds;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QList<SidebarSection> sections = buildSidebarSections();
        builds.push_back(bench::msSince(timer));
        for (const SidebarSection &section : sections) {
            if (section.id == QLatin1String("projects"))
                rows = section.items.size();
        }
    }
    std::vector<double> tool;
    const QString command = QStringLiteral("find %1 -mindepth 1 -maxdepth 1 -type d ! -name '.*'").arg(bench::shellQuoted(projects));
    for (int i = 0; i < kRuns; ++i)
        tool.push_back(bench::timeShell(command));

    const double ours = bench::median(builds), theirs = bench::median(tool);
    std::printf("project rows: %lld of %d folders\n", static_cast<long long>(rows), kFolders);
    std::printf("buildSidebarSections: %.2f ms (median of %d)\n", ours, kRuns);
    std::printf("find:                 %.2f ms (median of %d)\n", theirs, kRuns);
    std::printf("ratio: %.2f (target at most 3)\n", ours / theirs);
    return rows == kFolders ? 0 : 1;
}
