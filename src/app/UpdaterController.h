#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>
#include <optional>

class QNetworkAccessManager;
class QTimer;

namespace wf {

namespace platform {
class DefaultsStore;
}

/// Announces new versions of the app. GUI thread.
///
/// The distribution's package manager updates Wrenfold, so nothing here downloads or installs:
/// the controller reads a small JSON feed ({"version": "2.1.0", "url": "https://…"}) from the
/// product website and tells the person. Scheduled checks (60 s after launch, then daily, only
/// while the "automatic check" switch is on) leave the newer version in pendingUpdateVersion for
/// the top island's gentle reminder; a manual check answers with an alert.
class UpdaterController : public QObject
{
    Q_OBJECT
public:
    /// The app's controller: it reads and writes the process's defaults store in force at each
    /// use (DefaultsStore::shared()), never one it kept from its first use.
    static UpdaterController &shared();
    /// A controller over `defaults` (not owned); arms the schedule when the switch is on.
    explicit UpdaterController(platform::DefaultsStore &defaults, QObject *parent = nullptr);
    ~UpdaterController() override;

    /// What a feed offers: a version newer than the running one, and its https download page.
    struct Offer {
        QString version;
        QUrl url;
    };
    /// Reads a feed body: no offer when its version is not newer than `runningVersion`, an error
    /// text when the body is not a feed.
    static std::expected<std::optional<Offer>, QString> parseFeed(const QByteArray &body,
                                                                  const QString &runningVersion);

    /// An address on the product website (the feed and the privacy policy live there), whose
    /// base is MakerServices' website address; empty when that setting is refused.
    static QUrl productSiteURL(const QString &path);
    /// The feed's address: the website's, or the "Wrenfold.updates.feedURL" setting. Empty when
    /// that setting is neither https nor http on 127.0.0.1.
    QUrl feedURL() const;

    /// Whether checkForUpdates() would start a check now: no check is running.
    bool canCheckForUpdates() const { return !m_checking; }
    /// The check the person asked for; its answer is an alert. When the alert closes the
    /// reminder session ends and pendingUpdateVersion() goes back to none.
    void checkForUpdates();
    /// One scheduled check: a newer version becomes pendingUpdateVersion().
    void runScheduledCheck();

    /// The version a scheduled check found, to be announced; none when there is none.
    std::optional<QString> pendingUpdateVersion() const { return m_pendingUpdateVersion; }
    /// The version the top island announces: the pending one unless that version was dismissed.
    std::optional<QString> bannerVersion() const;
    /// Hides the banner for the pending version only, in every window.
    void dismissBannerVersion();
    /// As if a scheduled check had found `version` (tests of the banner's readers).
    void setPendingUpdateVersionForTesting(std::optional<QString> version) { setPendingUpdateVersion(std::move(version)); }

    /// The switch for scheduled checks; off when never set.
    bool automaticUpdates() const;
    void setAutomaticUpdates(bool on);
    /// Whether a scheduled check is due (tests).
    bool isSchedulerArmed() const;

    static inline const QString kAutomaticCheckKey = QStringLiteral("Wrenfold.updates.automaticCheck");
    static inline const QString kFeedURLKey = QStringLiteral("Wrenfold.updates.feedURL");
    static inline const QString kDismissedVersionKey = QStringLiteral("Wrenfold.updateBanner.dismissedVersion");
    static constexpr qint64 kMaxFeedBytes = 64 * 1024;

Q_SIGNALS:
    /// pendingUpdateVersion() or the dismissed version changed, so bannerVersion() may have.
    void bannerVersionChanged();
    void automaticUpdatesChanged();
    void canCheckForUpdatesChanged();
    /// A check ended (tests and the menu).
    void checkFinished();

private:
    UpdaterController(platform::DefaultsStore *defaults, QObject *parent);
    platform::DefaultsStore &defaults() const;
    using FeedResult = std::expected<std::optional<Offer>, QString>;
    void fetch(std::function<void(const FeedResult &)> done);
    void setPendingUpdateVersion(std::optional<QString> version);
    void setChecking(bool checking);
    void armScheduler();

    /// The store given at creation; null for the shared controller, which uses the process's
    /// store in force at each read and write.
    platform::DefaultsStore *m_ownDefaults;
    QNetworkAccessManager *m_network = nullptr;
    QTimer *m_schedule = nullptr;
    std::optional<QString> m_pendingUpdateVersion;
    bool m_checking = false;
};

} // namespace wf
