/*
 * Asks a device for its name, storage and battery through libimobiledevice, blocking until it
 * answers. LockdownClient::basicInfo() opens a connection, reads four values and drops it;
 * LockdownSession::open() checks the pair record, connects, starts an encrypted session and moves
 * the connection into the object it returns. Both share connect() and readValue(), which keep a
 * broken connection apart from a device that has no such value. diskUsage() and battery() fetch a
 * whole domain through getValue() and leave its reading to static functions that need no device.
 * Each path that talks to the device holds a SigpipeBlock while it does.
 */
#include "devices/LockdownClient.h"

#include "devices/DevicePlistNode.h"
#include "devices/LibImobileDevice.h"
#include "platform/SigpipeBlock.h"

#include <cstdlib>

namespace wf {

namespace {

const char kLabel[] = "Wrenfold";

// The device's own words for a session it will not start because it is locked or does not
// trust this computer.
struct RefusalWord {
    lockdownd_error_t code;
    const char *word;
};
// Read in both directions: sessionError() turns a code into its word, and trustMissing()
// recognises the word again. A code added here is therefore reported and counted as missing trust
// at once.
constexpr RefusalWord kTrustWords[] = {
    {LOCKDOWN_E_PASSWORD_PROTECTED, "PasswordProtected"},
    {LOCKDOWN_E_USER_DENIED_PAIRING, "UserDeniedPairing"},
    {LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING, "PairingDialogResponsePending"},
    {LOCKDOWN_E_MISSING_HOST_ID, "MissingHostID"},
    {LOCKDOWN_E_INVALID_HOST_ID, "InvalidHostID"},
    {LOCKDOWN_E_MISSING_PAIR_RECORD, "MissingPairRecord"},
    {LOCKDOWN_E_INVALID_PAIR_RECORD, "InvalidPairRecord"},
};

// A failure of the connection itself, as opposed to a device that answered "no".
std::optional<LockdownError> transportError(lockdownd_error_t code)
{
    // No value means that the code is not a connection failure, and each caller then decides:
    // connect() says closed, sessionError() says refused, readValue() says there is no value.
    switch (code) {
    case LOCKDOWN_E_SSL_ERROR: return LockdownError::tls(-5);
    case LOCKDOWN_E_MUX_ERROR: return LockdownError::fromUsbmux(UsbmuxError::connectRefused(-1));
    case LOCKDOWN_E_RECEIVE_TIMEOUT: return LockdownError::closed();
    default: return std::nullopt;
    }
}

LockdownError sessionError(lockdownd_error_t code)
{
    if (const auto transport = transportError(code))
        return *transport;
    for (const RefusalWord &refusal : kTrustWords) {
        if (refusal.code == code)
            return LockdownError::refused(QString::fromLatin1(refusal.word));
    }
    // This word is not in kTrustWords, so trustMissing() stays false for refusals of other kinds.
    return LockdownError::refused(QStringLiteral("StartSession"));
}

// Owns both handles until LockdownSession::open() takes them over, so every early return gives
// back just what had been opened.
struct Connection {
    idevice_t device = nullptr;
    lockdownd_client_t client = nullptr;

