#pragma once

// Fixtures shared by the folder-rules tests.

#include "platform/ExtendedAttributes.h"
#include "rules/FolderRule.h"

#include "support/TestSupport.h"

#include <QtCore/QFuture>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <cerrno>

namespace wf::test {

/// Whether `future` (an undo from the rules history, say) ended, the event loop turning meanwhile.
template <typename T>
bool settled(const QFuture<T> &future)
{
    return waitUntil([&] { return future.isFinished(); }, 30000);
}

/// A rule with no folder, made of `conditions` and `action` (for the texts that show it).
inline FolderRule ruleWith(const QList<FolderRule::Condition> &conditions, const FolderRule::Action &action)
{
    FolderRule rule;
    rule.conditions = conditions;
    rule.action = action;
    return rule;
}

/// An attribute layer of a file system that keeps no user attributes (FAT, exFAT, NFSv3).
class NoUserAttributes : public platform::ExtendedAttributes
{
public:
    std::expected<QByteArray, int> value(const QByteArray &, const QByteArray &) override { return std::unexpected(ENOTSUP); }
    std::expected<void, int> setValue(const QByteArray &, const QByteArray &, const QByteArray &, Links) override
    {
        return std::unexpected(ENOTSUP);
    }
};

/// Installs an attribute layer for the life of the object.
class ScopedAttributes
{
public:
    explicit ScopedAttributes(platform::ExtendedAttributes *layer) { platform::ExtendedAttributes::setShared(layer); }
    ~ScopedAttributes() { platform::ExtendedAttributes::setShared(nullptr); }
    ScopedAttributes(const ScopedAttributes &) = delete;
    ScopedAttributes &operator=(const ScopedAttributes &) = delete;
};

/// util-linux flock holding a lock file, as the other process, for as long as the object lives.
class FlockPeer
{
public:
    FlockPeer(const QString &lockFile, bool exclusive)
    {
        // --no-fork: the process that holds the lock is the one killed, not a parent of it.
        m_process.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), QStringLiteral("-n"), exclusive ? QStringLiteral("-x") : QStringLiteral("-s"),
                                                  lockFile, QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 60")});
        m_held = m_process.waitForStarted() && m_process.waitForReadyRead(20000) && m_process.readAll().contains("held");
    }
    ~FlockPeer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    FlockPeer(const FlockPeer &) = delete;
    FlockPeer &operator=(const FlockPeer &) = delete;
    bool held() const { return m_held; }

private:
    QProcess m_process;
    bool m_held = false;
};

} // namespace wf::test
