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

void ServerActivityLog::begin(const QString &key, const QString &name, const QString &text)
{
    add({key, name, text, false, false});
}

void ServerActivityLog::end(const QString &key, const QString &name, const QString &text, bool isError)
{
    add({key, name, text, isError, true});
}

void ServerActivityLog::note(const QString &key, const QString &name, const QString &text)
{
    add({key, name, text, false, false});
}

void ServerActivityLog::add(Line line)
{
    if (!isMuted(line.key))
        m_lines.append(std::move(line));
}

void ServerActivityLog::mute(const QString &key)
{
    ++m_muted[key];
}

void ServerActivityLog::unmute(const QString &key)
{
    const auto found = m_muted.find(key);
    if (found == m_muted.end())
        return;
    if (*found <= 1)
        m_muted.erase(found);
    else
        --*found;
}

void ServerActivityLog::clearForTesting()
{
    m_lines.clear();
    m_muted.clear();
}

} // namespace wf
