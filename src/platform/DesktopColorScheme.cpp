#include "DesktopColorScheme.h"

#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>

namespace wf::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr uint kPreferDark = 1;

DesktopColorScheme *g_installed = nullptr;

/// The value inside however many variants wrap it (Read wraps the value twice).
QVariant unwrapped(QVariant value)
{
    for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<uint> schemeValue(const QVariant &wrapped)
{
    const QVariant value = unwrapped(wrapped);
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return scheme;
}

} // namespace

DesktopColorScheme &DesktopColorScheme::shared()
{
    if (g_installed)
        return *g_installed;
    static PortalColorScheme *portal = new PortalColorScheme(QDBusConnection::sessionBus());
    return *portal;
}

void DesktopColorScheme::setShared(DesktopColorScheme *scheme)
{
    g_installed = scheme;
}

PortalColorScheme::PortalColorScheme(QDBusConnection bus, int timeoutMs, QObject *parent)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs)
{
    setParent(parent);
    // Any sender of the portal's signal counts: matching the portal's name would make the
    // subscription wait for its owner to be looked up, and lose what it sends meanwhile.
    if (m_bus.isConnected()) {
        // The slot's argument type must be known by name before QtDBus can match it.
        qRegisterMetaType<QDBusVariant>();
        m_bus.connect(QString(), kPath, kInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        ask(QStringLiteral("ReadOne"));
    } else {
        m_prefersDark = false;
    }
}

void PortalColorScheme::ask(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kGroup << kKey;
    m_pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
    connect(m_pending, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        if (watcher != m_pending)
            return;
        m_pending = nullptr;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            answered(schemeValue(reply.arguments().constFirst()));
        } else if (method == u"ReadOne" && reply.errorName() != QDBusError::errorString(QDBusError::NoReply)
                   && reply.errorName() != QDBusError::errorString(QDBusError::ServiceUnknown)) {
            ask(QStringLiteral("Read")); // an older portal, without ReadOne
        } else {
            answered(std::nullopt);
        }
    });
}

void PortalColorScheme::answered(std::optional<uint> scheme)
{
    if (m_prefersDark)
        return; // SettingChanged came first and is newer
    m_prefersDark = scheme == kPreferDark;
    if (m_told && *m_told != *m_prefersDark)
        Q_EMIT changed();
}

bool PortalColorScheme::prefersDark()
{
    if (!m_prefersDark && m_pending) {
        // The bus itself answers whether the portal runs, without starting it.
        const QDBusReply<bool> running = m_bus.interface() ? m_bus.interface()->isServiceRegistered(kService) : QDBusReply<bool>();
        if (running.isValid() && running.value()) {
            // Its answer is a matter of milliseconds; an older portal's second question too.
            for (int question = 0; question < 2 && m_pending && !m_prefersDark; ++question)
                m_pending->waitForFinished();
        }
    }
    if (m_prefersDark)
        return *m_prefersDark;
    m_told = false;
    return false;
}

void PortalColorScheme::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != kGroup || key != kKey)
        return;
    const bool dark = schemeValue(value.variant()) == kPreferDark;
    if (m_prefersDark == dark)
        return;
    m_prefersDark = dark;
    Q_EMIT changed();
}

} // namespace wf::platform
