#include "rules/RulesLeftAlone.h"

#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "rules/BackgroundTidy.h"
#include "rules/RulesDatabase.h"
#include "rules/RuleStore.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimeZone>

#include <bit>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace wf::rulesLeftAlone {

WF_DEFINE_LOG(lcLeftAlone, "rules.leftalone")

namespace {

// Long enough for the other process's transaction of ten thousand marks on a loaded disk.
constexpr int kBusyTimeoutMs = 30'000;

// Inodes and nanosecond dates go past what a JSON number holds exactly: they are kept as text.
QString numberText(quint64 value)
{
    return QString::number(value);
}

bool isExpired(const Mark &mark, const QDateTime &now)
{
    return !mark.since.isValid() || mark.since.addDays(kKeptFor.count()) < now;
}

QList<Mark> decodedMarks(const QJsonArray &array)
{
    QList<Mark> marks;
    for (const QJsonValue &element : array) {
        if (Decoded<Mark> mark = JsonDecoder::standard().decodeValue<Mark>(element))
            marks.append(std::move(*mark));
    }
    return marks;
}

using rulesDatabase::Connection;
using rulesDatabase::Statement;

constexpr char kSchema[] = "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE IF NOT EXISTS marks(record TEXT NOT NULL, rules TEXT NOT NULL, device INTEGER NOT NULL,"
                           " inode INTEGER NOT NULL, size INTEGER NOT NULL, modified INTEGER NOT NULL, since INTEGER NOT NULL,"
                           " UNIQUE(record, rules, device, inode, size, modified));"
                           "CREATE INDEX IF NOT EXISTS marks_by_record ON marks(record);";

QString rulesText(const QStringList &rules)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(rules)).toJson(QJsonDocument::Compact));
}

QStringList rulesOf(const QString &text)
{
    QStringList rules;
    for (const QJsonValue &value : QJsonDocument::fromJson(text.toUtf8()).array())
        rules.append(value.toString());
    return rules;
}

qint64 sinceLimit(const QDateTime &now)
{
    return now.addDays(-kKeptFor.count()).toMSecsSinceEpoch();
}

/// What this process asked to forget and the writer has not stored yet: reads leave it out, so
/// that an edited rule, or items taken again, count as such from the moment they are asked.
struct Forgetting {
    std::mutex mutex;
    QHash<QString, int> records;
    QHash<QString, int> rules;
};

Forgetting &forgetting()
{
    static Forgetting pending;
    return pending;
}

/// Notes (`by` 1) or drops (-1) a pending forget of `key` in `pending`.
void note(QHash<QString, int> &pending, const QString &key, int by)
{
    const std::lock_guard lock(forgetting().mutex);
    if ((pending[key] += by) <= 0)
        pending.remove(key);
}

void leaveOutForgotten(QList<Mark> &marks)
{
    Forgetting &pending = forgetting();
    const std::lock_guard lock(pending.mutex);
    if (pending.records.isEmpty() && pending.rules.isEmpty())
        return;
    QList<Mark> kept;
    for (Mark &mark : marks) {
        if (pending.records.contains(mark.record))
            continue;
        const bool named = !mark.rules.isEmpty();
        mark.rules.removeIf([&](const QString &rule) { return pending.rules.contains(rule); });
        // A mark of every rule stays: it names none to forget.
        if (!named || !mark.rules.isEmpty())
            kept.append(std::move(mark));
    }
    marks = std::move(kept);
}

/// The marks in the database, none older than kKeptFor at `now`; `record`, when given, only its.
QList<Mark> readMarks(const QDateTime &now, const std::optional<QString> &record = std::nullopt)
{
    Connection connection;
    if (!connection.openForReading(storeFile(), std::chrono::milliseconds(kBusyTimeoutMs)))
        return {};
    Statement select(connection.db(), record ? "SELECT record, rules, device, inode, size, modified, since FROM marks WHERE since >= ?1 AND record = ?2"
                                             : "SELECT record, rules, device, inode, size, modified, since FROM marks WHERE since >= ?1");
    if (!select)
        return {};
    select.bind(1, sinceLimit(now));
    if (record)
        select.bind(2, *record);
    QList<Mark> marks;
    while (select.step()) {
        marks.append(Mark{select.text(0), rulesOf(select.text(1)),
                          Identity{std::bit_cast<quint64>(select.number(2)), std::bit_cast<quint64>(select.number(3)), select.number(4),
                                   select.number(5)},
                          QDateTime::fromMSecsSinceEpoch(select.number(6), QTimeZone::utc())});
    }
    leaveOutForgotten(marks);
    return marks;
}

/// Runs `edit` in one transaction on the writer thread; the other processes hear of the rules'
/// change once it is on disk.
QFuture<bool> change(std::function<bool(Connection &)> edit, std::function<void()> settled = {})
{
    return rulesDatabase::change(storeFile(), kSchema, std::move(edit), BackgroundTidy::Change::rules, std::move(settled));
}

bool insert(Connection &connection, const QList<Mark> &marks, const QDateTime &now)
{
    Statement expired(connection.db(), "DELETE FROM marks WHERE since < ?1");
    Statement put(connection.db(), "INSERT OR REPLACE INTO marks(record, rules, device, inode, size, modified, since)"
                                   " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!expired || !put)
        return false;
    expired.bind(1, sinceLimit(now));
    if (!expired.run())
        return false;
    for (const Mark &mark : marks) {
        if (isExpired(mark, now))
            continue;
        put.bind(1, mark.record);
        put.bind(2, rulesText(mark.rules));
        put.bind(3, std::bit_cast<qint64>(mark.identity.device));
        put.bind(4, std::bit_cast<qint64>(mark.identity.inode));
        put.bind(5, mark.identity.size);
        put.bind(6, mark.identity.modifiedNs);
        put.bind(7, mark.since.toMSecsSinceEpoch());
        if (!put.run())
            return false;
    }
    return true;
}

} // namespace

