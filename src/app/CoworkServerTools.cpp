#include "app/CoworkServerTools.h"

#include "app/AppState.h"
#include "app/CoworkFront.h"
#include "app/CoworkToolFamilies.h"
#include "app/CoworkViewTools.h"
#include "app/CoworkViewWait.h"
#include "browser/BrowserState.h"
#include "browser/SettledFuture.h"
#include "browser/WindowRegistry.h"
#include "connector/CoworkApproval.h"
#include "connector/CoworkPaths.h"
#include "connector/CoworkServerLocation.h"
#include "model/locations/RemoteConnection.h"
#include "model/locations/RemoteScheme.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/ServerStore.h"
#include "model/locations/TrashLocations.h"
#include "operations/RemoteOperations.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "platform/UserFolders.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerPasswordStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <QCoro/QCoroFuture>

#include <any>

namespace wf {

// The coroutines below await only named futures and tasks: GCC 12 destroys some temporaries
// of a co_await expression too early.

namespace {

using Outcome = std::expected<void, RemoteError>;

QString tr(const char *text, int n = -1) { return QCoreApplication::translate("CoworkServerTools", text, nullptr, n); }

CoworkError failure(const char *text) { return CoworkError{QString::fromUtf8(text)}; }
CoworkError failure(const RemoteError &error) { return CoworkError{error.description()}; }

std::shared_ptr<platform::TimeSource> &timeSource()
{
    static std::shared_ptr<platform::TimeSource> time = platform::TimeSource::system();
    return time;
}

/// What a session is handed for a URL: its path, "/" for none.
QString serverPath(const QUrl &url)
{
    const QString path = url.path();
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QString urlText(const QUrl &url) { return url.toString(QUrl::FullyEncoded); }

/// The front pane shows what changed on the server, whatever it shows.
void reloadFrontPane()
{
    if (BrowserState *pane = CoworkFront::pane())
        pane->reload();
}

QCoro::Task<RemoteSessionRegistry::Listing> listed(QUrl url)
{
    QFuture<RemoteSessionRegistry::Listing> listing = RemoteSessionRegistry::shared().list(url);
    QCoro::Task<std::optional<RemoteSessionRegistry::Listing>> settling = settled(listing);
    const std::optional<RemoteSessionRegistry::Listing> done = co_await settling;
    co_return done.value_or(std::unexpected(RemoteError::notConnected()));
}

/// The item a URL names, from its folder's listing; "… is not on the server." when the folder
/// does not hold it.
QCoro::Task<CoworkExpected<FileItem>> listedItem(QUrl url)
{
    QCoro::Task<RemoteSessionRegistry::Listing> listing = listed(CoworkServerLocation::parent(url));
    const RemoteSessionRegistry::Listing items = co_await listing;
    if (!items)
        co_return std::unexpected(failure(items.error()));
    const QString name = CoworkServerLocation::name(url);
    for (const FileItem &item : *items) {
        if (item.name == name)
            co_return item;
    }
    co_return std::unexpected(CoworkError{name + QStringLiteral(" is not on the server.")});
}

/// `url` when Wrenfold can reach its server: a session is open for it, or a saved server has
/// its scheme, user, host and port. Otherwise the failure says so and names the saved servers
/// the app serves, so that the assistant can pick one rather than read of a lost connection.
CoworkExpected<QUrl> onKnownServer(const QUrl &url)
{
    const std::optional<QString> key = remoteServerKey(url);
    if (key && RemoteSessionRegistry::shared().hasSession(*key))
        return url;
    QStringList saved;
    for (const RemoteConnection &connection : ServerStore::shared().connections()) {
        if (key && connection.sessionKey() == *key)
            return url;
        if (isInAppScheme(connection.scheme))
            saved.append(urlText(connection.url()));
    }
    // The server as the key has it: scheme, user, host and port.
    QUrl server;
    server.setScheme(url.scheme());
    server.setUserName(url.userName());
    server.setHost(url.host());
    server.setPort(url.port());
    const QString named = QStringLiteral("No saved server matches ") + urlText(server) + QStringLiteral(". ");
    if (saved.isEmpty())
        return std::unexpected(CoworkError{named + QStringLiteral("Wrenfold has no saved servers: the person adds them from the sidebar.")});
    return std::unexpected(CoworkError{named + QStringLiteral("The saved ones are: ") + saved.join(QStringLiteral(", ")) + QStringLiteral(".")});
}

/// The server location under `key`, on a server Wrenfold knows; a missing argument is no
/// location.
CoworkExpected<QUrl> locationArgument(const CoworkArguments &arguments, const QString &key)
{
    const auto found = arguments.constFind(key);
    const CoworkExpected<QUrl> url = CoworkServerLocation::parse(found == arguments.cend() ? nullptr : &*found);
    if (!url)
        return url;
    return onKnownServer(*url);
}

/// The server locations under `urls`, in order; none is "Say which server items, in urls.".
CoworkExpected<QList<QUrl>> serverLocations(const CoworkArguments &arguments)
{
    const auto found = arguments.constFind(QStringLiteral("urls"));
    const QStringList given = found == arguments.cend() ? QStringList() : found->strings();
    QList<QUrl> urls;
    for (const QString &text : given) {
        CoworkExpected<QUrl> url = CoworkServerLocation::parse(text);
        if (url)
            url = onKnownServer(*url);
        if (!url)
            return std::unexpected(url.error());
        urls.append(*url);
    }
    if (urls.isEmpty())
        return std::unexpected(failure("Say which server items, in urls."));
    return urls;
}

// ---- Looking -----------------------------------------------------------------------------

CoworkValue serverRecord(const RemoteConnection &connection)
{
    const bool inApp = isInAppScheme(connection.scheme);
    return CoworkValue(CoworkValue::Object{
        {QStringLiteral("name"), connection.displayName()},
        {QStringLiteral("protocol"), rawValue(connection.scheme)},
        {QStringLiteral("host"), connection.host},
        {QStringLiteral("url"), urlText(connection.url())},
        {QStringLiteral("browsed_as"), inApp ? "server url" : "local folder once connected"},
        // A mounted server is a folder of this computer: it never has a session of its own.
        {QStringLiteral("connected"), inApp && RemoteSessionRegistry::shared().hasSession(connection.sessionKey())},
    });
}

CoworkValue serverItemRecord(const FileItem &item)
{
    CoworkValue::Object record{
        {QStringLiteral("url"), urlText(item.url)},
        {QStringLiteral("name"), item.name},
        {QStringLiteral("is_directory"), item.isDirectory},
    };
    if (item.size)
        record.insert(QStringLiteral("size"), double(*item.size));
    if (item.modifiedDate)
        record.insert(QStringLiteral("modified"), CoworkPaths::dateText(*item.modifiedDate));
    return CoworkValue(std::move(record));
}

QCoro::Task<CoworkResult> listServers(CoworkArguments, CoworkCall)
{
    CoworkValue::Array records;
    for (const RemoteConnection &connection : ServerStore::shared().connections())
        records.append(serverRecord(connection));
    co_return CoworkValue(std::move(records));
}

QCoro::Task<CoworkResult> listServerFolder(CoworkArguments arguments, CoworkCall)
{
    const CoworkExpected<QUrl> url = locationArgument(arguments, QStringLiteral("url"));
    if (!url)
        co_return std::unexpected(url.error());
    const qint64 limit = CoworkPaths::limitArgument(arguments);
    QCoro::Task<RemoteSessionRegistry::Listing> listing = listed(*url);
    const RemoteSessionRegistry::Listing items = co_await listing;
    if (!items)
        co_return std::unexpected(failure(items.error()));
    CoworkValue::Array records;
    const qsizetype shown = std::min<qsizetype>(items->size(), limit);
    for (qsizetype i = 0; i < shown; ++i)
        records.append(serverItemRecord(items->at(i)));
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("folder"), urlText(*url)},
        {QStringLiteral("total"), qint64(items->size())},
        {QStringLiteral("truncated"), limit < items->size()},
        {QStringLiteral("items"), CoworkValue(std::move(records))},
    });
}

