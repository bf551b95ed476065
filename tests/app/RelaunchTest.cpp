// The relaunch shell: it waits for the old process to end, then starts the executable alone,
// and inherits none of our descriptors.

#include "app/AppInstanceChannel.h"
#include "app/Relaunch.h"
#include "model/FolderViewStore.h"
#include "platform/FolderEventSource.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"

#include "support/ChildTest.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <unistd.h>

namespace wf::test {
namespace {

/// A fake executable that writes, into `marker`, whether `pid` still ran when it started and
/// how many arguments it got.
QString writeFakeExecutable(TempTree &tree, const QString &marker, qint64 pid)
{
    const QString path = tree.file(QStringLiteral("fake-wrenfold"),
                                   QStringLiteral("#!/bin/sh\nif kill -0 %1 2>/dev/null; then state=early; else state=after; fi\n"
                                                  "echo \"$state $#\" > '%2'\n")
                                       .arg(pid)
                                       .arg(marker)
                                       .toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The descriptors a process holds, each with what it points to.
QMap<int, QString> descriptorsOf(qint64 pid)
{
    QMap<int, QString> fds;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[512] = {};
        const QByteArray link = QFile::encodeName(folder + QLatin1Char('/') + name);
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        fds.insert(name.toInt(), n > 0 ? QString::fromLocal8Bit(target, n) : QString());
    }
    return fds;
}

TEST(Relaunch, TheScriptIsExactlyTheShellLineThatWaitsThenExecs)
{
    EXPECT_EQ(std::strlen(kRelaunchScript), 61u);
    EXPECT_STREQ(kRelaunchScript, "while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$2\"");
}

TEST(Relaunch, TheNewInstanceStartsOnlyAfterTheOldProcessEndedAndWithoutArguments)
{
    TempTree tree;
    QProcess old;
    old.start(QStringLiteral("sleep"), {QStringLiteral("1")});
    ASSERT_TRUE(old.waitForStarted(10000));
    // A path with a space and a quote: it reaches the shell as an argument, never as script.
    const QString marker = tree(QStringLiteral("marker"));
    const QString folder = tree.dir(QStringLiteral("odd 'folder'"));
    const QString fake = writeFakeExecutable(tree, marker, old.processId());
    const QString executable = folder + QStringLiteral("/wrenfold");
    ASSERT_TRUE(QFile::rename(fake, executable));

    const std::optional<qint64> shell = startRelaunchShell(old.processId(), executable);
    ASSERT_TRUE(shell);
    EXPECT_FALSE(QFile::exists(marker)) << "nothing starts while the old process runs";
    ASSERT_TRUE(old.waitForFinished(10000));
    ASSERT_TRUE(waitUntil([&] { return !readAll(marker).isEmpty(); }, 20000)) << "the new instance started";
    EXPECT_EQ(readAll(marker), QByteArray("after 0\n"));
}

TEST(Relaunch, NoShellStartsWithoutAnExecutableToStart)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("folder"));
    struct Case {
        const char *name;
        QString executable;
    };
    const Case cases[] = {
        {"an empty path", QString()},
        {"a file that is gone", tree(QStringLiteral("gone"))},
        {"a folder", folder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startRelaunchShell(QCoreApplication::applicationPid(), c.executable), std::nullopt);
    }
}

// Runs in a process of its own (the test below), so that the signal handlers and the
// descriptors it opens stay out of the other tests.
TEST(RelaunchChild, DISABLED_TheShellHoldsOnlyTheStandardDescriptors)
{
    // Whatever the harness that started this process let leak is not ours: it is kept from the
    // shell, so that only the descriptors opened below are on trial.
    for (const int fd : descriptorsOf(QCoreApplication::applicationPid()).keys()) {
        if (fd > 2)
            ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    TempTree tree;
    platform::FolderEventSource events;
    auto watch = events.addWatch(tree.path(), [](platform::FolderEventSource::Event) { });
    ASSERT_TRUE(watch.has_value());
    const QString database = tree(QStringLiteral("views.sqlite"));
    FolderViewStore store(platform::fileUrl(database));
    ASSERT_TRUE(platform::handleTerminationSignals([] { }));

    const QMap<int, QString> ours = descriptorsOf(QCoreApplication::applicationPid());
    const auto holds = [&](const QString &prefix) {
        return std::any_of(ours.cbegin(), ours.cend(), [&](const QString &target) { return target.startsWith(prefix); });
    };
    ASSERT_TRUE(holds(QStringLiteral("anon_inode:inotify")));
    ASSERT_TRUE(holds(database));
    ASSERT_TRUE(holds(QStringLiteral("socket:")));

    const std::optional<qint64> shell = startRelaunchShell(QCoreApplication::applicationPid(), QStringLiteral("/bin/true"));
    ASSERT_TRUE(shell);
    QMap<int, QString> inherited;
    // The shell is up once its descriptors can be read; it waits for this process meanwhile.
    ASSERT_TRUE(waitUntil([&] {
        inherited = descriptorsOf(*shell);
        return !inherited.isEmpty();
    }));
    // The shell's own redirection of a builtin holds a descriptor for a moment: what is
    // inherited is there in every look.
    for (int look = 0; look < 3; ++look) {
        QThread::msleep(120);
        const QMap<int, QString> now = descriptorsOf(*shell);
        for (auto it = inherited.begin(); it != inherited.end();)
            it = now.contains(it.key()) ? std::next(it) : inherited.erase(it);
    }
    ::kill(pid_t(*shell), SIGKILL);
    EXPECT_EQ(inherited.keys(), (QList<int>{0, 1, 2})) << qPrintable(QStringList(inherited.values()).join(QLatin1Char(' ')));
}

TEST(Relaunch, TheShellInheritsNoDescriptorOfOurs)
{
    expectChildTestPasses(QStringLiteral("RelaunchChild.*"));
}

} // namespace
} // namespace wf::test
