#pragma once

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>

#include <optional>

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

/// The freedesktop settings portal's "color-scheme" (1 means prefer dark): read once, with
/// ReadOne or, from older portals, Read, waiting at most the given time; then kept current
/// from its SettingChanged signal. With no portal, or no answer in time, the answer is light.
class PortalColorScheme final : public DesktopColorScheme
{
    Q_OBJECT
public:
    static constexpr int kReplyTimeoutMs = 1000;

    explicit PortalColorScheme(QDBusConnection bus, int timeoutMs = kReplyTimeoutMs, QObject *parent = nullptr);

    /// Blocks the first time, at most the timeout.
    bool prefersDark() override;

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    std::optional<uint> read(const QString &method);

    QDBusConnection m_bus;
    int m_timeoutMs;
    std::optional<bool> m_prefersDark;
};

} // namespace wf::platform
