// A watched copy's saves, however an application writes them, reach its owner; inotifywait on
// the same folder says which events really happened.

#include "remote/FileSaveWatcher.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

using namespace wf;

namespace {

class FileSaveWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = tree.dir(QStringLiteral("COPY"));
        file = folder + QStringLiteral("/notes.txt");
        oracle.setProgram(QStringLiteral("inotifywait"));
        oracle.setArguments({QStringLiteral("-m"), QStringLiteral("--format"), QStringLiteral("%e %f"), folder});
        oracle.start();
        ASSERT_TRUE(oracle.waitForStarted());
        ASSERT_TRUE(test::waitUntil([&] {
            errors += oracle.readAllStandardError();
            return errors.contains("Watches established");
        }, 30000));
    }
    void TearDown() override
    {
        test::signalChild(oracle, SIGTERM);
        oracle.waitForFinished(10000);
    }
    QByteArray oracleLines()
    {
        seen += oracle.readAllStandardOutput();
        return seen;
    }
    // Runs a shell line, then waits until the oracle saw an event for it and the watcher called.
    void save(const QString &shell, int &calls)
    {
        const qsizetype before = oracleLines().size();
        const int callsBefore = calls;
        ASSERT_EQ(test::run(QStringLiteral("sh"), {QStringLiteral("-c"), shell}).exitCode, 0) << shell.toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return oracleLines().size() > before; }, 30000)) << "the kernel saw it";
        EXPECT_TRUE(test::waitUntil([&] { return calls > callsBefore; }, 30000)) << shell.toStdString();
    }

    test::TempTree tree;
    QString folder;
    QString file;
    QProcess oracle;
    QByteArray errors;
    QByteArray seen;
};

QString quoted(const QString &path)
{
    return QStringLiteral("'") + path + QStringLiteral("'");
}

} // namespace

TEST_F(FileSaveWatcherTest, EveryKindOfSaveIsHeard)
{
    int calls = 0;
    FileSaveWatcher watcher(QUrl::fromLocalFile(file), [&] { ++calls; });
    ASSERT_TRUE(watcher.isWatching());
    const QString f = quoted(file);
    struct Step {
        const char *what;
        QString shell;
    };
    const QList<Step> steps{
        {"a file made after the watch began", QStringLiteral("printf 'one two' > %1").arg(f)},
        {"a write in place", QStringLiteral("printf 'ONE' | dd of=%1 conv=notrunc status=none").arg(f)},
        {"a new file renamed over the old one", QStringLiteral("sed -i 's/two/three/' %1").arg(f)},
        {"deleted", QStringLiteral("rm %1").arg(f)},
        {"made again", QStringLiteral("printf 'again' > %1").arg(f)},
        {"another file in the folder", QStringLiteral("printf x > %1").arg(quoted(folder + QStringLiteral("/other")))},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        save(step.shell, calls);
    }
}

TEST_F(FileSaveWatcherTest, NothingAfterStop)
{
    int stoppedCalls = 0;
    int sentinelCalls = 0;
    FileSaveWatcher stopped(QUrl::fromLocalFile(file), [&] { ++stoppedCalls; });
    // A second watcher of the same folder: once it has heard the save, so would the first have.
    FileSaveWatcher sentinel(QUrl::fromLocalFile(file), [&] { ++sentinelCalls; });
    stopped.stop();
    EXPECT_FALSE(stopped.isWatching());
    save(QStringLiteral("printf 'saved' > %1").arg(quoted(file)), sentinelCalls);
    EXPECT_EQ(stoppedCalls, 0);
}

TEST_F(FileSaveWatcherTest, ABurstOfWritesIsFewCallsNeverAPileOfThem)
{
    int calls = 0;
    FileSaveWatcher watcher(QUrl::fromLocalFile(file), [&] { ++calls; });
    // Four thousand writes of 64 KiB: the kernel sends an event per write, the owner hears a
    // call per batch, with at most one queued.
    save(QStringLiteral("dd if=/dev/zero of=%1 bs=64k count=4000 status=none").arg(quoted(file)), calls);
    EXPECT_LT(calls, 4000);
}
