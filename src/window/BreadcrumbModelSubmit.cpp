// What the address field does with a typed or remembered text: the order in which a text is
// tried as a phone, a server, a virtual page, an archive, a file or folder and a keyword.
#include "window/BreadcrumbModel.h"

#include "window/WindowActions.h"
#include "browser/BrowserState.h"
#include "model/MobileDeviceService.h"
#include "model/locations/LocationNames.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/RemoteConnection.h"
#include "model/locations/RemoteScheme.h"
#include "model/locations/ServerStore.h"
#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerConnectRequest.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "window/TypedPathHistory.h"
#include "window/TypedPathLookup.h"

#include <QCoro/QCoroTask>

#include <QtCore/QFuture>

namespace wf {

namespace {

/// Whether the text is an address of a server kind: a scheme the servers take before its
/// first "://". "file://…" and any unknown scheme are not.
bool isServerAddress(const QString &text)
{
    const qsizetype separator = text.indexOf(QStringLiteral("://"));
    return separator > 0 && remoteSchemeFromTyped(text.first(separator)).has_value();
}

/// "\\srv\share" and "//srv/share", the Windows way of naming a share, as an smb address;
/// any other text as it is.
QString withSharesAsSmb(const QString &text)
{
    if (!text.startsWith(QStringLiteral("\\\\")) && !text.startsWith(QStringLiteral("//")))
        return text;
    QString rest = text;
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return rest.isEmpty() ? text : QStringLiteral("smb://") + rest;
}

ServerConnectRequest connectRequest(const RemoteConnection &connection, const QString &password,
                                    const std::optional<RemoteError> &error)
{
    if (error)
        return ServerConnectRequest::afterFailure(connection, password, *error, ServerSheetMode::connect);
    return ServerConnectRequest{QUuid::createUuid(), connection, password, std::nullopt, ServerSheetMode::connect, false, std::nullopt};
}

/// Connects to a server typed with its credentials. The pane moves only once the session is
/// open; a server that answers is saved, a failure opens the connect sheet with it.
QCoro::Task<> connectTypedServer(RemoteConnection connection, QString password, QPointer<WindowActions> app,
                                 QPointer<BrowserState> pane)
{
    const auto show = [pane](const QUrl &location) {
        if (pane)
            showServerLocation(location, *pane);
    };
    QCoro::Task<RemoteSessionRegistry::ShownLocation> connecting = RemoteSessionRegistry::shared().connect(connection, password, show);
    const RemoteSessionRegistry::ShownLocation connected = co_await std::move(connecting);
    if (connected) {
        // A server saved already with another folder is the same server: it is kept as saved,
        // with the password typed now, never saved a second time.
        RemoteConnection saved = connection;
        for (const RemoteConnection &known : ServerStore::shared().connections()) {
            if (known.sessionKey() == connection.sessionKey()) {
                saved = known;
                break;
            }
        }
        // The store hands the password to the keyring (when passwords are kept) without
        // waiting: the keyring tells the person when it could not keep it.
        ServerStore::shared().save(saved, password, std::nullopt);
        co_return;
    }
    if (app)
        app->setPendingServerConnect(connectRequest(connection, password, connected.error()));
}

} // namespace

void BreadcrumbModel::cancelEditing()
{
    setEditing(false);
}

void BreadcrumbModel::submitDraft()
{
    acceptCompletion();
    forgetTypedState();
    setMissingPlace(std::nullopt);
    const QUrl here = m_state ? m_state->currentURL() : QUrl();
    if (m_chippedCommand) {
        const NavbarCommand command = *m_chippedCommand;
        command.run(here);
        setChippedCommand(std::nullopt);
        setEditing(false);
        return;
    }

    const QString text = m_draftPath.trimmed();
    if (const std::optional<QUrl> phone = MobileDeviceService::shared().photosURL(text)) {
        navigate(*phone);
        setEditing(false);
        return;
    }
    if (isServerAddress(text)) {
        openTypedServer(text);
        setEditing(false);
        return;
    }

    const std::optional<QString> path = TypedPathLookup::absolutePath(text, TypedPathLookup::baseFolder(here));
    if (path && openVirtualPath(*path)) {
        setEditing(false);
        return;
    }
    if (!path) {
        finishLookup(m_typedGeneration, text, TypedPathLookup::Found{});
        return;
    }
    // The disk is read on the pool: a folder may lie on a share that does not answer.
    const quint64 lookup = m_typedGeneration;
    setLookingUp(true);
    QFuture<TypedPathLookup::Found> found = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [path = *path] { return TypedPathLookup::lookUp(path); });
    platform::whenFinished(found, this, [this, lookup, text](const TypedPathLookup::Found &place) { finishLookup(lookup, text, place); });
}

