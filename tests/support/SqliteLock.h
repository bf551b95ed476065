#pragma once

// Another process holding a database's write lock, for tests of what waits for it.

#include "support/TestSupport.h"

#include <QtCore/QProcess>

namespace wf::test {

/// Holds the write lock of a database (BEGIN IMMEDIATE in the sqlite3 tool) from holds() until
/// release() or the end of the object: the tool waits for its next line, so the lock lasts
/// exactly as long as the test wants.
class LockHolder
{
public:
    explicit LockHolder(const QString &db)
    {
        m_tool.start(QStringLiteral("sqlite3"), {db});
        m_tool.write(".timeout 60000\nBEGIN IMMEDIATE;\n.print locked\n");
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    /// Waits until the tool has the lock.
    bool holds()
    {
        return waitUntil([this] {
            m_tool.waitForReadyRead(50);
            return m_tool.peek(64).contains("locked") || m_tool.state() == QProcess::NotRunning;
        }, 60000) && m_tool.peek(64).contains("locked");
    }
    /// Whether the tool still runs, holding the lock.
    bool isHolding() const { return m_tool.state() == QProcess::Running; }
    /// Gives the lock up, changing nothing, and waits for the tool to end.
    void release()
    {
        if (m_tool.state() != QProcess::Running)
            return;
        m_tool.write("ROLLBACK;\n.quit\n");
        m_tool.closeWriteChannel();
        m_tool.waitForFinished(60000);
    }

private:
    QProcess m_tool;
};

} // namespace wf::test