// ---- Connecting ----------------------------------------------------------------------------

/// The saved server the text names: its url or id exactly, else its name in any letter case.
std::optional<RemoteConnection> savedServer(const QString &text)
{
    const QList<RemoteConnection> saved = ServerStore::shared().connections();
    for (const RemoteConnection &connection : saved) {
        if (urlText(connection.url()) == text || connection.url().toString() == text || connection.id() == text)
            return connection;
    }
    for (const RemoteConnection &connection : saved) {
        if (connection.displayName().compare(text, Qt::CaseInsensitive) == 0)
            return connection;
    }
    return std::nullopt;
}

/// Waits until the registry's first window has its state, or the wait's cap.
QCoro::Task<> awaitFrontWindow()
{
    const auto ready = [] { return CoworkFront::appState() != nullptr; };
    const auto watch = [](QObject *context, const std::function<void()> &check) {
        QObject::connect(&WindowRegistry::shared(), &WindowRegistry::windowsChanged, context, check);
    };
    QCoro::Task<> waiting = coworkAwait(ready, watch, timeSource(), CoworkServerTools::kWindowWait);
    co_await waiting;
}

QCoro::Task<CoworkResult> connectServer(CoworkArguments arguments, CoworkCall call)
{
    const std::optional<QString> text = CoworkPaths::stringArgument(arguments, QStringLiteral("server"));
    if (!text || text->isEmpty())
        co_return std::unexpected(failure("Say which server, by the name or url list_servers gave."));
    const std::optional<RemoteConnection> connection = savedServer(*text);
    if (!connection)
        co_return std::unexpected(CoworkError{QStringLiteral("Wrenfold has no saved server called ") + *text
                                              + QStringLiteral(". The person adds servers themselves, with their password.")});
    if (!CoworkFront::appState()) {
        if (const WindowOpenerBridge::OpenWindowAction &open = WindowOpenerBridge::shared().openWindow())
            open(platform::fileUrl(platform::homeFolderPath()));
        QCoro::Task<> waiting = awaitFrontWindow();
        co_await waiting;
    }
    const CoworkExpected<BrowserState *> front = CoworkFront::requirePane();
    if (!front)
        co_return std::unexpected(front.error());
    QPointer<BrowserState> pane = *front;

    // The keyring may ask to be unlocked meanwhile.
    QFuture<std::optional<QString>> stored = ServerPasswordStore::shared().password(connection->id());
    QCoro::Task<std::optional<std::optional<QString>>> reading = settled(stored);
    const std::optional<std::optional<QString>> read = co_await reading;
    const QString password = read.value_or(std::nullopt).value_or(QString());
    const auto show = [pane](const QUrl &location) {
        if (pane)
            showServerLocation(location, *pane);
    };
    QCoro::Task<RemoteSessionRegistry::ShownLocation> connecting = RemoteSessionRegistry::shared().connect(*connection, password, show);
    const RemoteSessionRegistry::ShownLocation location = co_await connecting;
    const ActivityContext::Scope scope(call.activity);
    if (!location)
        co_return std::unexpected(failure(location.error()));
    ServerStore::shared().noteConnected(*connection);
    CoworkViewTools::bringForward(CoworkFront::window());
    const bool local = location->isLocalFile();
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("name"), connection->displayName()},
        {QStringLiteral("location"), local ? platform::displayText(platform::urlPath(*location)) : urlText(*location)},
        {QStringLiteral("local"), local},
    });
}

