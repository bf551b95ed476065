#include "connector/CoworkPeer.h"

#include "platform/ConnectorPaths.h"
#include "platform/ExecLine.h"
#include "platform/KeyFile.h"
#include "platform/MimeApplications.h"
#include "platform/ProcessTable.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace ProcessTable = platform::ProcessTable;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CoworkPeer", text);
}

const QString kDesktopEntry = QStringLiteral("Desktop Entry");

/// Shells and interpreters stand between the launcher and the server: the walk goes past them.
bool isShellOrInterpreter(const QString &name)
{
    static const QStringList names{QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("dash"), QStringLiteral("zsh"),
                                   QStringLiteral("fish"), QStringLiteral("env"), QStringLiteral("node"), QStringLiteral("npx"),
                                   QStringLiteral("npm")};
    return names.contains(name) || name.startsWith(QLatin1String("python3"));
}

QString fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

/// The program's name of a process: its executable's file name, else its "comm".
std::optional<QString> programName(pid_t pid, const ProcessTable::Process &process)
{
    if (const std::optional<ProcessTable::ExecutableFile> exe = ProcessTable::executable(pid))
        return fileName(exe->path);
    if (!process.command.isEmpty())
        return process.command;
    return std::nullopt;
}

/// The "Name=" of the desktop entry whose "Exec=" program or "StartupWMClass=" is `program`.
std::optional<QString> desktopNameOfProgram(const QString &program)
{
    for (const QString &folder : platform::MimeApplications::applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const platform::KeyFile entry = platform::KeyFile::parse(file.readAll());
            const std::optional<QString> name = entry.value(kDesktopEntry, QStringLiteral("Name"));
            if (!name || name->isEmpty())
                continue;
            const std::optional<QStringList> words =
                platform::splitExec(entry.value(kDesktopEntry, QStringLiteral("Exec")).value_or(QString()));
            const bool execMatches = words && !words->isEmpty() && fileName(words->first()) == program;
            if (execMatches || entry.value(kDesktopEntry, QStringLiteral("StartupWMClass")) == program)
                return *name;
        }
    }
    return std::nullopt;
}

/// A unit name's "\xNN" escapes undone.
QString unescapedUnitName(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
            bool ok = false;
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += bytes[i];
    }
    return QString::fromUtf8(out);
}

std::optional<std::pair<qint64, qint64>> startSecondsAndMicroseconds(const ProcessTable::Process &process)
{
    const std::optional<qint64> boot = ProcessTable::bootTime();
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (!boot || ticks <= 0)
        return std::nullopt;
    const qint64 seconds = *boot + qint64(process.startTicks / quint64(ticks));
    const qint64 micros = qint64(process.startTicks % quint64(ticks)) * 1'000'000 / ticks;
    return std::pair{seconds, micros};
}

/// The shipped wrenfold-mcp is a regular file owned by root or us, and neither it nor a folder
/// above it can be changed by anyone else (a folder others may write lets them swap the file).
bool connectorIsSafe(const QString &path, struct stat *file)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), file) != 0 || !S_ISREG(file->st_mode))
        return false;
    const auto ownedSafely = [](const struct stat &info) {
        return (info.st_uid == 0 || info.st_uid == ::getuid()) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    };
    if (!ownedSafely(*file))
        return false;
    QByteArray folder = native;
    while (true) {
        const qsizetype slash = folder.lastIndexOf('/');
        if (slash < 0)
            return false;
        folder = slash == 0 ? QByteArray("/") : folder.left(slash);
        struct stat info {};
        if (::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        // A sticky folder (/tmp) lets nobody else replace what we own in it.
        const bool sticky = (info.st_mode & S_ISVTX) != 0;
        if (!ownedSafely(info) && !(sticky && (info.st_uid == 0 || info.st_uid == ::getuid())))
            return false;
        if (folder == "/")
            return true;
    }
}

} // namespace

QString CoworkPeer::noProcessText() { return tr("Wrenfold could not tell which program is connecting."); }
QString CoworkPeer::otherUserText() { return tr("Only programs running as you may use the connector."); }
QString CoworkPeer::unreadableText()
{
    return tr("Wrenfold could not see which program is connecting, so it will not take orders from it.");
}
QString CoworkPeer::connectorUncheckedText()
{
    return tr("Wrenfold could not check the program, because its own connector is missing or could be changed by others.");
}
QString CoworkPeer::notOursText(int code)
{
    return tr("That program is not the connector Wrenfold ships (%1).").arg(code);
}
QString CoworkPeer::noIdentityText() { return tr("Wrenfold could not read the program's identity."); }
QString CoworkPeer::tracedText()
{
    return tr("Another program is tracing the connector, which could then act in its name, so Wrenfold will not take orders from it.");
}

bool CoworkPeer::isTraced(pid_t pid)
{
    return ProcessTable::tracer(pid).value_or(0) != 0;
}

std::optional<pid_t> CoworkPeer::peerProcess(int socket)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
        return std::nullopt;
    return credentials.pid;
}

