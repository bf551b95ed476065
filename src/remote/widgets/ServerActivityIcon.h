#pragma once

#include <QtWidgets/QWidget>

namespace wf {

class ServerActivityLog;
class SmallSpinner;

/// The 28 px mark of the server island: a faint circle of the text colour holding a small
/// spinner while a phase is open, else "server.rack" in the accent, or, where `warns` and the
/// last line is an error, "exclamationmark.triangle.fill" in orange. Follows the log and the
/// theme. GUI thread.
class ServerActivityIcon : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 28;

    ServerActivityIcon(ServerActivityLog &log, bool warns, QWidget *parent = nullptr);

    /// The symbol drawn now; empty while the spinner shows.
    QString symbol() const;
    QColor symbolColor() const;
    bool showsSpinner() const;

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    ServerActivityLog &m_log;
    bool m_warns;
    SmallSpinner *m_spinner;
};

} // namespace wf
