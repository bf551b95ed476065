#include "platform/ProcessTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <string>
#include <vector>

#include <sys/sysmacros.h>
#include <unistd.h>

namespace wf::platform::ProcessTable {

namespace {

struct StatFields {
    pid_t pid = 0;
    pid_t pgrp = 0;
    dev_t tty = 0;
    pid_t tpgid = 0;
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
    const auto text = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!text)
        return std::nullopt;
    // The command name (field 2) may hold spaces and parentheses: the fields after it start
    // after its last ")".
    const qsizetype close = text->lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> rest = text->mid(close + 2).split(' ');
    // rest[0] is field 3 (state), so field N is rest[N - 3].
    if (rest.size() < 6)
        return std::nullopt;
    bool ok1 = false, ok2 = false, ok3 = false;
    StatFields fields;
    fields.pid = pid;
    fields.pgrp = pid_t(rest[5 - 3].toLong(&ok1));
    const unsigned long ttyNr = rest[7 - 3].toULong(&ok2);
    fields.tpgid = pid_t(rest[8 - 3].toLong(&ok3));
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    fields.tty = makedev((ttyNr >> 8) & 0xfff, (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00));
    return fields;
}

std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> result;
    const QString taskDir = QStringLiteral("/proc/%1/task").arg(pid);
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
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (ok && pid > 0)
            result.push_back(pid);
    }
    return result;
}

} // namespace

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
    if (pid <= 0)
        return std::nullopt;
    const std::string link = "/proc/" + std::to_string(pid) + "/cwd";
    char buffer[4097];
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0 || size_t(length) >= sizeof buffer - 1)
        return std::nullopt;
    const QByteArray target(buffer, length);
    if (target.endsWith(" (deleted)"))
        return std::nullopt;
    return QFile::decodeName(target);
}

} // namespace wf::platform::ProcessTable
