#pragma once

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace wf {

/// Where one announced service lives: the machine's host name (".local" names, without the
/// trailing dot) and, when the daemon gave a valid one, its IP address.
struct Resolved
{
    QString hostName;
    QString address;

    friend bool operator==(const Resolved &, const Resolved &) = default;
};

/// Turns one announced service (name, type, domain) into its host, with one call to the
/// discovery daemon and a hard time limit. GUI thread.
class BonjourResolver
{
public:
    static constexpr std::chrono::milliseconds kLimit{3500};

    /// The host of the service; nothing when the daemon is absent, fails, gives an unusable
    /// host name or does not answer within `limit`. Answers once.
    static QCoro::Task<std::optional<Resolved>> resolve(QString name, QString type, QString domain,
                                                        std::chrono::milliseconds limit = kLimit);

    /// The checked form of what the daemon answered: one trailing "." removed; the host name
    /// 1–253 bytes without control characters, blanks, "/", "\", "@" or "%" and not beginning
    /// with "-"; an address that is no IP address dropped. Pure.
    static std::optional<Resolved> checked(const QString &hostName, const QString &address);
};

} // namespace wf