// ---- Changing ------------------------------------------------------------------------------

struct NewFolder {
    QUrl url;
};

QCoro::Task<CoworkExpected<CoworkChange>> prepareServerFolder(CoworkArguments arguments, CoworkCall)
{
    const CoworkExpected<QUrl> parent = locationArgument(arguments, QStringLiteral("parent"));
    if (!parent)
        co_return std::unexpected(parent.error());
    const CoworkExpected<QString> name = CoworkPaths::validName(CoworkPaths::stringArgument(arguments, QStringLiteral("name")).value_or(QString()));
    if (!name)
        co_return std::unexpected(name.error());
    const QUrl made = CoworkServerLocation::child(*parent, *name);
    CoworkChange change;
    //: Asking before the assistant makes a folder on a server; the folder's name, the server
    change.sentence = tr("Make the folder “%1” on %2?").arg(platform::isolatedName(*name), CoworkServerLocation::hostLabel(*parent));
    change.items = {urlText(made)};
    change.prepared = NewFolder{made};
    co_return change;
}

QCoro::Task<CoworkResult> performServerFolder(CoworkChange change, CoworkCall call)
{
    const QUrl made = std::any_cast<NewFolder>(change.prepared).url;
    QCoro::Task<Outcome> making = RemoteSessionRegistry::shared().withSession<void>(
        made, [path = serverPath(made)](std::shared_ptr<RemoteSession> session) { return awaitedResult(session->makeFolder(path)); });
    const Outcome done = co_await making;
    const ActivityContext::Scope scope(call.activity);
    if (!done)
        co_return std::unexpected(failure(done.error()));
    reloadFrontPane();
    co_return CoworkValue(CoworkValue::Object{{QStringLiteral("url"), urlText(made)}, {QStringLiteral("undoable"), false}});
}

