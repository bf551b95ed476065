#pragma once

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <mutex>

namespace wf::test {

/// Records the ShowItems calls it gets, as a desktop file manager would take them.
class FakeFileManager : public QDBusVirtualObject
{
public:
    QList<QStringList> calls() const
    {
        std::lock_guard guard(m_lock);
        return m_calls;
    }
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != u"org.freedesktop.FileManager1" || message.member() != u"ShowItems")
            return false;
        {
            std::lock_guard guard(m_lock);
            m_calls << message.arguments().value(0).toStringList() << QStringList{message.arguments().value(1).toString()};
        }
        return connection.send(message.createReply());
    }

private:
    mutable std::mutex m_lock;
    QList<QStringList> m_calls;
};

} // namespace wf::test
