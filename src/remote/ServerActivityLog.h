#pragma once

#include <QtCore/QObject>

namespace wf {

/// The record of what the server panes are doing, which the bottom island shows while it is
/// visible. GUI thread.
// TODO(stand-in): the remote operations' activity; it is never visible unless a test says so.
class ServerActivityLog : public QObject
{
    Q_OBJECT
public:
    /// The process's log, made on first use.
    static ServerActivityLog &shared();

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

Q_SIGNALS:
    void isVisibleChanged();

private:
    bool m_visible = false;
};

} // namespace wf