CoworkPeer::Trust CoworkPeer::check(int socket)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
        return Trust::refused(noProcessText());
    return verify(credentials.pid, credentials.uid);
}

CoworkPeer::Trust CoworkPeer::verify(pid_t pid, uid_t uid)
{
    if (pid <= 0)
        return Trust::refused(noProcessText());
    if (uid != ::getuid())
        return Trust::refused(otherUserText());
    // The start time is read first and last: a pid reused between the reads shows as a change.
    const std::optional<ProcessTable::Process> first = ProcessTable::process(pid);
    const std::optional<ProcessTable::ExecutableFile> exe = ProcessTable::executable(pid);
    if (!exe)
        return Trust::refused(unreadableText());
    const QString expectedPath = platform::connectorExecutablePath();
    struct stat expected {};
    if (!connectorIsSafe(expectedPath, &expected))
        return Trust::refused(connectorUncheckedText());
    if (exe->device != expected.st_dev || exe->inode != expected.st_ino)
        return Trust::refused(notOursText(1));
    // The file changed after the peer started it (its name was replaced, or its contents or
    // rights changed since): what runs may not be what lies there now. The start time is
    // known to the second, hence the margin.
    if (exe->deleted)
        return Trust::refused(notOursText(2));
    if (first) {
        if (const auto start = startSecondsAndMicroseconds(*first); start && expected.st_ctim.tv_sec > start->first + 1)
            return Trust::refused(notOursText(2));
    }
    // A tracer could make the shipped file do anything; it is seen before the last read, so
    // that the answer is about the process whose start time was read first.
    const std::optional<pid_t> tracing = ProcessTable::tracer(pid);
    if (!tracing)
        return Trust::refused(noIdentityText());
    if (*tracing != 0)
        return Trust::refused(tracedText());
    const std::optional<ProcessTable::Process> last = ProcessTable::process(pid);
    if (first && last && first->startTicks != last->startTicks)
        return Trust::refused(notOursText(3));
    if (!first || !last)
        return Trust::refused(noIdentityText());
    Identity identity;
    identity.identifier = QString::fromLatin1(kIdentifier);
    identity.path = exe->path;
    identity.launcher = launcher(pid);
    return Trust::of(identity);
}

std::optional<QString> CoworkPeer::desktopIdOfControlGroup(const QString &controlGroup)
{
    QString unit = fileName(controlGroup);
    if (!unit.startsWith(QLatin1String("app-")))
        return std::nullopt;
    unit = unit.mid(4);
    if (unit.endsWith(QLatin1String(".scope"))) {
        unit.chop(6);
        const qsizetype dash = unit.lastIndexOf(u'-');
        if (dash <= 0)
            return std::nullopt;
        unit = unit.left(dash);
    } else if (unit.endsWith(QLatin1String(".service"))) {
        unit.chop(8);
        if (const qsizetype at = unit.indexOf(u'@'); at >= 0)
            unit = unit.left(at);
    } else {
        return std::nullopt;
    }
    // What is left is "[<launcher>-]<desktop id>"; the id's own dashes are escaped.
    if (const qsizetype dash = unit.indexOf(u'-'); dash >= 0)
        unit = unit.mid(dash + 1);
    unit = unescapedUnitName(unit);
    if (unit.isEmpty() || unit.contains(u'/'))
        return std::nullopt;
    return unit + QStringLiteral(".desktop");
}

std::optional<QString> CoworkPeer::launcher(pid_t pid)
{
    if (const std::optional<QString> group = ProcessTable::controlGroup(pid)) {
        if (const std::optional<QString> id = desktopIdOfControlGroup(*group)) {
            if (const auto app = platform::MimeApplications::shared().application(*id); app && !app->name.isEmpty())
                return app->name;
        }
    }
    pid_t current = pid;
    for (int step = 0; step < 16; ++step) {
        const std::optional<ProcessTable::Process> process = ProcessTable::process(current);
        if (!process || process->parent <= 1)
            return std::nullopt;
        const pid_t parent = process->parent;
        const std::optional<ProcessTable::Process> parentProcess = ProcessTable::process(parent);
        if (!parentProcess)
            return std::nullopt;
        const std::optional<QString> name = programName(parent, *parentProcess);
        if (!name)
            return std::nullopt;
        // The user's service manager started it: no application did.
        if (*name == u"systemd")
            return std::nullopt;
        if (!isShellOrInterpreter(*name))
            return desktopNameOfProgram(*name).value_or(*name);
        current = parent;
    }
    return std::nullopt;
}

std::optional<QString> CoworkPeer::sessionLabel(pid_t pid)
{
    const std::optional<ProcessTable::Process> process = ProcessTable::process(pid);
    if (!process)
        return std::nullopt;
    const auto start = startSecondsAndMicroseconds(*process);
    if (!start)
        return std::nullopt;
    return QStringLiteral("%1-%2-%3").arg(pid).arg(start->first).arg(start->second);
}

} // namespace wf
