#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <memory>
#include <mutex>

namespace wf {

/// What a folder-rules pass is moving, written as it goes, so that a pass cut short (the app or
/// the agent killed, a crash) still says what it moved and can be taken back.
///
/// "RulesPasses/<pass id>.journal" in the data folder, mode 0600, made with O_EXCL and held
/// under an exclusive flock while the pass acts. The first line holds the folder, the trigger
/// and the date; then one line {"rule","from","to"} is appended, in one write, before every
/// rename that moves an item for the pass (moves into a folder and renames; a move into the Trash
/// is noted once done, since the Trash claims its name only as it moves). Lines are written, not
/// synced: they survive a killed process, not a power cut. The journal goes once the pass's
/// history record is on disk.
class RulesPassJournal
{
public:
    struct Move {
        QString rule;
        QString from;
        QString to;
        friend bool operator==(const Move &, const Move &) = default;
    };

    /// A journal of a pass that ended without finishing: its lock was free.
    struct Interrupted {
        QString file;
        QString folderPath;
        QString trigger; ///< FolderRulesHistory::Trigger's raw value
        QDateTime date;
        QList<Move> moves; ///< every line, in order
    };

    ~RulesPassJournal();
    RulesPassJournal(const RulesPassJournal &) = delete;
    RulesPassJournal &operator=(const RulesPassJournal &) = delete;

    /// "RulesPasses" in the data folder.
    static QString folder();
    /// Makes and locks the journal of pass `id`; none when it cannot be made (the pass then
    /// goes on without one). GUI thread.
    static std::shared_ptr<RulesPassJournal> start(const QUuid &id, const QString &folderPath, const QString &trigger,
                                                   const QDateTime &date);

    /// The rule whose moves the next lines name. Any thread.
    void setRule(const QString &ruleID);
    /// Notes one move about to be tried. Any thread; one write.
    void noteMove(const QString &from, const QString &to);
    /// Removes the journal (the pass's record is on disk) and lets go of its lock.
    void finish();

    /// The journals whose lock this process can take: their passes are dead. Each is read
    /// whole; one that cannot be read is left where it is. Blocks on the data folder.
    static QList<Interrupted> interrupted();
    /// Removes an interrupted journal once it is dealt with.
    static void remove(const QString &file);

private:
    RulesPassJournal(QString file, int fd);

    const QString m_file;
    int m_fd = -1;
    std::mutex m_lock;
    QString m_rule; ///< guarded by m_lock
};

} // namespace wf
