#pragma once

#include "model/locations/RemoteConnection.h"
#include "remote/HostKey.h"
#include "remote/RemoteFailure.h"
#include "remote/ServerConnectRequest.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

namespace wf {

class AppState;
class BrowserState;

/// What the server sheet shows and edits: the fields filled from its request, the phase of the
/// connection, the failure, and the texts of its header and cards; the protocol rules all of the
/// sheet shares are static. Each field a view draws has one change signal, emitted only when its
/// value changed. It lives as long as its sheet and persists nothing itself, but the remembered
/// scheme. GUI thread.
class ServerSheetModel : public QObject
{
    Q_OBJECT
public:
    /// The sheet's entries, in focus order.
    enum class Field { host, port, path, user, password, key, name };
    Q_ENUM(Field)
    /// What an untrusted server showed: an SSH host key or a TLS certificate.
    enum class TrustKind { hostKey, certificate };
    struct TrustPrompt {
        TrustKind kind = TrustKind::hostKey;
        QString host;
        QString fingerprint;
        bool changed = false;           ///< the host was trusted before with another key
        std::optional<HostKey> hostKey; ///< SSH only: the trust store keeps the key itself
        friend bool operator==(const TrustPrompt &, const TrustPrompt &) = default;
    };
    /// Idle, connecting, or asking whether to trust the server (with its prompt).
    struct Phase {
        enum class Kind { idle, connecting, trust };
        Kind kind = Kind::idle;
        std::optional<TrustPrompt> prompt; ///< set exactly in trust
        static Phase idle() { return {}; }
        static Phase connecting() { return {Kind::connecting, std::nullopt}; }
        static Phase trust(TrustPrompt prompt) { return {Kind::trust, std::move(prompt)}; }
        friend bool operator==(const Phase &, const Phase &) = default;
    };

    /// The model of a sheet for `request`, over `pane` in the window `app` (both none from
    /// Settings). In edit mode it asks the keyring whether a password is saved, and never waits
    /// for the answer.
    ServerSheetModel(ServerConnectRequest request, BrowserState *pane, AppState *app, QObject *parent = nullptr);

    const ServerConnectRequest &request() const { return m_request; }
    /// What the trust question says of its certificate besides the fingerprint, a sentence
    /// each: that it expired, that it is for another name. Empty for a host key and when idle.
    const QStringList &trustConcerns() const { return m_trustConcerns; }
    /// Those sentences for an untrustedCertificate error. Pure.
    static QStringList trustConcernTexts(const RemoteError &error);
    BrowserState *pane() const;
    AppState *app() const;

    RemoteScheme scheme() const { return m_scheme; }
    void setScheme(RemoteScheme scheme);
    const QString &host() const { return m_host; }
    /// A paste of a whole address is read into the fields (hostDidChange()).
    void setHost(const QString &host);
    const QString &portText() const { return m_portText; }
    void setPortText(const QString &text);
    const QString &path() const { return m_path; }
    void setPath(const QString &path);
    const QString &user() const { return m_user; }
    void setUser(const QString &user);
    const QString &password() const { return m_password; }
    void setPassword(const QString &password);
    const QString &name() const { return m_name; }
    void setName(const QString &name);
    const QString &keyPath() const { return m_keyPath; }
    void setKeyPath(const QString &path);
    RemoteAuthMethod authMethod() const { return m_authMethod; }
    void setAuthMethod(RemoteAuthMethod method);
    bool remember() const { return m_remember; }
    void setRemember(bool on);
    bool onlyInWorkspace() const { return m_onlyInWorkspace; }
    void setOnlyInWorkspace(bool on);
    bool mountOnLaunch() const { return m_mountOnLaunch; }
    void setMountOnLaunch(bool on);
    bool updateSavedPassword() const { return m_updateSavedPassword; }
    void setUpdateSavedPassword(bool on);
    bool rememberFingerprint() const { return m_rememberFingerprint; }
    void setRememberFingerprint(bool on);
    bool showOptions() const { return m_showOptions; }
    void setShowOptions(bool shown);
    bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool shown);
    bool showTechnical() const { return m_showTechnical; }
    void setShowTechnical(bool shown);
    /// Edit mode only: the keyring holds a password for the server (false until it answered).
    bool hasSavedPassword() const { return m_hasSavedPassword; }
    const Phase &phase() const { return m_phase; }
    void setPhase(const Phase &phase);
    const std::optional<RemoteFailure> &failure() const { return m_failure; }
    void setFailure(const std::optional<RemoteFailure> &failure);
    /// The detail line of the last test that passed.
    const std::optional<QString> &testPassed() const { return m_testPassed; }
    void setTestPassed(const std::optional<QString> &detail);

