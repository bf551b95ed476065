#include "platform/ProcessTable.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wf;
namespace ProcessTable = platform::ProcessTable;

namespace {

/// A terminal with a session on it: a leader that puts a job of its own process group in the
/// foreground, then both sleep. The job runs in `jobFolder`.
class TerminalWithJob
{
public:
    explicit TerminalWithJob(const QString &jobFolder)
    {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            return;
        m_name = QString::fromLocal8Bit(name);
        struct stat info {};
        ::fstat(slave, &info);
        m_device = info.st_rdev;
        const QByteArray folder = QFile::encodeName(jobFolder);
        m_leader = ::fork();
        if (m_leader == 0) {
            // Only async-signal-safe calls from here on: the test has threads.
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            const pid_t job = ::fork();
            if (job == 0) {
                ::setpgid(0, 0);
                if (::chdir(folder.constData()) != 0)
                    ::_exit(2);
                ::execl("/bin/sleep", "sleep", "300", static_cast<char *>(nullptr));
                ::_exit(3);
            }
            ::setpgid(job, job);
            ::tcsetpgrp(slave, job);
            ::execl("/bin/sleep", "sleep", "300", static_cast<char *>(nullptr));
            ::_exit(3);
        }
        ::close(slave);
    }
    ~TerminalWithJob()
    {
        if (m_job > 0)
            ::kill(m_job, SIGKILL);
        if (m_leader > 0) {
            ::kill(m_leader, SIGKILL);
            ::waitpid(m_leader, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }

    bool started() const { return m_leader > 0; }
    dev_t device() const { return m_device; }
    QString ttyName() const { return m_name.mid(QStringLiteral("/dev/").size()); }
    pid_t leader() const { return m_leader; }
    void setJob(pid_t pid) { m_job = pid; }

private:
    int m_master = -1;
    QString m_name;
    dev_t m_device = 0;
    pid_t m_leader = -1;
    pid_t m_job = -1;
};

/// What ps says is the foreground of a terminal: the highest pid whose group is the terminal's
/// foreground group.
pid_t foregroundByPs(const QString &tty, int *lines)
{
    const test::ProcessResult ps = test::run(QStringLiteral("ps"), {QStringLiteral("-o"), QStringLiteral("pid=,pgid=,tpgid="),
                                                                    QStringLiteral("-t"), tty});
    pid_t highest = 0;
    *lines = 0;
    for (const QByteArray &line : ps.out.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() != 3)
            continue;
        ++*lines;
        if (words[1] == words[2])
            highest = std::max(highest, pid_t(words[0].toInt()));
    }
    return highest;
}

void writeStat(const test::TempTree &root, pid_t pid, const QByteArray &comm, pid_t parent, pid_t pgrp, unsigned long ttyNr,
               pid_t tpgid, quint64 start)
{
    const QByteArray line = QByteArray::number(pid) + " (" + comm + ") S " + QByteArray::number(parent) + ' ' + QByteArray::number(pgrp)
                            + ' ' + QByteArray::number(pgrp) + ' ' + QByteArray::number(qulonglong(ttyNr)) + ' '
                            + QByteArray::number(tpgid) + " 4194304 0 0 0 0 0 0 0 0 20 0 1 0 " + QByteArray::number(start)
                            + " 1000 100 18446744073709551615\n";
    root.file(QStringLiteral("%1/stat").arg(pid), line);
}

/// The kernel's tty_nr: the minor's low byte, the major in bits 8 to 19, the minor's rest above.
unsigned long ttyNumber(unsigned major, unsigned minor)
{
    return (minor & 0xff) | (major << 8) | ((minor & ~0xffu) << 12);
}

struct FakeRoot {
    test::TempTree tree;
    FakeRoot() { ProcessTable::setProcRootForTesting(tree.path()); }
    ~FakeRoot() { ProcessTable::setProcRootForTesting({}); }
};

} // namespace

TEST(ProcessTable, TheForegroundJobOfARealTerminalIsWhatPsAndPwdxSay)
{
    test::TempTree tree;
    const QString jobFolder = tree.dir(QStringLiteral("job folder"));
    TerminalWithJob terminal(jobFolder);
    ASSERT_TRUE(terminal.started());
    int lines = 0;
    pid_t expected = 0;
    // The job is in the foreground once ps sees two processes and a group that is the tty's.
    ASSERT_TRUE(test::waitUntil([&] {
        expected = foregroundByPs(terminal.ttyName(), &lines);
        return lines == 2 && expected > 0 && expected != terminal.leader();
    }, 20000));
    terminal.setJob(expected);
    EXPECT_EQ(ProcessTable::foregroundProcess(terminal.device()), expected);
    EXPECT_EQ(ProcessTable::foregroundProcess(terminal.device(), terminal.leader()), expected);
    // The job's folder is what pwdx says, once the job has changed into it.
    ASSERT_TRUE(test::waitUntil([&] { return ProcessTable::currentDirectory(expected) == jobFolder; }, 20000));
    const test::ProcessResult pwdx = test::run(QStringLiteral("pwdx"), {QString::number(expected)});
    EXPECT_EQ(pwdx.out.trimmed(), QByteArray::number(expected) + ": " + QFile::encodeName(jobFolder));
    // What a peer check reads: the parent and the start time ps gives.
    const std::optional<ProcessTable::Process> job = ProcessTable::process(expected);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->parent, terminal.leader());
    EXPECT_EQ(job->command, QStringLiteral("sleep"));
    const std::optional<ProcessTable::ExecutableFile> exe = ProcessTable::executable(expected);
    ASSERT_TRUE(exe);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(exe->path).constData(), &info), 0);
    EXPECT_EQ(exe->inode, info.st_ino);
    EXPECT_EQ(exe->device, info.st_dev);
    EXPECT_FALSE(exe->deleted);
}