struct Renaming {
    QUrl from;
    QUrl to;
};

QCoro::Task<CoworkExpected<CoworkChange>> prepareServerRename(CoworkArguments arguments, CoworkCall)
{
    const CoworkExpected<QUrl> url = locationArgument(arguments, QStringLiteral("url"));
    if (!url)
        co_return std::unexpected(url.error());
    if (CoworkServerLocation::isRoot(*url))
        co_return std::unexpected(failure("The top of a server cannot be renamed."));
    const CoworkExpected<QString> name = CoworkPaths::validName(CoworkPaths::stringArgument(arguments, QStringLiteral("new_name")).value_or(QString()));
    if (!name)
        co_return std::unexpected(name.error());
    const QUrl folder = CoworkServerLocation::parent(*url);
    QCoro::Task<RemoteSessionRegistry::Listing> listing = listed(folder);
    const RemoteSessionRegistry::Listing items = co_await listing;
    if (!items)
        co_return std::unexpected(failure(items.error()));
    const QString current = CoworkServerLocation::name(*url);
    const auto holds = [&](const QString &wanted) {
        return std::any_of(items->cbegin(), items->cend(), [&](const FileItem &item) { return item.name == wanted; });
    };
    // The missing item first: renaming it to anything is meaningless.
    if (!holds(current))
        co_return std::unexpected(CoworkError{current + QStringLiteral(" is not on the server.")});
    if (holds(*name))
        co_return std::unexpected(CoworkError{QStringLiteral("There is already an item called ") + *name + QStringLiteral(" there.")});
    const QUrl target = CoworkServerLocation::child(folder, *name);
    CoworkChange change;
    //: Asking before the assistant renames a server item; its name, the new name, the server
    change.sentence = tr("Rename “%1” to “%2” on %3?").arg(platform::isolatedName(current), platform::isolatedName(*name), CoworkServerLocation::hostLabel(*url));
    change.items = {urlText(*url)};
    change.prepared = Renaming{*url, target};
    co_return change;
}

QCoro::Task<CoworkResult> performServerRename(CoworkChange change, CoworkCall call)
{
    const Renaming renaming = std::any_cast<Renaming>(change.prepared);
    // rename() never replaces: a name another client took since the check fails.
    QCoro::Task<Outcome> moving = RemoteSessionRegistry::shared().withSession<void>(
        renaming.from, [from = serverPath(CoworkServerLocation::child(CoworkServerLocation::parent(renaming.from), CoworkServerLocation::name(renaming.from))), to = serverPath(renaming.to)](std::shared_ptr<RemoteSession> session) { return awaitedResult(session->rename(from, to)); });
    const Outcome done = co_await moving;
    const ActivityContext::Scope scope(call.activity);
    if (!done)
        co_return std::unexpected(failure(done.error()));
    reloadFrontPane();
    co_return CoworkValue(CoworkValue::Object{{QStringLiteral("url"), urlText(renaming.to)}, {QStringLiteral("undoable"), false}});
}

