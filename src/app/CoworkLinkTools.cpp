#include "app/CoworkToolFamilies.h"

#include "account/AuthClient.h"
#include "connector/CoworkPaths.h"
#include "share/ShareLinkService.h"
#include "share/ShareRecords.h"

#include <QtCore/QDateTime>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <algorithm>

namespace wf {

// The coroutines below await only named tasks: GCC 12 destroys some temporaries of a co_await
// expression too early.

namespace {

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

} // namespace

void installCoworkLinkTools()
{
    // TODO(stand-in): create_shared_link; it answers that Wrenfold cannot do that yet.
    installCoworkStandIns(CoworkFamily::link, "CoworkLinkTools");
    CoworkTools::install(QStringLiteral("list_shared_links"), &listSharedLinks);
    CoworkTools::install(QStringLiteral("get_shared_link"), &getSharedLink);
}

} // namespace wf
