#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>

namespace wf::mcp {

/// The framing of the assistant's standard input: bytes in, the lines before each line feed
/// out, in order, a carriage return before the line feed taken off. A line longer than
/// kMaxLine is dropped as it arrives, up to its line feed, and stands as one overlong line, so
/// that a stream without line feeds cannot grow memory without bound. Pure.
class McpLineReader
{
public:
    static constexpr qsizetype kMaxLine = 4 * 1024 * 1024;

    struct Line {
        QByteArray bytes;
        bool overlong = false;
        friend bool operator==(const Line &, const Line &) = default;
    };

    /// The lines that `bytes` completed.
    QList<Line> append(QByteArrayView bytes);
    /// At the end of input: the last line when it had no line feed.
    QList<Line> finish();

private:
    static Line lineOf(QByteArray bytes);

    QByteArray m_pending;
    bool m_dropping = false;
};

} // namespace wf::mcp
