#include "app/CoworkToolFamilies.h"

#include "account/AuthClient.h"
#include "app/CoworkFront.h"
#include "browser/BrowserState.h"
#include "connector/CoworkPaths.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "share/ShareLinkService.h"
#include "share/ShareRecords.h"
#include "share/ShareTerms.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <algorithm>

namespace wf {

// The coroutines below await only named tasks, futures and signals: GCC 12 destroys some temporaries of a co_await
// expression too early.

namespace {

QString tr(const char *text, int n = -1) { return QCoreApplication::translate("CoworkLinkTools", text, nullptr, n); }

CoworkError failure(const char *text) { return CoworkError{QString::fromUtf8(text)}; }

/// Whether the link still opens: ready, and not past its expiry.
bool isLive(const ShareSummary &link) { return link.status == ShareStatus::ready && link.expiresAt >= QDateTime::currentDateTimeUtc(); }

QString linkText(const QUrl &url) { return url.toString(QUrl::FullyEncoded); }

/// One link as the assistant reads it; every key is always there.
CoworkValue::Object linkRecord(const ShareSummary &link)
{
    return CoworkValue::Object{
        {QStringLiteral("id"), link.id},
        {QStringLiteral("name"), ShareLinkService::displayName(link)},
        {QStringLiteral("size"), link.sizeBytes},
        {QStringLiteral("files"), link.fileCount},
        {QStringLiteral("downloads"), link.downloadCount},
        {QStringLiteral("has_password"), link.hasPassword},
        {QStringLiteral("live"), isLive(link)},
        {QStringLiteral("created"), CoworkPaths::dateText(link.createdAt)},
        {QStringLiteral("expires"), CoworkPaths::dateText(link.expiresAt)},
        {QStringLiteral("can_copy_here"), ShareLinkService::linkURL(link).has_value()},
    };
}

/// Puts the link on the clipboard and says whether it is there: read back, since a write can
/// fail to take (on Wayland only a window with focus may set the clipboard).
bool copyLink(const ShareSummary &link, const QUrl &url)
{
    ShareLinkService::copyLink(link);
    return QGuiApplication::clipboard()->text() == linkText(url);
}

QCoro::Task<CoworkResult> listSharedLinks(CoworkArguments, CoworkCall call)
{
    ShareLinkService &service = ShareLinkService::shared();
    // The reload reads the stored session first, so the sign-in state below is the loaded one.
    QCoro::Task<> reloading = service.refresh();
    co_await reloading;
    const ActivityContext::Scope scope(call.activity);
    CoworkValue::Array records;
    for (const ShareSummary &link : service.links())
        records.append(CoworkValue(linkRecord(link)));
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("signed_in"), AuthClient::shared().isSignedIn()},
        {QStringLiteral("links"), CoworkValue(std::move(records))},
    });
}

QCoro::Task<CoworkResult> getSharedLink(CoworkArguments arguments, CoworkCall)
{
    // The list as last loaded: a link made elsewhere since is found only after a new list.
    const std::optional<QString> id = CoworkPaths::stringArgument(arguments, QStringLiteral("id"));
    const QList<ShareSummary> &links = ShareLinkService::shared().links();
    const auto found = std::find_if(links.cbegin(), links.cend(), [&](const ShareSummary &link) { return id && link.id == *id; });
    if (found == links.cend())
        co_return std::unexpected(failure("There is no link with that id; list_shared_links has them."));
    const ShareSummary link = *found;
    if (!isLive(link))
        co_return std::unexpected(failure("That link is no longer live."));
    const std::optional<QUrl> url = ShareLinkService::linkURL(link);
    if (!url)
        co_return std::unexpected(failure("That link was made on another computer, and its key is only there."));
    const bool copied = copyLink(link, *url);
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("link"), linkText(*url)},
        {QStringLiteral("copied_to_clipboard"), copied},
        {QStringLiteral("name"), ShareLinkService::displayName(link)},
    });
}

/// What create_shared_link's question was about: the items, and the expiry the assistant
/// chose, if any.
struct Sharing {
    QList<QUrl> urls;
    std::optional<ShareExpiry> expiry;
};

/// "24h" and "7d"; anything else keeps the person's setting.
std::optional<ShareExpiry> expiryArgument(const CoworkArguments &arguments)
{
    const std::optional<QString> given = CoworkPaths::stringArgument(arguments, QStringLiteral("expires"));
    if (given == u"24h")
        return ShareExpiry::day;
    if (given == u"7d")
        return ShareExpiry::week;
    return std::nullopt;
}

/// The sensitive places among what a link would send: the items as named, and what their links
/// lead to, since that is what leaves the computer. Reads the disk: on the pool.
QList<CoworkSensitivePlace> sensitivePlaces(const QList<CoworkPath> &paths)
{
    QList<CoworkSensitivePlace> places;
    for (const CoworkPath &path : paths) {
        const QString real = platform::resolvingSymlinks(path.path);
        for (const QString &place : {path.path, real}) {
            if (const std::optional<CoworkPlaceKind> kind = CoworkPaths::sensitivePlace(place)) {
                places.append({place, *kind});
                break;
            }
        }
    }
    return places;
}

