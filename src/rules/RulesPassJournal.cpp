#include "rules/RulesPassJournal.h"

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

bool writeLine(int fd, const QJsonObject &line)
{
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // One write per line with O_APPEND: a line is whole or absent.
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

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

RulesPassJournal::RulesPassJournal(QString file, int fd) : m_file(std::move(file)), m_fd(fd) { }

RulesPassJournal::~RulesPassJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RulesPassJournal::folder()
{
    return platform::dataDir() + QStringLiteral("/RulesPasses");
}

std::shared_ptr<RulesPassJournal> RulesPassJournal::start(const QUuid &id, const QString &folderPath, const QString &trigger,
                                                          const QDateTime &date)
{
    QDir().mkpath(folder());
    const QString file = folder() + u'/' + id.toString(QUuid::WithoutBraces) + QStringLiteral(".journal");
    const std::optional<QByteArray> native = platform::nativePath(file);
    const int fd = native ? ::open(native->constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600) : -1;
    if (fd < 0) {
        qCWarning(lcPassJournal) << "no journal for the pass in" << folderPath << ":" << std::strerror(errno);
        return nullptr;
    }
    std::shared_ptr<RulesPassJournal> journal(new RulesPassJournal(file, fd));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0
        || !writeLine(fd, QJsonObject{{QStringLiteral("folder"), folderPath},
                                      {QStringLiteral("trigger"), trigger},
                                      {QStringLiteral("date"), date.toUTC().toString(Qt::ISODateWithMs)}})) {
        qCWarning(lcPassJournal) << "cannot start the journal" << file;
        ::unlink(native->constData());
        return nullptr;
    }
    return journal;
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
    std::lock_guard guard(m_lock);
    if (m_fd < 0)
        return;
    QJsonObject line{{QStringLiteral("rule"), m_rule}};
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
    if (!writeLine(m_fd, line))
        qCWarning(lcPassJournal) << "could not note a step in" << m_file;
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
    std::lock_guard guard(m_lock);
    if (m_fd < 0)
        return;
    if (const std::optional<QByteArray> native = platform::nativePath(m_file))
        ::unlink(native->constData());
    ::close(m_fd);
    m_fd = -1;
}

QList<RulesPassJournal::Interrupted> RulesPassJournal::interrupted()
{
    QList<Interrupted> found;
    const QStringList names = QDir(folder()).entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : names) {
        const QString file = folder() + u'/' + name;
        const std::optional<QByteArray> native = platform::nativePath(file);
        const int fd = native ? ::open(native->constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
        if (fd < 0)
            continue;
        // A journal still locked belongs to a pass that runs (here or in the other process).
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray bytes;
        char buffer[65536];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, got);
        ::close(fd);
        const QList<QByteArray> lines = bytes.split('\n');
        const QJsonObject head = QJsonDocument::fromJson(lines.value(0)).object();
        if (!head.contains(QStringLiteral("folder")))
            continue;
        Interrupted journal;
        journal.file = file;
        journal.id = name.chopped(int(QStringLiteral(".journal").size()));
        journal.folderPath = head.value(QStringLiteral("folder")).toString();
        journal.trigger = head.value(QStringLiteral("trigger")).toString();
        journal.date = QDateTime::fromString(head.value(QStringLiteral("date")).toString(), Qt::ISODateWithMs);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const std::optional<Step> step = stepOf(QJsonDocument::fromJson(lines.at(i)).object());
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
    if (const std::optional<QByteArray> native = platform::nativePath(file))
        ::unlink(native->constData());
}

} // namespace wf
