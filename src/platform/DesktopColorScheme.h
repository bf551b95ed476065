#pragma once

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>

#include <optional>

class QDBusPendingCallWatcher;
class QDBusVariant;

namespace wf::platform {

/// Whether the desktop prefers a dark look. Tests install their own with setShared().
/// GUI thread.
class DesktopColorScheme : public QObject
{
    Q_OBJECT
public:
    /// The process's reader: the settings portal on the session bus, or the one a test
    /// installed.
    static DesktopColorScheme &shared();
    /// Replaces the process's reader (not owned); nullptr goes back to the portal.
    static void setShared(DesktopColorScheme *scheme);

    /// True when the desktop asks for dark; false for light, no preference or no answer.
    virtual bool prefersDark() = 0;

Q_SIGNALS:
    /// The preference changed.
    void changed();
};

/// The freedesktop settings portal's "color-scheme" (1 means prefer dark): asked once, with
/// ReadOne or, from older portals, Read, as soon as the reader is made; then kept current from
/// its SettingChanged signal. With no portal, or no answer in time, the answer is light.
class PortalColorScheme final : public DesktopColorScheme
{
    Q_OBJECT
public:
    static constexpr int kReplyTimeoutMs = 1000;

    explicit PortalColorScheme(QDBusConnection bus, int timeoutMs = kReplyTimeoutMs, QObject *parent = nullptr);

    /// The answer once it came. Before that: when the portal runs, its answer is waited for
    /// (at most the timeout); when it does not, asking would start it, which takes hundreds of
    /// milliseconds at a session's first launch, and the first paint never waits for that:
    /// light now, and changed() once the portal says dark.
    bool prefersDark() override;

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void ask(const QString &method);
    void answered(std::optional<uint> scheme);

    QDBusConnection m_bus;
    int m_timeoutMs;
    std::optional<bool> m_prefersDark;
    /// What prefersDark() said before the portal answered.
    std::optional<bool> m_told;
    QDBusPendingCallWatcher *m_pending = nullptr;
};

} // namespace wf::platform
