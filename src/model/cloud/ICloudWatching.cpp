// Following downloads that other processes started: members of ICloudStatusService.

#include "model/cloud/ICloudStatusService.h"

#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QPointer>

#include <cmath>

#include <sys/stat.h>

namespace wf {

using platform::CloudDownloadingStatus;
using platform::CloudProbe;
using platform::CloudValues;
using platform::PublishedProgress;
using namespace std::chrono_literals;

namespace {

// Paths watched at most; a further one drops the oldest.
constexpr qsizetype kMaxWatched = 200;
// The poll's period.
constexpr auto kPollInterval = std::chrono::nanoseconds(1s);
// A path not watched again for this long is dropped, unless another process downloads it.
constexpr auto kWatchLifetime = std::chrono::nanoseconds(120s);
// Another process's download never shows as finished before its progress ends.
constexpr double kHighestExternalFraction = 0.99;
// Smaller changes of another process's progress are not shown.
constexpr double kSmallestExternalChange = 0.01;
// The fraction shown while another process's download has no total.
constexpr double kIndeterminate = -1.0;

ICloudStatusService::PollResult pollNow(const QStringList &keys)
{
    CloudProbe &probe = CloudProbe::shared();
    ICloudStatusService::PollResult results;
    results.reserve(keys.size());
    for (const QString &key : keys) {
        const std::optional<QByteArray> native = platform::nativePath(key);
        const std::optional<CloudValues> values = native ? probe.cloudValues(*native) : std::nullopt;
        const std::optional<bool> ubiquitous = values ? values->isUbiquitous : std::nullopt;
        const std::optional<CloudDownloadingStatus> status = values ? values->downloadingStatus : std::nullopt;
        std::optional<bool> dataless;
        struct stat st {};
        if (ubiquitous != true && native && ::lstat(native->constData(), &st) == 0)
            dataless = probe.isDataless(*native) == true;
        results.append({key, ICloudStatusService::providerState(ubiquitous, status, dataless)});
    }
    return results;
}

} // namespace

void ICloudStatusService::watch(const QUrl &url)
{
    const QString key = pathKey(url);
    if (key.isEmpty())
        return;
    m_watched.insert(key, now());
    if (m_watched.size() > kMaxWatched) {
        // The oldest other path goes: the one just stamped is never the one dropped.
        auto oldest = m_watched.cend();
        for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it) {
            if (it.key() != key && (oldest == m_watched.cend() || it.value() < oldest.value()))
                oldest = it;
        }
        unwatch(oldest.key());
    }

    if (!m_subscriptions.contains(key)) {
        if (const std::optional<QByteArray> native = platform::nativePath(key)) {
            // The probe calls both handlers on threads of its own; each only hands the news
            // to the GUI thread, where the service is looked up again.
            QPointer<ICloudStatusService> self(this);
            const auto publishing = [self, key](std::shared_ptr<PublishedProgress> progress) -> std::function<void()> {
                postToGui([self, key, progress] {
                    if (self)
                        self->adoptProgress(progress, key);
                });
                return [self, key] {
                    postToGui([self, key] {
                        if (self)
                            self->progressEnded(key);
                    });
                };
            };
            if (const std::optional<quint64> token = CloudProbe::shared().addProgressSubscriber(*native, publishing))
                m_subscriptions.insert(key, *token);
        }
    }

    if (!m_watchTimer) {
        m_watchTimer = m_time->makeTimer();
        armWatchTimer();
    }
}

void ICloudStatusService::armWatchTimer()
{
    m_watchTimer->start(kPollInterval, [this] {
        armWatchTimer();
        pollWatched();
    });
}

void ICloudStatusService::dropSubscription(const QString &key)
{
    const auto it = m_subscriptions.constFind(key);
    if (it == m_subscriptions.cend())
        return;
    const quint64 token = *it;
    m_subscriptions.erase(it);
    CloudProbe::shared().removeProgressSubscriber(token);
}

void ICloudStatusService::unwatch(const QString &path)
{
    // A copy: the caller may hand a key stored in m_watched itself, whose slot the removal
    // refills with another entry, so that the steps after it would drop another path.
    const QString key = path;
    m_watched.remove(key);
    dropSubscription(key);
    m_progressObservations.remove(key);
}

