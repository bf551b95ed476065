// The background agent as a login item: its XDG autostart entry, and starting and stopping the
// agent at once when the setting or the rules change, so that nothing waits for the next login.

#include "rules/BackgroundTidy.h"

#include "operations/TransferNotifier.h"
#include "platform/AutostartEntry.h"
#include "platform/DefaultsStore.h"
#include "platform/KeyFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "rules/FolderRulesService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtNetwork/QLocalSocket>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace wf {

WF_DEFINE_LOG(lcTidyRegistration, "tidyagent.registration")

namespace {

std::optional<BackgroundTidy::AgentControl> g_control;
std::atomic_bool g_agentProcess{false};
bool g_registeredOnce = false;

const QString kOwnKey = QStringLiteral("X-Wrenfold-Agent");
constexpr char kBusConnection[] = "wrenfold-tidy";

/// The session bus DBUS_SESSION_BUS_ADDRESS names now, on a connection of our own; none without
/// one.
std::optional<QDBusConnection> sessionBus()
{
    static QString connectedTo;
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return std::nullopt;
    const QString name = QLatin1String(kBusConnection);
    if (address != connectedTo) {
        QDBusConnection::disconnectFromBus(name);
        connectedTo = address;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        connectedTo.clear();
        return std::nullopt;
    }
    return bus;
}

bool hasBusOwner(const QString &name)
{
    const std::optional<QDBusConnection> bus = sessionBus();
    return bus && bus->interface() && bus->interface()->isServiceRegistered(name).value();
}

platform::AutostartEntry::Fields agentFields(const QString &executable)
{
    platform::AutostartEntry::Fields fields;
    fields.name = QStringLiteral("Wrenfold background tidying");
    fields.comment = QStringLiteral("Keeps folders tidy with your folder rules while Wrenfold is closed");
    fields.program = executable;
    fields.arguments = {QLatin1String(BackgroundTidy::kAgentArgument)};
    fields.icon = QLatin1String(platform::kBundleIdentifier);
    fields.noDisplay = true;
    fields.marker = kOwnKey;
    return fields;
}

bool writeEntry(const QString &executable, QString *reason)
{
    return platform::AutostartEntry::write(BackgroundTidy::agentEntryName(), agentFields(executable), reason);
}

bool removeEntry(QString *reason)
{
    return platform::AutostartEntry::remove(BackgroundTidy::agentEntryName(), kOwnKey, reason);
}

/// Runs `program` detached from us: a session of its own (so that closing our terminal or
/// our process ends nothing), no input or output, the home folder as working folder, and the
/// activation token when there is one.
bool startDetached(const QString &program, const QStringList &arguments, const QString &activationToken)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(platform::homeFolderPath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A token is good for one window: one we were started with is not the new start's.
    environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    if (!activationToken.isEmpty())
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), activationToken);
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([] { ::setsid(); });
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        qCWarning(lcTidyRegistration).noquote() << "cannot start" << program << ":" << process.errorString();
        return false;
    }
    qCInfo(lcTidyRegistration).noquote() << "started" << program << arguments.join(u' ') << "as" << pid;
    return true;
}

QByteArray readProcFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.read(1 << 16) : QByteArray();
}

/// The entry's status, and whether the entry is ours (one that requires approval may be
/// either).
struct EntryStatus {
    BackgroundTidy::RegistrationStatus status = BackgroundTidy::RegistrationStatus::notRegistered;
    bool ours = false;
};

EntryStatus readStatus()
{
    using Status = BackgroundTidy::RegistrationStatus;
    using Entry = platform::AutostartEntry::Status;
    switch (platform::AutostartEntry::status(BackgroundTidy::agentEntryName(), kOwnKey)) {
    case Entry::absent: return {Status::notRegistered, false};
    case Entry::foreign: return {Status::requiresApproval, false};
    case Entry::switchedOff: return {Status::requiresApproval, true};
    case Entry::stale: return {Status::notFound, true};
    case Entry::enabled: return {Status::enabled, true};
    }
    return {Status::notRegistered, false};
}

} // namespace

// ---- The setting and the entry -------------------------------------------------------------

bool BackgroundTidy::isEnabled()
{
    return platform::DefaultsStore::shared().boolValue(QLatin1String(kEnabledKey)).value_or(true);
}

void BackgroundTidy::setEnabled(bool enabled)
{
    platform::DefaultsStore::shared().setBool(QLatin1String(kEnabledKey), enabled);
    updateRegistration();
}

QString BackgroundTidy::agentEntryName()
{
    return QLatin1String(platform::kBundleIdentifier) + QStringLiteral(".tidy.desktop");
}

QString BackgroundTidy::agentEntryPath()
{
    return platform::AutostartEntry::path(agentEntryName());
}

std::optional<QByteArray> BackgroundTidy::agentEntry(const QString &executable)
{
    return platform::AutostartEntry::text(agentFields(executable));
}

