#include "rules/RulesPassJournal.h"

#include "platform/LineJournal.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcPassJournal, "rules.journal")

namespace {

/// The step a line names, with the outcome it gives (unknown for the line before a step);
/// none for a line that names none.
std::optional<RulesPassJournal::Step> stepOf(const QJsonObject &line)
{
    using Step = RulesPassJournal::Step;
    const auto text = [&line](const char *key) { return line.value(QLatin1StringView(key)).toString(); };
    Step step;
    if (line.contains(QStringLiteral("from")) && line.contains(QStringLiteral("to")))
        step = Step::move(text("from"), text("to"));
    else if (line.contains(QStringLiteral("tagged")) && line.contains(QStringLiteral("tag")))
        step = Step::tagging(text("tagged"), text("tag"));
    else if (line.contains(QStringLiteral("madeFolder")))
        step = Step::madeFolder(text("madeFolder"));
    else
        return std::nullopt;
    step.rule = text("rule");
    if (const QJsonValue done = line.value(QStringLiteral("done")); done.isBool())
        step.outcome = done.toBool() ? Step::Outcome::done : Step::Outcome::notDone;
    return step;
}

} // namespace

RulesPassJournal::RulesPassJournal(std::unique_ptr<platform::LineJournal> journal) : m_journal(std::move(journal)) { }

RulesPassJournal::~RulesPassJournal() = default;

QString RulesPassJournal::folder()
{
    return platform::dataDir() + QStringLiteral("/RulesPasses");
}

std::shared_ptr<RulesPassJournal> RulesPassJournal::start(const QUuid &id, const QString &folderPath, const QString &trigger,
                                                          const QDateTime &date)
{
    std::unique_ptr<platform::LineJournal> journal =
        platform::LineJournal::start(folder(), id.toString(QUuid::WithoutBraces) + QStringLiteral(".journal"),
                                     QJsonObject{{QStringLiteral("folder"), folderPath},
                                                 {QStringLiteral("trigger"), trigger},
                                                 {QStringLiteral("date"), date.toUTC().toString(Qt::ISODateWithMs)}});
    if (!journal) {
        qCWarning(lcPassJournal) << "no journal for the pass in" << folderPath;
        return nullptr;
    }
    return std::shared_ptr<RulesPassJournal>(new RulesPassJournal(std::move(journal)));
}

void RulesPassJournal::setRule(const QString &ruleID)
{
    std::lock_guard guard(m_lock);
    m_rule = ruleID;
}

RulesPassJournal::Step RulesPassJournal::Step::move(const QString &from, const QString &to)
{
    Step step;
    step.kind = Kind::move;
    step.from = from;
    step.to = to;
    return step;
}

RulesPassJournal::Step RulesPassJournal::Step::tagging(const QString &path, const QString &tag)
{
    Step step;
    step.kind = Kind::tag;
    step.from = path;
    step.tag = tag;
    return step;
}

RulesPassJournal::Step RulesPassJournal::Step::madeFolder(const QString &path)
{
    Step step;
    step.kind = Kind::madeFolder;
    step.from = path;
    return step;
}

bool RulesPassJournal::Step::isSameStep(const Step &other) const
{
    return kind == other.kind && from == other.from && to == other.to && tag == other.tag;
}

void RulesPassJournal::write(const Step &step, std::optional<bool> done)
{
    QJsonObject line;
    {
        std::lock_guard guard(m_lock);
        line.insert(QStringLiteral("rule"), m_rule);
    }
    switch (step.kind) {
    case Step::Kind::move:
        line.insert(QStringLiteral("from"), step.from);
        line.insert(QStringLiteral("to"), step.to);
        break;
    case Step::Kind::tag:
        line.insert(QStringLiteral("tagged"), step.from);
        line.insert(QStringLiteral("tag"), step.tag);
        break;
    case Step::Kind::madeFolder: line.insert(QStringLiteral("madeFolder"), step.from); break;
    }
    if (done)
        line.insert(QStringLiteral("done"), *done);
    m_journal->append(line);
}

void RulesPassJournal::note(Step step)
{
    write(step, std::nullopt);
}

void RulesPassJournal::noteOutcome(Step step, bool done)
{
    write(step, done);
}

void RulesPassJournal::noteMove(const QString &from, const QString &to)
{
    note(Step::move(from, to));
}

void RulesPassJournal::noteMoveOutcome(const QString &from, const QString &to, bool done)
{
    noteOutcome(Step::move(from, to), done);
}

void RulesPassJournal::finish()
{
    m_journal->finish();
}

QList<RulesPassJournal::Interrupted> RulesPassJournal::interrupted()
{
    QList<Interrupted> found;
    for (const platform::LineJournal::Left &left : platform::LineJournal::left(folder(), QStringLiteral(".journal"))) {
        const QJsonObject &head = left.lines.first();
        if (!head.contains(QStringLiteral("folder")))
            continue;
        const QString name = platform::lastPathComponent(left.file);
        Interrupted journal;
        journal.file = left.file;
        journal.id = name.chopped(int(QStringLiteral(".journal").size()));
        journal.folderPath = head.value(QStringLiteral("folder")).toString();
        journal.trigger = head.value(QStringLiteral("trigger")).toString();
        journal.date = QDateTime::fromString(head.value(QStringLiteral("date")).toString(), Qt::ISODateWithMs);
        for (qsizetype i = 1; i < left.lines.size(); ++i) {
            const std::optional<Step> step = stepOf(left.lines.at(i));
            if (!step)
                continue;
            if (step->outcome == Step::Outcome::unknown) {
                journal.steps.append(*step);
                continue;
            }
            // An outcome belongs to the latest attempt of the same step still waiting for one.
            for (qsizetype j = journal.steps.size() - 1; j >= 0; --j) {
                Step &tried = journal.steps[j];
                if (tried.outcome == Step::Outcome::unknown && tried.isSameStep(*step)) {
                    tried.outcome = step->outcome;
                    break;
                }
            }
        }
        found.append(journal);
    }
    return found;
}

void RulesPassJournal::remove(const QString &file)
{
    platform::LineJournal::remove(file);
}

} // namespace wf
