#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <memory>
#include <mutex>
#include <optional>

namespace wf {

namespace platform {
class LineJournal;
}

/// What a folder-rules pass is doing, written as it goes, so that a pass cut short (the app or
/// the agent killed, a crash) still says what it did and can be taken back.
///
/// "RulesPasses/<pass id>.journal" in the data folder, mode 0600, made with O_EXCL and held
/// under an exclusive flock while the pass acts; the pass's history record takes the same id.
/// The first line holds the folder, the trigger and the date. Then, for every step the pass
/// takes, one line is appended, in one write, just before the step is tried, and another once
/// it is known how it went:
///   a move or rename (into a folder, in place, into the Trash): {"rule","from","to"};
///   a tag added:                                                {"rule","tagged","tag"};
///   a folder made for the items:                                {"rule","madeFolder"};
/// the outcome line repeats its step's line with "done": true (taken) or false (not taken: a
/// name that was taken meanwhile, a refusal). Journals of earlier versions hold moves without
/// outcomes; a step without one is judged by what the disk shows. Lines are written, not
/// synced: they survive a killed process, not a power cut. The journal goes once the pass's
/// history record is on disk.
class RulesPassJournal
{
public:
    /// One step of a pass, as a line names it.
    struct Step {
        enum class Kind { move, tag, madeFolder };
        /// How the step went: unknown when the pass ended before its outcome line.
        enum class Outcome { unknown, done, notDone };

        Kind kind = Kind::move;
        QString rule;
        QString from; ///< move: where the item was; tag: the item; madeFolder: the folder
        QString to;   ///< move: where it goes
        QString tag;  ///< tag: the tag added
        Outcome outcome = Outcome::unknown;

        static Step move(const QString &from, const QString &to);
        static Step tagging(const QString &path, const QString &tag);
        static Step madeFolder(const QString &path);
        /// The same step, whatever the outcome.
        bool isSameStep(const Step &other) const;
    };

    /// A journal of a pass that ended without finishing: its lock was free.
    struct Interrupted {
        QString file;
        QString id; ///< the pass's id, which its history record takes
        QString folderPath;
        QString trigger; ///< FolderRulesHistory::Trigger's raw value
        QDateTime date;
        QList<Step> steps; ///< every step, in order, each with the outcome its line gave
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

    /// The rule whose steps the next lines name. Any thread.
    void setRule(const QString &ruleID);
    /// Notes one step about to be tried (its rule is the current one). Any thread; one write.
    void note(Step step);
    /// Notes how a step noted before went. Any thread; one write.
    void noteOutcome(Step step, bool done);
    /// note() of a move or rename from `from` to `to`.
    void noteMove(const QString &from, const QString &to);
    /// noteOutcome() of that move.
    void noteMoveOutcome(const QString &from, const QString &to, bool done);
    /// Removes the journal (the pass's record is on disk) and lets go of its lock.
    void finish();

    /// The journals whose lock this process can take: their passes are dead. Each is read
    /// whole; one that cannot be read is left where it is. Blocks on the data folder.
    static QList<Interrupted> interrupted();
    /// Removes an interrupted journal once it is dealt with.
    static void remove(const QString &file);

private:
    explicit RulesPassJournal(std::unique_ptr<platform::LineJournal> journal);
    void write(const Step &step, std::optional<bool> done);

    const std::unique_ptr<platform::LineJournal> m_journal;
    std::mutex m_lock;
    QString m_rule; ///< guarded by m_lock
};

} // namespace wf
