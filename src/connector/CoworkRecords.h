#pragma once

#include "connector/CoworkValue.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// One request line of wrenfold-mcp: which tool to run with which arguments. Read only; the
/// app never writes one.
struct CoworkRequest {
    QString id;
    QString tool;
    CoworkArguments arguments;

    /// A line with the three keys, a string, a string and an object; other keys are ignored.
    /// Nothing for anything else (not JSON, not an object, a key missing or of another type).
    static std::optional<CoworkRequest> decode(QByteArrayView line);

    friend bool operator==(const CoworkRequest &, const CoworkRequest &) = default;
};

/// One reply line: the request's id, whether the tool succeeded, and exactly one of its result
/// and its error. Written only; wrenfold-mcp reads it.
struct CoworkResponse {
    QString id;
    bool ok = false;
    std::optional<CoworkValue> result;
    std::optional<QString> error;

    static CoworkResponse success(QString id, CoworkValue result);
    static CoworkResponse failure(QString id, QString error);
    /// The reply to a line that holds no request: an empty id and "That is not a request
    /// Wrenfold understands.".
    static CoworkResponse notARequest();

    /// The compact JSON object with its line feed; an absent member is left out, a null result
    /// is written as null. A result that cannot be written (a number that is not finite) gives
    /// the failure "Wrenfold could not write its answer." under the same id instead: an empty
    /// line would make wrenfold-mcp send the request again, and a move or a trash would run
    /// twice.
    QByteArray line() const;

    friend bool operator==(const CoworkResponse &, const CoworkResponse &) = default;
};

/// The framing of the connector socket: bytes in, the lines before each line feed out, in
/// order; empty lines are skipped. Once more than kMaxPending bytes wait with no line feed
/// among them the reader has overflowed, and the connection is to be closed without a reply.
/// Pure; one per connection.
class CoworkLineReader
{
public:
    static constexpr qsizetype kMaxPending = 1'048'576;

    /// Appends what a read gave and returns the whole lines it completed, without their line
    /// feeds. After an overflow nothing more is taken.
    QList<QByteArray> append(QByteArrayView bytes);
    bool overflowed() const { return m_overflowed; }
    /// Bytes waiting for their line feed.
    qsizetype pending() const { return m_pending.size(); }

private:
    QByteArray m_pending;
    bool m_overflowed = false;
};

} // namespace wf