// ---- Transfers -----------------------------------------------------------------------------

struct Upload {
    QList<QUrl> sources;
    QUrl destination;
};

QCoro::Task<CoworkExpected<CoworkChange>> prepareUpload(CoworkArguments arguments, CoworkCall)
{
    // The files leave the computer: checked like any change of them, so that the keys and the
    // places that start programs are named in the question.
    QCoro::Task<CoworkExpected<QList<CoworkPath>>> resolving = CoworkPaths::resolvePaths(arguments, QStringLiteral("paths"), true);
    const CoworkExpected<QList<CoworkPath>> paths = co_await resolving;
    if (!paths)
        co_return std::unexpected(paths.error());
    const CoworkExpected<QUrl> destination = locationArgument(arguments, QStringLiteral("destination"));
    if (!destination)
        co_return std::unexpected(destination.error());
    CoworkChange change;
    Upload upload{{}, *destination};
    for (const CoworkPath &path : *paths) {
        upload.sources.append(platform::fileUrl(path.path));
        change.items.append(platform::displayText(path.path));
        if (path.sensitive)
            change.sensitive.append({path.realLocation, *path.sensitive});
    }
    //: Asking before the assistant uploads files; %n the number of items, %1 the server
    change.sentence = tr("Upload %n items to %1?", int(paths->size())).arg(CoworkServerLocation::hostLabel(*destination));
    change.writes = {urlText(*destination)};
    change.prepared = upload;
    co_return change;
}

QCoro::Task<CoworkResult> performUpload(CoworkChange change, CoworkCall call)
{
    const Upload upload = std::any_cast<Upload>(change.prepared);
    const CoworkExpected<BrowserState *> front = CoworkFront::requirePane();
    if (!front)
        co_return std::unexpected(front.error());
    // The transfer queue shows the progress and asks about names that exist.
    RemoteOperations::PastePlan plan;
    QCoro::Task<QList<QUrl>> transferring = RemoteOperations::transfer(upload.sources, upload.destination, QPointer<BrowserState>(*front), plan);
    co_await transferring;
    QCoro::Task<RemoteSessionRegistry::Listing> listing = listed(upload.destination);
    const RemoteSessionRegistry::Listing items = co_await listing;
    const ActivityContext::Scope scope(call.activity);
    if (!items)
        co_return std::unexpected(failure(items.error()));
    QSet<QString> names;
    for (const FileItem &item : *items)
        names.insert(item.name);
    // A name the person chose to skip is there all the same.
    qint64 uploaded = 0;
    for (const QUrl &source : upload.sources)
        uploaded += names.contains(platform::urlFileName(source));
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("uploaded"), uploaded},
        {QStringLiteral("requested"), qint64(upload.sources.size())},
        {QStringLiteral("destination"), urlText(upload.destination)},
        {QStringLiteral("undoable"), false},
    });
}

struct Download {
    QList<QUrl> sources;
    QString destination;
};

/// Where a download writes: the items' places in the destination folder, its real location
/// (links resolved) inside the home folder or a drive, and those of them that are sensitive
/// places, so that a ".bashrc" coming down into the home folder is named in the question.
struct Landing {
    QStringList writes;
    QList<CoworkSensitivePlace> sensitive;
};