const char *const kAlreadySharing = "Wrenfold is already making a link; wait for it to finish.";

QCoro::Task<CoworkExpected<CoworkChange>> prepareSharedLink(CoworkArguments arguments, CoworkCall)
{
    QCoro::Task<CoworkExpected<QList<CoworkPath>>> resolving = CoworkPaths::resolvePaths(arguments, QStringLiteral("paths"), false);
    const CoworkExpected<QList<CoworkPath>> paths = co_await resolving;
    if (!paths)
        co_return std::unexpected(paths.error());
    Sharing sharing{{}, expiryArgument(arguments)};
    for (const CoworkPath &path : *paths)
        sharing.urls.append(platform::fileUrl(path.path));
    QCoro::Task<std::optional<QString>> checking = ShareLinkService::refusalReason(sharing.urls);
    const std::optional<QString> refusal = co_await checking;
    if (refusal)
        co_return std::unexpected(CoworkError{*refusal});
    QCoro::Task<> loading = AuthClient::shared().whenLoaded();
    co_await loading;
    if (!AuthClient::shared().isSignedIn())
        co_return std::unexpected(
            failure("The person has to sign in to Wrenfold before sharing; ask them to sign in in Settings › Account."));
    if (!ShareTerms::shared().isAccepted())
        co_return std::unexpected(
            failure("The person has to read and accept the share terms before a link can be sent; ask them to open Settings › Links."));
    if (ShareLinkService::shared().isSharing())
        co_return std::unexpected(failure(kAlreadySharing));
    const CoworkExpected<BrowserState *> front = CoworkFront::requirePane();
    if (!front)
        co_return std::unexpected(front.error());

    QFuture<QList<CoworkSensitivePlace>> looking =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [paths = *paths] { return sensitivePlaces(paths); });
    CoworkChange change;
    change.sensitive = co_await looking;
    for (const CoworkPath &path : *paths)
        change.items.append(platform::displayText(path.path));
    // The files leave the computer: the question is asked every time.
    //: Asking before the assistant makes a share link; %n the number of items
    change.sentence = tr("Upload %n items and make a link anyone holding it can open?", int(paths->size()));
    change.prepared = std::move(sharing);
    co_return change;
}

QCoro::Task<CoworkResult> performSharedLink(CoworkChange change, CoworkCall call)
{
    const Sharing sharing = std::any_cast<Sharing>(change.prepared);
    ShareLinkService &service = ShareLinkService::shared();
    ShareLinkService::Options options = ShareLinkService::defaultShareOptions();
    if (sharing.expiry)
        options.expiry = *sharing.expiry;

    // The links there were before, so that the new one can be told apart afterwards.
    QCoro::Task<> reloading = service.refresh();
    co_await reloading;
    QSet<QString> before;
    for (const ShareSummary &link : service.links())
        before.insert(link.id);
    // The person may have started a link, or closed the window, while being asked or meanwhile.
    if (service.isSharing())
        co_return std::unexpected(failure(kAlreadySharing));
    const CoworkExpected<BrowserState *> front = CoworkFront::requirePane();
    if (!front)
        co_return std::unexpected(front.error());
    {
        const ActivityContext::Scope scope(call.activity);
        service.share(sharing.urls, options.expiry, std::nullopt, options.allowDownload, options.showName, QPointer<BrowserState>(*front));
    }
    // The service shows the person its progress, refusals and failures; the upload may take
    // as long as it takes.
    while (service.isSharing()) {
        auto changed = qCoro(&service, &ShareLinkService::isSharingChanged);
        co_await changed;
    }
    QCoro::Task<> reloadingAgain = service.refresh();
    co_await reloadingAgain;
    const ActivityContext::Scope scope(call.activity);
    const QList<ShareSummary> &links = service.links();
    const auto made = std::find_if(links.cbegin(), links.cend(), [&](const ShareSummary &link) { return !before.contains(link.id); });
    if (made == links.cend())
        co_return std::unexpected(failure("No link was made. Wrenfold showed the person why."));
    const ShareSummary link = *made;
    CoworkValue::Object answer = linkRecord(link);
    const std::optional<QUrl> url = ShareLinkService::linkURL(link);
    if (url) {
        answer.insert(QStringLiteral("link"), linkText(*url));
        answer.insert(QStringLiteral("copied_to_clipboard"), copyLink(link, *url));
    } else {
        ShareLinkService::copyLink(link); // beeps
        answer.insert(QStringLiteral("copied_to_clipboard"), false);
    }
    co_return CoworkValue(std::move(answer));
}

} // namespace

void installCoworkLinkTools()
{
    CoworkTools::install(QStringLiteral("list_shared_links"), &listSharedLinks);
    CoworkTools::install(QStringLiteral("get_shared_link"), &getSharedLink);
    CoworkTools::install(QStringLiteral("create_shared_link"), &prepareSharedLink, &performSharedLink);
}

} // namespace wf
