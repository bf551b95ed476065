/*
 * Talks to the usbmux daemon over a Unix socket in framed property lists. open() connects, send()
 * and receive() carry one message each, and the requests are built from that pair: write one
 * message, read one reply. listen() instead keeps its connection and reads events until it fails,
 * so other requests need a client of their own. Failures come back as UsbmuxError values, and
 * interrupt() lets another thread end a blocked read.
 */
#include "devices/UsbmuxClient.h"

#include "devices/DeviceLog.h"
#include "devices/DevicePlist.h"
#include "platform/PosixError.h"

#include <QtCore/QtEndian>

#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace wf {

namespace {

// Four 32-bit little-endian fields: total length, version, message kind and tag.
constexpr qsizetype kHeaderSize = 16;
constexpr quint32 kVersion = 1;
constexpr quint32 kPlistMessage = 8;
// Upper bound for a single read call. Longer payloads are gathered over several turns of the loop.
constexpr qsizetype kChunk = 65536;
// Nothing the daemon says comes near this; a larger length is a fault, or a peer that wants the
// client to allocate gigabytes and wait for them.
constexpr quint32 kLargestReply = 16 * 1024 * 1024;

// Accepts only values that are stored as 64-bit integers. A string such as "5" is not converted
// but counts as missing.
std::optional<qint64> integerOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    return std::nullopt;
}

// A serial number becomes a location's host and a folder's name, so only what a UDID can be
// passes: hex digits and dashes, 8 to 64 of them.
bool isUdid(const QString &serial)
{
    if (serial.size() < 8 || serial.size() > 64)
        return false;
    for (const QChar c : serial) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex && c != u'-')
            return false;
    }
    return true;
}

} // namespace

QString UsbmuxError::description() const
{
    switch (kind) {
    case Kind::socketFailed:
        return QStringLiteral("usbmux socket failed: %1 (%2)")
            .arg(platform::PosixError::fromErrno(int(number)).description)
            .arg(number);
    case Kind::badReply: return QStringLiteral("usbmux bad reply: %1").arg(text);
    case Kind::connectRefused: return QStringLiteral("usbmux connect refused: %1").arg(number);
    case Kind::closed: return QStringLiteral("usbmux connection closed");
    case Kind::unparsable: return QStringLiteral("usbmux reply unreadable: %1").arg(text);
    }
    // Reached only for a value outside the enumeration, since each case above returns.
    return {};
}

// Checks one device description, used both for attach events and for the entries of a device list.
// Number, properties and serial are required, while connection type and product ID may be missing.
std::optional<UsbmuxDevice> usbmuxDeviceFromAttached(const QVariantMap &event)
{
    const std::optional<qint64> deviceID = integerOf(event.value(QStringLiteral("DeviceID")));
    const QVariant properties = event.value(QStringLiteral("Properties"));
    if (!deviceID || properties.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap props = properties.toMap();
    const QVariant serial = props.value(QStringLiteral("SerialNumber"));
    if (serial.typeId() != QMetaType::QString)
        return std::nullopt;
    if (!isUdid(serial.toString())) {
        qCWarning(lcDevice) << "Skipped an attached device whose serial number is no UDID, length"
                            << serial.toString().size();
        return std::nullopt;
    }
    UsbmuxDevice device;
    device.deviceID = *deviceID;
    device.udid = serial.toString();
    const QVariant connection = props.value(QStringLiteral("ConnectionType"));
    if (connection.typeId() == QMetaType::QString)
        device.connectionType = connection.toString();
    device.usbProductID = integerOf(props.value(QStringLiteral("ProductID"))).value_or(0);
    return device;
}

std::expected<QString, UsbmuxError> UsbmuxClient::socketPath()
{
    const QString address = qEnvironmentVariable("USBMUXD_SOCKET_ADDRESS");
    if (address.isEmpty())
        return QStringLiteral("/var/run/usbmuxd");
    // "UNIX:/tmp/mux" yields "/tmp/mux". Another scheme, or the five-character prefix with nothing
    // after it, is an error and does not fall back to the default path.
    if (!address.startsWith(QLatin1String("UNIX:")) || address.size() == 5)
        return std::unexpected(UsbmuxError::socketFailed(EINVAL));
    return address.mid(5);
}

std::expected<std::unique_ptr<UsbmuxClient>, UsbmuxError> UsbmuxClient::open()
{
    const auto path = socketPath();
    if (!path)
        return std::unexpected(path.error());
    const QByteArray bytes = path->toLocal8Bit();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A path of exactly the array's size is refused too, as it would leave no room for the
    // terminating zero. The structure starts zeroed, so that byte is already in place after the
    // copy.
    if (bytes.size() >= qsizetype(sizeof(address.sun_path)))
        return std::unexpected(UsbmuxError::socketFailed(ENAMETOOLONG));
    memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));

    // Close-on-exec keeps the descriptor from leaking into programs this process starts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::unexpected(UsbmuxError::socketFailed(errno));
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        return std::unexpected(UsbmuxError::socketFailed(error));
    }
    return std::unique_ptr<UsbmuxClient>(new UsbmuxClient(fd));
}