/// Blocks on disk: on the pool.
CoworkExpected<Landing> landing(const QString &folder, const QList<QUrl> &urls)
{
    const QString real = platform::resolvingSymlinks(folder);
    const QStringList roots = CoworkPaths::allowedRoots();
    // The home folder itself may take downloads: it is written into, not changed.
    const bool allowed = std::any_of(roots.cbegin(), roots.cend(), [&](const QString &root) {
        return platform::isSameOrInside(real, root) || platform::isSameOrInside(real, platform::resolvingSymlinks(root));
    });
    if (!allowed || real == u"/")
        return std::unexpected(CoworkError{platform::displayText(platform::lastPathComponent(folder))
                                           + QStringLiteral(" is outside the person’s home folder and drives, so Wrenfold will not change it.")});
    for (QString above = real; above != u"/"; above = platform::deletingLastPathComponent(above)) {
        if (isInsideTrash(platform::fileUrl(above)))
            return std::unexpected(CoworkError{platform::displayText(platform::lastPathComponent(folder)) + QStringLiteral(" is in the Trash.")});
    }
    Landing landing;
    for (const QUrl &url : urls) {
        const QString place = platform::appendingPathComponent(real, CoworkServerLocation::name(url));
        landing.writes.append(place);
        if (const std::optional<CoworkPlaceKind> kind = CoworkPaths::sensitivePlace(place))
            landing.sensitive.append({place, *kind});
    }
    if (landing.sensitive.isEmpty()) {
        if (const std::optional<CoworkPlaceKind> kind = CoworkPaths::sensitivePlace(real))
            landing.sensitive.append({real, *kind});
    }
    return landing;
}

QCoro::Task<CoworkExpected<CoworkChange>> prepareDownload(CoworkArguments arguments, CoworkCall)
{
    // Every server location is checked before the destination is looked at.
    const CoworkExpected<QList<QUrl>> urls = serverLocations(arguments);
    if (!urls)
        co_return std::unexpected(urls.error());
    QCoro::Task<CoworkExpected<QString>> resolving = CoworkPaths::folderArgument(arguments, QStringLiteral("destination"));
    const CoworkExpected<QString> folder = co_await resolving;
    if (!folder)
        co_return std::unexpected(folder.error());
    QFuture<CoworkExpected<Landing>> checking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [folder = *folder, urls = *urls] {
        return landing(folder, urls);
    });
    const CoworkExpected<Landing> landed = co_await checking;
    if (!landed)
        co_return std::unexpected(landed.error());
    CoworkChange change;
    for (const QUrl &url : *urls)
        change.items.append(urlText(url));
    change.writes = landed->writes;
    change.sensitive = landed->sensitive;
    //: Asking before the assistant downloads from a server; %n the number of items, %1 the
    //: server, %2 the folder they go into
    change.sentence = tr("Download %n items from %1 into “%2”?", int(urls->size()))
                          .arg(CoworkServerLocation::hostLabel(urls->first()), platform::isolatedName(platform::displayText(platform::lastPathComponent(*folder))));
    change.prepared = Download{*urls, *folder};
    co_return change;
}

QCoro::Task<CoworkResult> performDownload(CoworkChange change, CoworkCall call)
{
    const Download download = std::any_cast<Download>(change.prepared);
    const CoworkExpected<BrowserState *> front = CoworkFront::requirePane();
    if (!front)
        co_return std::unexpected(front.error());
    RemoteOperations::PastePlan plan;
    QCoro::Task<QList<QUrl>> transferring =
        RemoteOperations::transfer(download.sources, platform::fileUrl(download.destination), QPointer<BrowserState>(*front), plan);
    co_await transferring;
    QFuture<QStringList> looking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [download] {
        QStringList landed;
        for (const QUrl &source : download.sources) {
            const QString path = platform::appendingPathComponent(download.destination, CoworkServerLocation::name(source));
            if (platform::existsWithoutFollowingLinks(path))
                landed.append(platform::displayText(path));
        }
        return landed;
    });
    const QStringList landed = co_await looking;
    const ActivityContext::Scope scope(call.activity);
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("downloaded"), CoworkValue(landed)},
        {QStringLiteral("requested"), qint64(download.sources.size())},
        {QStringLiteral("undoable"), false},
    });
}

// ---- Deleting ------------------------------------------------------------------------------

