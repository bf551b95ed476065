// What the activity database costs: saves through the store, and migrations 3 and 4 over a
// large old file, each against the sqlite3 tool doing the same work in the same run.
//
// 1. 10,000 saves of entries of 1 to 20 items, one transaction each, through
//    ActivityStore::save() until the writer has drained; the tool then runs the same
//    statements (delete files and places rows, insert them, insert the action) in 10,000
//    transactions from a script into a second file of the same layout. Target: at most 1.5×.
// 2. A 100,000-entry file at version 2 opened by a store (migrations 3 and 4 re-read and
//    rewrite every entry); the tool runs the same UPDATE statements, one per entry, in one
//    transaction per migration on a copy of the file. Target: at most 2×.

#include "activity/ActivityStep.h"
#include "activity/ActivityStore.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <random>

using namespace wf;

namespace {

constexpr int kSaves = 10000;
constexpr int kMigrated = 100000;
constexpr qint64 kBase = 1717171717000000;

QString blob(const QByteArray &bytes) { return QStringLiteral("x'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\''); }
QString text(const QString &t) { return QLatin1Char('\'') + QString(t).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// Runs a script through the tool; its time in ms, or -1.
double runTool(const QString &db, const QByteArray &script)
{
    QProcess tool;
    QElapsedTimer timer;
    timer.start();
    tool.start(QStringLiteral("sqlite3"), {db});
    if (!tool.waitForStarted())
        return -1;
    tool.write(script);
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    if (tool.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", tool.readAllStandardError().constData());
    return double(timer.nsecsElapsed()) / 1e6;
}

ActivityEntry entryWith(qint64 id, int items)
{
    ActivityEntry entry;
    entry.id = id;
    entry.date = QDateTime::fromMSecsSinceEpoch(id / 1000, Qt::UTC);
    entry.kind = ActivityKind::move;
    entry.place = QStringLiteral("/home/ann/Sorted/%1").arg(id % 50);
    for (int i = 0; i < items; ++i) {
        ActivityItem item;
        item.name = QStringLiteral("file-%1-%2.txt").arg(id % 1000).arg(i);
        item.from = QStringLiteral("/home/ann/Downloads/") + item.name;
        item.to = *entry.place + QLatin1Char('/') + item.name;
        item.size = 1000 + i;
        if (i == 0 && id % 7 == 0)
            item.failed = QStringLiteral("Cancelled");
        entry.items.append(item);
    }
    return entry;
}

void report(const char *what, double store, double tool, double target)
{
    std::printf("%s: store %.0f ms, sqlite3 tool %.0f ms, ratio %.2f (target at most %.1f: %s)\n", what, store, tool,
                store / tool, target, store / tool <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> itemCount(1, 20);
    QList<ActivityEntry> entries;
    for (int i = 0; i < kSaves; ++i)
        entries.append(entryWith(kBase + i, itemCount(random)));

    // 1. Saves.
    const QString storeFile = dir.filePath(QStringLiteral("store/Activity.sqlite"));
    ActivityStore store(platform::fileUrl(storeFile));
    QElapsedTimer timer;
    timer.start();
    for (const ActivityEntry &entry : std::as_const(entries))
        store.save(entry);
    store.waitForWrites();
    const double storeSaves = double(timer.nsecsElapsed()) / 1e6;

    // The tool writes into an empty file of the same layout, made by a store.
    const QString toolFile = dir.filePath(QStringLiteral("tool/Activity.sqlite"));
    { ActivityStore made(platform::fileUrl(toolFile)); }
    QByteArray script = "PRAGMA synchronous=NORMAL;\n";
    for (const ActivityEntry &entry : std::as_const(entries)) {
        QString s = QStringLiteral("BEGIN IMMEDIATE;DELETE FROM files WHERE action = %1;").arg(entry.id);
        for (const auto &[path, step] : ActivityStep::steps(entry))
            s += QStringLiteral("INSERT INTO files VALUES(%1,%2,%3);").arg(text(path)).arg(entry.id).arg(blob(*step.toJson()));
        s += QStringLiteral("DELETE FROM places WHERE action = %1;").arg(entry.id);
        for (const QString &folder : ActivityStore::folders(entry))
            s += QStringLiteral("INSERT INTO places VALUES(%1,%2);").arg(text(folder)).arg(entry.id);
        s += QStringLiteral("INSERT OR REPLACE INTO actions VALUES(%1,%2,'move','user','done',%3,%4,0);COMMIT;\n")
                 .arg(entry.id).arg(double(entry.id) / 1e6, 0, 'f', 3).arg(text(ActivityStore::names(entry)), blob(*entry.toJson()));
        script += s.toUtf8();
    }
    const double toolSaves = runTool(toolFile, script);
    if (toolSaves < 0) {
        std::fprintf(stderr, "sqlite3 is needed for the comparison\n");
        return 1;
    }
    report("10,000 saves", storeSaves, toolSaves, 1.5);

    // 2. Migrations 3 and 4 over a version-2 file.
    const QString oldFile = dir.filePath(QStringLiteral("old/Activity.sqlite"));
    const QString oldCopy = dir.filePath(QStringLiteral("old-copy/Activity.sqlite"));
    QByteArray fixture = "CREATE TABLE actions(id INTEGER PRIMARY KEY NOT NULL, time REAL NOT NULL, kind TEXT NOT NULL,"
                         " actor TEXT NOT NULL, status TEXT NOT NULL, names TEXT NOT NULL, data BLOB NOT NULL,"
                         " resolved INTEGER NOT NULL DEFAULT 0);"
                         "CREATE TABLE files(path TEXT NOT NULL, action INTEGER NOT NULL, step BLOB NOT NULL);"
                         "CREATE TABLE places(folder TEXT NOT NULL, action INTEGER NOT NULL);"
                         "PRAGMA journal_mode=WAL; PRAGMA user_version = 2; BEGIN;\n";
    QByteArray updates3 = "BEGIN IMMEDIATE;\n", updates4 = "BEGIN IMMEDIATE;\n";
    for (int i = 0; i < kMigrated; ++i) {
        const ActivityEntry entry = entryWith(kBase + i, 1 + i % 5);
        fixture += QStringLiteral("INSERT INTO actions VALUES(%1,0,'move','user','done','',%2,0);\n")
                       .arg(entry.id).arg(blob(*entry.toJson())).toUtf8();
        ActivityEntry repaired = entry;
        if (repaired.items[0].failed)
            repaired.items[0].cancelled = true;
        updates3 += QStringLiteral("UPDATE actions SET status = 'cancelled', data = %1 WHERE id = %2;\n")
                        .arg(blob(*repaired.toJson())).arg(entry.id).toUtf8();
        updates4 += QStringLiteral("UPDATE actions SET names = %1 WHERE id = %2;\n").arg(text(ActivityStore::names(entry))).arg(entry.id).toUtf8();
    }
    QDir().mkpath(QFileInfo(oldFile).absolutePath());
    QDir().mkpath(QFileInfo(oldCopy).absolutePath());
    runTool(oldFile, fixture + "COMMIT;\n");
    QFile::copy(oldFile, oldCopy);

    timer.restart();
    { ActivityStore migrated(platform::fileUrl(oldFile)); }
    const double storeMigration = double(timer.nsecsElapsed()) / 1e6;
    const double toolMigration = runTool(oldCopy, updates3 + "PRAGMA user_version = 3; COMMIT;\n" + updates4
                                                      + "PRAGMA user_version = 4; COMMIT;\n");
    report("migrations 3 and 4 over 100,000 entries", storeMigration, toolMigration, 2.0);
    return 0;
}