void BreadcrumbModel::finishLookup(quint64 lookup, const QString &typed, const TypedPathLookup::Found &found)
{
    // Typed on, submitted again or left meanwhile: the answer is for a draft that is gone.
    if (lookup != m_typedGeneration || !m_editing)
        return;
    setLookingUp(false);
    using Kind = TypedPathLookup::Found::Kind;
    switch (found.kind) {
    case Kind::archive:
        // An archive opens as a folder, never in another application.
        navigate(found.archive);
        setEditing(false);
        return;
    case Kind::folder:
    case Kind::file: {
        // The path found, not the typed text: "~/Docs" and "/home/me/Docs" are one place.
        TypedPathHistory::record(found.path);
        setTypedPaths(TypedPathHistory::recentPaths());
        const QUrl url = platform::fileUrl(platform::canonicalPath(found.path));
        if (found.kind == Kind::folder)
            navigate(url);
        else
            FileOperations::open(url);
        setEditing(false);
        return;
    }
    case Kind::missing:
        break;
    }
    // A keyword left as text once its chip was removed still runs, unless a place of that
    // name was found above.
    if (const std::optional<NavbarCommand> command = NavbarCommand::match(typed)) {
        command->run(m_state ? m_state->currentURL() : QUrl());
        setEditing(false);
        return;
    }
    platform::beep();
    if (typed.isEmpty())
        return;
    // The folder shown already is no offer.
    const QString here = m_state ? TypedPathLookup::baseFolder(m_state->currentURL()) : QString();
    const bool shown = !here.isEmpty() && platform::canonicalPath(here) == found.nearestFolder;
    setMissingPlace(MissingPlace{typed, shown ? QString() : found.nearestFolder});
}

bool BreadcrumbModel::openVirtualPath(const QString &path)
{
    const QUrl url = platform::fileUrl(platform::canonicalPath(path));
    const std::optional<QString> local = platform::localPath(url);
    if (!local || !local->startsWith(QLatin1String(kVirtualPagePrefix)))
        return false;
    if (isKnownVirtualPage(url))
        navigate(url);
    else
        platform::beep();
    return true;
}

void BreadcrumbModel::openTypedServer(const QString &text)
{
    const std::optional<RemoteConnection::Parsed> parsed = RemoteConnection::fromURLString(text);
    if (!parsed) {
        platform::beep();
        return;
    }
    setEditing(false);
    const RemoteConnection &connection = parsed->connection;
    const QString password = parsed->password.value_or(QString());

    if (RemoteSessionRegistry::shared().sessionForKey(connection.sessionKey())) {
        const QUrl location = connection.url();
        const auto comparable = [](const QUrl &url) {
            return url.adjusted(QUrl::RemovePassword | QUrl::StripTrailingSlash);
        };
        if (m_state && comparable(m_state->currentURL()) == comparable(location))
            m_state->reload();
        else
            navigate(location);
        return;
    }
    if (connection.user && !connection.user->isEmpty() && !password.isEmpty()) {
        // Not awaited: the pane and the connect sheet tell how it went.
        connectTypedServer(connection, password, m_app, m_state);
        return;
    }
    if (m_app)
        m_app->setPendingServerConnect(connectRequest(connection, password, std::nullopt));
}

void BreadcrumbModel::openHistoryPath(const QString &text)
{
    const QString address = withSharesAsSmb(text.trimmed());
    if (isServerAddress(address)) {
        openTypedServer(address);
        return;
    }
    // A path that is not absolute is no remembered row's: rows are recorded as found.
    const QString path = resolveDisplayPath(text);
    if (path.startsWith(QLatin1Char('/'))) {
        if (openVirtualPath(path))
            return;
        if (pathKindWithoutBlocking(path) == PathKindWithoutBlocking::Folder) {
            navigate(platform::fileUrl(platform::canonicalPath(path)));
            TypedPathHistory::record(path);
            setTypedPaths(TypedPathHistory::recentPaths());
            return;
        }
    }
    // Deleted, moved, replaced by a file, or never a place: the pane and the history stay.
    platform::beep();
}

} // namespace wf