// Takes ownership of a connected descriptor, which the destructor closes.
UsbmuxClient::UsbmuxClient(int fd)
    : m_fd(fd)
{
}

UsbmuxClient::~UsbmuxClient()
{
    ::close(m_fd);
}

// Shuts the connection down without closing the descriptor. A read blocked on another thread then
// ends as if the peer had left, and the descriptor number cannot be reused while that thread still
// holds the client.
void UsbmuxClient::interrupt()
{
    ::shutdown(m_fd, SHUT_RDWR);
}

// Loops because send() may take only part of the bytes. An interrupted call is repeated, and any
// other failure is reported as a closed connection.
std::expected<void, UsbmuxError> UsbmuxClient::writeAll(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL: a peer that went away fails the write instead of ending the process.
        const ssize_t written = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return std::unexpected(UsbmuxError::closed());
        done += written;
    }
    return {};
}

std::expected<QByteArray, UsbmuxError> UsbmuxClient::readExactly(qsizetype count)
{
    QByteArray bytes;
    // A message consisting of a header alone asks for zero bytes, which is a success with an empty
    // result.
    if (count <= 0)
        return bytes;
    bytes.resize(count);
    qsizetype done = 0;
    while (done < count) {
        const ssize_t got = ::read(m_fd, bytes.data() + done, size_t(std::min(count - done, kChunk)));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed the connection. Bytes already read are dropped, so callers
        // get a full block or an error.
        if (got <= 0)
            return std::unexpected(UsbmuxError::closed());
        done += got;
    }
    return bytes;
}

// Adds the client's identity to the message, replacing equal keys of the caller, and writes header
// and payload as one frame.
std::expected<void, UsbmuxError> UsbmuxClient::send(const QVariantMap &message)
{
    QVariantMap full = message;
    full.insert(QStringLiteral("ClientVersionString"), QStringLiteral("Wrenfold"));
    full.insert(QStringLiteral("ProgName"), QStringLiteral("Wrenfold"));
    full.insert(QStringLiteral("kLibUSBMuxVersion"), qlonglong(3));
    const QByteArray payload = DevicePlist::toXml(full);
    // Only when libplist cannot be loaded, and then no reply could be read either.
    if (payload.isEmpty())
        return std::unexpected(UsbmuxError::unparsable(QStringLiteral("libplist cannot be loaded")));

    quint32 tag;
    {
        // Covers only the taking of a number, so two threads do not get the same tag.
        const std::lock_guard locker(m_lock);
        tag = m_tag++;
    }
    QByteArray frame(kHeaderSize, Qt::Uninitialized);
    // The length includes the header: a payload of 300 bytes is announced as 316.
    qToLittleEndian<quint32>(quint32(kHeaderSize + payload.size()), frame.data());
    qToLittleEndian<quint32>(kVersion, frame.data() + 4);
    qToLittleEndian<quint32>(kPlistMessage, frame.data() + 8);
    qToLittleEndian<quint32>(tag, frame.data() + 12);
    frame += payload;
    return writeAll(frame);
}

