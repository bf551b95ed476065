/*
 * Turns desktop entries into App records and those records into running processes. An entry is
 * looked up in the shared applications index, read by appAt(), turned into a word list by
 * expandExec() and handed to start(), which open() does in one call for a single item. Terminals
 * outside the known list come from a background scan: refreshTerminals() queues scanTerminals() on
 * the utility pool, which leaves its result in one TerminalScan, and installedTerminals() adds
 * that result only while its revision matches the index. The two observers live in function-local
 * statics and are empty until set.
 */
#include "terminal/DevApps.h"

#include "platform/DefaultsStore.h"
#include "platform/ExecLine.h"
#include "platform/KeyFile.h"
#include "platform/Log.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "terminal/GitStatusService.h"
#include "terminal/TerminalApp.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <algorithm>
#include <mutex>

namespace wf {

namespace {

WF_DEFINE_LOG(lcDevApps, "devapps")

const QString kEntryGroup = QStringLiteral("Desktop Entry");

// Returns a reference, so that setStartObserverForTesting() can assign to the static that start()
// reads. No lock guards it: setting it and calling start() have to happen on one thread.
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

/// The terminals found by their category, kept between scans. Shared with the pool's thread.
struct TerminalScan {
    std::mutex lock;
    QList<DevApps::App> found;
    // Empty until a first scan has ended, which no index revision compares equal to.
    std::optional<quint64> revision; ///< of the applications index the list was made from
    // Not covered by the lock: only refreshTerminals() touches it, so that function has to stay on
    // one thread.
    QFuture<void> running;
    std::function<void()> observer;
};

TerminalScan &terminalScan()
{
    static TerminalScan scan;
    return scan;
}

// Prefers what the entry file says and falls back to the index's own record with an empty exec,
// which scanTerminals() then leaves out. The id is the index's in both cases.
DevApps::App appOf(const platform::DesktopApplication &application)
{
    std::optional<DevApps::App> app = DevApps::appAt(application.filePath);
    if (!app)
        return DevApps::App{application.desktopId, application.name, application.filePath, QString(), application.icon};
    app->desktopId = application.desktopId;
    return *app;
}

/// Reads the entries again when the applications index changed since the last scan. Runs on
/// the utility pool.
void scanTerminals()
{
    TerminalScan &scan = terminalScan();
    platform::MimeApplications &applications = platform::MimeApplications::shared();
    // Taken before the entries are read. If the index changes during the reading, the list is
    // stored under the older number and the next refresh scans again; taken afterwards, a stale
    // list would pass as current.
    const quint64 revision = applications.revision();
    std::function<void()> observer;
    {
        const std::lock_guard guard(scan.lock);
        if (scan.revision == revision)
            return;
        // Copied under the lock but called after it is released, so an observer may itself call
        // something that takes the lock.
        observer = scan.observer;
    }
    const QStringList known = DevApps::terminalDesktopIds();
    const QString own = platform::MimeApplications::ownDesktopId();
    QList<DevApps::App> found;
    for (const platform::DesktopApplication &application : applications.allApplications()) {
        // Known terminals are left out here because installedTerminals() lists them first already;
        // without this they would appear twice.
        if (application.categories.contains(QStringLiteral("TerminalEmulator")) && !known.contains(application.desktopId)
            && application.desktopId != own) {
            DevApps::App app = appOf(application);
            if (!app.exec.isEmpty())
                found.append(app);
        }
    }
    // Entries whose names differ only in case keep the order the index gave them.
    std::stable_sort(found.begin(), found.end(), [](const DevApps::App &a, const DevApps::App &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    if (observer)
        observer();
    // List and revision change under one lock, so a reader never pairs a new list with an old
    // number.
    const std::lock_guard guard(scan.lock);
    scan.found = std::move(found);
    scan.revision = revision;
}

} // namespace

QStringList DevApps::terminalDesktopIds()
{
    QStringList ids;
    for (const TerminalApp::Known &known : TerminalApp::knownTerminals())
        ids.append(known.desktopId);
    return ids;
}

QStringList DevApps::editorDesktopIds()
{
    // The order matters: installedApps() keeps it, and preferredApp() falls back to the first app
    // it is given.
    return {QStringLiteral("code.desktop"),
            QStringLiteral("com.visualstudio.code.desktop"),
            QStringLiteral("cursor.desktop"),
            QStringLiteral("dev.zed.Zed.desktop"),
            QStringLiteral("sublime_text.desktop"),
            QStringLiteral("com.sublimetext.three.desktop"),
            QStringLiteral("jetbrains-idea.desktop"),
            QStringLiteral("jetbrains-idea-ce.desktop"),
            QStringLiteral("jetbrains-webstorm.desktop"),
            QStringLiteral("jetbrains-pycharm.desktop"),
            QStringLiteral("jetbrains-pycharm-ce.desktop")};
}

QList<DevApps::App> DevApps::installedTerminals()
{
    QList<App> terminals = installedApps(terminalDesktopIds());
    // The question above has checked the entries already; a list made from older ones is
    // left out rather than offer a terminal that may be gone.
    const quint64 revision = platform::MimeApplications::shared().revision();
    QFuture<void> scanning = refreshTerminals();
    Q_UNUSED(scanning);
    TerminalScan &scan = terminalScan();
    const std::lock_guard guard(scan.lock);
    // With a list made at revision 7 and the index now at 8, only the known terminals are
    // returned; the others come back once a scan has stored 8. Before the first scan has ended the
    // same holds.
    if (scan.revision == revision)
        terminals.append(scan.found);
    return terminals;
}

QFuture<void> DevApps::refreshTerminals()
{
    TerminalScan &scan = terminalScan();
    // Callers during a scan share its future, so two scans never run side by side.
    if (scan.running.isRunning())
        return scan.running;
    {
        const std::lock_guard guard(scan.lock);
        // Nothing to read while the list is as new as the entries (a cheap look: the index
        // checks the folders at most every few seconds).
        if (scan.revision && *scan.revision == platform::MimeApplications::shared().revision())
            return QtFuture::makeReadyFuture();
    }
    scan.running = platform::ThreadPools::run(platform::ThreadPools::utility(), scanTerminals);
    return scan.running;
}

void DevApps::setTerminalScanObserverForTesting(std::function<void()> observer)
{
    TerminalScan &scan = terminalScan();
    const std::lock_guard guard(scan.lock);
    scan.observer = std::move(observer);
}

std::optional<DevApps::App> DevApps::appAt(const QString &entryPath)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const platform::KeyFile entry = platform::KeyFile::parse(file.readAll());
    const QString exec = entry.value(kEntryGroup, QStringLiteral("Exec")).value_or(QString());
    if (exec.trimmed().isEmpty())
        return std::nullopt;
    // The file name serves as the id for a bare path. For an entry in a subfolder it differs from
    // the real id ("kde/foo.desktop" has the id "kde-foo.desktop"), which is why installedApps()
    // and appOf() overwrite it.
    return App{QFileInfo(entryPath).fileName(), entry.value(kEntryGroup, QStringLiteral("Name")).value_or(QString()), entryPath, exec,
               entry.value(kEntryGroup, QStringLiteral("Icon")).value_or(QString())};
}

// An id that the index does not know, or whose entry appAt() rejects, is skipped without a gap, so
// the result may be shorter than `ids` or empty.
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
    // A stored id that is not in `among`, such as that of an app removed since, counts as no
    // choice and leads to the first app.
    if (const std::optional<QString> wanted = platform::DefaultsStore::shared().stringValue(key)) {
        for (const App &app : among)
            if (app.desktopId == *wanted)
                return app;
    }
    return among.front();
}

std::optional<QStringList> DevApps::expandExec(const App &app, const QList<QUrl> &urls)
{
    // Splitting comes before any code is replaced, so a path or name holding blanks or quotes
    // stays one argument and is never split again.
    const std::optional<QStringList> words = platform::splitExec(app.exec);
    if (!words || words->isEmpty())
        return std::nullopt;
    QStringList command;
    for (const QString &word : *words) {
        // Codes that stand for a list of words are whole words of their own.
        if (word == QLatin1String("%F") || word == QLatin1String("%U")) {
            // With no items the word vanishes altogether.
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
            // A "%" that ends the word has no code after it and is kept as it stands.
            if (word.at(i) != u'%' || i + 1 >= word.size()) {
                expanded += word.at(i);
                continue;
            }
            // Steps over the code character too, so "%%f" gives "%f": the second "%" is used up
            // and the "f" is plain text.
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
    // The root comes back in canonical form, so the item's path must be brought to it too before
    // the two are compared.
    if (path)
        path = platform::canonicalPath(*path);
    if (!path || !root)
        return std::nullopt;
    const QString rootPath = platform::localPathOrEmpty(*root);
    if (*path == rootPath)
        return QStringLiteral(".");
    // The slash keeps "/src/app2/x" from counting as inside "/src/app". The root "/" already ends
    // in one, and a second would match nothing.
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
    // For "/a/b/c.txt" this is "/a/b". An item that is not local gives an empty folder, and the
    // process then starts in the app's own working directory.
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
    // Detached, so the program outlives both this QProcess object and the app. The observer below
    // is reached only after a successful start.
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
