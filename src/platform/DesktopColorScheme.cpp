#include "DesktopColorScheme.h"

#include <QtDBus/QDBusMessage>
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
    }
}

bool PortalColorScheme::prefersDark()
{
    if (!m_prefersDark) {
        std::optional<uint> scheme = read(QStringLiteral("ReadOne"));
        if (!scheme)
            scheme = read(QStringLiteral("Read"));
        m_prefersDark = scheme == kPreferDark;
    }
    return *m_prefersDark;
}

std::optional<uint> PortalColorScheme::read(const QString &method)
{
    if (!m_bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kGroup << kKey;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return schemeValue(reply.arguments().constFirst());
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
