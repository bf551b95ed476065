#pragma once

#include "remote/ServerActivityLog.h"

#include <QtWidgets/QTextEdit>

namespace wf {

/// A server's log as plain, read-only, selectable text: monospaced 11 px with 2 px between
/// lines, each line its time in the secondary colour and its text (orange for an error), a long
/// line going on 72 px in. The text is rebuilt only when the count or the last line's id
/// changed; it then follows the end when the view was at the bottom (within 4 px) or empty,
/// and otherwise keeps the reader's place; a view at the end stays there when it is resized.
/// No frame, no background. GUI thread.
class ServerLogText : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr int kHangingIndent = 72;

    explicit ServerLogText(QWidget *parent = nullptr);

    void setLines(const QList<ServerActivityLog::Line> &lines);
    const QList<ServerActivityLog::Line> &lines() const { return m_lines; }
    /// How many times the text was rebuilt.
    int renderCount() const { return m_renders; }

private:
    void render();

    QList<ServerActivityLog::Line> m_lines;
    qsizetype m_count = 0;
    std::optional<QUuid> m_lastID;
    int m_renders = 0;
    bool m_rendering = false;
    bool m_pinned = true; ///< the view is at the end, and stays there as the text reflows
};

} // namespace wf
