#include "share/ShareLinkService.h"

#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "model/ChangedField.h"
#include "model/locations/LocationNames.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DateFormats.h"
#include "platform/DefaultsStore.h"
#include "platform/RelativeDate.h"
#include "platform/SettledFuture.h"
#include "settings/SettingsRouter.h"
#include "share/ShareComposer.h"
#include "share/ShareKeyStore.h"
#include "share/ShareLinkClient.h"
#include "share/ShareLinkCrypto.h"
#include "share/ShareLinkError.h"
#include "share/ShareLog.h"
#include "share/ShareQRCode.h"
#include "share/ShareTerms.h"

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace wf {

namespace {

std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> now;
    return now;
}

QDateTime now()
{
    return clock() ? clock()() : QDateTime::currentDateTimeUtc();
}

QCoro::Task<bool> appIsSignedIn()
{
    co_await AuthClient::shared().whenLoaded();
    co_return AuthClient::shared().isSignedIn();
}

} // namespace

ShareLinkService &ShareLinkService::shared()
{
    static ShareLinkService *service = new ShareLinkService(ShareLinkClient::shared(), &appIsSignedIn);
    return *service;
}

ShareLinkService::ShareLinkService(ShareLinkClient &client, std::function<QCoro::Task<bool>()> isSignedIn, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_isSignedIn(std::move(isSignedIn))
{
}

ShareLinkService::~ShareLinkService() = default;

const QSet<QString> &ShareLinkService::blockedExtensions()
{
    static const QSet<QString> extensions = [] {
        QSet<QString> set;
        for (const char *extension : {"exe", "msi", "bat", "cmd", "com", "scr", "pif", "vbs", "vbe", "js", "jse", "wsf", "wsh",
                                      "ps1", "psm1", "sh", "command", "jar", "apk", "ipa", "hta", "cpl", "msc", "reg", "lnk"})
            set.insert(QString::fromLatin1(extension));
        return set;
    }();
    return extensions;
}

void ShareLinkService::setSharing(bool sharing)
{
    if (assignChanged(m_sharing, sharing))
        Q_EMIT isSharingChanged(sharing);
}

void ShareLinkService::setRegionBlocked(bool blocked)
{
    if (assignChanged(m_regionBlocked, blocked))
        Q_EMIT regionBlockedChanged(blocked);
}

void ShareLinkService::setLinks(const QList<ShareSummary> &links)
{
    if (!assignChanged(m_links, links))
        return;
    Q_EMIT linksChanged();
    Q_EMIT activeLinksChanged();
}

void ShareLinkService::setUsage(const std::optional<ShareUsage> &usage)
{
    if (assignChanged(m_usage, usage))
        Q_EMIT usageChanged();
}

void ShareLinkService::setLoadFailed(bool failed)
{
    if (assignChanged(m_loadFailed, failed))
        Q_EMIT loadFailedChanged(failed);
}

void ShareLinkService::setHasLoaded(bool loaded)
{
    if (assignChanged(m_hasLoaded, loaded))
        Q_EMIT hasLoadedChanged(loaded);
}

void ShareLinkService::changeLoadsInFlight(int delta)
{
    const bool was = isLoading();
    m_loadsInFlight += delta;
    if (isLoading() != was)
        Q_EMIT isLoadingChanged(isLoading());
}

void ShareLinkService::rebuildSidebar() const
{
    if (m_hooks.rebuildSidebar)
        m_hooks.rebuildSidebar();
}

void ShareLinkService::setClockForTesting(std::function<QDateTime()> now)
{
    clock() = std::move(now);
}

QList<ShareSummary> ShareLinkService::activeLinks() const
{
    const QDateTime current = now();
    QList<ShareSummary> active;
    for (const ShareSummary &link : m_links)
        if (link.status == ShareStatus::ready && link.expiresAt >= current)
            active.append(link);
    return active;
}

QCoro::Task<> ShareLinkService::refresh()
{
    const QPointer<ShareLinkService> self(this);
    const bool signedIn = co_await m_isSignedIn();
    if (!self)
        co_return;
    // Reloads are not queued: each one writes only while no later one has started, so that a
    // slow answer cannot bring back a list a newer one replaced.
    const quint64 generation = ++m_generation;
    if (!signedIn) {
        setLinks({});
        setUsage(std::nullopt);
        setLoadFailed(false);
        co_return;
    }
    changeLoadsInFlight(+1);
    const auto listed = co_await m_client.get<QList<ShareSummary>>(QStringLiteral("/shares"));
    if (!self)
        co_return;
    if (generation == m_generation) {
        if (listed) {
            // Names and addresses of encrypted links come from the key store: it is read before
            // the list is shown.
            co_await platform::settled(ShareKeyStore::shared().load());
            if (!self)
                co_return;
            if (generation == m_generation) {
                setLinks(*listed);
                setLoadFailed(false);
            }
        } else {
            setLoadFailed(true);
            qCCritical(lcShare).noquote() << "share list:" << listed.error().logText();
        }
    }
    const auto usage = co_await m_client.get<ShareUsage>(QStringLiteral("/shares/usage"));
    if (!self)
        co_return;
    if (generation == m_generation) {
        if (usage) {
            setUsage(*usage);
            setRegionBlocked(false);
        } else if (usage.error().kind == ShareLinkError::Kind::unavailableInRegion) {
            setUsage(std::nullopt);
            setRegionBlocked(true);
        } else {
            setLoadFailed(true);
            qCCritical(lcShare).noquote() << "share usage:" << usage.error().logText();
        }
        setHasLoaded(true);
        rebuildSidebar();
    }
    changeLoadsInFlight(-1);
}

void ShareLinkService::clearForSignOut()
{
    ++m_generation; // a reload still running for the old account writes nothing
    setLinks({});
    setUsage(std::nullopt);
    setHasLoaded(false);
    rebuildSidebar();
}

std::optional<QUrl> ShareLinkService::linkURL(const ShareSummary &link)
{
    if (!link.encrypted)
        return link.url;
    const std::optional<ShareLinkKey> key = ShareKeyStore::shared().key(link.id);
    if (!key)
        return std::nullopt;
    QUrl url(link.url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    // A fragment the service put there is replaced, never followed by a second "#".
    url.setFragment(key->text(), QUrl::StrictMode);
    return url;
}

void ShareLinkService::copyLink(const ShareSummary &link)
{
    const std::optional<QUrl> url = linkURL(link);
    if (!url) {
        platform::beep();
        return;
    }
    QGuiApplication::clipboard()->setText(url->toString(QUrl::FullyEncoded));
}

QString ShareLinkService::stateText(const ShareSummary &link)
{
    switch (link.status) {
    case ShareStatus::ready: {
        const QDateTime current = now();
        if (link.expiresAt < current)
            return tr("Expired", "Share link state");
        return platform::relativeFutureText(link.expiresAt, current);
    }
    case ShareStatus::suspended:
        return tr("Paused", "Share link state");
    case ShareStatus::revoked:
        return tr("Revoked", "Share link state");
    case ShareStatus::uploading:
        return tr("Uploading…", "Share link state: its file is still being uploaded");
    }
    return tr("Revoked", "Share link state");
}

QString ShareLinkService::displayName(const ShareSummary &link)
{
    // Either name came from outside (the service's text, or a file's name as it was sent): no
    // bidirectional control in it may turn the text around it ("evil\u202Egnp.exe").
    if (!link.encrypted)
        return AuthBridge::sanitizedDisplayName(link.name);
    const std::optional<ShareKeyStore::Entry> entry = ShareKeyStore::shared().entry(link.id);
    if (!entry)
        return tr("Encrypted file", "Share link name, when this computer does not hold the link's key");
    return AuthBridge::sanitizedDisplayName(entry->name);
}

QString ShareLinkService::nothingSentText(bool began)
{
    return began ? tr("The link was not made.", "Share failure after some of the upload went out")
                 : tr("Nothing was sent.", "Share failure");
}

void ShareLinkService::showFailure(const std::optional<ShareLinkError> &failure, QPointer<BrowserState> pane, bool began)
{
    const ShareLinkError error = failure.value_or(ShareLinkError::of(ShareLinkError::Kind::network));
    if (error.kind == ShareLinkError::Kind::cancelled)
        return;
    if (error.kind == ShareLinkError::Kind::server)
        qCCritical(lcShare).noquote() << "share:" << QStringLiteral("server %1 %2").arg(error.status).arg(error.code.value_or(QString()));
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark");
    notice.title = error.text();
    notice.autoDismiss = 8;
    notice.state = pane;
    switch (error.kind) {
    case ShareLinkError::Kind::quotaExceeded: {
        const QString remaining = platform::formattedByteCount(error.remainingBytes);
        if (error.periodEndsAt) {
            const QLocale locale;
            const QString date = locale.toString(error.periodEndsAt->toLocalTime().date(), platform::dayFormat(locale));
            notice.subtitle = tr("%1 left until %2.", "Share failure: the allowance left and the day it renews").arg(remaining, date);
        } else {
            notice.subtitle = tr("%1 left this month.", "Share failure: the allowance left").arg(remaining);
        }
        break;
    }
    case ShareLinkError::Kind::unavailableInRegion:
        notice.subtitle = tr("Everything else in Wrenfold works as usual.", "Share failure: the service is not offered in the region");
        break;
    default:
        notice.subtitle = nothingSentText(began);
        break;
    }
    if (error.kind == ShareLinkError::Kind::notSignedIn)
        notice.primary = IslandNoticeService::Action{tr("Sign In", "Share failure: button that opens the sign-in page"), [] {
                                                         const Hooks &hooks = shared().hooks();
                                                         if (hooks.beginSignIn)
                                                             hooks.beginSignIn();
                                                     }};
    present(notice);
}

void ShareLinkService::present(const IslandNoticeService::Notice &notice)
{
    const Hooks &hooks = shared().hooks();
    if (hooks.islandHosts && hooks.islandHosts() >= 1) {
        IslandNoticeService::shared().show(notice);
        return;
    }
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = notice.title;
    alert.message = notice.subtitle;
    // Not awaited: a share's clean-up never waits in a nested event loop for the answer.
    platform::AlertService::shared().show(alert, &shared(), [](int) {});
}

bool ShareLinkService::copiesAfterCreate()
{
    return platform::DefaultsStore::shared().boolValue(QLatin1String(kCopyAfterCreateKey)).value_or(true);
}

std::optional<QImage> ShareLinkService::qrImage(const QUrl &url, int side, const QImage &icon)
{
    return shareQRImage(url, side, icon);
}

bool ShareLinkService::showsInSidebar()
{
    return platform::DefaultsStore::shared().boolValue(QLatin1String(kShowInSidebarKey)).value_or(true);
}

QUrl ShareLinkService::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Shared"));
    return url;
}

void ShareLinkService::offerShare(const QList<QUrl> &urls, QPointer<BrowserState> pane)
{
    if (m_offerShareScript) {
        m_offerShareScript(urls, pane);
        return;
    }
    if (isSharing()) {
        platform::beep();
        return;
    }
    offer(urls, std::move(pane));
}

QCoro::Task<> ShareLinkService::offer(QList<QUrl> urls, QPointer<BrowserState> pane)
{
    const QPointer<ShareLinkService> self(this);
    // The items are looked at first, so that a refusal needs no account.
    const std::optional<QString> reason = co_await refusalReason(urls);
    if (!self)
        co_return;
    if (reason) {
        showRefusal(*reason, pane);
        co_return;
    }
    const bool signedIn = co_await m_isSignedIn();
    if (!self)
        co_return;
    if (!signedIn) {
        showSignInNotice(pane);
        co_return;
    }
    if (!ShareTerms::shared().isAccepted()) {
        SettingsRouter::shared().setRequested(SettingsSection::share);
        if (m_hooks.openSettings)
            m_hooks.openSettings();
        co_return;
    }
    // A share may have started while the disk was read; the composer opens for one at a time.
    if (isSharing()) {
        platform::beep();
        co_return;
    }
    IslandNoticeService::shared().dismissNotice();
    ShareComposer::shared().begin(urls, pane);
}

void ShareLinkService::showRefusal(const QString &reason, QPointer<BrowserState> pane, bool began)
{
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark");
    notice.title = reason;
    notice.subtitle = nothingSentText(began);
    notice.autoDismiss = 6;
    notice.state = std::move(pane);
    IslandNoticeService::shared().show(notice);
}

void ShareLinkService::showSignInNotice(QPointer<BrowserState> pane)
{
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::warning;
    notice.symbol = QStringLiteral("person.crop.circle");
    notice.title = tr("Sign in to send links.", "Share link error");
    notice.subtitle = tr("Links are tied to your Wrenfold account.", "Island subtitle when sharing needs sign in");
    notice.primary = IslandNoticeService::Action{tr("Sign In", "Island button"), [] {
                                                     const Hooks &hooks = shared().hooks();
                                                     if (hooks.beginSignIn)
                                                         hooks.beginSignIn();
                                                 }};
    notice.autoDismiss = 10;
    notice.state = std::move(pane);
    IslandNoticeService::shared().show(notice);
}

} // namespace wf
