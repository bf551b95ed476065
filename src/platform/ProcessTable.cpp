#include "platform/ProcessTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace wf::platform::ProcessTable {

namespace {

std::mutex &rootLock()
{
    static std::mutex lock;
    return lock;
}

QString &rootOverride()
{
    static QString root;
    return root;
}

struct StatFields {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t pgrp = 0;
    dev_t tty = 0;
    pid_t tpgid = 0;
    QByteArray command;
    char state = 0;
    std::optional<quint64> startTicks; ///< field 22; none in a short line
};

std::optional<QByteArray> readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<StatFields> readStat(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const auto text = readSmallFile(procRoot() + QStringLiteral("/%1/stat").arg(pid));
    if (!text)
        return std::nullopt;
    // The command name (field 2) may hold spaces and parentheses: the fields after it start
    // after its last ")".
    const qsizetype open = text->indexOf('(');
    const qsizetype close = text->lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> rest = text->mid(close + 2).trimmed().split(' ');
    // rest[0] is field 3 (state), so field N is rest[N - 3].
    if (rest.size() < 6)
        return std::nullopt;
    bool ok0 = false, ok1 = false, ok2 = false, ok3 = false;
    StatFields fields;
    fields.pid = pid;
    fields.command = text->mid(open + 1, close - open - 1);
    fields.state = rest[0].isEmpty() ? char(0) : rest[0].at(0);
    fields.parent = pid_t(rest[4 - 3].toLong(&ok0));
    fields.pgrp = pid_t(rest[5 - 3].toLong(&ok1));
    const unsigned long ttyNr = rest[7 - 3].toULong(&ok2);
    fields.tpgid = pid_t(rest[8 - 3].toLong(&ok3));
    if (!ok0 || !ok1 || !ok2 || !ok3)
        return std::nullopt;
    fields.tty = makedev((ttyNr >> 8) & 0xfff, (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00));
    if (rest.size() > 22 - 3) {
        bool ok = false;
        const quint64 ticks = rest[22 - 3].toULongLong(&ok);
        if (ok)
            fields.startTicks = ticks;
    }
    return fields;
}

std::string linkPath(pid_t pid, const char *name)
{
    return QFile::encodeName(procRoot()).toStdString() + "/" + std::to_string(pid) + "/" + name;
}

/// The target of /proc/PID/<name>; none for a pid below 1, a link that cannot be read (another
/// user's process) and a target too long to be a path.
std::optional<QByteArray> readLink(pid_t pid, const char *name)
{
    if (pid <= 0)
        return std::nullopt;
    char buffer[4097];
    const ssize_t length = ::readlink(linkPath(pid, name).c_str(), buffer, sizeof buffer - 1);
    if (length <= 0 || size_t(length) >= sizeof buffer - 1)
        return std::nullopt;
    return QByteArray(buffer, length);
}

std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> result;
    const QString taskDir = procRoot() + QStringLiteral("/%1/task").arg(pid);
    const QStringList tasks = QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        const auto text = readSmallFile(taskDir + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!text)
            continue;
        for (const QByteArray &word : text->simplified().split(' ')) {
            bool ok = false;
            const long child = word.toLong(&ok);
            if (ok && child > 0)
                result.push_back(pid_t(child));
        }
    }
    return result;
}

std::vector<pid_t> candidates(std::optional<pid_t> leader)
{
    std::vector<pid_t> result;
    if (leader) {
        if (*leader <= 0)
            return result;
        std::vector<pid_t> pending{*leader};
        // A bound keeps a pid reused into a cycle from looping.
        while (!pending.empty() && result.size() < 4096) {
            const pid_t pid = pending.back();
            pending.pop_back();
            result.push_back(pid);
            for (pid_t child : childrenOf(pid))
                pending.push_back(child);
        }
        return result;
    }
    const QStringList entries = QDir(procRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (ok && pid > 0)
            result.push_back(pid);
    }
    return result;
}

} // namespace

QString procRoot()
{
    std::lock_guard guard(rootLock());
    return rootOverride().isEmpty() ? QStringLiteral("/proc") : rootOverride();
}

