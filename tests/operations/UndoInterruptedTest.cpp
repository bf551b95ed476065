// An undo from the history killed part-way: the next start records what it put back, and the
// rest can still be undone.

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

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

        const Ran moved = runChild(env, {QStringLiteral("move"), folder, QString::number(kFiles)});
        const QRegularExpressionMatch entry = QRegularExpression(QStringLiteral("entry (\\d+)")).match(moved.out);
        ASSERT_TRUE(entry.hasMatch()) << moved.out.toStdString();
        const QString id = entry.captured(1);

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
        EXPECT_EQ(shown.out, QStringLiteral("status done, put back %1\n").arg(c.putBack)) << "still undoable";
        const Ran again = runChild(env, {QStringLiteral("recover")});
        EXPECT_TRUE(again.out.contains(QStringLiteral("recovered 0\n"))) << "recorded once: " << again.out.toStdString();

        // Undoing again moves only the rest, none of them "no longer there".
        const Ran rest = runChild(env, {QStringLiteral("undo"), id, QStringLiteral("0")});
        EXPECT_EQ(rest.out, QStringLiteral("put back %1, left 0\n").arg(kFiles - c.putBack));
        EXPECT_EQ(countIn(folder + QStringLiteral("/src")), kFiles);
        EXPECT_EQ(runChild(env, {QStringLiteral("show"), id}).out, QStringLiteral("status undone, put back %1\n").arg(c.putBack));
    }
}

} // namespace