    /// The entry that has the keyboard, as the view reports it.
    std::optional<Field> focused() const { return m_focused; }
    void setFocused(std::optional<Field> field);

    // The form.

    /// A scheme tile was chosen: its own tile keeps the scheme and the typed port; another one
    /// takes its scheme with an empty port, and SFTP over a password sign-in takes the preferred
    /// SFTP method when that is a key or the agent.
    void selectScheme(RemoteScheme tile);
    /// ftps counts as ftp and davs as webdav: the tile a scheme selects.
    static RemoteScheme foldedScheme(RemoteScheme scheme);
    /// The protocol an address in the Server field is connected with when `picked` is the
    /// chosen tab: the one its "scheme://" names where that is another family or the encrypted
    /// variant of the same, else `picked`.
    static RemoteScheme schemeFor(const QString &address, RemoteScheme picked);
    /// Whether the scheme is the encrypted one of its family (ftps, davs).
    bool isEncrypted() const;
    /// Switches within the family only (ftp and ftps, webdav and davs); smb and sftp stay.
    void setEncrypted(bool encrypted);
    /// The window shows a saved workspace ("Only in this workspace" can apply).
    bool hasActiveWorkspace() const;
    /// Whether the reveal button may show the password: not while the field still holds the
    /// password the request brought from the keyring.
    bool canRevealPassword() const;
    /// The connecting summary's values: the host and the port in use; one bullet a character
    /// of the password, twelve at most.
    QString summaryAddress() const;
    QString summaryPasswordDots() const;

    /// The server the fields describe: the parsed host, and port, user and path from the fields,
    /// else from what the host text carries (the path at last "/"); a scheme typed into the host
    /// text wins unless it is of the chosen family, where the encrypted one wins. None when the
    /// host text names no host.
    std::optional<RemoteConnection> makeConnection() const;
    /// Return in an entry: nothing without canConnect() or outside idle; an unreadable host
    /// shows the invalid-address failure; edit saves and closes; the other modes connect.
    void submit();
    /// Asks for an SSH key file, opening in ~/.ssh (else the home folder) with hidden files
    /// listed, and keeps the choice with "~" for the home folder. `window`: the chooser's owner.
    void chooseKeyFile(QObject *window = nullptr);
    /// `path` with a leading home folder written "~" (the home itself, or home and "/"). Pure.
    static QString abbreviatedHomePath(const QString &path, const QString &home);