QString storeFile()
{
    return platform::dataDir() + QStringLiteral("/RulesLeftAlone.sqlite");
}

std::optional<Identity> identityOf(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct statx st {};
    if (!native || ::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                           STATX_INO | STATX_SIZE | STATX_MTIME, &st) != 0)
        return std::nullopt;
    return Identity{
        .device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor)),
        .inode = quint64(st.stx_ino),
        .size = qint64(st.stx_size),
        .modifiedNs = qint64(st.stx_mtime.tv_sec) * 1'000'000'000 + st.stx_mtime.tv_nsec,
    };
}

QJsonObject Mark::toJson() const
{
    return JsonObjectWriter()
        .put("record", record)
        .put("rules", rules)
        .put("device", numberText(identity.device))
        .put("inode", numberText(identity.inode))
        .put("size", numberText(quint64(identity.size)))
        .put("modified", numberText(quint64(identity.modifiedNs)))
        .put("since", since)
        .object();
}

Decoded<Mark> Mark::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Mark mark;
    QString device;
    QString inode;
    QString size;
    QString modified;
    in.required("record", mark.record);
    in.required("rules", mark.rules);
    in.required("device", device);
    in.required("inode", inode);
    in.required("size", size);
    in.required("modified", modified);
    in.required("since", mark.since);
    bool read[4] = {};
    mark.identity = {device.toULongLong(&read[0]), inode.toULongLong(&read[1]), size.toLongLong(&read[2]),
                     modified.toLongLong(&read[3])};
    Decoded<Mark> decoded = in.finish(std::move(mark));
    if (decoded && !std::ranges::all_of(read, [](bool ok) { return ok; }))
        return std::unexpected(DecodingError::dataCorrupted(context.codingPath, QStringLiteral("An identity that does not read.")));
    return decoded;
}

QList<Mark> stored(const QDateTime &now)
{
    return readMarks(now);
}

bool leavesAlone(const QList<Mark> &marks, const QString &rule, const Identity &identity)
{
    return std::ranges::any_of(marks, [&](const Mark &mark) {
        return mark.identity == identity && (mark.rules.isEmpty() || mark.rules.contains(rule));
    });
}

QFuture<bool> add(const QList<Mark> &marks, const QDateTime &now)
{
    if (marks.isEmpty())
        return QtFuture::makeReadyFuture(true);
    return change([marks, now](Connection &connection) { return insert(connection, marks, now); });
}

QFuture<bool> forgetRecord(const QString &record)
{
    note(forgetting().records, record, 1);
    return change([record](Connection &connection) {
        Statement forget(connection.db(), "DELETE FROM marks WHERE record = ?1");
        if (!forget)
            return false;
        forget.bind(1, record);
        return forget.run();
    }, [record] { note(forgetting().records, record, -1); });
}

QFuture<bool> forgetRule(const QString &rule)
{
    note(forgetting().rules, rule, 1);
    return change([rule](Connection &connection) {
        Statement select(connection.db(), "SELECT rowid, rules FROM marks");
        Statement remove(connection.db(), "DELETE FROM marks WHERE rowid = ?1");
        Statement keep(connection.db(), "UPDATE OR REPLACE marks SET rules = ?2 WHERE rowid = ?1");
        if (!select || !remove || !keep)
            return false;
        QList<std::pair<qint64, QStringList>> changed;
        while (select.step()) {
            QStringList rules = rulesOf(select.text(1));
            if (rules.removeAll(rule) > 0)
                changed.append({select.number(0), rules});
        }
        for (const auto &[row, rules] : std::as_const(changed)) {
            // A mark of every rule stays: it names none to forget; one of no rule left goes.
            Statement &statement = rules.isEmpty() ? remove : keep;
            statement.bind(1, row);
            if (!rules.isEmpty())
                statement.bind(2, rulesText(rules));
            if (!statement.run())
                return false;
        }
        return true;
    }, [rule] { note(forgetting().rules, rule, -1); });
}

bool hasRecord(const QString &record, const QDateTime &now)
{
    bool forgettingRules = false;
    {
        Forgetting &pending = forgetting();
        const std::lock_guard lock(pending.mutex);
        if (pending.records.contains(record))
            return false;
        forgettingRules = !pending.rules.isEmpty();
    }
    // A rule being forgotten may leave a mark of no rule: only all the marks tell.
    if (forgettingRules)
        return !readMarks(now, record).isEmpty();
    // One row tells: the history's sheet asks for every undone pass it shows.
    Connection connection;
    if (!connection.openForReading(storeFile(), std::chrono::milliseconds(kBusyTimeoutMs)))
        return false;
    Statement select(connection.db(), "SELECT 1 FROM marks WHERE since >= ?1 AND record = ?2 LIMIT 1");
    if (!select)
        return false;
    select.bind(1, sinceLimit(now));
    select.bind(2, record);
    return select.step();
}

void migrate(platform::DefaultsStore &defaults)
{
    const QString key = QLatin1StringView(kDefaultsKey);
    if (!defaults.contains(key))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Mark> marks = decodedMarks(ruleStore::storedArray(defaults.value(key)));
    marks.removeIf([&](const Mark &mark) { return isExpired(mark, now); });
    QFuture<bool> moved = change([marks, now](Connection &connection) { return insert(connection, marks, now); });
    // Once: the settings file shrinks for good, and no mark is ever read from two places.
    if (moved.result())
        defaults.remove(key);
    else
        qCWarning(lcLeftAlone) << "the marks of undone passes stay in the settings for now:" << storeFile() << "cannot be written";
}

} // namespace wf::rulesLeftAlone
