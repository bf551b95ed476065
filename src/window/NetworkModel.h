#pragma once

#include "model/locations/RemoteConnection.h"
#include "network/BonjourBrowser.h"
#include "network/NetworkDirectory.h"
#include "network/SmbTools.h"
#include "remote/RemoteError.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wf {

namespace platform {
class TimeSource;
}

class WindowActions;

/// The model of one Network page: the SMB computers found nearby, saved, mounted and listed,
/// merged by NetworkDirectory, and what the page does with their shares (list, open or
/// connect, eject, forget). Its view makes one and keeps it while it lives. GUI thread; the
/// only work off it is reading the mount table. Every step after a wait checks that the
/// model still lives; a connect whose page went away still mounts and saves what it began.
class NetworkModel : public QObject
{
    Q_OBJECT

public:
    /// Where the computers come from: discovery and the system (live), a caller's list (demo),
    /// or nothing (empty). Only live runs discovery, listings, probes and refreshes.
    enum class Source { live, demo, empty };

    /// What a person typed in the sign-in sheet for a computer; in memory only.
    struct Credentials {
        std::optional<QString> user;
        std::optional<QString> password;
        bool remember = false;
        friend bool operator==(const Credentials &, const Credentials &) = default;
    };
    struct SignIn {
        std::optional<QString> user;
        std::optional<QString> password;
    };

    /// What the model reaches outside; the defaults are the real ones (tests replace them).
    struct Hooks {
        std::function<QList<NetworkHost>()> hosts;
        std::function<void()> startBrowsing;
        std::function<void()> stopBrowsing;
        std::function<void()> scan;
        /// Whether the discovery daemon runs (BonjourBrowser::discoveryRunning()).
        std::function<bool()> discoveryRunning;
        std::function<QCoro::Task<QString>(QString name)> resolveHost;
        std::function<QCoro::Task<std::optional<QList<NetworkShare>>>(QString host, QString user, QString password)> listShares;
        std::function<QCoro::Task<bool>(QString host, int port)> answers;
        /// Runs on the user-initiated pool.
        std::function<std::vector<NetworkDirectory::Mounted>()> mountedShares;
        /// RemoteSessionRegistry::connect(): mounts the share and hands `show` its folder.
        std::function<QCoro::Task<std::expected<QUrl, RemoteError>>(RemoteConnection connection, QString password,
                                                                    std::function<void(const QUrl &)> show)>
            connect;
        std::function<QCoro::Task<std::expected<void, QString>>(QUrl volume)> eject;
        std::function<QCoro::Task<std::optional<QString>>(QString serverID)> password;
    };
    static Hooks liveHooks();

    static constexpr std::chrono::milliseconds kFirstSearch{2500};
    static constexpr std::chrono::seconds kProbeAge{30};

    explicit NetworkModel(Source source = Source::live, QObject *parent = nullptr);
    NetworkModel(Source source, Hooks hooks, std::shared_ptr<platform::TimeSource> time, QObject *parent = nullptr);
    ~NetworkModel() override;

    Source source() const { return m_source; }

    // ---- Observed --------------------------------------------------------------------------
    const QList<NetworkComputer> &computers() const { return m_computers; }
    const QSet<QString> &loading() const { return m_loading; }
    const QSet<QString> &needsSignIn() const { return m_needsSignIn; }
    const QSet<QString> &busy() const { return m_busy; }
    bool isFirstSearch() const { return m_isFirstSearch; }
    const std::optional<NetworkComputer> &signIn() const { return m_signIn; }
    /// Asks for a sign-in to a computer (none: the wish ended, and with it the share below).
    void setSignIn(std::optional<NetworkComputer> computer);
    /// The share whose connect failed and asked for the sign-in, with the window it was
    /// clicked in: the sheet's Connect mounts it. None when the sign-in was asked to list.
    struct PendingShare {
        NetworkShareEntry share;
        QPointer<WindowActions> window;
    };
    const std::optional<PendingShare> &signInShare() const { return m_signInShare; }
    void removeNeedsSignIn(const QString &id);

    // ---- Plain -----------------------------------------------------------------------------
    const std::vector<NetworkDirectory::Mounted> &mounted() const { return m_mounted; }
    const QHash<QString, QStringList> &listed() const { return m_listed; }
    void setListed(const QString &id, const QStringList &shares) { m_listed.insert(id, shares); }
    const QSet<QString> &unreachable() const { return m_unreachable; }
    const QHash<QString, std::chrono::nanoseconds> &probed() const { return m_probed; }
    void clearProbed() { m_probed.clear(); }
    const QHash<QString, Credentials> &credentials() const { return m_credentials; }
    void setCredentials(const QString &id, const Credentials &credentials) { m_credentials.insert(id, credentials); }
    bool started() const { return m_started; }
    void setStarted(bool started) { m_started = started; }

