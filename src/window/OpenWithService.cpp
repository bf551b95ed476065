#include "window/OpenWithService.h"

#include "model/icons/FileIcons.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/MimeAppsList.h"
#include "platform/NotificationCenter.h"
#include "platform/Collation.h"
#include "platform/Paths.h"
#include "terminal/DevApps.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMimeDatabase>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusReply>

#include <atomic>
#include <mutex>

namespace wf {

namespace {

WF_DEFINE_LOG(lcOpenWith, "openwith")

const QString kDirectoryType = QStringLiteral("inode/directory");
const QString kUnknownType = QStringLiteral("application/octet-stream");

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("OpenWithService", text, comment);
}

struct CacheEntry {
    QList<OpenWithService::App> apps;
    quint64 revision = 0;
};

struct Cache {
    std::mutex lock;
    QHash<QString, CacheEntry> byType;
    QHash<QUrl, CacheEntry> byURL;
    std::atomic<int> lookUps{0};
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

void emptyCache()
{
    Cache &c = cache();
    std::lock_guard guard(c.lock);
    c.byType.clear();
    c.byURL.clear();
}

OpenWithService::ChooserPresenter &chooser()
{
    static OpenWithService::ChooserPresenter presenter;
    return presenter;
}

OpenWithService::WriteScript &writeScript()
{
    static OpenWithService::WriteScript script;
    return script;
}

QDBusConnection &testBus()
{
    static QDBusConnection bus(QString{});
    return bus;
}

QDBusConnection bus()
{
    return testBus().isConnected() ? testBus() : QDBusConnection::sessionBus();
}

std::optional<QString> writeList(const QString &path, const QByteArray &text)
{
    if (const OpenWithService::WriteScript &script = writeScript())
        return script(path, text);
    return platform::MimeAppsList::write(path, text);
}

QList<OpenWithService::App> choosable()
{
    QList<OpenWithService::App> apps;
    for (const OpenWithService::App &app : platform::MimeApplications::shared().allApplications()) {
        if (app.desktopId != platform::MimeApplications::ownDesktopId())
            apps << app;
    }
    std::ranges::sort(apps, [](const OpenWithService::App &a, const OpenWithService::App &b) {
        return std::is_lt(platform::localizedStandardCompare(a.name, b.name));
    });
    return apps;
}

bool ask(const QString &message, const QString &confirm, std::function<void(OpenWithService::App)> chosen)
{
    if (!chooser()) {
        qCWarning(lcOpenWith) << "no application chooser to show";
        platform::beep();
        return false;
    }
    OpenWithService::chooseApp(message, confirm, [chosen = std::move(chosen)](std::optional<OpenWithService::App> app) {
        if (app)
            chosen(*app);
    });
    return true;
}

} // namespace

void OpenWithService::chooseApp(const QString &message, const QString &confirmTitle, std::function<void(std::optional<App>)> reply)
{
    const ChooserPresenter &presenter = chooser();
    if (!presenter) {
        qCWarning(lcOpenWith) << "no application chooser to show";
        platform::beep();
        if (reply)
            reply(std::nullopt);
        return;
    }
    presenter({message, confirmTitle, choosable()}, [reply = std::move(reply)](std::optional<App> app) {
        if (reply)
            reply(std::move(app));
    });
}

std::optional<QString> OpenWithService::contentType(const QUrl &url, bool isDirectory)
{
    if (isDirectory)
        return kDirectoryType;
    const QString name = platform::lastPathComponent(url.path());
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.name() == kUnknownType)
        return std::nullopt;
    return type.name();
}

QList<OpenWithService::App> OpenWithService::lookUpApps(const QUrl &url, bool isDirectory)
{
    const QString type = contentType(url, isDirectory).value_or(kUnknownType);
    platform::MimeApplications &lookup = platform::MimeApplications::shared();
    const QString own = platform::MimeApplications::ownDesktopId();
    QList<App> apps;
    QSet<QString> seen{own};
    if (const std::optional<App> preferred = lookup.defaultApplication(type); preferred && !seen.contains(preferred->desktopId)) {
        apps << *preferred;
        seen.insert(preferred->desktopId);
    }
    for (const App &app : lookup.applications(type)) {
        if (seen.contains(app.desktopId))
            continue;
        seen.insert(app.desktopId);
        apps << app;
    }
    return apps;
}

