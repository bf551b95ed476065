#pragma once

#include <QtCore/QByteArray>

#include <optional>

namespace wf {

/// The reply grammar of the plaintext exchange before explicit TLS (the greeting, then the answer
/// to AUTH TLS). Pure.
struct FTPStartTLSFramer {
    /// The code of the first final reply line in `pending`, removing every complete line up to and
    /// including it. A final line ends with LF, has at least four bytes, a space as its fourth and
    /// three digits before it; continuation lines ("220-"), short lines and lines without a number
    /// are consumed and skipped. Without a complete final line: nullopt, and only the skipped
    /// complete lines are gone (a partial line stays for the next read).
    static std::optional<int> nextReplyCode(QByteArray &pending);
};

} // namespace wf
