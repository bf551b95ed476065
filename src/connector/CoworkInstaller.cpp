#include "connector/CoworkInstaller.h"

#include "connector/CoworkNotice.h"
#include "platform/ConnectorPaths.h"
#include "platform/KeyFile.h"
#include "platform/Log.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/ProcessTable.h"
#include "platform/SettingsFileWrite.h"
#include "platform/TimeSource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

WF_DEFINE_LOG(lcCoworkSetup, "cowork")

using namespace std::chrono_literals;

const QString kServerName = QStringLiteral("wrenfold");
const QString kServersKey = QStringLiteral("mcpServers");
const QString kCommandKey = QStringLiteral("command");
const QString kProgramName = QStringLiteral("claude-desktop");
const QString kDesktopEntryGroup = QStringLiteral("Desktop Entry");
constexpr int kQuitChecks = 40;
constexpr auto kQuitCheckInterval = 250ms;

QString tr(const char *text)
{
    return QCoreApplication::translate("CoworkInstaller", text);
}

std::shared_ptr<platform::TimeSource> &timeOverride()
{
    static std::shared_ptr<platform::TimeSource> time;
    return time;
}

std::shared_ptr<platform::TimeSource> timeSource()
{
    return timeOverride() ? timeOverride() : platform::TimeSource::system();
}

/// Tells `outcome` through `present`, or in the island of the browser windows.
void tell(const CoworkInstaller::Presenter &present, const CoworkInstaller::Outcome &outcome)
{
    if (present && present(outcome))
        return;
    IslandNoticeService::Notice notice = coworkNotice(outcome.title, outcome.detail);
    if (outcome.asksToRestart) {
        // A question: it stays until answered.
        notice.autoDismiss.reset();
        notice.primary = IslandNoticeService::Action{tr("Restart Claude"), [] { CoworkInstaller::restartAssistant(); }};
        notice.secondary = IslandNoticeService::Action{tr("Later"), [] {}};
    }
    IslandNoticeService::shared().show(notice);
}

QString unreadableMessage()
{
    return tr("Claude's settings file could not be read, so Wrenfold left it as it was.");
}

/// What reading a file gave: its bytes and mode, nothing there, or a failure.
struct FileBytes {
    bool exists = false;
    QByteArray bytes;
    mode_t mode = 0600;
};

std::optional<FileBytes> readFile(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return FileBytes{};
        return std::nullopt;
    }
    FileBytes result;
    result.exists = true;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    result.mode = info.st_mode & 07777;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        result.bytes.append(buffer, got);
    }
    ::close(fd);
    return result;
}

/// The configuration as an object: empty for a missing or empty file, none for a file that
/// cannot be read or holds no JSON object.
std::optional<QJsonObject> parsed(const FileBytes &file)
{
    if (!file.exists || file.bytes.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QJsonObject entryFor(const QString &serverPath)
{
    return QJsonObject{{kCommandKey, serverPath}};
}

QString baseName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

/// The program a desktop entry runs: the first word of its Exec= line.
QString programOf(const DevApps::App &app)
{
    const std::optional<QStringList> command = DevApps::expandExec(app, {});
    return command && !command->isEmpty() ? command->first() : QString();
}

/// Claude's desktop entry at `file`: by its name, its window class or the program it runs.
std::optional<DevApps::App> assistantEntry(const QString &file)
{
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly))
        return std::nullopt;
    const platform::KeyFile keys = platform::KeyFile::parse(entry.readAll());
    if (keys.boolean(kDesktopEntryGroup, QStringLiteral("Hidden")))
        return std::nullopt;
    const bool named = baseName(file) == kProgramName + QStringLiteral(".desktop")
                       || keys.value(kDesktopEntryGroup, QStringLiteral("StartupWMClass")) == QStringLiteral("Claude");
    // Only an entry whose Exec= mentions the program is read in full.
    if (!named && !keys.value(kDesktopEntryGroup, QStringLiteral("Exec")).value_or(QString()).contains(kProgramName))
        return std::nullopt;
    std::optional<DevApps::App> app = DevApps::appAt(file);
    if (!app || (!named && baseName(programOf(*app)) != kProgramName))
        return std::nullopt;
    return app;
}