    /// Saves the server: a new one (in the window's workspace only when asked) with the typed
    /// password, or in place of the request's, where no typed password keeps the saved one.
    void saveServer(const RemoteConnection &connection);
    /// Connects `connection` in the pane (a new window without one), and on success saves it
    /// as the mode and check boxes say, remembers its scheme, notes the connection and closes.
    void connect(const RemoteConnection &connection);
    /// Signs in without opening, saving or closing anything, lists the start folder and says how
    /// many items it holds; only from idle with a form that describes a server.
    void testConnection();
    /// Ends the running attempt at once: idle, and whatever it still answers is dropped.
    void cancelAttempt();
    /// Whether the running or prompting attempt is a test.
    bool testing() const { return m_testing; }
    /// A failed attempt: a key or certificate to trust asks for the trust; anything else shows.
    void handleAttemptError(const RemoteError &error, const RemoteConnection &connection);
    /// Trusts the prompt's key or certificate (stored with rememberFingerprint, a changed one in
    /// place of the old in one write; else for this attempt only) and runs the attempt again.
    void trustAndConnect(const TrustPrompt &prompt);
    /// Cancel on the trust prompt: back to the form, nothing trusted.
    void declineTrust();
    /// Drops what was trusted for the last attempt only.
    void forgetTransientTrust();
    /// Carries out the failure's suggestion: the password sign-in, or the scheme's TLS variant.
    void applySuggestion();
    /// Saves the server the fields describe and closes, when they describe one with a valid port.
    void saveWithoutConnecting();
    /// Deletes the request's saved server and closes; the person was asked before.
    void forgetServer();
    /// "Retry" after a failure outside reconnect, else "Connect", "Save" or "Reconnect".
    QString primaryTitle() const;
    /// Whether a typed password would be saved, and no keyring could keep it.
    bool showsKeyringNote() const;
    /// A fingerprint as the trust prompt shows it: "SHA256:" and groups of four; any other form
    /// as it comes, free to wrap after its colons. Pure.
    static QString groupedFingerprint(const QString &fingerprint);
    /// The saved password a test may send: only to the server the request names.
    bool namesRequestServer(const RemoteConnection &connection) const;

    /// The entry focused when the sheet is shown: name for a request that asks for it, the
    /// password when reconnecting, else the first empty of host and user, else the password.
    Field initialFocus() const;
    /// The port in use: the port text when it reads as a number, else the port typed in the
    /// host, else the scheme's default.
    int effectivePort() const;
    /// The host is not blank, the port text is valid and a port written after the host is 1–65535.
    bool canConnect() const;
    /// The host as the sheet shows it: the one the host text names, else the text itself
    /// without the password a "user:password@" part would show.
    QString shownHost() const;

    /// Reads a pasted or dropped address (a text at least two characters longer than `before`)
    /// into the fields: the scheme it names, the host (with ":" and its port when it names one,
    /// the port field then emptied), and the path, user and password where those are still
    /// empty. Typed text is left as it is, but a "scheme://" it names chooses the tab, so that
    /// the sheet shows the protocol Connect will speak.
    void hostDidChange(const QString &before, const QString &after);

    /// The header's symbol, title, subtitle and shortcut hint.
    QString headerSymbol() const;
    QString title() const;
    QString subtitle() const;
    /// The connect command's keys ("Ctrl+K"), only for a new connection, idle and without a
    /// failure; empty when the command has none.
    QString shortcutHint() const;

    /// The connecting card's title and detail.
    QString connectingTitle() const;
    QString connectingDetail() const;

    /// Shows a failed attempt: its full failure, the idle phase, and the focus where the
    /// failure points (Options opened for the key, and for the port but with sftp).
    void showFailure(const RemoteError &error, const RemoteConnection &connection);
    /// Puts a failure's title, technical text and code on the clipboard, one a line.
    static void copyFailureDetail(const RemoteFailure &failure);

    /// Connects `connection` for a sheet without a pane and opens what it reached in a new
    /// browser window: a share's mount point, or a server's path (its home folder for an empty
    /// path or "/"). Without a window opener the connection stays, unseen, and the call still
    /// succeeds; errors pass unchanged, with nothing registered or opened. GUI thread.
    static QCoro::Task<std::expected<QUrl, RemoteError>> openInNewWindow(RemoteConnection connection,
                                                                        std::optional<QString> password);

    // The protocol rules.