void ICloudStatusService::adoptProgress(const std::shared_ptr<PublishedProgress> &progress, const QString &key)
{
    if (!progress || key.isEmpty())
        return;
    const PublishedProgress::Values values = progress->values();
    // A download's progress; a progress naming no operation counts when it counts a file's
    // bytes. A progress of another operation (an upload) is never shown as a download.
    const bool isDownload = values.fileOperationKind
        ? *values.fileOperationKind == QLatin1String(PublishedProgress::kFileOperationDownloading)
        : !values.kind || *values.kind == QLatin1String(PublishedProgress::kKindFile);
    if (!isDownload)
        return;
    if (m_downloading.contains(key) && !m_externalDownloads.contains(key))
        return; // the app downloads it itself

    m_externalDownloads.insert(key);
    updateExternalProgress(*progress, key);

    QPointer<ICloudStatusService> self(this);
    const std::weak_ptr<PublishedProgress> weak = progress;
    // The observation keeps the progress alive until it ends, whatever the publisher does.
    struct Followed {
        std::shared_ptr<PublishedProgress> progress;
        PublishedProgress::Observation observation;
    };
    auto followed = std::make_shared<Followed>();
    followed->progress = progress;
    followed->observation = progress->observeFractionCompleted([self, weak, key] {
        postToGui([self, weak, key] {
            const std::shared_ptr<PublishedProgress> alive = weak.lock();
            if (self && alive)
                self->updateExternalProgress(*alive, key);
        });
    });
    m_progressObservations.insert(key, std::move(followed));
}

void ICloudStatusService::updateExternalProgress(const PublishedProgress &progress, const QString &key)
{
    if (!m_externalDownloads.contains(key))
        return;
    const PublishedProgress::Values values = progress.values();
    const double fraction = values.totalUnitCount > 0 ? std::min(values.fractionCompleted, kHighestExternalFraction)
                                                      : kIndeterminate;
    const auto it = m_downloading.constFind(key);
    if (it != m_downloading.cend() && std::abs(fraction - *it) < kSmallestExternalChange)
        return;
    m_downloading.insert(key, fraction);
    Q_EMIT downloadingChanged();
    bumpVersion();
}

void ICloudStatusService::progressEnded(const QString &key)
{
    m_progressObservations.remove(key);
    if (!m_externalDownloads.remove(key))
        return;
    m_downloading.remove(key);
    Q_EMIT downloadingChanged();
    // Whether the content arrived is read off the GUI thread: the file may be on a network mount.
    const QUrl url = platform::fileUrl(key);
    QPointer<ICloudStatusService> self(this);
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [url] { return isDownloaded(url); }),
        this, [self, key, url](bool downloaded) {
            if (!self)
                return;
            if (downloaded) {
                self->unwatch(key);
                self->markLocal(url);
            } else {
                self->bumpVersion();
            }
        });
}

void ICloudStatusService::pollWatched()
{
    const Clock cutoff = now() - kWatchLifetime;
    QStringList stale;
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it) {
        if (it.value() < cutoff && !m_externalDownloads.contains(it.key()))
            stale.append(it.key());
    }
    for (const QString &key : std::as_const(stale))
        unwatch(key);

    if (m_watched.isEmpty()) {
        m_watchTimer.reset(); // the next watch() starts it again
        return;
    }
    if (m_polling)
        return;
    m_polling = true;
    QPointer<ICloudStatusService> self(this);
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [keys = m_watched.keys()] { return pollNow(keys); }),
        this, [self](const PollResult &results) {
            if (self)
                self->applyPollResults(results);
        });
}

void ICloudStatusService::applyPollResults(const PollResult &results)
{
    m_polling = false;
    bool foundLocal = false;
    for (const auto &[key, state] : results) {
        if (state != ProviderState::local)
            continue;
        foundLocal = true;
        if (m_externalDownloads.remove(key)) {
            m_downloading.remove(key);
            Q_EMIT downloadingChanged();
        }
        unwatch(key);
        markLocal(platform::fileUrl(key));
    }
    if (foundLocal)
        bumpVersion();
}

ICloudStatusService::ProviderState ICloudStatusService::providerState(std::optional<bool> isUbiquitous,
                                                                       std::optional<CloudDownloadingStatus> status,
                                                                       std::optional<bool> isDataless)
{
    if (isUbiquitous == true) {
        return status == CloudDownloadingStatus::current || status == CloudDownloadingStatus::downloaded
            ? ProviderState::local
            : ProviderState::cloudOnly;
    }
    return isDataless == true ? ProviderState::cloudOnly : ProviderState::local;
}

} // namespace wf