void setProcRootForTesting(const QString &path)
{
    std::lock_guard guard(rootLock());
    rootOverride() = path;
}

std::optional<pid_t> foregroundProcess(dev_t terminal, std::optional<pid_t> leader)
{
    if (terminal == 0)
        return std::nullopt;
    pid_t highestForeground = 0;
    pid_t highest = 0;
    for (pid_t pid : candidates(leader)) {
        const auto fields = readStat(pid);
        if (!fields || fields->tty != terminal)
            continue;
        highest = std::max(highest, pid);
        if (fields->tpgid == fields->pgrp)
            highestForeground = std::max(highestForeground, pid);
    }
    if (highestForeground > 0)
        return highestForeground;
    if (highest >= 1)
        return highest;
    return std::nullopt;
}

std::optional<QString> currentDirectory(pid_t pid)
{
    const std::optional<QByteArray> target = readLink(pid, "cwd");
    if (!target || target->endsWith(" (deleted)"))
        return std::nullopt;
    return QFile::decodeName(*target);
}

QList<pid_t> ownProcesses()
{
    QList<pid_t> pids;
    const QByteArray root = QFile::encodeName(procRoot());
    const uid_t self = ::getuid();
    const QStringList names = QDir(procRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        const long pid = name.toLong(&ok);
        if (!ok || pid <= 0)
            continue;
        struct stat info {};
        if (::stat((root + '/' + name.toLatin1()).constData(), &info) == 0 && info.st_uid == self)
            pids.append(pid_t(pid));
    }
    return pids;
}

std::optional<Process> process(pid_t pid)
{
    const std::optional<StatFields> fields = readStat(pid);
    if (!fields || !fields->startTicks)
        return std::nullopt;
    Process result;
    result.pid = pid;
    result.parent = fields->parent;
    result.command = QString::fromUtf8(fields->command);
    result.state = fields->state;
    result.startTicks = *fields->startTicks;
    return result;
}

std::optional<ExecutableFile> executable(pid_t pid)
{
    std::optional<QByteArray> target = readLink(pid, "exe");
    if (!target)
        return std::nullopt;
    const std::string link = linkPath(pid, "exe");
    // stat() of the link reaches the very file the process runs, even once its name is gone.
    struct stat info {};
    if (::stat(link.c_str(), &info) != 0)
        return std::nullopt;
    ExecutableFile result;
    if (target->endsWith(" (deleted)")) {
        result.deleted = true;
        target->chop(10);
    }
    result.path = QFile::decodeName(*target);
    result.device = info.st_dev;
    result.inode = info.st_ino;
    return result;
}

std::optional<pid_t> tracer(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const auto text = readSmallFile(procRoot() + QStringLiteral("/%1/status").arg(pid));
    if (!text)
        return std::nullopt;
    for (const QByteArray &line : text->split('\n')) {
        if (!line.startsWith("TracerPid:"))
            continue;
        bool ok = false;
        const long tracing = line.mid(10).trimmed().toLong(&ok);
        return ok && tracing >= 0 ? std::optional<pid_t>(pid_t(tracing)) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> controlGroup(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const auto text = readSmallFile(procRoot() + QStringLiteral("/%1/cgroup").arg(pid));
    if (!text)
        return std::nullopt;
    // The unified hierarchy's line is "0::<path>"; a system with only the older hierarchies
    // names the systemd one "N:name=systemd:<path>".
    std::optional<QString> named;
    for (const QByteArray &line : text->split('\n')) {
        if (line.startsWith("0::"))
            return QString::fromUtf8(line.mid(3));
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() >= 3 && parts[1] == "name=systemd")
            named = QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2));
    }
    return named;
}

std::optional<qint64> bootTime()
{
    const auto text = readSmallFile(procRoot() + QStringLiteral("/stat"));
    if (!text)
        return std::nullopt;
    for (const QByteArray &line : text->split('\n')) {
        if (line.startsWith("btime ")) {
            bool ok = false;
            const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
            if (ok)
                return seconds;
        }
    }
    return std::nullopt;
}

} // namespace wf::platform::ProcessTable