QList<OpenWithService::App> OpenWithService::apps(const QUrl &url, bool isDirectory)
{
    const std::optional<QString> type = contentType(url, isDirectory);
    // An entry older than the lookup's files may name a default another program changed.
    const quint64 revision = platform::MimeApplications::shared().revision();
    Cache &c = cache();
    {
        std::lock_guard guard(c.lock);
        const CacheEntry *entry = nullptr;
        if (type) {
            if (auto found = c.byType.constFind(*type); found != c.byType.cend())
                entry = &*found;
        } else if (auto found = c.byURL.constFind(url); found != c.byURL.cend()) {
            entry = &*found;
        }
        if (entry && entry->revision == revision)
            return entry->apps;
    }
    ++c.lookUps;
    QList<App> looked = lookUpApps(url, isDirectory);
    std::lock_guard guard(c.lock);
    if (type)
        c.byType.insert(*type, {looked, revision});
    else
        c.byURL.insert(url, {looked, revision});
    return looked;
}

std::optional<OpenWithService::App> OpenWithService::defaultApp(const QUrl &url, bool isDirectory)
{
    const std::optional<QString> type = contentType(url, isDirectory);
    if (!type)
        return std::nullopt;
    std::optional<App> app = platform::MimeApplications::shared().defaultApplication(*type);
    if (app && app->desktopId == platform::MimeApplications::ownDesktopId())
        return std::nullopt;
    return app;
}

void OpenWithService::open(const QUrl &url, const App &app)
{
    const std::optional<DevApps::App> entry = DevApps::appAt(app.filePath);
    if (!entry) {
        qCWarning(lcOpenWith) << "the desktop entry cannot be read:" << app.filePath;
        platform::beep();
        return;
    }
    if (!DevApps::open(url, *entry)) {
        qCWarning(lcOpenWith) << "the application did not start:" << app.desktopId;
        platform::beep();
    }
}

bool OpenWithService::canSearchAppStore()
{
    QDBusConnectionInterface *names = bus().interface();
    if (!names)
        return false;
    const QString service = QString::fromLatin1(kPackageKitService);
    if (names->isServiceRegistered(service).value())
        return true;
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

void OpenWithService::searchAppStore(const QUrl &url)
{
    const std::optional<QString> type = contentType(url);
    if (!type) {
        platform::beep();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kPackageKitService), QStringLiteral("/org/freedesktop/PackageKit"),
                                                       QStringLiteral("org.freedesktop.PackageKit.Modify2"),
                                                       QStringLiteral("InstallMimeTypes"));
    call << QStringList{*type} << QStringLiteral("hide-finished") << QVariantMap();
    // The software centre answers once the person is done with it: nothing waits for that.
    bus().asyncCall(call, 120000);
}

void OpenWithService::setChooserPresenter(ChooserPresenter presenter)
{
    chooser() = std::move(presenter);
}

void OpenWithService::chooseAppAndOpen(const QUrl &url)
{
    ask(tr("Choose an application to open the file:"), tr("Open"), [url](const App &app) { open(url, app); });
}

void OpenWithService::chooseDefaultApp(const QUrl &url)
{
    const std::optional<QString> type = contentType(url);
    if (!type) {
        platform::beep();
        return;
    }
    QString name = QMimeDatabase().mimeTypeForName(*type).comment();
    if (name.isEmpty())
        name = QFileInfo(platform::lastPathComponent(url.path())).suffix().toUpper();
    //: Application chooser: the type's name in curly quotes
    ask(tr("Choose the app to open all \u201C%1\u201D files with:").arg(name), tr("Set Default"),
        [type = *type](const App &app) { setDefaultApp(app, type); });
}

bool OpenWithService::setDefaultApp(const App &app, const QString &type)
{
    const QString path = platform::MimeAppsList::userListPath();
    const std::optional<QString> failure =
        path.isEmpty() ? std::optional<QString>(tr("There is no folder for your settings."))
                       : writeList(path, platform::MimeAppsList::withDefault(platform::MimeAppsList::read(path), type, app.desktopId));
    if (failure) {
        platform::Alert alert;
        alert.style = platform::Alert::Style::Warning;
        //: Alert title when the default application of a type could not be changed
        alert.title = tr("The default application couldn\u2019t be changed.");
        alert.message = *failure;
        platform::AlertService::shared().show(alert, nullptr, [](int) {});
        return false;
    }
    platform::MimeApplications::shared().reload();
    FileIcons::clearAll();
    emptyCache();
    platform::NotificationCenter::shared().post(QString::fromLatin1(kDefaultAppChangedName));
    return true;
}

int OpenWithService::lookUpCountForTesting()
{
    return cache().lookUps;
}

void OpenWithService::setBusForTesting(const QDBusConnection &connection)
{
    testBus() = connection;
}

void OpenWithService::setWriteForTesting(WriteScript script)
{
    writeScript() = std::move(script);
}

} // namespace wf
