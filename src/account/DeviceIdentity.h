#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

/// Lower-case hexadecimal of a digest: "%02x" for each byte, joined (64 characters for
/// SHA-256). The one such function of the app. Pure.
QString hexDigest(QByteArrayView digest);

/// The computer's identifier in the requests to the maker's services: 64 lower-case
/// hexadecimal characters, worked out once per process and then fixed. It is the
/// application-specific form of the systemd machine id that machine-id(5) asks applications
/// to use: HMAC-SHA256 keyed with the machine id's 16 bytes over Wrenfold's application id, so
/// the id itself never leaves the computer (it is not sent, logged or stored). Without a
/// machine id a random UUID kept in the keyring (service "app.wrenfold.device", account
/// "fallback-id") is the key instead; without a keyring it lasts for this run only. A
/// coroutine because only that fallback needs the keyring; after the first time it answers
/// from memory. GUI thread.
QCoro::Task<QString> deviceIdentifier();

namespace DeviceIdentity {

/// Wrenfold's application id, the HMAC's message as 16 bytes. Never changed: every computer's
/// identifier would change with it.
inline constexpr char kApplicationID[] = "43daa33bcd5b4b288997d1ba48be01ea";
inline constexpr auto kFallbackService = "app.wrenfold.device";
inline constexpr auto kFallbackAccount = "fallback-id";

/// The machine id's 16 bytes from `<root>/etc/machine-id`, else `<root>/var/lib/dbus/machine-id`:
/// 32 hexadecimal characters in either case (a final newline allowed). An empty file,
/// "uninitialized" or anything else counts as none. Blocks on a small file read.
std::optional<QByteArray> machineID(const QString &root = QStringLiteral("/"));
/// The identifier keyed with `key`: hexDigest of HMAC-SHA256(key, application id). Pure.
QString identifierForKey(QByteArrayView key);
/// Works the identifier out afresh from the machine id under `root`, or from the keyring's
/// fallback key, which is made and stored (replacing an unusable item in place) when missing.
QCoro::Task<QString> compute(QString root = QStringLiteral("/"));
/// Forgets the process's identifier, so the next deviceIdentifier() works it out again from
/// the machine id under `root` (tests play a second launch).
void resetForTesting(const QString &root = QStringLiteral("/"));

} // namespace DeviceIdentity

} // namespace wf
