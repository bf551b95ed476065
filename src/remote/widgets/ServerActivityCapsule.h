#pragma once

#include "ui/widgets/FloatingSurface.h"

class QAbstractButton;

namespace wf {

class LineLimitedLabel;
class ServerActivityIcon;
class ServerActivityLog;

/// The collapsed face of the server island: the icon, the current server's name and under it
/// the last line (cut at 260 px), on the window colour at 72 % over the floating capsule. The
/// whole capsule is one button ("Server activity", described by the name and the last line):
/// a click, Space or Return expands the island. GUI thread.
class ServerActivityCapsule : public GlassCapsule
{
    Q_OBJECT
public:
    static constexpr int kContentHeight = 30;
    static constexpr int kLineWidth = 260;

    explicit ServerActivityCapsule(ServerActivityLog &log, QWidget *parent = nullptr);

    /// The button the keyboard and assistive tools reach.
    QAbstractButton *button() const { return m_button; }
    ServerActivityIcon *icon() const { return m_icon; }
    LineLimitedLabel *lastLineLabel() const { return m_line; }
    QString shownName() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    ServerActivityLog &m_log;
    QAbstractButton *m_button;
    ServerActivityIcon *m_icon;
    LineLimitedLabel *m_name;
    LineLimitedLabel *m_line;
};

/// The colour under the island's faces: the theme's window colour, else the system window
/// background of the side in force.
QColor serverIslandWindowColor();
/// The current server's last line made safe to show, empty for none.
QString serverIslandLastLine(const ServerActivityLog &log);

} // namespace wf
