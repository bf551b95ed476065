// How long a refresh of the cloud-storage provider domains takes on the GUI thread.
//
// Builds a home folder in which every source has something: six folders in ~/CloudStorage
// (none of Dropbox or Google Drive, so that their readers run too), Dropbox's account file with two accounts, Google Drive's root database with two My Drive
// roots, Synology Drive's sync database with two folders and a bookmarks file of twenty
// entries, three of them named like a provider. Times refresh() on it and, in the same run,
// the sqlite3 tool running the two provider queries on the same databases, for scale.
// Target: refresh() under 5 ms.

#include "BenchHome.h"
#include "model/cloud/CloudProvidersService.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <algorithm>
#include <cstdio>

using wf::CloudProvidersService;

namespace {

constexpr int kRuns = 200;
const char kGoogleQuery[] = "SELECT root_path FROM roots WHERE is_my_drive = 1";
const char kSynologyQuery[] = "SELECT sync_folder FROM session_table";

bool write(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QByteArray runSqlite(const QString &database, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database, sql});
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

bool buildHome(const QString &home)
{
    for (const char *name : {"OneDrive-Work", "OneDrive-Home", "ProtonDrive-me", "Sync-me", "pCloud-me", "Acme-x"})
        QDir().mkpath(home + QStringLiteral("/CloudStorage/") + QLatin1String(name));
    for (const char *name : {"Dropbox", "Dropbox (Acme)", "Drive A", "Drive B", "Sync/Team", "Sync/Home", "Sync Box"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(name));
    const QString googleDb = home + QStringLiteral("/Library/Application Support/Google/DriveFS/root_preference_sqlite.db");
    const QString synologyDb = home + QStringLiteral("/.SynologyDrive/data/db/sys.sqlite");
    QDir().mkpath(QFileInfo(googleDb).absolutePath());
    QDir().mkpath(QFileInfo(synologyDb).absolutePath());
    runSqlite(googleDb, QStringLiteral("CREATE TABLE roots(root_path TEXT, is_my_drive INTEGER);"
                                       "INSERT INTO roots VALUES('%1/Drive A', 1), ('%1/Drive B', 1), ('%1/Shared', 0);").arg(home));
    runSqlite(synologyDb, QStringLiteral("CREATE TABLE session_table(sync_folder TEXT);"
                                         "INSERT INTO session_table VALUES('%1/Sync/Team'), ('%1/Sync/Home');").arg(home));
    QByteArray bookmarks;
    const QByteArray base = "file://" + QUrl::toPercentEncoding(home, "/");
    for (int i = 0; i < 17; ++i)
        bookmarks += base + "/Sync/Folder" + QByteArray::number(i) + " Folder " + QByteArray::number(i) + "\n";
    bookmarks += base + "/Sync%20Box Box\n" + base + "/Dropbox dropbox\n" + base + "/Drive%20A Google Drive\n";
    return write(home + QStringLiteral("/.dropbox/info.json"),
                 QStringLiteral(R"j({"personal": {"path": "%1/Dropbox"}, "business": {"path": "%1/Dropbox (Acme)"}})j").arg(home).toUtf8())
        && write(home + QStringLiteral("/.config/gtk-3.0/bookmarks"), bookmarks);
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    const std::optional<QString> temporaryHome = wf::bench::useTemporaryHome(dir);
    if (!temporaryHome)
        return 1;
    const QString home = *temporaryHome;
    QCoreApplication app(argc, argv);
    wf::platform::MemoryDefaultsStore store;
    wf::platform::DefaultsStore::setShared(&store);
    CloudProvidersService::setCloudStorageRootForTesting(home + QStringLiteral("/CloudStorage"));
    if (!buildHome(home))
        return 1;

    CloudProvidersService service;
    std::printf("domains found: %lld\n", static_cast<long long>(service.domains().size()));
    for (const CloudProvidersService::Domain &domain : service.domains())
        std::printf("  %s (%s)\n", qPrintable(domain.displayName), qPrintable(domain.id));

    std::vector<double> refreshes;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        service.refresh();
        refreshes.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::vector<double> tool;
    const QString googleDb = home + QStringLiteral("/Library/Application Support/Google/DriveFS/root_preference_sqlite.db");
    const QString synologyDb = home + QStringLiteral("/.SynologyDrive/data/db/sys.sqlite");
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        runSqlite(QStringLiteral("file:%1?immutable=1").arg(googleDb), QLatin1String(kGoogleQuery));
        runSqlite(QStringLiteral("file:%1?immutable=1").arg(synologyDb), QLatin1String(kSynologyQuery));
        tool.push_back(timer.nsecsElapsed() / 1e6);
    }

    const double refresh = medianOf(refreshes);
    const double sqlite = medianOf(tool);
    std::printf("refresh(): median %.3f ms over %d runs (best %.3f ms); target under 5 ms: %s\n", refresh, kRuns,
                *std::min_element(refreshes.begin(), refreshes.end()), refresh < 5 ? "met" : "MISSED");
    std::printf("sqlite3 tool, the two provider queries: median %.3f ms\n", sqlite);
    std::printf("ratio refresh / sqlite3: %.3f\n", refresh / sqlite);
    CloudProvidersService::setCloudStorageRootForTesting({});
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
