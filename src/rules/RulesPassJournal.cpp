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

void RulesPassJournal::noteMove(const QString &from, const QString &to)
{
    std::lock_guard guard(m_lock);
    if (m_fd < 0)
        return;
    if (!writeLine(m_fd, QJsonObject{{QStringLiteral("rule"), m_rule}, {QStringLiteral("from"), from}, {QStringLiteral("to"), to}}))
        qCWarning(lcPassJournal) << "could not note a move in" << m_file;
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
        journal.folderPath = head.value(QStringLiteral("folder")).toString();
        journal.trigger = head.value(QStringLiteral("trigger")).toString();
        journal.date = QDateTime::fromString(head.value(QStringLiteral("date")).toString(), Qt::ISODateWithMs);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QJsonObject line = QJsonDocument::fromJson(lines.at(i)).object();
            if (line.contains(QStringLiteral("from")) && line.contains(QStringLiteral("to")))
                journal.moves.append({line.value(QStringLiteral("rule")).toString(), line.value(QStringLiteral("from")).toString(),
                                      line.value(QStringLiteral("to")).toString()});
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
