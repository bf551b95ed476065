#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace wf {

/// A phone or tablet as the USB multiplexing daemon announces it.
struct UsbmuxDevice {
    qint64 deviceID = 0;   ///< the daemon's number for this attachment
    QString udid;          ///< the device's serial number, its UDID
    QString connectionType = QStringLiteral("USB");
    qint64 usbProductID = 0;

    friend bool operator==(const UsbmuxDevice &, const UsbmuxDevice &) = default;
};

/// Why talking to the daemon failed. No text for the person: callers log `description()`.
struct UsbmuxError {
    enum class Kind {
        socketFailed,   ///< the socket could not be made or connected; `number` is the errno
        badReply,       ///< a malformed reply or a refused Listen; `text` is "header", "plist" or "Listen"
        connectRefused, ///< a tunnel was not opened; `number` is the daemon's result, -1 for none
        closed,         ///< a read or write met the end of the stream or an error
        unparsable,     ///< a reply's property list did not parse; `text` is the reader's reason
    };

    Kind kind = Kind::closed;
    qint64 number = 0;
    QString text;

    static UsbmuxError socketFailed(int error) { return {Kind::socketFailed, error, {}}; }
    static UsbmuxError badReply(const QString &what) { return {Kind::badReply, 0, what}; }
    static UsbmuxError connectRefused(qint64 result) { return {Kind::connectRefused, result, {}}; }
    static UsbmuxError closed() { return {Kind::closed, 0, {}}; }
    static UsbmuxError unparsable(const QString &why) { return {Kind::unparsable, 0, why}; }

    QString description() const;

    friend bool operator==(const UsbmuxError &, const UsbmuxError &) = default;
};

/// One connection to the USB multiplexing daemon, on "/var/run/usbmuxd" or where
/// USBMUXD_SOCKET_ADDRESS ("UNIX:" and a path, the variable libusbmuxd honours too) points.
/// A connection either asks and gets answers, or listens for attach and detach events for as
/// long as it lives. Every call blocks; one thread uses a connection at a time, but for
/// `interrupt()`.
class UsbmuxClient {
public:
    using AttachHandler = std::function<void(const UsbmuxDevice &)>;
    using DeviceIDHandler = std::function<void(qint64 deviceID)>;

    /// Where the daemon listens, or socketFailed(EINVAL) for an address that is not a local
    /// socket's.
    static std::expected<QString, UsbmuxError> socketPath();
    /// Connects; socketFailed with the errno when no daemon answers there (nothing stays open),
    /// ENAMETOOLONG for a path the socket address cannot hold.
    static std::expected<std::unique_ptr<UsbmuxClient>, UsbmuxError> open();

    ~UsbmuxClient();
    UsbmuxClient(const UsbmuxClient &) = delete;
    UsbmuxClient &operator=(const UsbmuxClient &) = delete;

    /// Subscribes and then reports events, one at a time on the calling thread, until the
    /// connection ends: it answers only with the error that ended it. `onListening` runs once
    /// the daemon took the subscription, before its first event; `onPaired` gets the device a
    /// person has just told to trust this computer. Events it cannot read are skipped.
    UsbmuxError listen(const AttachHandler &onAttach, const DeviceIDHandler &onDetach,
                       const DeviceIDHandler &onPaired = {}, const std::function<void()> &onListening = {});

    /// The devices attached now, as the daemon lists them (entries it cannot read left out).
    std::expected<QList<UsbmuxDevice>, UsbmuxError> listDevices();

    /// The pair record the daemon keeps for the device; none when it keeps none, or one that is
    /// not a dictionary. A record that is not a property list is an error.
    std::expected<std::optional<QVariantMap>, UsbmuxError> readPairRecord(const QString &udid);

    /// One request with the fixed entries merged in, under the next tag.
    std::expected<void, UsbmuxError> send(const QVariantMap &message);
    /// One reply, in XML or binary form.
    std::expected<QVariantMap, UsbmuxError> receive();

    std::expected<void, UsbmuxError> writeAll(const QByteArray &bytes);
    std::expected<QByteArray, UsbmuxError> readExactly(qsizetype count);

    /// Ends a blocked `listen()` or read from another thread: they answer `closed`.
    void interrupt();

private:
    explicit UsbmuxClient(int fd);

    const int m_fd;
    std::mutex m_lock; // guards m_tag
    quint32 m_tag = 1;
};

/// Reads an Attached event's device; none for an event that lacks a field or whose serial
/// number could not be a UDID. Pure.
std::optional<UsbmuxDevice> usbmuxDeviceFromAttached(const QVariantMap &event);

} // namespace wf