    /// The scheme a new server starts with: the one stored under
    /// "Wrenfold.settings.servers.lastScheme", smb when missing or unknown.
    static RemoteScheme lastUsedScheme();
    /// Stores the scheme a new server starts with.
    static void rememberScheme(RemoteScheme scheme);
    /// Whether a port text is valid: blanks and tabs around it aside, empty, or a base-10
    /// number from 1 to 65535 with an optional sign. Pure.
    static bool isValidPort(const QString &text);
    /// An smb share without "/" at either end; other schemes' paths as they are. Pure.
    static QString sharePathText(const QString &path, RemoteScheme scheme);
    /// The one-line description of a scheme with `port`, its default port when none.
    static QString schemeSubtitle(RemoteScheme scheme, std::optional<int> port = std::nullopt);
    /// Whether a scheme mounts or opens a session in the tab, in a sentence.
    static QString schemeHint(RemoteScheme scheme);
    /// The symbol of a scheme.
    static QString schemeSymbol(RemoteScheme scheme);
    /// The host field's text for a host and a port: "host:port", "[::1]:port" for IPv6. Pure.
    static QString hostWithPort(const QString &host, qint64 port);
    /// Typed host text as the sheet may show it: a "user:password@" part reads "user@". Pure.
    static QString withoutPassword(const QString &typed);

Q_SIGNALS:
    void schemeChanged();
    void hostChanged();
    void portTextChanged();
    void pathChanged();
    void userChanged();
    void passwordChanged();
    void nameChanged();
    void keyPathChanged();
    void authMethodChanged();
    void rememberChanged();
    void onlyInWorkspaceChanged();
    void mountOnLaunchChanged();
    void updateSavedPasswordChanged();
    void rememberFingerprintChanged();
    void showOptionsChanged();
    void showPasswordChanged();
    void showTechnicalChanged();
    void hasSavedPasswordChanged();
    void phaseChanged();
    void failureChanged();
    void testPassedChanged();
    /// The view is asked to move the keyboard to an entry.
    void focusRequested(Field field);
    void focusedChanged();
    void testingChanged();
    /// What the store knows of the keyring changed (showsKeyringNote()).
    void keyringChanged();
    /// The sheet is done (saved, connected, or forgotten) and closes.
    void closeRequested();

private:
    template<typename T>
    bool assign(T &member, const T &value, void (ServerSheetModel::*changed)());
    /// An edit of what an attempt would use: the last test's pass no longer holds.
    void connectionEdited();
    void askForSavedPassword();
    void learnWhetherPasswordsKeep();
    /// Starts an attempt: no failure, no passed test, the detail closed, connecting.
    quint64 beginAttempt(bool test);
    QCoro::Task<> runConnect(RemoteConnection connection, quint64 attempt);
    QCoro::Task<> runTest(RemoteConnection connection, quint64 attempt);
    void setTesting(bool testing);
    bool isCurrent(quint64 attempt) const { return m_attempt == attempt && m_phase.kind == Phase::Kind::connecting; }
    /// After an attempt ended, however: the trust it was given for itself alone goes.
    static void endAttemptTrust(QPointer<ServerSheetModel> model, std::optional<QString> host, quint64 attempt);

    ServerConnectRequest m_request;
    QPointer<BrowserState> m_pane;
    QPointer<AppState> m_app;
    RemoteScheme m_scheme;
    QString m_host;
    QString m_portText;
    QString m_path;
    QString m_user;
    QString m_password;
    QString m_name;
    bool m_remember = true;
    bool m_onlyInWorkspace = false;
    bool m_mountOnLaunch;
    RemoteAuthMethod m_authMethod;
    QString m_keyPath;
    bool m_updateSavedPassword = true;
    bool m_showOptions;
    bool m_showPassword = false;
    bool m_showTechnical = false;
    bool m_rememberFingerprint = true;
    bool m_hasSavedPassword = false;
    Phase m_phase;
    std::optional<RemoteFailure> m_failure;
    std::optional<QString> m_testPassed;
    std::optional<Field> m_focused;
    bool m_testing = false;
    bool m_askedKeyring = false;
    quint64 m_attempt = 0;
    /// The host trusted for one attempt only, and that attempt.
    std::optional<QString> m_transientHost;
    QStringList m_trustConcerns;
    quint64 m_transientAttempt = 0;
};

// Defined here: ServerSheetModelAttempt.cpp assigns too, and an optimised build of a file that
// defines a template only for its own calls emits no copy for other files.
template<typename T>
inline bool ServerSheetModel::assign(T &member, const T &value, void (ServerSheetModel::*changed)())
{
    if (member == value)
        return false;
    member = value;
    Q_EMIT(this->*changed)();
    return true;
}

} // namespace wf
