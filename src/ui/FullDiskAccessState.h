#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>

namespace wf {

/// Whether the app may read the places a desktop keeps private (the Trash, the mail client's
/// folder). GUI thread only; isGrantedChanged() is emitted when the answer changes.
// TODO(stand-in): Linux has no such permission: access is always granted, there is nothing
// to probe and no settings page to open, until the onboarding and the top island build on it.
// Tests install a probe that fails to reach the states shown without access.
class FullDiskAccessState : public QObject
{
    Q_OBJECT
public:
    static FullDiskAccessState &shared();

    bool isGranted() const { return m_isGranted; }
    void setGrantedForTesting(bool granted);

    /// The places whose reading proves access; none here.
    static QStringList probePaths();
    /// Whether any of `paths` can be opened; true for none. Asked afresh every time.
    static bool canOpenAny(const QStringList &paths);
    /// Opens the desktop's privacy settings; nothing here.
    static void openPrivacySettings();

    /// Answers canOpenAny() instead (tests); an empty function goes back to the real answer.
    using Probe = std::function<bool(const QStringList &paths)>;
    static void setProbeForTesting(Probe probe);
    /// How many times openPrivacySettings() was called in this process.
    static int privacySettingsOpenedForTesting();

Q_SIGNALS:
    void isGrantedChanged();

private:
    FullDiskAccessState() = default;

    bool m_isGranted = true;
};

} // namespace wf
