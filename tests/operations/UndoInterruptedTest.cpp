// An undo from the history killed part-way: the next start records what it put back, and the
// rest can still be undone.

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

const QString kChild = QStringLiteral(WF_BINARY_DIR "/bin/wf_undo_child");

struct Ran {
    bool killed = false;
    int exitCode = -1;
    QString out;
};

Ran runChild(const QProcessEnvironment &env, const QStringList &arguments)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(kChild, arguments);
    Ran ran;
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(5000);
        ran.out = QStringLiteral("did not end");
        return ran;
    }
    ran.killed = child.exitStatus() == QProcess::CrashExit;
    ran.exitCode = child.exitCode();
    ran.out = QString::fromUtf8(child.readAllStandardOutput());
    return ran;
}

/// Records, in a child, `files` files as moved from `folder`/src to `folder`/dst; the entry's id.
QString recordMove(const QProcessEnvironment &env, const QString &folder, int files)
{
    const Ran moved = runChild(env, {QStringLiteral("move"), folder, QString::number(files)});
    const QRegularExpressionMatch entry = QRegularExpression(QStringLiteral("entry (\\d+)")).match(moved.out);
    EXPECT_TRUE(entry.hasMatch()) << moved.out.toStdString();
    return entry.captured(1);
}

int countIn(const QString &folder)
{
    return int(QDir(folder).entryList({QStringLiteral("f*.txt")}, QDir::Files).size());
}

