#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// Whether the app may read the places a desktop keeps private, and the bookkeeping of the
/// notice that asks for that access. GUI thread only, except the two static probe functions.
///
/// Linux has no such permission: probePaths() is empty, so the answer is always "granted" and
/// the notice never shows. The machinery stays whole so that tests (with a fake probe or an
/// injected path list) and the pages that call canOpenAny() behave as they would with one.
class FullDiskAccessState : public QObject
{
    Q_OBJECT
public:
    /// The process's state over the shared defaults store; the first call starts the first
    /// probe and re-probes every time the application becomes active.
    static FullDiskAccessState &shared();
    /// A state of its own over `defaults` (not owned), set up like the shared one.
    explicit FullDiskAccessState(platform::DefaultsStore &defaults, QObject *parent = nullptr);

    /// The last probe's answer; true until the first probe has finished.
    bool isGranted() const { return m_isGranted; }
    void setGrantedForTesting(bool granted);

    /// The person dismissed the notice in this launch. Setting it true the first time in a
    /// launch counts one dismissal in the store; nothing sets it back.
    bool dismissedThisSession() const { return m_dismissedThisSession; }
    void setDismissedThisSession(bool dismissed);
    /// The notice's Open button was used in this launch.
    bool openedSettings() const { return m_openedSettings; }
    void setOpenedSettings(bool opened);

    /// Dismissals stored over all launches; a missing key reads as 0.
    qint64 dismissalCount() const;
    /// No access, fewer than two stored dismissals and none in this launch.
    bool shouldShowNotice() const;

    /// Probes in the background and publishes the answer; returns at once.
    void refresh();

    /// The places whose reading proves access; none on Linux (or the list a test installed).
    static QStringList probePaths();
    /// The access test: the first path that opens proves access, the first refusal (EPERM,
    /// EACCES) disproves it, any other failure proves nothing; true when no path is left.
    static bool canOpenAny(const QStringList &paths);
    /// Opens the desktop's privacy settings; there are none on Linux.
    static void openPrivacySettings();

    /// Answers canOpenAny() instead (tests); an empty function goes back to the real answer.
    using Probe = std::function<bool(const QStringList &paths)>;
    static void setProbeForTesting(Probe probe);
    /// Replaces probePaths() (tests); nothing goes back to the real list.
    static void setProbePathsForTesting(std::optional<QStringList> paths);
    /// How many times openPrivacySettings() was called in this process.
    static int privacySettingsOpenedForTesting();

    static inline const QString kDismissalsKey = QStringLiteral("Wrenfold.fullDiskAccess.dismissals.v1");

Q_SIGNALS:
    void isGrantedChanged();
    void dismissedThisSessionChanged();
    void openedSettingsChanged();

private:
    void applyProbe(bool granted);

    platform::DefaultsStore &m_defaults;
    bool m_isGranted = true;
    bool m_dismissedThisSession = false;
    bool m_openedSettings = false;
};

} // namespace wf
