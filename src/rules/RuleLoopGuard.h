#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <utility>

namespace wf {

/// Which rules of this process acted on which file lately, so that a rule whose output wakes
/// it again, or two rules handing files back and forth, stop. A file is its device and inode,
/// which a move or a rename keeps. Pure bookkeeping on a monotonic clock; GUI thread.
class RuleLoopGuard
{
public:
    static constexpr std::chrono::minutes kWindow{10};
    /// A file that rules acted on this often within kWindow is left out of the next action.
    static constexpr int kMostActs = 2;

    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
    };

    /// Notes that `rule` acted on the file at `now`.
    void noteAct(const FileIdentity &file, const QString &rule, std::chrono::nanoseconds now);
    /// The rules that acted on the file within kWindow of `now`, oldest first, each once; a
    /// third action is refused when the file was acted on kMostActs times.
    QStringList rulesThatActed(const FileIdentity &file, std::chrono::nanoseconds now) const;
    /// Whether the file was acted on kMostActs times within kWindow of `now`.
    bool hasActedTooOften(const FileIdentity &file, std::chrono::nanoseconds now) const;

private:
    void prune(std::chrono::nanoseconds now);
    QHash<FileIdentity, QList<std::pair<QString, std::chrono::nanoseconds>>> m_acts;
    std::chrono::nanoseconds m_oldest{0}; ///< the earliest act in m_acts
};

size_t qHash(const RuleLoopGuard::FileIdentity &file, size_t seed = 0);

} // namespace wf
