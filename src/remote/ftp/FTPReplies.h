#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// One FTP reply: its code and every line of it (first and last included, without CR LF)
/// joined by a line feed. Plain value.
struct FTPReply {
    int code = 0;
    QString text;
    friend bool operator==(const FTPReply &, const FTPReply &) = default;
};

/// How much of a server's control stream is held at once: a server that never ends a line or a
/// reply is cut off there, not allowed to fill memory.
struct FTPReplyBounds {
    static constexpr qsizetype maxLineBytes = 64 * 1024;
    static constexpr qsizetype maxReplyLines = 10000;
    static constexpr qsizetype maxReplyBytes = 1024 * 1024;
};

/// The line at the front of `buffer` up to CR LF (a lone LF stays inside the line), removed with
/// its CR LF and decoded as UTF-8 with U+FFFD for bad bytes; none while no CR LF has come. Pure.
std::optional<QString> takeControlLine(QByteArray &buffer);

/// Whether `line` ends a reply: its code when the line has at least three characters, begins
/// with an integer from 100 to 599, has a space or nothing as its fourth character, and that
/// code is `expected` when one is given. Pure.
std::optional<int> finalReplyCode(const QString &line, std::optional<int> expected);

/// The number of a 213 reply to SIZE: the second word as a decimal integer (a sign allowed);
/// none when it has no second word or the word is no number. Pure.
std::optional<qint64> sizeFromReply(const QString &text);
/// The byte count a reply opening a download announces, as "150 Opening BINARY mode data
/// connection for f (8388608 bytes)." has it: the last "(N bytes)"; none without one. Pure.
std::optional<qint64> announcedTransferSize(const QString &text);

/// The folder of a 257 reply to PWD: the text between the first double quote and the next one
/// that is not doubled, a doubled quote read as one (`257 "/a ""b"" c" is current` names
/// `/a "b" c`); none without a closing quote, for a path that is not absolute, or one holding
/// a control character. Pure.
std::optional<QString> parsePWDReply(const QString &text);

/// The first 14 characters of `text` (all ASCII digits) as a UTC time, read by the C library's
/// timegm without range checks; none for fewer digits or the one instant timegm answers -1. Pure.
std::optional<QDateTime> parseMDTMTimestamp(QStringView text);
/// The 14 digits MFMT takes for `date`: whole seconds, cut toward zero, in UTC. Pure.
QString mfmtTimestamp(const QDateTime &date);

/// The value of a "unix.mode" fact: an octal number (a sign allowed), with or without a "0o"
/// before it; none when it does not read. Pure.
std::optional<qint64> unixModeFact(QStringView value);
/// The "unix.mode" fact of an MLST reply's entry line, read in octal and masked to its low
/// twelve bits; none when the reply has no such fact. Pure.
std::optional<int> unixModeFromMLST(const QString &text);

/// What a 227 reply to PASV announces. Plain value.
struct PassiveAddress {
    QString host; ///< the four numbers joined by "."; never connected to
    quint16 port = 0;
    friend bool operator==(const PassiveAddress &, const PassiveAddress &) = default;
};

/// The address and port of a 227 reply: the text between the first "(" and the first ")" after
/// it, split at commas (empty pieces dropped), each piece trimmed of spaces and tabs and kept
/// when it is a decimal integer (a sign allowed); exactly six must remain, each 0 to 255, and the
/// port they give must not be 0. Pure.
std::optional<PassiveAddress> parsePASVReply(const QString &text);
/// The port of a 229 reply: between the last "(" and the last ")", five fields split at the
/// first character, the fourth a decimal number 1 to 65535. Pure.
std::optional<quint16> parseEPSVReply(const QString &text);

} // namespace wf