    // Either is only ever set once the library is loaded.
    ~Connection()
    {
        // The client goes first, since it talks over the device handle.
        if (client)
            LibImobileDevice::get()->lockdownd_client_free(client);
        if (device)
            LibImobileDevice::get()->idevice_free(device);
    }
};

// An empty result means success. After a failure `connection` may still hold the device, which its
// destructor frees.
std::optional<LockdownError> connect(const QString &udid, Connection &connection)
{
    // Without the library no device can be reached, as when the daemon cannot reach it.
    const LibImobileDevice *library = LibImobileDevice::get();
    if (!library)
        return LockdownError::closed();
    const QByteArray id = udid.toUtf8();
    if (library->idevice_new_with_options(&connection.device, id.constData(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS) {
        // Cleared so that the destructor does not free a handle from a call that failed; the same
        // holds for the client below.
        connection.device = nullptr;
        return LockdownError::closed();
    }
    const lockdownd_error_t result = library->lockdownd_client_new(connection.device, &connection.client, kLabel);
    if (result != LOCKDOWN_E_SUCCESS) {
        connection.client = nullptr;
        return transportError(result).value_or(LockdownError::closed());
    }
    return std::nullopt;
}

// One GetValue: the value, none when the device has none, or the connection's failure.
std::expected<std::optional<QVariant>, LockdownError> readValue(lockdownd_client_t client, const QString &domain,
                                                                const QString &key)
{
    const QByteArray domainBytes = domain.toUtf8();
    const QByteArray keyBytes = key.toUtf8();
    plist_t value = nullptr;
    // An empty name is passed as null, which leaves it out of the request: basicInfo() names no
    // domain, and diskUsage() names no key to get the whole domain.
    const lockdownd_error_t result
        = LibImobileDevice::get()->lockdownd_get_value(client, domain.isEmpty() ? nullptr : domainBytes.constData(),
                                                       key.isEmpty() ? nullptr : keyBytes.constData(), &value);
    // Takes the node before the result is looked at, so every return below frees it; a null one is
    // left alone.
    const DevicePlist::Node owned(value);
    if (result != LOCKDOWN_E_SUCCESS) {
        // Checked ahead of transportError(), which would report a daemon that refused to connect.
        // The connection is already open here, so the same code means that it was lost.
        if (result == LOCKDOWN_E_MUX_ERROR)
            return std::unexpected(LockdownError::closed());
        if (const auto transport = transportError(result))
            return std::unexpected(*transport);
        return std::optional<QVariant>(); // the device's "MissingValue" and its like
    }
    if (!value)
        return std::optional<QVariant>();
    return std::optional<QVariant>(DevicePlist::fromNode(value));
}

// Accepts only qlonglong, the type fromNode() gives integers. A missing key, the text "85" or even
// a plain int gives none, not a converted number or 0.
std::optional<qint64> integerOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    return std::nullopt;
}

} // namespace

bool LockdownError::trustMissing() const
{
    if (kind != Kind::refused)
        return false;
    // Compares the word, as the error keeps no code: "InvalidHostID" counts as missing trust,
    // "StartSession" does not.
    for (const RefusalWord &refusal : kTrustWords) {
        if (text == QLatin1String(refusal.word))
            return true;
    }
    return false;
}

QString LockdownError::description() const
{
    switch (kind) {
    case Kind::tls: return QStringLiteral("lockdown TLS failed: %1").arg(status);
    case Kind::refused: return QStringLiteral("lockdown refused: %1").arg(text);
    case Kind::badPairRecord: return QStringLiteral("lockdown: the pair record lacks the host identity");
    case Kind::closed: return QStringLiteral("lockdown connection closed");
    case Kind::usbmux: return usbmux.description();
    }
    return {};
}

std::expected<LockdownClient::BasicInfo, LockdownError> LockdownClient::basicInfo(const QString &udid)
{
    // A device unplugged mid-question must not end the process: the library writes without
    // MSG_NOSIGNAL.
    const platform::SigpipeBlock noSigpipe;
    // Declared after the SigpipeBlock and so destroyed before it: closing the connection is still
    // covered.
    Connection connection;
    if (const auto failed = connect(udid, connection))
        return std::unexpected(*failed);
    BasicInfo info;
    QString *const fields[] = {&info.name, &info.productType, &info.productVersion, &info.deviceClass};
    const char *const keys[] = {"DeviceName", "ProductType", "ProductVersion", "DeviceClass"};
    // The two arrays pair up by position, and the count must match both.
    for (int i = 0; i < 4; ++i) {
        // A failed connection at any key drops the values already read; a value the device lacks
        // only leaves its field as it was.
        const auto value = readValue(connection.client, {}, QString::fromLatin1(keys[i]));
        if (!value)
            return std::unexpected(value.error());
        if (*value && (*value)->typeId() == QMetaType::QString)
            *fields[i] = (*value)->toString();
    }
    return info;
}

std::expected<std::unique_ptr<LockdownSession>, LockdownError> LockdownSession::open(const QString &udid,
                                                                                     const QVariantMap &pairRecord)
{
    // The library reads the record again through the daemon for its TLS identity; this check
    // keeps a record that could not hold one from reaching the device at all.
    const auto isText = [&](const char *key) { return pairRecord.value(QLatin1String(key)).typeId() == QMetaType::QString; };
    const auto isData = [&](const char *key) { return pairRecord.value(QLatin1String(key)).typeId() == QMetaType::QByteArray; };
    // An absent key gives an invalid QVariant, which fails the type test just like a value of the
    // wrong type.
    if (!isText("HostID") || !isText("SystemBUID") || !isData("HostPrivateKey") || !isData("HostCertificate"))
        return std::unexpected(LockdownError::badPairRecord());

    const platform::SigpipeBlock noSigpipe;
    Connection connection;
    if (const auto failed = connect(udid, connection))
        return std::unexpected(*failed);
    const QByteArray hostID = pairRecord.value(QStringLiteral("HostID")).toString().toUtf8();
    char *sessionID = nullptr;
    int sslEnabled = 0;
    const lockdownd_error_t result
        = LibImobileDevice::get()->lockdownd_start_session(connection.client, hostID.constData(), &sessionID, &sslEnabled);
    // The session's id is not needed afterwards, but the string is the caller's to free. It is
    // still null if the call set none, and free() accepts that.
    std::free(sessionID);
    if (result != LOCKDOWN_E_SUCCESS)
        return std::unexpected(sessionError(result));
    // A session without TLS would carry the device's figures in the clear.
    if (!sslEnabled)
        return std::unexpected(LockdownError::refused(QStringLiteral("StartSession")));

    // The session takes both handles, and only then are they cleared here, so that ~Connection()
    // does not close what the session now uses. Should the allocation throw, the connection still
    // owns them.
    std::unique_ptr<LockdownSession> session(new LockdownSession(connection.device, connection.client));
    connection.device = nullptr;
    connection.client = nullptr;
    return session;
}

LockdownSession::LockdownSession(idevice_private *device, lockdownd_client_private *client)
    : m_device(device)
    , m_client(client)
{
}

LockdownSession::~LockdownSession()
{
    // Ending the session writes its closing alert, also to a device that went away.
    const platform::SigpipeBlock noSigpipe;
    // Client before device, as in ~Connection(). No null check is needed: open() creates a session
    // only with both handles set.
    LibImobileDevice::get()->lockdownd_client_free(m_client);
    LibImobileDevice::get()->idevice_free(m_device);
}

std::expected<std::optional<QVariant>, LockdownError> LockdownSession::getValue(const QString &domain, const QString &key)
{
    const platform::SigpipeBlock noSigpipe;
    return readValue(m_client, domain, key);
}

std::expected<std::optional<DeviceDiskUsage>, LockdownError> LockdownSession::diskUsage()
{
    const auto domain = getValue(QStringLiteral("com.apple.disk_usage"), {});
    if (!domain)
        return std::unexpected(domain.error());
    // Three outcomes for the caller: an error when the connection failed, none when the domain is
    // absent or its figures are unusable, otherwise the figures. battery() answers the same way.
    return domain->has_value() ? diskUsageFrom(**domain) : std::nullopt;
}

std::expected<std::optional<DeviceBattery>, LockdownError> LockdownSession::battery()
{
    const auto domain = getValue(QStringLiteral("com.apple.mobile.battery"), {});
    if (!domain)
        return std::unexpected(domain.error());
    return domain->has_value() ? batteryFrom(**domain) : std::nullopt;
}

std::optional<DeviceDiskUsage> LockdownSession::diskUsageFrom(const QVariant &domain)
{
    if (domain.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap figures = domain.toMap();
    // The one figure that must be there; the others fall back to 0 or are passed over.
    const auto dataCapacity = integerOf(figures, QStringLiteral("TotalDataCapacity"));
    if (!dataCapacity)
        return std::nullopt;
    DeviceDiskUsage usage;
    // Data and system parts add up to the whole: 119 and 9 give 128, and without the system figure
    // it stays 119.
    usage.capacity = *dataCapacity + integerOf(figures, QStringLiteral("TotalSystemCapacity")).value_or(0);
    usage.free = integerOf(figures, QStringLiteral("AmountDataAvailable")).value_or(0);
    // Newer devices also report the data volume's own free figure, which is the one the device
    // shows; it stands only when it is plausible.
    const auto diskCapacity = integerOf(figures, QStringLiteral("TotalDiskCapacity"));
    const auto dataAvailable = integerOf(figures, QStringLiteral("TotalDataAvailable"));
    // With a capacity of 128 and 10 free so far, a reported 14 replaces the 10, while 0 or 200
    // leaves it. TotalDiskCapacity only has to be present; its value is not used.
    if (diskCapacity && dataAvailable && *dataAvailable > 0 && *dataAvailable <= usage.capacity)
        usage.free = *dataAvailable;
    // Also catches a missing free figure, which became 0 above, so a returned usage has more than
    // 0 bytes free.
    if (usage.free <= 0)
        return std::nullopt;
    return usage;
}

std::optional<DeviceBattery> LockdownSession::batteryFrom(const QVariant &domain)
{
    if (domain.typeId() != QMetaType::QVariantMap || domain.toMap().isEmpty())
        return std::nullopt;
    const QVariantMap figures = domain.toMap();
    const QVariant hasBattery = figures.value(QStringLiteral("HasBattery"));
    // Only an explicit false rules the battery out; when the key is absent or not a Boolean, the
    // charge figure below decides.
    if (hasBattery.typeId() == QMetaType::Bool && !hasBattery.toBool())
        return std::nullopt;
    const auto percent = integerOf(figures, QStringLiteral("BatteryCurrentCapacity"));
    if (!percent)
        return std::nullopt;
    const QVariant charging = figures.value(QStringLiteral("BatteryIsCharging"));
    // A charging flag that is missing or not a Boolean counts as not charging, so the percentage
    // is still reported.
    return DeviceBattery {int(*percent), charging.typeId() == QMetaType::Bool && charging.toBool()};
}

} // namespace wf