TEST(UndoInterrupted, TheNextStartRecordsWhatWasPutBackAndTheRestCanBeUndone)
{
    constexpr int kFiles = 10;
    // The journal's lines: per file one before its rename and one after it.
    struct Case {
        const char *name;
        int killAt;
        int putBack;
    };
    const Case cases[] = {
        {"before the first rename", 1, 0},
        {"after the first rename", 2, 1},
        {"before the fourth rename", 7, 3},
        {"after the sixth rename", 12, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A home of its own: its history, its journals.
        wf::test::TempTree home;
        const QProcessEnvironment env = wf::test::environmentWithOwnHome(home.path());
        const QString folder = home.dir(QStringLiteral("files"));

        const QString id = recordMove(env, folder, kFiles);
        ASSERT_FALSE(id.isEmpty());

        const Ran killed = runChild(env, {QStringLiteral("undo"), id, QString::number(c.killAt)});
        ASSERT_TRUE(killed.killed) << "the undo was not killed: " << killed.out.toStdString();
        EXPECT_EQ(countIn(folder + QStringLiteral("/src")), c.putBack);
        EXPECT_EQ(countIn(folder + QStringLiteral("/src")) + countIn(folder + QStringLiteral("/dst")), kFiles) << "no file lost or doubled";

        const Ran recovered = runChild(env, {QStringLiteral("recover")});
        EXPECT_EQ(recovered.exitCode, 0);
        if (c.putBack > 0) {
            EXPECT_TRUE(recovered.out.contains(QStringLiteral("recovered 1\n"))) << recovered.out.toStdString();
            EXPECT_TRUE(recovered.out.contains(QStringLiteral("summary Undo interrupted — %1 of %2 put back\n").arg(c.putBack).arg(kFiles)))
                << recovered.out.toStdString();
        } else {
            EXPECT_TRUE(recovered.out.contains(QStringLiteral("recovered 0\n"))) << recovered.out.toStdString();
        }
        const Ran shown = runChild(env, {QStringLiteral("show"), id});
        EXPECT_EQ(shown.out, QStringLiteral("status done, put back %1, undos %2\n").arg(c.putBack).arg(c.putBack > 0 ? 1 : 0))
            << "still undoable";
        const Ran again = runChild(env, {QStringLiteral("recover")});
        EXPECT_TRUE(again.out.contains(QStringLiteral("recovered 0\n"))) << "recorded once: " << again.out.toStdString();

        // Undoing again moves only the rest, none of them "no longer there".
        const Ran rest = runChild(env, {QStringLiteral("undo"), id, QStringLiteral("0")});
        EXPECT_EQ(rest.out, QStringLiteral("put back %1, left 0\n").arg(kFiles - c.putBack));
        EXPECT_EQ(countIn(folder + QStringLiteral("/src")), kFiles);
        EXPECT_EQ(runChild(env, {QStringLiteral("show"), id}).out,
                  QStringLiteral("status undone, put back %1, undos %2\n").arg(c.putBack).arg(c.putBack > 0 ? 2 : 1));
    }
}

// A Move to Trash killed part-way: the next start records what went, once, and its Undo puts
// those items back.
TEST(UndoInterrupted, AMoveToTrashCutShortIsRecordedWithWhatWentAndUndoes)
{
    constexpr int kFiles = 12;
    const struct {
        const char *name;
        int killAt; ///< the journal's item line after which the process dies
    } cases[] = {{"after the first item", 1}, {"after the fifth item", 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        wf::test::TempTree home;
        const QProcessEnvironment env = wf::test::environmentWithOwnHome(home.path());
        const QString folder = home.dir(QStringLiteral("files"));
        const Ran killed = runChild(env, {QStringLiteral("trash"), folder, QString::number(kFiles), QString::number(c.killAt)});
        ASSERT_TRUE(killed.killed) << "the move was not killed: " << killed.out.toStdString();
        EXPECT_EQ(countIn(folder), kFiles - c.killAt);

        const Ran recovered = runChild(env, {QStringLiteral("recover")});
        EXPECT_TRUE(recovered.out.contains(QStringLiteral("recovered 1\n"))) << recovered.out.toStdString();
        const QRegularExpressionMatch entry =
            QRegularExpression(QStringLiteral("entry (\\d+): Move to Trash interrupted — %1 of %2 done\n").arg(c.killAt).arg(kFiles))
                .match(recovered.out);
        ASSERT_TRUE(entry.hasMatch()) << recovered.out.toStdString();
        const Ran again = runChild(env, {QStringLiteral("recover")});
        EXPECT_TRUE(again.out.contains(QStringLiteral("recovered 0\n"))) << "recorded once: " << again.out.toStdString();

        const Ran undone = runChild(env, {QStringLiteral("undo"), entry.captured(1), QStringLiteral("0")});
        EXPECT_EQ(undone.out, QStringLiteral("put back %1, left 0\n").arg(c.killAt));
        EXPECT_EQ(countIn(folder), kFiles) << "every file back in its place";
    }
}

// A copy or move of the transfer queue killed part-way: the next start records what it did,
// once; its Undo trashes the copies made or moves back what went, and an item whose move was cut
// as its source was being removed stays in both places.
TEST(UndoInterrupted, ACopyOrMoveOfTheQueueCutShortIsRecordedWithWhatWasDoneAndUndoes)
{
    constexpr int kFiles = 12;
    const struct {
        const char *kind;
        int killAt;       ///< the journal's line after which the process dies: a copy notes one line an item, a move two
        int done;
        int inBothPlaces; ///< moved items whose source was still being removed
        const char *summary;
        const char *notice; ///< what the next start tells, if anything
    } cases[] = {
        {"copy", 1, 1, 0, "Copy interrupted — 1 of 12 done", nullptr},
        {"copy", 5, 5, 0, "Copy interrupted — 5 of 12 done", nullptr},
        {"move", 2, 1, 0, "Move interrupted — 1 of 12 done", nullptr},
        {"move", 9, 4, 1, "Move interrupted — 4 of 12 done", "“f0004.txt” is in both “src” and “dst”"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " killed after line " + std::to_string(c.killAt));
        wf::test::TempTree home;
        const QProcessEnvironment env = wf::test::environmentWithOwnHome(home.path());
        const QString folder = home.dir(QStringLiteral("files"));
        const QString src = folder + QStringLiteral("/src");
        const QString dst = folder + QStringLiteral("/dst");
        const bool move = QLatin1String(c.kind) == QLatin1String("move");
        const Ran killed =
            runChild(env, {QStringLiteral("queue"), QLatin1String(c.kind), folder, QString::number(kFiles), QString::number(c.killAt)});
        ASSERT_TRUE(killed.killed) << "the transfer was not killed: " << killed.out.toStdString();
        EXPECT_EQ(countIn(dst), c.done + c.inBothPlaces);
        EXPECT_EQ(countIn(src), move ? kFiles - c.done : kFiles);

        const Ran recovered = runChild(env, {QStringLiteral("recover")});
        EXPECT_TRUE(recovered.out.contains(QStringLiteral("recovered 1\n"))) << recovered.out.toStdString();
        const QRegularExpressionMatch entry =
            QRegularExpression(QStringLiteral("entry (\\d+): %1\n").arg(QRegularExpression::escape(QString::fromUtf8(c.summary))))
                .match(recovered.out);
        ASSERT_TRUE(entry.hasMatch()) << recovered.out.toStdString();
        EXPECT_EQ(recovered.out.count(QStringLiteral("notice ")), c.notice ? 1 : 0) << recovered.out.toStdString();
        if (c.notice) {
            EXPECT_TRUE(recovered.out.contains(QStringLiteral("notice ") + QString::fromUtf8(c.notice) + u'\n'))
                << recovered.out.toStdString();
        }
        const Ran again = runChild(env, {QStringLiteral("recover")});
        EXPECT_TRUE(again.out.contains(QStringLiteral("recovered 0\n"))) << "recorded once: " << again.out.toStdString();
        EXPECT_FALSE(again.out.contains(QStringLiteral("notice "))) << "told once";

        if (!move) {
            // What was not done yet is offered again: a copy's Retry copies the rest.
            const Ran retried = runChild(env, {QStringLiteral("retry"), entry.captured(1)});
            EXPECT_EQ(retried.out, QStringLiteral("retried\n"));
            EXPECT_EQ(countIn(dst), kFiles);
            EXPECT_EQ(countIn(src), kFiles);
            EXPECT_TRUE(QDir(dst).entryList({QStringLiteral("* 2.txt"), QStringLiteral("* copy*")}, QDir::Files).isEmpty())
                << "each copied once: " << QDir(dst).entryList().join(u' ').toStdString();
        }
        const Ran undone = runChild(env, {QStringLiteral("undo"), entry.captured(1), QStringLiteral("0")});
        EXPECT_EQ(undone.out, QStringLiteral("put back %1, left 0\n").arg(move ? c.done : kFiles));
        EXPECT_EQ(countIn(src), kFiles) << "every file in its place";
        EXPECT_EQ(countIn(dst), c.inBothPlaces) << "the copies made gone, an item in both places left in both";
    }
}

// A copy or move of the queue that ends leaves nothing for the next start to record; the same
// items copied again to the same place and cut short are recorded, the earlier entry being
// another's.
TEST(UndoInterrupted, ACopyOrMoveOfTheQueueThatEndsLeavesNothingToRecord)
{
    for (const char *kind : {"copy", "move"}) {
        SCOPED_TRACE(kind);
        wf::test::TempTree home;
        const QProcessEnvironment env = wf::test::environmentWithOwnHome(home.path());
        const QString folder = home.dir(QStringLiteral("files"));
        const Ran ended = runChild(env, {QStringLiteral("queue"), QLatin1String(kind), folder, QStringLiteral("4"), QStringLiteral("0")});
        EXPECT_EQ(ended.out, QStringLiteral("ended\n"));
        EXPECT_EQ(countIn(folder + QStringLiteral("/dst")), 4);
        const Ran recovered = runChild(env, {QStringLiteral("recover")});
        EXPECT_TRUE(recovered.out.startsWith(QStringLiteral("recovered 0\n"))) << recovered.out.toStdString();
        EXPECT_FALSE(recovered.out.contains(QStringLiteral("interrupted"))) << recovered.out.toStdString();

        for (const QString &name : QDir(folder + QStringLiteral("/dst")).entryList(QDir::Files))
            QFile::remove(folder + QStringLiteral("/dst/") + name);
        const Ran again = runChild(env, {QStringLiteral("queue"), QLatin1String(kind), folder, QStringLiteral("4"), QStringLiteral("2")});
        ASSERT_TRUE(again.killed) << again.out.toStdString();
        // A line naming a file outside the folder the transfer went into counts for nothing.
        const QString outside = home.file(QStringLiteral("files/outside.txt"), "keep");
        QDirIterator journals(home.path(), {QStringLiteral("*.transfer")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        ASSERT_TRUE(journals.hasNext());
        QFile journal(journals.next());
        ASSERT_TRUE(journal.open(QIODevice::Append));
        journal.write(QJsonDocument(QJsonObject{{QStringLiteral("item"), 3}, {QStringLiteral("landed"), outside}}).toJson(QJsonDocument::Compact) + '\n');
        journal.close();
        const Ran later = runChild(env, {QStringLiteral("recover")});
        EXPECT_TRUE(later.out.contains(QStringLiteral("recovered 1\n"))) << later.out.toStdString();
        EXPECT_TRUE(later.out.contains(QStringLiteral(" interrupted — %1 of 4 done\n").arg(QLatin1String(kind) == QLatin1String("copy") ? 2 : 1)))
            << later.out.toStdString();
        EXPECT_TRUE(QFileInfo::exists(outside));
    }
}

// The same, for a move onto another file system, whose undo goes through the transfer queue:
// killed as the queue starts a copy, the next start records the items that came back and the
// rest can still be undone.
TEST(UndoInterrupted, AnUndoFromAnotherFileSystemCutShortIsRecordedToo)
{
    constexpr int kFiles = 12;
    constexpr int kKilledAtCopy = 6;
    wf::test::TempTree home;
    QTemporaryDir other(QStringLiteral("/dev/shm/wf-undo-XXXXXX"));
    struct stat homeStatus {};
    struct stat otherStatus {};
    if (!other.isValid() || ::stat(qPrintable(home.path()), &homeStatus) != 0 || ::stat(qPrintable(other.path()), &otherStatus) != 0
        || homeStatus.st_dev == otherStatus.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QProcessEnvironment env = wf::test::environmentWithOwnHome(home.path());
    const QString folder = home.dir(QStringLiteral("files"));
    const Ran moved = runChild(env, {QStringLiteral("move"), folder, QString::number(kFiles), other.path()});
    const QRegularExpressionMatch entry = QRegularExpression(QStringLiteral("entry (\\d+)")).match(moved.out);
    ASSERT_TRUE(entry.hasMatch()) << moved.out.toStdString();
    const QString id = entry.captured(1);
    const QString src = folder + QStringLiteral("/src");
    const QString dst = other.path() + QStringLiteral("/dst");

    const Ran killed = runChild(env, {QStringLiteral("undo"), id, QStringLiteral("0"), QString::number(kKilledAtCopy)});
    ASSERT_TRUE(killed.killed) << "the undo was not killed: " << killed.out.toStdString();
    const int back = countIn(src);
    EXPECT_EQ(back, kKilledAtCopy - 1);
    EXPECT_EQ(back + countIn(dst), kFiles) << "no file lost or doubled";

    const Ran recovered = runChild(env, {QStringLiteral("recover")});
    EXPECT_TRUE(recovered.out.contains(QStringLiteral("recovered 1\n"))) << recovered.out.toStdString();
    EXPECT_TRUE(recovered.out.contains(QStringLiteral("summary Undo interrupted — %1 of %2 put back\n").arg(back).arg(kFiles)))
        << recovered.out.toStdString();
    EXPECT_EQ(runChild(env, {QStringLiteral("show"), id}).out, QStringLiteral("status done, put back %1, undos 1\n").arg(back))
        << "still undoable for the rest";

    const Ran rest = runChild(env, {QStringLiteral("undo"), id, QStringLiteral("0")});
    EXPECT_EQ(rest.out, QStringLiteral("put back %1, left 0\n").arg(kFiles - back));
    EXPECT_EQ(countIn(src), kFiles);
    EXPECT_EQ(countIn(dst), 0);
}

// Two processes undoing one entry: the first to claim it undoes it; the other is told and
// does nothing.
TEST(UndoInterrupted, TwoProcessesUndoingOneEntryUndoItOnce)
{
    constexpr int kFiles = 10;
    wf::test::TempTree home;
    const QProcessEnvironment env = wf::test::environmentWithOwnHome(home.path());
    const QString folder = home.dir(QStringLiteral("files"));
    const QString id = recordMove(env, folder, kFiles);
    ASSERT_FALSE(id.isEmpty());

    // The first holds at its first rename, its claim taken.
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(kChild, {QStringLiteral("checked"), id, QStringLiteral("hold")});
    QString out;
    ASSERT_TRUE(wf::test::waitUntil([&] {
        first.waitForReadyRead(20);
        out += QString::fromUtf8(first.readAllStandardOutput());
        return out.contains(QStringLiteral("holding\n")) || first.state() == QProcess::NotRunning;
    }, 60000));
    ASSERT_TRUE(out.contains(QStringLiteral("holding\n"))) << out.toStdString();

    const Ran second = runChild(env, {QStringLiteral("checked"), id});
    EXPECT_EQ(second.out, QStringLiteral("alert This is being undone in another window\nfinished\n"));
    EXPECT_EQ(countIn(folder + QStringLiteral("/src")), 0) << "the second did nothing";

    first.write("go\n");
    ASSERT_TRUE(first.waitForFinished(60000));
    out += QString::fromUtf8(first.readAllStandardOutput());
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(out.endsWith(QStringLiteral("finished\n"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("alert"))) << "nothing was reported no longer there: " << out.toStdString();
    EXPECT_EQ(countIn(folder + QStringLiteral("/src")), kFiles);
    EXPECT_EQ(runChild(env, {QStringLiteral("show"), id}).out, QStringLiteral("status undone, put back 0, undos 1\n"));

    // Once it is done, a later undo of the same entry finds it undone.
    const Ran late = runChild(env, {QStringLiteral("checked"), id});
    EXPECT_EQ(late.out, QStringLiteral("finished\n"));
}

} // namespace
