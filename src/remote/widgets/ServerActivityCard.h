#pragma once

#include "ui/widgets/FloatingSurface.h"

class QAbstractButton;
class QLabel;

namespace wf {

class IslandCircleButton;
class LineLimitedLabel;
class ServerActivityIcon;
class ServerActivityLog;
class ServerLogText;

/// The expanded face of the server island, 420 px wide: a header with the icon (never the
/// warning), the server's name, its last line and Collapse; the log between two dividers, 16 px
/// a line plus 20, from 60 to 220 px; a footer with Clear, Copy and the count. Clear and Copy
/// are enabled, in the accent, only while there are lines. Escape collapses. GUI thread.
class ServerActivityCard : public GlassPanel
{
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kRadius = 26;

    explicit ServerActivityCard(ServerActivityLog &log, QWidget *parent = nullptr);

    /// The log area's height for `lines` lines.
    static int logHeight(qsizetype lines);

    ServerActivityIcon *icon() const { return m_icon; }
    LineLimitedLabel *lastLineLabel() const { return m_line; }
    ServerLogText *logText() const { return m_log; }
    QAbstractButton *collapseButton() const;
    QAbstractButton *clearButton() const { return m_clear; }
    QAbstractButton *copyButton() const { return m_copy; }
    QString countText() const;

    /// Collapses: back to the capsule while a phase is open, else the island goes at once.
    void collapse();
    /// Puts the current lines on the clipboard as plain text.
    void copy();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void recolourButtons();

    ServerActivityLog &m_activity;
    ServerActivityIcon *m_icon;
    LineLimitedLabel *m_name;
    LineLimitedLabel *m_line;
    IslandCircleButton *m_collapse;
    ServerLogText *m_log;
    QAbstractButton *m_clear;
    QAbstractButton *m_copy;
    QLabel *m_count;
};

} // namespace wf