    /// A computer the page shows that no source lists (an address typed without a share): it
    /// is listed as a nearby computer named by its host while it is requested; nothing stops
    /// it. Nothing for none.
    void requestComputer(const std::optional<QString> &host);
    const std::optional<QString> &requestedComputer() const { return m_requested; }

    /// The computers a demo model shows (tests, screenshots).
    void setDemoComputers(const QList<NetworkComputer> &computers);
    /// The question before a saved server is forgotten; until one is set the answer is Cancel.
    void setConfirmForget(std::function<QCoro::Task<bool>(RemoteConnection)> confirm) { m_confirmForget = std::move(confirm); }
    const Hooks &hooks() const { return m_hooks; }

    // ---- Operations ------------------------------------------------------------------------
    /// Begins discovery and a refresh; "Looking for computers" ends 2.5 s later at the latest.
    /// Nothing while started.
    void start();
    /// Merges what is known into computers(), which changes only when the list differs.
    void rebuild();
    /// Reads the mounted shares again (off the GUI thread), rebuilds and probes. A refresh
    /// that a newer one overtook applies nothing.
    QCoro::Task<> refresh();
    /// Lists a computer's shares, once, unless it is loading or unavailable.
    void loadShares(const NetworkComputer &computer);
    /// The computer a component of the page names (computerForPageName()).
    std::optional<NetworkComputer> computer(const QString &pageName) const;
    std::optional<NetworkComputer> computerWithID(const std::optional<QString> &id) const;
    /// The typed credentials of a computer, else its first saved share's user with the
    /// keyring's password (awaited), else none.
    QCoro::Task<SignIn> credentialsFor(NetworkComputer computer);
    int mountedShareCount() const;
    void probeComputers();
    QCoro::Task<> probe(NetworkComputer computer);
    /// Opens a mounted share in the active pane (its server pane when that is a companion);
    /// connects one that is not, unless it connects already.
    void openOrConnect(const NetworkShareEntry &share, const NetworkComputer &computer, WindowActions &app);
    /// Mounts a share with what was typed in the sign-in sheet and opens it in the window's
    /// active pane; the password goes to the keyring only once the mount succeeded and when
    /// `remember` is on, and the credentials serve the computer's other shares from then on.
    /// Answers why it failed, none when mounted. The share is busy meanwhile.
    QCoro::Task<std::optional<RemoteError>> connectSignedIn(NetworkShareEntry share, NetworkComputer computer,
                                                            Credentials credentials, WindowActions *app);
    /// Moves the window's tabs on the share to the page, ejects it (awaited; a failure beeps
    /// by itself) and reads the mounts again.
    QCoro::Task<> eject(NetworkShareEntry share, WindowActions *app);
    QCoro::Task<> ejectAll(NetworkComputer computer, WindowActions *app);
    /// Removes the saved server behind a share once the person confirms.
    QCoro::Task<> forgetSaved(NetworkShareEntry share);

    /// The key under which a share connects: the computer's id, "|" and the lower-cased name.
    static QString busyKey(const QString &computerID, const QString &shareName);

Q_SIGNALS:
    void computersChanged();
    void loadingChanged();
    void needsSignInChanged();
    void busyChanged();
    void isFirstSearchChanged();
    void signInChanged();

private:
    void setComputers(QList<NetworkComputer> computers);
    void setIsFirstSearch(bool value);
    void insert(QSet<QString> &set, const QString &id, void (NetworkModel::*changed)());
    void remove(QSet<QString> &set, const QString &id, void (NetworkModel::*changed)());
    QCoro::Task<> endFirstSearchLater();
    QCoro::Task<> listShares(NetworkComputer computer);
    QCoro::Task<> connect(NetworkShareEntry share, NetworkComputer computer, QString key, WindowActions *app);
    void finishConnect(const QString &key);

    Source m_source;
    Hooks m_hooks;
    std::shared_ptr<platform::TimeSource> m_time;
    std::function<QCoro::Task<bool>(RemoteConnection)> m_confirmForget;

    QList<NetworkComputer> m_computers;
    QList<NetworkComputer> m_demo;
    QSet<QString> m_loading;
    QSet<QString> m_needsSignIn;
    QSet<QString> m_busy;
    bool m_isFirstSearch = true;
    std::optional<NetworkComputer> m_signIn;
    std::optional<PendingShare> m_signInShare;
    std::vector<NetworkDirectory::Mounted> m_mounted;
    QHash<QString, QStringList> m_listed;
    QSet<QString> m_unreachable;
    QHash<QString, std::chrono::nanoseconds> m_probed;
    QHash<QString, Credentials> m_credentials;
    bool m_started = false;
    std::optional<QString> m_requested;
    quint64 m_refreshesStarted = 0;
    quint64 m_refreshApplied = 0;
};

} // namespace wf