/// Waits for Claude to quit, a check every 0.25 s, then starts it again.
struct RestartWait : std::enable_shared_from_this<RestartWait> {
    CoworkInstaller::Assistant assistant;
    CoworkInstaller::Presenter present;
    std::unique_ptr<platform::Timer> timer;
    int checks = 0;

    void check()
    {
        if (CoworkInstaller::runningProcesses(assistant).isEmpty()) {
            start();
            return finish();
        }
        if (checks == kQuitChecks) {
            tell(present, {tr("Claude is still open"), tr("Quit it from its menu, then open it again.")});
            return finish();
        }
        ++checks;
        timer->start(kQuitCheckInterval, [self = shared_from_this()] { self->check(); });
    }

    void start() const
    {
        // A failed start is not reported: the person opens Claude as they always do.
        if (assistant.entry) {
            if (const std::optional<QStringList> command = DevApps::expandExec(*assistant.entry, {})) {
                if (DevApps::start(*command, QDir::homePath()))
                    return;
            }
        }
        if (!assistant.program.isEmpty())
            DevApps::start({assistant.program}, QDir::homePath());
    }

    // The timer goes last: this may be its own callback, which may destroy it but nothing else.
    void finish() { timer.reset(); }
};

} // namespace

std::optional<QString> CoworkInstaller::serverExecutable()
{
    const QString path = platform::connectorExecutablePath();
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (path.isEmpty() || !native || ::access(native->constData(), X_OK) != 0)
        return std::nullopt;
    struct stat info {};
    if (::stat(native->constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return path;
}

QString CoworkInstaller::configPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Claude/claude_desktop_config.json");
}

bool CoworkInstaller::isRegistered()
{
    const std::optional<QString> server = serverExecutable();
    if (!server)
        return false;
    const std::optional<FileBytes> file = readFile(configPath());
    if (!file || !file->exists)
        return false;
    const std::optional<QJsonObject> root = parsed(*file);
    if (!root)
        return false;
    const QJsonValue servers = root->value(kServersKey);
    if (!servers.isObject())
        return false;
    const QJsonValue entry = servers.toObject().value(kServerName);
    if (!entry.isObject())
        return false;
    const QJsonValue command = entry.toObject().value(kCommandKey);
    return command.isString() && command.toString() == *server;
}

void CoworkInstaller::addToAssistant(Presenter present)
{
    const std::optional<QString> server = serverExecutable();
    if (!server)
        return tell(present, {tr("The connector is missing from Wrenfold"), tr("Reinstall Wrenfold and try again.")});
    const std::optional<Assistant> assistant = installedAssistant();
    if (!assistant)
        return tell(present, {tr("Claude is not installed"), tr("Install the Claude app first, then come back here.")});
    if (const std::optional<QString> failure = writeConfig(*server))
        return tell(present, {tr("Couldn\u2019t add Wrenfold to Claude"), *failure});
    finishInstall(*assistant, std::move(present));
}

std::optional<QString> CoworkInstaller::writeConfig(const QString &serverPath)
{
    const QString path = configPath();
    // The bytes come from the file the path finally names: a link into a dotfiles folder is
    // read and written through, and stays a link.
    const std::optional<QString> target = platform::resolvedLinkTarget(path);
    if (!target)
        return unreadableMessage();
    const std::optional<FileBytes> file = readFile(*target);
    if (!file)
        return unreadableMessage();
    std::optional<QJsonObject> root = parsed(*file);
    if (!root)
        return unreadableMessage();

    const QJsonValue servers = root->value(kServersKey);
    QJsonObject serverEntries = servers.isObject() ? servers.toObject() : QJsonObject();
    if (file->exists && servers.isObject() && serverEntries.value(kServerName) == QJsonValue(entryFor(serverPath)))
        return std::nullopt;
    serverEntries.insert(kServerName, entryFor(serverPath));
    root->insert(kServersKey, serverEntries);
    // QJsonObject keeps its keys sorted, at every level.
    const QByteArray text = QJsonDocument(*root).toJson(QJsonDocument::Indented);

    if (file->exists) {
        // The backup is replaced whole each time, never written through an old link.
        const QString backup = path + QStringLiteral(".wrenfold-backup");
        if (const std::optional<QByteArray> native = platform::nativePath(backup); native && ::unlink(native->constData()) != 0
                                                                                  && errno != ENOENT)
            return platform::PosixError::fromErrno(errno).description;
        if (const std::optional<QString> failure = platform::replaceSettingsFile(backup, file->bytes, file->mode))
            return failure;
    }
    if (const std::optional<QString> failure = platform::replaceSettingsFile(*target, text, mode_t(0600), mode_t(0700)))
        return failure;
    qCInfo(lcCoworkSetup) << "registered the connector with Claude";
    return std::nullopt;
}

void CoworkInstaller::finishInstall(Presenter present)
{
    if (const std::optional<Assistant> assistant = installedAssistant())
        return finishInstall(*assistant, std::move(present));
    tell(present, {tr("Wrenfold is ready for Claude"), tr("Open Claude and ask it to open a folder.")});
}

void CoworkInstaller::finishInstall(const Assistant &assistant, Presenter present)
{
    if (!runningProcesses(assistant).isEmpty())
        return askToRestartAssistant(std::move(present));
    tell(present, {tr("Wrenfold is ready for Claude"), tr("Open Claude and ask it to open a folder.")});
}

void CoworkInstaller::askToRestartAssistant(Presenter present)
{
    tell(present, {tr("Restart Claude to finish"), tr("Claude only notices Wrenfold when it starts."), true});
}

void CoworkInstaller::restartAssistant(Presenter present)
{
    const std::optional<Assistant> assistant = installedAssistant();
    if (!assistant)
        return;
    // A polite request: Claude saves what it holds and quits by itself.
    for (const pid_t pid : runningProcesses(*assistant))
        ::kill(pid, SIGTERM);
    auto wait = std::make_shared<RestartWait>();
    wait->assistant = *assistant;
    wait->present = std::move(present);
    wait->timer = timeSource()->makeTimer();
    wait->check();
}

std::optional<CoworkInstaller::Assistant> CoworkInstaller::installedAssistant()
{
    for (const QString &folder : platform::MimeApplications::applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files.append(it.next());
        std::sort(files.begin(), files.end());
        for (const QString &file : std::as_const(files)) {
            if (const std::optional<DevApps::App> app = assistantEntry(file))
                return Assistant{app, programOf(*app)};
        }
    }
    const QString program = QStandardPaths::findExecutable(kProgramName);
    if (program.isEmpty())
        return std::nullopt;
    return Assistant{std::nullopt, program};
}

QList<pid_t> CoworkInstaller::runningProcesses(const Assistant &assistant)
{
    const QString name = baseName(assistant.program);
    if (name.isEmpty())
        return {};
    // The kernel keeps at most 15 bytes of a command's name.
    const QString command = QString::fromUtf8(name.toUtf8().left(15));
    QList<pid_t> pids;
    for (const pid_t pid : platform::ProcessTable::ownProcesses()) {
        if (pid == ::getpid())
            continue;
        const std::optional<platform::ProcessTable::Process> process = platform::ProcessTable::process(pid);
        if (!process || process->state == 'Z' || process->state == 'X')
            continue;
        if (process->command == command) {
            pids.append(pid);
            continue;
        }
        if (const auto executable = platform::ProcessTable::executable(pid); executable && baseName(executable->path) == name)
            pids.append(pid);
    }
    return pids;
}

void CoworkInstaller::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    timeOverride() = std::move(time);
}

} // namespace wf
