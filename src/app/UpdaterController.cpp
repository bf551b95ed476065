#include "app/UpdaterController.h"

#include "account/MakerServices.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtCore/QVersionNumber>
#include <QtGui/QDesktopServices>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <chrono>

namespace wf {

namespace {

using namespace std::chrono_literals;

constexpr auto kFirstCheckDelay = 60s;
constexpr auto kCheckInterval = 24h;
constexpr int kFeedTimeoutMs = 10'000;

} // namespace

UpdaterController &UpdaterController::shared()
{
    // Bound to no store: each use reads the process's store then in force, so a store that a
    // test installed and destroyed is never reached through this one.
    static UpdaterController *controller = new UpdaterController(nullptr, nullptr);
    return *controller;
}

UpdaterController::UpdaterController(platform::DefaultsStore &defaults, QObject *parent)
    : UpdaterController(&defaults, parent)
{
}

UpdaterController::UpdaterController(platform::DefaultsStore *defaults, QObject *parent)
    : QObject(parent)
    , m_ownDefaults(defaults)
    , m_schedule(new QTimer(this))
{
    m_schedule->setSingleShot(false);
    connect(m_schedule, &QTimer::timeout, this, [this] {
        m_schedule->setInterval(kCheckInterval);
        runScheduledCheck();
    });
    armScheduler();
}

UpdaterController::~UpdaterController() = default;

platform::DefaultsStore &UpdaterController::defaults() const
{
    return m_ownDefaults ? *m_ownDefaults : platform::DefaultsStore::shared();
}

std::expected<std::optional<UpdaterController::Offer>, QString>
UpdaterController::parseFeed(const QByteArray &body, const QString &runningVersion)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(QCoreApplication::translate("UpdaterController", "The update feed could not be read."));
    const QJsonObject feed = document.object();
    const QJsonValue version = feed.value(QLatin1String("version"));
    static const QRegularExpression kVersionShape(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    if (!version.isString() || !kVersionShape.match(version.toString()).hasMatch())
        return std::unexpected(QCoreApplication::translate("UpdaterController", "The update feed names no valid version."));
    // Trailing zeros say nothing: "2.0" and "2.0.0" are the same version.
    const QVersionNumber offered = QVersionNumber::fromString(version.toString()).normalized();
    if (QVersionNumber::compare(offered, QVersionNumber::fromString(runningVersion).normalized()) <= 0)
        return std::optional<Offer>{};
    // The page the person is sent to must be a secure one; anything else is not offered.
    const QUrl url(feed.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::unexpected(QCoreApplication::translate("UpdaterController", "The update feed names no secure download page."));
    return Offer{version.toString(), url};
}

QUrl UpdaterController::productSiteURL(const QString &path)
{
    return MakerServices::url(MakerServices::Role::website, path);
}

QUrl UpdaterController::feedURL() const
{
    const std::optional<QString> stored = defaults().stringValue(kFeedURLKey);
    const QUrl url = stored ? QUrl(*stored, QUrl::StrictMode) : productSiteURL(QStringLiteral("/wrenfold/update.json"));
    // The feed follows the services' rule: https, or http only to this machine's test servers.
    return MakerServices::isAllowedAddress(url) ? url : QUrl();
}

void UpdaterController::fetch(std::function<void(const FeedResult &)> done)
{
    const QUrl url = feedURL();
    if (url.isEmpty()) {
        done(std::unexpected(tr("The update address is not a secure web address.")));
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(kFeedTimeoutMs);
    // A redirect must not lead the check away from https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64 total) {
        if (received > kMaxFeedBytes || total > kMaxFeedBytes) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, tooLarge, done = std::move(done)] {
        reply->deleteLater();
        if (*tooLarge) {
            done(std::unexpected(tr("The update feed is too large.")));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            done(std::unexpected(reply->errorString()));
            return;
        }
        const QByteArray body = reply->read(kMaxFeedBytes + 1);
        if (body.size() > kMaxFeedBytes) {
            done(std::unexpected(tr("The update feed is too large.")));
            return;
        }
        done(parseFeed(body, QCoreApplication::applicationVersion()));
    });
}

void UpdaterController::checkForUpdates()
{
    if (m_checking)
        return;
    setChecking(true);
    fetch([this](const FeedResult &result) {
        setChecking(false);
        platform::Alert alert;
        std::optional<QUrl> page;
        if (!result) {
            alert.title = tr("Couldn’t check for updates");
            alert.message = result.error();
        } else if (const std::optional<Offer> &offer = *result) {
            alert.title = tr("Wrenfold %1 is available").arg(offer->version);
            alert.buttons = {tr("Open Download Page"), tr("Close")};
            alert.cancelButton = 1;
            page = offer->url;
        } else {
            alert.title = tr("Wrenfold is up to date");
            alert.message = tr("Wrenfold %1 is the newest version.").arg(QCoreApplication::applicationVersion());
        }
        platform::AlertService::shared().show(alert, this, [this, page](int button) {
            if (page && button == 0)
                QDesktopServices::openUrl(*page);
            // The alert was the end of this update session.
            setPendingUpdateVersion(std::nullopt);
        });
        Q_EMIT checkFinished();
    });
}

void UpdaterController::runScheduledCheck()
{
    if (m_checking || !automaticUpdates())
        return;
    setChecking(true);
    fetch([this](const FeedResult &result) {
        setChecking(false);
        // Only a newer version is worth a reminder; failures of a background check stay quiet.
        if (result && *result)
            setPendingUpdateVersion((*result)->version);
        Q_EMIT checkFinished();
    });
}

std::optional<QString> UpdaterController::bannerVersion() const
{
    if (!m_pendingUpdateVersion)
        return std::nullopt;
    if (defaults().stringValue(kDismissedVersionKey) == m_pendingUpdateVersion)
        return std::nullopt;
    return m_pendingUpdateVersion;
}

void UpdaterController::dismissBannerVersion()
{
    if (!m_pendingUpdateVersion)
        return;
    defaults().set(kDismissedVersionKey, *m_pendingUpdateVersion);
    Q_EMIT bannerVersionChanged();
}

bool UpdaterController::automaticUpdates() const
{
    return defaults().boolValue(kAutomaticCheckKey).value_or(false);
}

void UpdaterController::setAutomaticUpdates(bool on)
{
    const bool was = automaticUpdates();
    defaults().setBool(kAutomaticCheckKey, on);
    armScheduler();
    if (was != on)
        Q_EMIT automaticUpdatesChanged();
}

bool UpdaterController::isSchedulerArmed() const
{
    return m_schedule->isActive();
}

void UpdaterController::armScheduler()
{
    if (!automaticUpdates()) {
        m_schedule->stop();
        return;
    }
    if (m_schedule->isActive())
        return;
    m_schedule->setInterval(kFirstCheckDelay);
    m_schedule->start();
}

void UpdaterController::setPendingUpdateVersion(std::optional<QString> version)
{
    if (version == m_pendingUpdateVersion)
        return;
    m_pendingUpdateVersion = std::move(version);
    Q_EMIT bannerVersionChanged();
}

void UpdaterController::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    Q_EMIT canCheckForUpdatesChanged();
}

} // namespace wf