TEST(ProcessTable, AFakeTreeShowsWhatNoRealProcessCan)
{
    FakeRoot root;
    const unsigned long wide = ttyNumber(300, 5);
    writeStat(root.tree, 40, "zsh", 1, 40, wide, 41, 1000);
    writeStat(root.tree, 41, "vim (my) file)", 40, 41, wide, 41, 1200);
    writeStat(root.tree, 42, "other", 1, 42, ttyNumber(136, 5), 42, 1300);
    root.tree.symlink(QStringLiteral("41/cwd"), QStringLiteral("/srv/projects"));
    root.tree.file(QStringLiteral("40/cwd"), "not a link: what a hidden cwd reads as");
    root.tree.file(QStringLiteral("stat"), "cpu  1 2 3\nbtime 1767000000\nprocesses 9\n");
    root.tree.file(QStringLiteral("41/cgroup"), "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole-1234.scope\n");
    root.tree.file(QStringLiteral("42/cgroup"), "12:cpu:/x\n1:name=systemd:/user.slice/session-2.scope\n");

    EXPECT_EQ(ProcessTable::foregroundProcess(makedev(300, 5)), 41) << "a major above 255 is decoded";
    EXPECT_EQ(ProcessTable::foregroundProcess(makedev(44, 5)), std::nullopt) << "not the low byte alone";
    EXPECT_EQ(ProcessTable::currentDirectory(41), QStringLiteral("/srv/projects"));
    EXPECT_EQ(ProcessTable::currentDirectory(40), std::nullopt);
    EXPECT_EQ(ProcessTable::currentDirectory(42), std::nullopt) << "no cwd at all";

    const std::optional<ProcessTable::Process> vim = ProcessTable::process(41);
    ASSERT_TRUE(vim);
    EXPECT_EQ(*vim, (ProcessTable::Process{41, 40, QStringLiteral("vim (my) file)"), 'S', 1200}));
    EXPECT_EQ(ProcessTable::process(43), std::nullopt);
    root.tree.file(QStringLiteral("44/stat"), "44 (short) S 1 44 44 0");
    EXPECT_EQ(ProcessTable::process(44), std::nullopt) << "a line without a start time";
    EXPECT_EQ(ProcessTable::bootTime(), 1767000000);
    EXPECT_EQ(ProcessTable::controlGroup(41),
              QStringLiteral("/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole-1234.scope"));
    EXPECT_EQ(ProcessTable::controlGroup(42), QStringLiteral("/user.slice/session-2.scope"));
    EXPECT_EQ(ProcessTable::controlGroup(40), std::nullopt);
    root.tree.file(QStringLiteral("40/status"), "Name:\tzsh\nState:\tS (sleeping)\nTracerPid:\t0\nUid:\t1000\n");
    root.tree.file(QStringLiteral("41/status"), "Name:\tvim\nTracerPid:\t4242\n");
    root.tree.file(QStringLiteral("42/status"), "Name:\tother\nTracerPid:\tx\n");
    EXPECT_EQ(ProcessTable::tracer(40), 0);
    EXPECT_EQ(ProcessTable::tracer(41), 4242);
    EXPECT_EQ(ProcessTable::tracer(42), std::nullopt) << "no number";
    EXPECT_EQ(ProcessTable::tracer(43), std::nullopt) << "no status";

    const QString program = root.tree.file(QStringLiteral("bin/tool"), "#!/bin/sh\n");
    root.tree.symlink(QStringLiteral("41/exe"), program);
    const std::optional<ProcessTable::ExecutableFile> exe = ProcessTable::executable(41);
    ASSERT_TRUE(exe);
    EXPECT_EQ(exe->path, program);
    EXPECT_EQ(ProcessTable::executable(40), std::nullopt);
}