/// The person's own question about deleting server items, in a window of its own: a
/// deletion may be asked for while no browser window is open.
CoworkPrompt deletionPrompt(const QList<FileItem> &items, const QString &host)
{
    constexpr qsizetype kShown = 6;
    CoworkPrompt prompt;
    prompt.symbol = QStringLiteral("trash");
    //: The question before the assistant deletes server items; %n the number, %1 the server
    prompt.title = tr("Delete %n items from %1?", int(items.size())).arg(host);
    prompt.subtitle = tr("Claude asked to delete these.");
    prompt.warning = tr("A server has no Trash. This cannot be undone.");
    for (qsizetype i = 0; i < std::min(items.size(), kShown); ++i) {
        const FileItem &item = items.at(i);
        prompt.items.append(item.isDirectory ? urlText(item.url) + QStringLiteral(" \u2014 ") + tr("Folder and everything in it") : urlText(item.url));
    }
    if (items.size() > kShown)
        prompt.items.append(tr("and %n more", int(items.size() - kShown)));
    prompt.allowText = tr("Delete");
    prompt.declineText = tr("Don\u2019t Delete");
    prompt.destructive = true;
    prompt.waitingText = tr("Claude is waiting for your answer in Wrenfold");
    return prompt;
}

QCoro::Task<CoworkResult> deleteOnServer(CoworkArguments arguments, CoworkCall call)
{
    const CoworkExpected<QList<QUrl>> urls = serverLocations(arguments);
    if (!urls)
        co_return std::unexpected(urls.error());
    // Every item is found before anything is asked.
    QList<FileItem> items;
    for (const QUrl &url : *urls) {
        if (CoworkServerLocation::isRoot(url))
            co_return std::unexpected(failure("The top of a server cannot be deleted."));
    }
    for (const QUrl &url : *urls) {
        QCoro::Task<CoworkExpected<FileItem>> finding = listedItem(url);
        const CoworkExpected<FileItem> item = co_await finding;
        if (!item)
            co_return std::unexpected(item.error());
        items.append(*item);
    }
    CoworkViewTools::bringForward(CoworkFront::window());
    QCoro::Task<bool> asking = CoworkApproval::confirm(deletionPrompt(items, CoworkServerLocation::hostLabel(urls->first())), call);
    const bool yes = co_await asking;
    if (!yes)
        co_return std::unexpected(failure("The person at the computer did not confirm the deletion. Nothing was deleted."));

    qint64 deleted = 0;
    QStringList failed;
    for (const FileItem &item : std::as_const(items)) {
        std::shared_ptr<RemoteSession> session = RemoteSessionRegistry::shared().session(item.url);
        if (!session) {
            QFuture<RemoteSessionRegistry::Reconnected> reconnecting = RemoteSessionRegistry::shared().reconnect(item.url);
            QCoro::Task<std::optional<RemoteSessionRegistry::Reconnected>> settling = settled(reconnecting);
            const std::optional<RemoteSessionRegistry::Reconnected> reconnected = co_await settling;
            if (reconnected && *reconnected)
                session = (*reconnected)->session;
        }
        if (!session) {
            failed.append(item.name);
            continue;
        }
        QCoro::Task<Outcome> removing = RemoteOperations::deleteRecursively(item, session);
        const Outcome done = co_await removing;
        if (done)
            ++deleted;
        else
            failed.append(item.name);
    }
    const ActivityContext::Scope scope(call.activity);
    reloadFrontPane();
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("deleted"), deleted},
        {QStringLiteral("failed"), CoworkValue(failed)},
        {QStringLiteral("undoable"), false},
    });
}

} // namespace

void CoworkServerTools::install()
{
    CoworkTools::install(QStringLiteral("list_servers"), &listServers);
    CoworkTools::install(QStringLiteral("connect_server"), &connectServer);
    CoworkTools::install(QStringLiteral("list_server_folder"), &listServerFolder);
    CoworkTools::install(QStringLiteral("upload"), &prepareUpload, &performUpload);
    CoworkTools::install(QStringLiteral("download"), &prepareDownload, &performDownload);
    CoworkTools::install(QStringLiteral("create_server_folder"), &prepareServerFolder, &performServerFolder);
    CoworkTools::install(QStringLiteral("rename_on_server"), &prepareServerRename, &performServerRename);
    CoworkTools::install(QStringLiteral("delete_on_server"), &deleteOnServer);
}

void CoworkServerTools::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    timeSource() = time ? std::move(time) : platform::TimeSource::system();
}

void installCoworkServerTools() { CoworkServerTools::install(); }

} // namespace wf