// Reads one whole message and returns its dictionary. It blocks until the message is complete or
// the connection ends.
std::expected<QVariantMap, UsbmuxError> UsbmuxClient::receive()
{
    const auto header = readExactly(kHeaderSize);
    if (!header)
        return std::unexpected(header.error());
    // Replies are matched to requests by their order; version, kind and tag go unread.
    const quint32 length = qFromLittleEndian<quint32>(header->constData());
    // The lower bound also keeps the subtraction below from going negative. A length of exactly 16
    // passes and leaves an empty payload to the parser.
    if (length < kHeaderSize || length > kLargestReply)
        return std::unexpected(UsbmuxError::badReply(QStringLiteral("header")));
    const auto payload = readExactly(qsizetype(length) - kHeaderSize);
    if (!payload)
        return std::unexpected(payload.error());
    const auto root = DevicePlist::parse(*payload);
    if (!root)
        return std::unexpected(UsbmuxError::unparsable(root.error()));
    if (root->typeId() != QMetaType::QVariantMap)
        return std::unexpected(UsbmuxError::badReply(QStringLiteral("plist")));
    return root->toMap();
}

// Subscribes to events and hands them to the handlers on the calling thread. It has no successful
// return: the result is the error that ended the connection, including the one caused by
// interrupt().
UsbmuxError UsbmuxClient::listen(const AttachHandler &onAttach, const DeviceIDHandler &onDetach,
                                 const DeviceIDHandler &onPaired, const std::function<void()> &onListening)
{
    if (const auto sent = send({{QStringLiteral("MessageType"), QStringLiteral("Listen")}}); !sent)
        return sent.error();
    const auto reply = receive();
    if (!reply)
        return reply.error();
    // A reply without a number compares unequal to 0 as well, so it is refused like an error code.
    if (integerOf(reply->value(QStringLiteral("Number"))) != 0)
        return UsbmuxError::badReply(QStringLiteral("Listen"));
    // Called after the daemon has agreed and before the first event is read. Events that arrive
    // meanwhile wait in the socket.
    if (onListening)
        onListening();

    for (;;) {
        const auto event = receive();
        if (!event)
            return event.error();
        const QString type = event->value(QStringLiteral("MessageType")).toString();
        if (type == QLatin1String("Attached")) {
            // A description that fails the checks is skipped and the connection goes on. Message
            // types not named here are passed over too.
            if (const auto device = usbmuxDeviceFromAttached(*event); device && onAttach)
                onAttach(*device);
        } else if (type == QLatin1String("Detached") || type == QLatin1String("Paired")) {
            const auto deviceID = integerOf(event->value(QStringLiteral("DeviceID")));
            const DeviceIDHandler &handler = type == QLatin1String("Detached") ? onDetach : onPaired;
            if (deviceID && handler)
                handler(*deviceID);
        }
    }
}

std::expected<QList<UsbmuxDevice>, UsbmuxError> UsbmuxClient::listDevices()
{
    if (const auto sent = send({{QStringLiteral("MessageType"), QStringLiteral("ListDevices")}}); !sent)
        return std::unexpected(sent.error());
    const auto reply = receive();
    if (!reply)
        return std::unexpected(reply.error());
    QList<UsbmuxDevice> devices;
    // A reply without this list gives an empty result, not an error, and unacceptable entries are
    // left out one by one.
    for (const QVariant &entry : reply->value(QStringLiteral("DeviceList")).toList()) {
        if (const auto device = usbmuxDeviceFromAttached(entry.toMap()))
            devices.append(*device);
    }
    return devices;
}

// Has three outcomes: an error when the exchange or the parsing fails, an empty optional when the
// daemon supplies no usable record, and the record itself.
std::expected<std::optional<QVariantMap>, UsbmuxError> UsbmuxClient::readPairRecord(const QString &udid)
{
    if (const auto sent = send({{QStringLiteral("MessageType"), QStringLiteral("ReadPairRecord")},
                                {QStringLiteral("PairRecordID"), udid}});
        !sent)
        return std::unexpected(sent.error());
    const auto reply = receive();
    if (!reply)
        return std::unexpected(reply.error());
    const QVariant data = reply->value(QStringLiteral("PairRecordData"));
    if (data.typeId() != QMetaType::QByteArray)
        return std::optional<QVariantMap>();
    // The record is a property list of its own, packed as bytes inside the reply, so it is parsed
    // a second time.
    const auto record = DevicePlist::parse(data.toByteArray());
    if (!record)
        return std::unexpected(UsbmuxError::unparsable(record.error()));
    if (record->typeId() != QMetaType::QVariantMap)
        return std::optional<QVariantMap>();
    return std::optional<QVariantMap>(record->toMap());
}

} // namespace wf