BackgroundTidy::RegistrationStatus BackgroundTidy::registrationStatus()
{
    return readStatus().status;
}

// ---- Bringing it in line -------------------------------------------------------------------

void BackgroundTidy::updateRegistration()
{
    if (isAgentProcess())
        return;
    const bool wanted = isEnabled() && !FolderRulesService::shared().backgroundFolders().isEmpty();
    const EntryStatus entry = readStatus();
    const RegistrationStatus status = entry.status;
    const AgentControl agent = agentControl();
    QString reason;
    if (wanted) {
        if (status == RegistrationStatus::requiresApproval)
            return;
        if (status == RegistrationStatus::notRegistered || status == RegistrationStatus::notFound) {
            if (!writeEntry(agent.executable, &reason)) {
                qCWarning(lcTidyRegistration).noquote() << "BackgroundTidy: register failed:" << reason;
            } else if (!std::exchange(g_registeredOnce, true)) {
                // Linux asks nobody for notifications; the asked-once flag is kept all the same.
                TransferNotifier::requestAuthorizationIfNeeded();
            }
        }
        // Now, not at the next login; and an agent that ended (a crash, a session that runs no
        // autostart entries) comes back.
        if (!agent.isRunning())
            agent.start();
        return;
    }
    // An entry of that name that we did not write is left alone.
    if (entry.ours && (status == RegistrationStatus::enabled || status == RegistrationStatus::requiresApproval)) {
        if (!removeEntry(&reason))
            qCWarning(lcTidyRegistration).noquote() << "BackgroundTidy: unregister failed:" << reason;
    }
    // At once: an agent left running would go on tidying until logout.
    if (agent.isRunning())
        agent.stop();
}

BackgroundTidy::AgentControl BackgroundTidy::agentControl()
{
    return g_control ? *g_control : systemAgentControl(QCoreApplication::applicationFilePath());
}

void BackgroundTidy::setAgentControlForTesting(std::optional<AgentControl> replacement)
{
    g_control = std::move(replacement);
}

bool BackgroundTidy::isAgentProcess()
{
    return g_agentProcess.load();
}

void BackgroundTidy::markAgentProcess()
{
    g_agentProcess.store(true);
}

// ---- The real control ----------------------------------------------------------------------

QString BackgroundTidy::agentLockPath()
{
    return platform::dataDir() + QStringLiteral("/TidyAgent.lock");
}

std::optional<qint64> BackgroundTidy::runningAgentPid(const QString &executable)
{
    const std::optional<QByteArray> lockFile = platform::nativePath(agentLockPath());
    const int fd = lockFile ? ::open(lockFile->constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    if (fd < 0)
        return std::nullopt;
    char text[32] = {};
    const ssize_t read = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    bool number = false;
    const qint64 pid = read > 0 ? QByteArray(text, read).trimmed().toLongLong(&number) : 0;
    if (!number || pid <= 0)
        return std::nullopt;
    // Only a process of this very executable started as the agent: a pid the system gave to
    // another program since is never signalled.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (exe.isEmpty() || exe != QFileInfo(executable).canonicalFilePath())
        return std::nullopt;
    if (!readProcFile(pid, "cmdline").split('\0').contains(QByteArray(kAgentArgument)))
        return std::nullopt;
    return pid;
}

BackgroundTidy::AgentControl BackgroundTidy::systemAgentControl(const QString &executable)
{
    AgentControl made;
    made.executable = executable;
    made.isRunning = [executable] {
        return runningAgentPid(executable).has_value() || hasBusOwner(QLatin1String(kAgentBusName));
    };
    made.start = [executable] { startDetached(executable, {QLatin1String(kAgentArgument)}, {}); };
    made.stop = [executable] {
        if (hasBusOwner(QLatin1String(kAgentBusName))) {
            if (const std::optional<QDBusConnection> bus = sessionBus()) {
                bus->asyncCall(QDBusMessage::createMethodCall(QLatin1String(kAgentBusName), QLatin1String(kAgentBusPath),
                                                              QLatin1String(kAgentBusName), QStringLiteral("Quit")));
                qCInfo(lcTidyRegistration) << "asked the agent to quit";
                return;
            }
        }
        if (const std::optional<qint64> pid = runningAgentPid(executable)) {
            ::kill(pid_t(*pid), SIGTERM);
            qCInfo(lcTidyRegistration) << "stopped the agent" << *pid;
        }
    };
    made.startApp = [executable](const QStringList &arguments, const QString &activationToken) {
        startDetached(executable, arguments, activationToken);
    };
    return made;
}

bool BackgroundTidy::isAppRunning()
{
    if (const std::optional<QDBusConnection> bus = sessionBus())
        return bus->interface() && bus->interface()->isServiceRegistered(QLatin1String(platform::kBundleIdentifier)).value();
    QLocalSocket socket;
    socket.connectToServer(platform::instanceSocketPath());
    const bool answered = socket.waitForConnected(1000);
    socket.abort();
    return answered;
}

} // namespace wf
