#include "terminal/DevApps.h"

#include "platform/DefaultsStore.h"
#include "platform/ExecLine.h"
#include "platform/KeyFile.h"
#include "platform/Log.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "terminal/GitStatusService.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

namespace wf {

namespace {

WF_DEFINE_LOG(lcDevApps, "devapps")

const QString kEntryGroup = QStringLiteral("Desktop Entry");

std::function<void(const QStringList &, const QString &, qint64)> &startObserver()
{
    static std::function<void(const QStringList &, const QString &, qint64)> observer;
    return observer;
}

QString itemArgument(const QUrl &url)
{
    if (const std::optional<QString> path = platform::localPath(url))
        return *path;
    return QString::fromUtf8(url.toEncoded());
}

} // namespace

std::optional<DevApps::App> DevApps::appAt(const QString &entryPath)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const platform::KeyFile entry = platform::KeyFile::parse(file.readAll());
    const QString exec = entry.value(kEntryGroup, QStringLiteral("Exec")).value_or(QString());
    if (exec.trimmed().isEmpty())
        return std::nullopt;
    return App{QFileInfo(entryPath).fileName(), entry.value(kEntryGroup, QStringLiteral("Name")).value_or(QString()), entryPath, exec,
               entry.value(kEntryGroup, QStringLiteral("Icon")).value_or(QString())};
}

QList<DevApps::App> DevApps::installedApps(const QStringList &ids)
{
    QList<App> apps;
    for (const QString &id : ids) {
        const std::optional<platform::DesktopApplication> found = platform::MimeApplications::shared().application(id);
        if (!found)
            continue;
        if (std::optional<App> app = appAt(found->filePath)) {
            app->desktopId = found->desktopId;
            apps.append(*app);
        }
    }
    return apps;
}

std::optional<DevApps::App> DevApps::preferredApp(const QString &key, const QList<App> &among)
{
    if (among.isEmpty())
        return std::nullopt;
    if (const std::optional<QString> wanted = platform::DefaultsStore::shared().stringValue(key)) {
        for (const App &app : among)
            if (app.desktopId == *wanted)
                return app;
    }
    return among.front();
}

std::optional<QStringList> DevApps::expandExec(const App &app, const QList<QUrl> &urls)
{
    const std::optional<QStringList> words = platform::splitExec(app.exec);
    if (!words || words->isEmpty())
        return std::nullopt;
    QStringList command;
    for (const QString &word : *words) {
        // Codes that stand for a list of words are whole words of their own.
        if (word == QLatin1String("%F") || word == QLatin1String("%U")) {
            for (const QUrl &url : urls)
                command.append(itemArgument(url));
            continue;
        }
        if (word == QLatin1String("%i")) {
            if (!app.icon.isEmpty())
                command << QStringLiteral("--icon") << app.icon;
            continue;
        }
        QString expanded;
        bool hadCode = false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word.at(i) != u'%' || i + 1 >= word.size()) {
                expanded += word.at(i);
                continue;
            }
            const QChar code = word.at(++i);
            hadCode = true;
            if (code == u'%')
                expanded += u'%';
            else if ((code == u'f' || code == u'u') && !urls.isEmpty())
                expanded += itemArgument(urls.front());
            else if (code == u'c')
                expanded += app.name;
            else if (code == u'k')
                expanded += app.entryPath;
            // Any other code, and a list code inside a word, is dropped.
        }
        // A word that was only a code with nothing to give leaves no empty word behind.
        if (!expanded.isEmpty() || !hadCode)
            command.append(expanded);
    }
    if (command.isEmpty())
        return std::nullopt;
    return command;
}

std::optional<QString> DevApps::repositoryRelativePath(const QUrl &url)
{
    std::optional<QString> path = platform::localPath(url);
    const std::optional<QUrl> root = GitStatusService::repositoryRoot(url);
    if (path)
        path = platform::canonicalPath(*path);
    if (!path || !root)
        return std::nullopt;
    const QString rootPath = platform::localPathOrEmpty(*root);
    if (*path == rootPath)
        return QStringLiteral(".");
    const QString prefix = rootPath == QLatin1String("/") ? rootPath : rootPath + QLatin1Char('/');
    if (!path->startsWith(prefix))
        return std::nullopt;
    return path->mid(prefix.size());
}

bool DevApps::open(const QUrl &url, const App &app)
{
    const std::optional<QStringList> command = expandExec(app, {url});
    if (!command)
        return false;
    const std::optional<QString> path = platform::localPath(url);
    const QString folder = path ? QFileInfo(*path).absolutePath() : QString();
    return start(*command, folder).has_value();
}

std::optional<qint64> DevApps::start(const QStringList &command, const QString &workingDirectory)
{
    if (command.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProgram(command.front());
    process.setArguments(command.mid(1));
    process.setWorkingDirectory(workingDirectory);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        qCWarning(lcDevApps) << "could not start" << command.front() << process.errorString();
        return std::nullopt;
    }
    if (const auto &observer = startObserver())
        observer(command, workingDirectory, pid);
    return pid;
}

void DevApps::setStartObserverForTesting(std::function<void(const QStringList &, const QString &, qint64)> observer)
{
    startObserver() = std::move(observer);
}

} // namespace wf
