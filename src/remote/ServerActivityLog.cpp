#include "remote/ServerActivityLog.h"

namespace wf {

ServerActivityLog &ServerActivityLog::shared()
{
    static ServerActivityLog *log = new ServerActivityLog;
    return *log;
}

void ServerActivityLog::setVisible(bool visible)
{
    if (std::exchange(m_visible, visible) != visible)
        Q_EMIT isVisibleChanged();
}

} // namespace wf
