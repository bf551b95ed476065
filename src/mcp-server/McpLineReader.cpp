#include "mcp-server/McpLineReader.h"

namespace wf::mcp {

McpLineReader::Line McpLineReader::lineOf(QByteArray bytes)
{
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (bytes.size() > kMaxLine)
        return Line{{}, true};
    return Line{std::move(bytes), false};
}

QList<McpLineReader::Line> McpLineReader::append(QByteArrayView bytes)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype feed = bytes.indexOf('\n', start);
        const QByteArrayView piece = bytes.sliced(start, (feed < 0 ? bytes.size() : feed) - start);
        if (!m_dropping)
            m_pending.append(piece);
        if (feed < 0) {
            // A carriage return may still follow as the line's last byte: one byte of slack.
            if (!m_dropping && m_pending.size() > kMaxLine + 1) {
                m_dropping = true;
                m_pending.clear();
                m_pending.squeeze();
            }
            break;
        }
        if (m_dropping) {
            m_dropping = false;
            lines.append(Line{{}, true});
        } else {
            lines.append(lineOf(std::exchange(m_pending, QByteArray())));
        }
        start = feed + 1;
    }
    return lines;
}

QList<McpLineReader::Line> McpLineReader::finish()
{
    QList<Line> lines;
    if (m_dropping)
        lines.append(Line{{}, true});
    else if (!m_pending.isEmpty())
        lines.append(lineOf(std::exchange(m_pending, QByteArray())));
    m_dropping = false;
    return lines;
}

} // namespace wf::mcp
