#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace wf {

/// One shared folder that a file server's listing offers, named as the server printed it.
struct NetworkShare
{
    QString name;

    friend bool operator==(const NetworkShare &, const NetworkShare &) = default;
    QJsonObject toJson() const;
    static NetworkShare fromJson(const QJsonObject &object);
};

/// A host text split from its port: "nas:4450", "[fe80::1]:4450", or a bare host.
struct HostPort
{
    QString host;
    std::optional<int> port;

    friend bool operator==(const HostPort &, const HostPort &) = default;
};

/// The samba command-line tools, run as child processes that can be killed at a time limit,
/// with every text that came from the network checked before it reaches a command line.
namespace SmbTools {

/// What a run allows and hands over. The output is read to its end, at most `maxOutput` bytes.
struct RunOptions
{
    /// Written to the child's standard input, which is then closed (closed at once when empty).
    QByteArray input;
    /// When set, the child reads these bytes from descriptor 3 (a pipe, never a file).
    std::optional<QByteArray> descriptor3;
    std::chrono::milliseconds limit{30000};
    qsizetype maxOutput = 1 << 20;
    /// Whether an exit status other than 0 answers nothing.
    bool requireSuccess = true;
};

/// Runs `program` (a bare name goes through programPath()) with `arguments`, never through a
/// shell, with LC_ALL=C, in a session of its own and with standard error discarded. Its
/// output as UTF-8; nothing when it cannot start, overruns the limit or the output size (it is
/// killed), exits badly (when required) or prints text that is not UTF-8. Answers once.
QCoro::Task<std::optional<QString>> run(QString program, QStringList arguments, RunOptions options = {});

/// The path run() starts for a tool's bare name: the test hook's path when one is set.
QString programPath(const QString &name);
/// Test hook: runs `path` instead of the tool `name` (an empty path restores the tool).
void setProgramPathForTesting(const QString &name, const QString &path);

/// Splits a trailing ":port" off a host text. A bare IPv6 address has no port.
HostPort splitHostPort(const QString &text);

/// Whether a host may be named on a command line: 1–253 UTF-8 bytes of letters (any script),
/// digits, ".", "-" and "_", not beginning with "-"; or an IPv6 address.
bool isSafeHost(const QString &host);

/// The disk shares of smbclient's grepable listing ("Type|name|comment" lines): type exactly
/// "Disk", a name that is a safe child name without control characters, at most 255 UTF-8
/// bytes, not ending in "$". At most kMaxShares, in order, duplicates kept. Pure.
QList<NetworkShare> parseShareTable(const QString &text);
inline constexpr qsizetype kMaxShares = 2000;
/// Characters of user, domain and password together that a listing hands over at most.
inline constexpr qsizetype kMaxSignInLength = 4096;

/// The shares `host` ("name", "name:port") offers, as a guest when `user` is empty, else
/// signed in as `user` ("DOMAIN\user" or "DOMAIN/user" name a domain). `address` (an IP
/// address found for the host) is used to reach it when given. Nothing when the host or the
/// sign-in cannot be handed over safely, or the listing fails. The password never appears on
/// a command line, in an environment or in a file.
QCoro::Task<std::optional<QList<NetworkShare>>> listSMBShares(QString host, QString user, QString password,
                                                              QString address = {}, RunOptions limits = {});

} // namespace SmbTools
} // namespace wf
