// Making one link: the allowance, the payload packed and sealed under a fresh key, the link
// announced, its bytes uploaded with a row in the transfer island, and the key kept.

#include "share/ShareLinkService.h"

#include "account/AuthClient.h"
#include "platform/Beep.h"
#include "platform/SettledFuture.h"
#include "share/ShareKeyStore.h"
#include "share/ShareLinkClient.h"
#include "share/ShareLinkCrypto.h"
#include "share/ShareLinkError.h"
#include "share/ShareLinkUploader.h"
#include "share/ShareLog.h"
#include "share/SharePayload.h"
#include "share/ShareTerms.h"
#include "share/ShareTransfers.h"

#include <memory>

namespace wf {

struct ShareLinkService::Request {
    QList<QUrl> urls;
    ShareExpiry expiry = ShareExpiry::week;
    std::optional<QString> password;
    bool allowDownload = true;
    bool showName = true;
    QPointer<BrowserState> pane;
};

namespace {

// Built outside the coroutines: GCC 12 mangles lambdas' captures and braced temporaries
// inside one.

/// The person's text of a failure that is no share error: the archive's or the system's own.
QString payloadFailureText(const SharePayloadError &error)
{
    if (const auto *posix = std::get_if<platform::PosixError>(&error))
        return posix->description;
    if (const auto *archive = std::get_if<ArchiveError>(&error))
        return archive->localizedDescription();
    return std::get<ShareCryptoError>(error).description;
}

bool isCancelled(const SharePayloadError &error)
{
    if (const auto *posix = std::get_if<platform::PosixError>(&error))
        return posix->isCancelled();
    if (const auto *archive = std::get_if<ArchiveError>(&error))
        return archive->kind == ArchiveError::Case::cancelled;
    return std::get<ShareCryptoError>(error).isCancelled();
}

/// A packing, sealing or reading failure on this computer: its own text, never a network one.
void showLocalFailure(const QString &text, QPointer<BrowserState> pane, bool began = false)
{
    qCCritical(lcShare).noquote() << "share: preparing failed:" << text;
    ShareLinkService::showRefusal(text, std::move(pane), began);
}

std::optional<QString> senderName(bool showName)
{
    if (!showName)
        return std::nullopt;
    const std::optional<AuthClient::Session> &session = AuthClient::shared().currentSession();
    if (!session || session->user.name.isEmpty())
        return std::nullopt;
    return session->user.name;
}

CreateShareRequest createRequest(const SharePayload &payload, ShareExpiry expiry, const std::optional<QString> &password,
                                 bool allowDownload, bool showName)
{
    CreateShareRequest request;
    // The file's own name and type travel only inside the sealed metadata.
    request.name = QStringLiteral("encrypted.wrenfold");
    request.kind = payload.kind;
    request.sizeBytes = payload.sizeBytes;
    request.contentType = QStringLiteral("application/octet-stream");
    request.fileCount = payload.fileCount;
    request.expiresInHours = qint64(expiry);
    request.showName = showName;
    request.password = password;
    if (payload.preview)
        request.previewBytes = payload.preview->size();
    request.encrypted = true;
    request.encryptedMeta = payload.sealedMeta;
    request.allowDownload = allowDownload;
    return request;
}

ShareKeyStore::Entry keyEntry(const ShareLinkKey &key, const QString &name, const std::optional<QString> &password)
{
    ShareKeyStore::Entry entry;
    entry.key = key.toByteArray();
    entry.name = name;
    entry.password = password;
    return entry;
}

std::function<void()> cancelling(platform::CancelToken token)
{
    return [token] { token.cancel(); };
}

int &uploadTimeoutForTesting()
{
    static int milliseconds = 0;
    return milliseconds;
}

std::unique_ptr<ShareLinkUploader> makeUploader(ShareTransfers *transfers, QUuid row)
{
    auto uploader = std::make_unique<ShareLinkUploader>([transfers, row](qint64 bytes) {
        if (transfers)
            transfers->addBytes(row, bytes);
    });
    if (uploadTimeoutForTesting() > 0)
        uploader->setTransferTimeoutForTesting(uploadTimeoutForTesting());
    return uploader;
}

ShareLinkError uploadShareError(const ShareUploadError &error)
{
    if (const auto *share = std::get_if<ShareLinkError>(&error))
        return *share;
    return ShareLinkError::of(ShareLinkError::Kind::network);
}

std::optional<QString> uploadErrorText(const ShareUploadError &error)
{
    if (const auto *posix = std::get_if<platform::PosixError>(&error))
        return posix->description;
    return std::get<ShareLinkError>(error).text();
}

QList<ShareSummary> withFirst(const ShareSummary &link, QList<ShareSummary> links)
{
    links.prepend(link);
    return links;
}

QCoro::Task<> refreshLater(QPointer<ShareLinkService> service)
{
    if (service)
        co_await service->refresh();
}

} // namespace

void ShareLinkService::share(QList<QUrl> urls, ShareExpiry expiry, std::optional<QString> password, bool allowDownload,
                             bool showName, QPointer<BrowserState> pane)
{
    if (m_shareTask) {
        platform::beep();
        return;
    }
    // Every caller meets the terms here, the assistant's tool as much as the composer: no link
    // is made on a computer where the person has not accepted them.
    if (!ShareTerms::shared().isAccepted()) {
        showFailure(ShareLinkError::of(ShareLinkError::Kind::termsRequired), pane);
        return;
    }
    const platform::CancelToken token;
    m_shareTask = token;
    setSharing(true);
    Request request;
    request.urls = std::move(urls);
    request.expiry = expiry;
    request.password = std::move(password);
    request.allowDownload = allowDownload;
    request.showName = showName;
    request.pane = std::move(pane);
    runShare(std::move(request), token);
}

void ShareLinkService::setUploadTimeoutForTesting(int milliseconds)
{
    uploadTimeoutForTesting() = milliseconds;
}

void ShareLinkService::cancelShare()
{
    if (m_shareTask)
        m_shareTask->cancel();
}

QCoro::Task<> ShareLinkService::runShare(Request request, platform::CancelToken token)
{
    const QPointer<ShareLinkService> self(this);
    co_await makeLink(std::move(request), token);
    if (!self || m_shareTask != token)
        co_return;
    m_shareTask.reset();
    setSharing(false);
}

QCoro::Task<> ShareLinkService::makeLink(Request request, platform::CancelToken token)
{
    const QPointer<ShareLinkService> self(this);
    const QPointer<BrowserState> pane = request.pane;

    // The check reads the disk, so it runs here, with isSharing() already holding.
    const std::optional<QString> refusal = co_await refusalReason(request.urls);
    if (!self)
        co_return;
    if (refusal) {
        showRefusal(*refusal, pane);
        co_return;
    }

    const ShareLinkClient::Result<ShareUsage> usage = co_await m_client.get<ShareUsage>(QStringLiteral("/shares/usage"));
    if (!self)
        co_return;
    if (!usage) {
        if (usage.error().kind == ShareLinkError::Kind::unavailableInRegion)
            setRegionBlocked(true);
        showFailure(usage.error(), pane);
        co_return;
    }
    setRegionBlocked(false);
    setUsage(*usage);

    ShareTransfers *transfers = m_transfers;
    if (transfers)
        transfers->beginPreparing(cancelling(token));
    std::expected<SharePayload, SharePayloadError> made = co_await makePayload(request.urls, senderName(request.showName), {}, token);
    if (!self)
        co_return;
    if (!made) {
        if (transfers)
            transfers->endPreparing();
        if (!isCancelled(made.error()))
            showLocalFailure(payloadFailureText(made.error()), pane);
        co_return;
    }
    SharePayload payload = std::move(*made);

    const std::expected<ShareLinkKey, ShareCryptoError> generated = ShareLinkKey::generate();
    if (!generated) {
        if (transfers)
            transfers->endPreparing();
        payload.removeScratch();
        showLocalFailure(generated.error().description, pane);
        co_return;
    }
    const ShareLinkKey key = *generated;
    const std::expected<void, SharePayloadError> sealed = co_await payload.seal(key, token);
    if (!self) {
        payload.removeScratch();
        co_return;
    }
    if (transfers)
        transfers->endPreparing();
    if (!sealed || token.isCancelled()) {
        payload.removeScratch();
        if (!sealed && !isCancelled(sealed.error()))
            showLocalFailure(payloadFailureText(sealed.error()), pane);
        co_return;
    }

    // Equal sizes pass: the allowance is what may still be sent.
    if (usage->remainingBytes < payload.sizeBytes) {
        payload.removeScratch();
        showFailure(ShareLinkError::quotaExceeded(usage->remainingBytes, usage->periodEndsAt), pane);
        co_return;
    }

    const CreateShareRequest create = createRequest(payload, request.expiry, request.password, request.allowDownload, request.showName);
    co_await ShareTerms::shared().syncIfNeeded();
    if (!self) {
        payload.removeScratch();
        co_return;
    }
    ShareLinkClient::Result<CreatedShare> created = co_await m_client.create(create);
    if (self && !created && created.error().kind == ShareLinkError::Kind::termsRequired) {
        // The service forgot the acceptance (or never got it): sent again, silently, once.
        ShareTerms::shared().forgetSync();
        co_await ShareTerms::shared().syncIfNeeded();
        if (self)
            created = co_await m_client.create(create);
    }
    if (!self) {
        payload.removeScratch();
        co_return;
    }
    if (!created) {
        payload.removeScratch();
        showFailure(created.error(), pane);
        co_return;
    }

    QUuid row;
    if (transfers)
        row = transfers->startUpload(payload.displayFile, payload.displayFile, pageURL(), payload.sizeBytes, cancelling(token));
    std::unique_ptr<ShareLinkUploader> uploader = makeUploader(transfers, row);
    const std::expected<void, ShareUploadError> uploaded = co_await upload(payload, *created, *uploader, m_client, token);
    if (!self) {
        payload.removeScratch();
        co_return;
    }
    std::optional<ShareLinkError> failure;
    std::optional<QString> failureText;
    if (!uploaded) {
        failure = uploadShareError(uploaded.error());
        failureText = uploadErrorText(uploaded.error());
    }
    std::optional<ShareSummary> finished;
    if (uploaded && !token.isCancelled()) {
        const ShareLinkClient::Result<ShareSummary> completed = co_await m_client.complete(created->summary.id, payload.uploadedParts, token);
        if (!self) {
            payload.removeScratch();
            co_return;
        }
        if (completed) {
            finished = *completed;
        } else {
            failure = completed.error();
            failureText = completed.error().text();
        }
    }
    if (!finished) {
        const bool cancelled = token.isCancelled() || (failure && failure->kind == ShareLinkError::Kind::cancelled);
        if (transfers)
            transfers->end(row, cancelled ? ShareTransfers::Ending::cancelled : ShareTransfers::Ending::failed,
                           cancelled ? std::nullopt : failureText);
        // The half-made link would count against the allowance with a key no one holds: it
        // goes, whichever step failed. Best effort, and never cancelled with the share.
        const ShareLinkClient::Result<void> deleted = co_await m_client.remove(created->summary.id);
        if (!deleted)
            qCWarning(lcShare).noquote() << "share: the unfinished link stays on the service:" << deleted.error().logText();
        if (!self) {
            payload.removeScratch();
            co_return;
        }
        if (!cancelled) {
            if (uploaded.has_value() || std::holds_alternative<ShareLinkError>(uploaded.error()))
                showFailure(failure, pane, true);
            else
                showLocalFailure(failureText.value_or(QString()), pane, true);
        }
        if (transfers)
            transfers->removeCancel(row);
        uploader.reset();
        payload.removeScratch();
        co_return;
    }

    if (transfers) {
        transfers->end(row, ShareTransfers::Ending::completed);
        transfers->dismiss(row);
    }
    const std::optional<bool> kept = co_await platform::settled(ShareKeyStore::shared().save(keyEntry(key, payload.name, request.password), finished->id));
    if (!self) {
        payload.removeScratch();
        co_return;
    }
    setLinks(withFirst(*finished, m_links));
    rebuildSidebar();
    refreshLater(self);
    showCreatedNotice(*finished, pane, kept.value_or(false));
    if (transfers)
        transfers->removeCancel(row);
    uploader.reset();
    payload.removeScratch();
}

void ShareLinkService::showCreatedNotice(const ShareSummary &link, QPointer<BrowserState> pane, bool keyKept)
{
    const bool copies = copiesAfterCreate();
    if (copies)
        copyLink(link);
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::positive;
    notice.symbol = QStringLiteral("link");
    notice.title = copies ? tr("Link copied", "Island title after a share link was made and put on the clipboard")
                          : tr("Link ready", "Island title after a share link was made");
    notice.subtitle = link.url.host() + QLatin1Char('/') + link.id + QStringLiteral(" · ") + stateText(link);
    if (!keyKept)
        notice.subtitle += QLatin1Char(' ')
            + tr("Copy it now: it can’t be shown again after Wrenfold quits.",
                 "Island subtitle after a share link was made whose key the keyring did not take");
    notice.primary = IslandNoticeService::Action{tr("Copy Link", "Island button: copy the share link"), [link] { copyLink(link); }};
    notice.secondary = IslandNoticeService::Action{tr("Show Links", "Island button: open the Shared page"), [pane] { showSharedPage(pane); }};
    notice.autoDismiss = 12;
    notice.state = pane;
    present(notice);
}

void ShareLinkService::showSharedPage(QPointer<BrowserState> pane)
{
    const Hooks &hooks = shared().hooks();
    if (hooks.showPage && !pane.isNull())
        hooks.showPage(pane, pageURL());
}

} // namespace wf
