#include "terminal/TerminalApp.h"

#include "model/cloud/ICloudStatusService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/MimeApplications.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

#include <QCoro/QCoroFuture>

#include <algorithm>

#include <sys/stat.h>

namespace wf {

namespace {

WF_DEFINE_LOG(lcTerminalApp, "terminal")

const QString kFolder = QStringLiteral("{dir}");

class TerminalAppText
{
    Q_DECLARE_TR_FUNCTIONS(TerminalApp)
};

/// The program of that name on PATH, or empty.
QString onPath(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

/// The installed handler of Warp's own URLs.
std::optional<DevApps::App> warpHandler()
{
    const std::optional<platform::DesktopApplication> handler =
        platform::MimeApplications::shared().defaultApplication(QStringLiteral("x-scheme-handler/warp"));
    if (!handler)
        return std::nullopt;
    const QList<DevApps::App> apps = DevApps::installedApps({handler->desktopId});
    return apps.isEmpty() ? std::nullopt : std::optional(apps.first());
}

std::optional<qint64> startLogged(const QStringList &words, const QString &folder)
{
    if (const std::optional<qint64> pid = DevApps::start(words, folder))
        return pid;
    qCWarning(lcTerminalApp) << "could not start" << words.value(0);
    return std::nullopt;
}

/// The first fallback program on PATH that starts, the program after "-e".
std::optional<qint64> startFallback(const QString &folder, const QStringList &program)
{
    for (const QString &name : TerminalApp::fallbackPrograms()) {
        const QString found = QStandardPaths::findExecutable(name);
        if (found.isEmpty())
            continue;
        QStringList words{found};
        if (!program.isEmpty())
            words << QStringLiteral("-e") << program;
        if (const std::optional<qint64> pid = startLogged(words, folder))
            return pid;
    }
    return std::nullopt;
}

/// The default terminal's routes in order; the first that starts wins.
std::optional<qint64> startDefault(const QString &folder, const QStringList &program)
{
    // The desktop's own choice of terminal, where the desktop offers it.
    const QString exec = onPath("xdg-terminal-exec");
    if (!exec.isEmpty()) {
        if (const std::optional<qint64> pid = startLogged(QStringList{exec} + program, folder))
            return pid;
    }
    const QList<DevApps::App> terminals = DevApps::installedTerminals();
    if (!terminals.isEmpty()) {
        if (const std::optional<QStringList> words = TerminalApp::command(terminals.first(), folder, program)) {
            if (const std::optional<qint64> pid = startLogged(*words, folder))
                return pid;
        }
    }
    return startFallback(folder, program);
}

std::optional<qint64> startWarp(const DevApps::App &handler, const QString &folder, const std::optional<QString> &commandLine)
{
    QUrl url;
    if (!commandLine) {
        url = QUrl(QStringLiteral("warp://action/new_window"));
        url.setQuery(QStringLiteral("path=") + QString::fromLatin1(QUrl::toPercentEncoding(folder)), QUrl::StrictMode);
    } else {
        const QString path = TerminalApp::warpLaunchConfigurationPath();
        QSaveFile file(path);
        if (!QDir().mkpath(platform::deletingLastPathComponent(path)) || !file.open(QIODevice::WriteOnly)
            || file.write(TerminalApp::warpLaunchConfiguration(folder, *commandLine)) < 0 || !file.commit()) {
            qCWarning(lcTerminalApp) << "could not write Warp's launch configuration" << path << file.errorString();
            return std::nullopt;
        }
        url = QUrl(QStringLiteral("warp://launch/wrenfold-command"));
    }
    const std::optional<QStringList> words = DevApps::expandExec(handler, {url});
    return words ? startLogged(*words, folder) : std::nullopt;
}

} // namespace

const QList<TerminalApp::Known> &TerminalApp::knownTerminals()
{
    const QString e = QStringLiteral("-e");
    static const QList<Known> terminals = {
        {QStringLiteral("org.gnome.Terminal.desktop"), {QStringLiteral("--working-directory={dir}")}, {QStringLiteral("--")}},
        {QStringLiteral("org.kde.konsole.desktop"), {QStringLiteral("--workdir"), kFolder}, {e}},
        {QStringLiteral("xfce4-terminal.desktop"), {QStringLiteral("--working-directory={dir}")}, {QStringLiteral("-x")}},
        {QStringLiteral("com.mitchellh.ghostty.desktop"), {QStringLiteral("--working-directory={dir}")}, {e}},
        {QStringLiteral("org.wezfurlong.wezterm.desktop"), {QStringLiteral("start"), QStringLiteral("--cwd"), kFolder},
         {QStringLiteral("--")}},
        {QStringLiteral("kitty.desktop"), {QStringLiteral("--directory"), kFolder}, {}},
        {QStringLiteral("Alacritty.desktop"), {QStringLiteral("--working-directory"), kFolder}, {e}},
        {QStringLiteral("foot.desktop"), {QStringLiteral("--working-directory={dir}")}, {}},
        {QStringLiteral("org.codeberg.dnkl.foot.desktop"), {QStringLiteral("--working-directory={dir}")}, {}},
    };
    return terminals;
}

QList<TerminalApp::Entry> TerminalApp::all()
{
    using Route = Entry::Route;
    const QList<DevApps::App> terminals = DevApps::installedTerminals();
    QList<Entry> entries;
    const QStringList fallbacks = fallbackPrograms();
    const bool anyRoute = !onPath("xdg-terminal-exec").isEmpty() || !terminals.isEmpty()
        || std::any_of(fallbacks.cbegin(), fallbacks.cend(), [](const QString &name) { return !QStandardPaths::findExecutable(name).isEmpty(); });
    //: Terminal picker: whichever terminal the desktop opens by default
    entries.append({QLatin1StringView(kDefaultId), TerminalAppText::tr("Default Terminal"), Route::defaultTerminal, std::nullopt, anyRoute});
    for (const DevApps::App &app : terminals)
        entries.append({app.desktopId, app.name.isEmpty() ? app.desktopId : app.name, Route::desktopEntry, app, true});
    const std::optional<DevApps::App> warp = warpHandler();
    entries.append({QLatin1StringView(kWarpId), QStringLiteral("Warp"), Route::warp, warp, warp.has_value()});
    return entries;
}

QList<TerminalApp::Entry> TerminalApp::installed()
{
    QList<Entry> entries = all();
    entries.removeIf([](const Entry &entry) { return !entry.isInstalled; });
    return entries;
}

QStringList TerminalApp::fallbackPrograms()
{
    // The system's choice of terminal, else the one that is always there.
    return {QStringLiteral("x-terminal-emulator"), QStringLiteral("xterm")};
}

std::optional<QStringList> TerminalApp::command(const DevApps::App &app, const QString &folder, const QStringList &program)
{
    const std::optional<QStringList> exec = DevApps::expandExec(app, {});
    if (!exec)
        return std::nullopt;
    QStringList command{exec->front()};
    const auto known = std::find_if(knownTerminals().cbegin(), knownTerminals().cend(),
                                    [&](const Known &terminal) { return terminal.desktopId == app.desktopId; });
    if (known != knownTerminals().cend()) {
        for (const QString &word : known->folderArguments) {
            const qsizetype at = word.indexOf(kFolder);
            command.append(at < 0 ? word : word.left(at) + folder + word.mid(at + kFolder.size()));
        }
        if (!program.isEmpty())
            command.append(known->runArguments);
    } else if (!program.isEmpty()) {
        // A terminal found by its category: the folder is its working directory, and the
        // convention every terminal follows runs the program.
        command.append(QStringLiteral("-e"));
    }
    command.append(program);
    return command;
}

std::optional<qint64> TerminalApp::startIn(const std::optional<DevApps::App> &app, const QString &folder, const QStringList &program)
{
    if (app) {
        if (const std::optional<QStringList> words = command(*app, folder, program)) {
            if (const std::optional<qint64> pid = DevApps::start(*words, folder))
                return pid;
        }
        qCWarning(lcTerminalApp) << "the terminal" << app->desktopId << "did not start; trying the fallback";
    }
    if (const std::optional<qint64> pid = startFallback(folder, program))
        return pid;
    platform::beep();
    return std::nullopt;
}

QStringList TerminalApp::shellRunning(const QString &commandLine)
{
    QString shell = qEnvironmentVariable("SHELL");
    if (shell.isEmpty())
        shell = QStringLiteral("/bin/sh");
    return {shell, QStringLiteral("-c"), commandLine + QStringLiteral("; exec \"$SHELL\"")};
}

QCoro::Task<std::optional<qint64>> TerminalApp::openFolder(QUrl folder, std::optional<QString> commandLine)
{
    const std::optional<QString> path = platform::localPath(folder);
    const std::optional<QByteArray> bytes = path ? platform::nativePath(*path) : std::nullopt;
    // A process's folder and arguments travel as UTF-8: a name that is not would reach the
    // terminal as another name, so such a folder is refused rather than opened wrongly.
    if (!bytes || path->isEmpty() || path->toUtf8() != *bytes || ICloudStatusService::isCloudLocation(folder)) {
        platform::beep();
        co_return std::nullopt;
    }
    // The folder may lie on a share: its status is read off the GUI thread. A link to a
    // folder is that folder.
    QFuture<bool> probing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [bytes = *bytes] {
        struct stat status;
        return ::stat(bytes.constData(), &status) == 0 && S_ISDIR(status.st_mode);
    });
    const bool isFolder = co_await probing;
    if (!isFolder) {
        platform::beep();
        co_return std::nullopt;
    }
    const QString chosen = platform::DefaultsStore::shared().stringValue(QLatin1StringView(kSettingKey)).value_or(QString());
    const QList<Entry> entries = installed();
    const auto entry = std::find_if(entries.cbegin(), entries.cend(), [&](const Entry &e) { return e.id == chosen; });
    const QStringList program = commandLine ? shellRunning(*commandLine) : QStringList();
    std::optional<qint64> pid;
    if (entry == entries.cend() || entry->route == Entry::Route::defaultTerminal)
        pid = startDefault(*path, program);
    else if (entry->route == Entry::Route::desktopEntry) {
        if (const std::optional<QStringList> words = command(*entry->app, *path, program))
            pid = startLogged(*words, *path);
    } else {
        pid = startWarp(*entry->app, *path, commandLine);
    }
    if (!pid)
        platform::beep();
    co_return pid;
}

void TerminalApp::adoptOlderSetting(platform::DefaultsStore &defaults)
{
    const QString key = QLatin1StringView(kSettingKey);
    if (defaults.contains(key))
        return;
    const std::optional<QString> older = defaults.stringValue(QStringLiteral("Wrenfold.settings.devtools.preferredTerminal"));
    if (older && !older->isEmpty())
        defaults.setString(key, *older);
}

QString TerminalApp::warpLaunchConfigurationPath()
{
    return platform::canonicalPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                   + QStringLiteral("/warp-terminal/launch_configurations/wrenfold-command.yaml"));
}

QByteArray TerminalApp::warpLaunchConfiguration(const QString &folder, const QString &command)
{
    const QStringList lines{
        QStringLiteral("---"),
        QStringLiteral("name: wrenfold-command"),
        QStringLiteral("windows:"),
        QStringLiteral("  - tabs:"),
        QStringLiteral("      - layout:"),
        QStringLiteral("          cwd: ") + yamlQuoted(folder),
        QStringLiteral("          commands:"),
        QStringLiteral("            - exec: ") + yamlQuoted(command),
    };
    return lines.join(QLatin1Char('\n')).toUtf8();
}

QString TerminalApp::yamlQuoted(const QString &text)
{
    // A line feed or another control character written as it is would end the value, or add
    // lines of its own to what Warp runs: each is an escape, so the value reads back exactly.
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default:
            if (u < 0x20 || u == 0x7f)
                out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
            else if ((u >= 0x80 && u <= 0x9f) || u == 0x2028 || u == 0x2029) // YAML 1.1 also breaks lines at these
                out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace wf
