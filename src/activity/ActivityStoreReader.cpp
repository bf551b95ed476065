#include "activity/ActivityStore.h"

#include "model/JsonCodec.h"
#include "platform/DatabaseFiles.h"
#include "platform/Paths.h"

#include <sqlite3.h>

#include <QtCore/QTimeZone>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

namespace wf {

namespace {

constexpr int kReadBusyTimeoutMs = 250;
constexpr int kManyPlaces = 5000;
constexpr int kFirstFolderParameter = 5;

using StatementPointer = ActivityStore::Reader::Prepared;

/// The prepared statement, or none; `*rc` gets SQLite's result (SQLITE_CANTOPEN without a connection).
StatementPointer prepare(sqlite3 *db, QByteArrayView sql, int *rc)
{
    sqlite3_stmt *statement = nullptr;
    *rc = db ? sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) : SQLITE_CANTOPEN;
    if (*rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    return StatementPointer(statement, &sqlite3_finalize);
}

void bindParameters(sqlite3_stmt *statement, const QList<std::pair<int, QVariant>> &parameters)
{
    for (const auto &[number, value] : parameters) {
        // Refusals (a number beyond the statement's highest) are ignored: every parameter a
        // statement names is among these.
        switch (value.typeId()) {
        case QMetaType::LongLong:
            sqlite3_bind_int64(statement, number, value.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(statement, number, value.toDouble());
            break;
        default: {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(statement, number, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
}

/// Steps a bound statement, handing over each row; stops at the first result that is not a
/// row and gives it (SQLITE_DONE when every row was read).
int forEachRow(sqlite3_stmt *statement, const ActivityStore::Reader::Row &row)
{
    if (!statement)
        return SQLITE_MISUSE;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        row(statement);
    return rc;
}

QByteArrayView columnBytes(sqlite3_stmt *statement, int column)
{
    const void *bytes = sqlite3_column_blob(statement, column);
    return QByteArrayView(static_cast<const char *>(bytes), sqlite3_column_bytes(statement, column));
}

/// The texts deduplicated, sorted by code and quoted, joined by ",": 'a','b'.
QByteArray quotedList(QList<QByteArray> texts)
{
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    QByteArray list;
    for (const QByteArray &text : std::as_const(texts)) {
        if (!list.isEmpty())
            list += ',';
        list += '\'' + text + '\'';
    }
    return list;
}

double secondsSince1970(const QDateTime &date) { return double(date.toMSecsSinceEpoch()) / 1000.0; }

QList<QByteArray> namedKindTexts()
{
    QList<QByteArray> texts;
    for (const auto &entry : rawValueTable<ActivityQuery::Kind>)
        texts += ActivityQuery::kindTexts(entry.value);
    return texts;
}

/// The place tests of the query's folders, numbered from `first`, joined by " OR "; and the
/// three parameters of each folder.
QByteArray placeTests(const ActivityQuery &query, int first, QList<std::pair<int, QVariant>> &parameters)
{
    QByteArray tests;
    for (qsizetype k = 0; k < query.folders.size(); ++k) {
        const int n = first + 3 * int(k);
        if (!tests.isEmpty())
            tests += " OR ";
        tests += "folder = ?" + QByteArray::number(n);
        if (query.withinFolders)
            tests += " OR (folder >= ?" + QByteArray::number(n + 1) + " AND folder < ?" + QByteArray::number(n + 2) + ')';
        // "0" follows "/" in code order: [path/, path0) is every path below the folder.
        const QString &folder = query.folders.at(k);
        parameters.append({n, folder});
        parameters.append({n + 1, folder + QLatin1Char('/')});
        parameters.append({n + 2, folder + QLatin1Char('0')});
    }
    return tests;
}

bool isOwnHead(QByteArrayView head)
{
    using R = ActivityStore::Reader;
    for (const char *own : {R::kEntriesHead, R::kPageHead, R::kCountsHead, R::kOldestHead, R::kIDsHead}) {
        if (head == QByteArrayView(own))
            return true;
    }
    return false;
}

bool isOwnSuffix(QByteArrayView suffix)
{
    static constexpr QByteArrayView prefix(" ORDER BY id DESC LIMIT ");
    if (suffix.isEmpty())
        return true;
    if (!suffix.startsWith(prefix) || suffix.size() == prefix.size())
        return false;
    const QByteArrayView digits = suffix.sliced(prefix.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

QList<QByteArray> ActivityQuery::kindTexts(Kind kind)
{
    switch (kind) {
    case Kind::copied: return {"copy", "duplicate", "download", "deviceImport", "offload"};
    case Kind::moved: return {"move", "serverMove", "putBack"};
    case Kind::renamed: return {"rename", "batchRename", "serverRename"};
    case Kind::trashed: return {"trash", "deleteForever", "emptyTrash", "serverDelete", "deviceDelete"};
    case Kind::extracted: return {"extract"};
    case Kind::other: return {};
    }
    return {};
}

QList<QByteArray> ActivityQuery::actorTexts(Initiator initiator)
{
    switch (initiator) {
    case Initiator::you: return {"user", "device"};
    case Initiator::rules: return {"rule"};
    case Initiator::agents: return {"claude"};
    }
    return {};
}

QByteArray ActivityQuery::statusText(Outcome outcome)
{
    return outcome == Outcome::completed ? QByteArray("done") : rawValue(outcome).toLatin1();
}

// --- the statement ---------------------------------------------------------------------------

QByteArray ActivityStore::Reader::newestFirstSuffix(int limit)
{
    return " ORDER BY id DESC LIMIT " + QByteArray::number(std::max(limit, 1));
}

QString ActivityStore::Reader::searchPattern(const QString &search)
{
    QString text = ActivityStore::foldedText(search.trimmed());
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    text.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + text + QLatin1Char('%');
}

ActivityStatement ActivityStore::Reader::statement(QByteArrayView head, const Query &query, QByteArrayView suffix, bool manyPlaces)
{
    // Only the builder's own texts enter the SQL; anything a person or a file gave is bound.
    Q_ASSERT(isOwnHead(head));
    Q_ASSERT(isOwnSuffix(suffix));
    ActivityStatement out;
    QList<QByteArray> conditions;

    if (!query.kinds.isEmpty()) {
        QList<QByteArray> named;
        for (const Query::Kind kind : query.kinds)
            named += Query::kindTexts(kind);
        QList<QByteArray> parts;
        if (!named.isEmpty())
            parts.append("kind IN (" + quotedList(named) + ')');
        if (query.kinds.contains(Query::Kind::other))
            parts.append("kind NOT IN (" + quotedList(namedKindTexts()) + ')');
        conditions.append('(' + parts.join(" OR ") + ')');
    }
    if (!query.initiators.isEmpty()) {
        QList<QByteArray> actors;
        for (const Query::Initiator initiator : query.initiators)
            actors += Query::actorTexts(initiator);
        conditions.append("actor IN (" + quotedList(actors) + ')');
    }
    if (!query.outcomes.isEmpty()) {
        QList<QByteArray> statuses;
        for (const Query::Outcome outcome : query.outcomes)
            statuses.append(Query::statusText(outcome));
        conditions.append("status IN (" + quotedList(statuses) + ')');
    }
    if (query.attention)
        conditions.append("status IN ('partial', 'failed') AND resolved = 0");
    if (!query.folders.isEmpty()) {
        const QByteArray places = placeTests(query, kFirstFolderParameter, out.parameters);
        QList<QByteArray> paths;
        for (qsizetype k = 0; k < query.folders.size(); ++k)
            paths.append('?' + QByteArray::number(kFirstFolderParameter + 3 * int(k)));
        const QByteArray pathList = paths.join(',');
        if (manyPlaces)
            conditions.append("(EXISTS (SELECT 1 FROM places WHERE places.action = actions.id AND (" + places + ")) "
                              "OR EXISTS (SELECT 1 FROM files WHERE files.action = actions.id AND files.path IN ("
                              + pathList + ")))");
        else
            conditions.append("(id IN (SELECT action FROM places WHERE " + places
                              + ") OR id IN (SELECT action FROM files WHERE path IN (" + pathList + ")))");
    }
    if (!query.search.trimmed().isEmpty()) {
        conditions.append("names LIKE ?1 ESCAPE '\\'");
        out.parameters.append({1, searchPattern(query.search)});
    }
    if (query.before) {
        conditions.append("id < ?2");
        out.parameters.append({2, QVariant::fromValue<qlonglong>(*query.before)});
    }
    if (query.since) {
        conditions.append("time >= ?3");
        out.parameters.append({3, secondsSince1970(*query.since)});
    }
    if (query.until) {
        conditions.append("time < ?4");
        out.parameters.append({4, secondsSince1970(*query.until)});
    }

    out.sql = head.toByteArray() + " FROM actions";
    if (!conditions.isEmpty())
        out.sql += " WHERE " + conditions.join(" AND ");
    out.sql += suffix.toByteArray();
    return out;
}

// --- the connection --------------------------------------------------------------------------

int ActivityStore::openForReading(const QString &path, bool immutable, sqlite3 **db)
{
    *db = nullptr;
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native || path.isEmpty())
        return SQLITE_CANTOPEN;
    if (!immutable)
        return sqlite3_open_v2(native->constData(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // A URI names the file as bytes: every byte but the unreserved ones and "/" escaped.
    const QByteArray uri = "file:" + native->toPercentEncoding("/") + "?immutable=1";
    return sqlite3_open_v2(uri.constData(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
}

ActivityStore::Reader::Reader(const QString &path)
    : Reader([&path] {
        auto source = std::make_shared<Source>();
        source->path = path;
        source->generation = 1;
        return std::shared_ptr<const Source>(std::move(source));
    }())
{
}

ActivityStore::Reader::Reader(std::shared_ptr<const Source> source)
    : m_source(std::move(source))
{
    connection();
}

sqlite3 *ActivityStore::Reader::connection()
{
    const int generation = m_source->generation.load(std::memory_order_acquire);
    if (generation == m_generation)
        return m_db;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_generation = generation;
    if (generation == 0)
        return nullptr;
    if (openForReading(m_source->path, m_source->immutable.load(), &m_db) != SQLITE_OK) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return nullptr;
    }
    sqlite3_busy_timeout(m_db, kReadBusyTimeoutMs);
    // A page of the Activity list, its counts and the next page read the same rows of
    // `actions` again: room for a few thousand of them keeps those reads off the disk.
    sqlite3_exec(m_db, "PRAGMA cache_size = -8192", nullptr, nullptr, nullptr);
    return m_db;
}

ActivityStore::Reader::~Reader() { sqlite3_close_v2(m_db); }

bool ActivityStore::Reader::hasManyPlaces(const Query &query)
{
    if (query.folders.isEmpty())
        return false;
    QList<std::pair<int, QVariant>> parameters;
    const QByteArray sql = "SELECT count(*) FROM (SELECT 1 FROM places WHERE " + placeTests(query, 1, parameters)
                           + " LIMIT " + QByteArray::number(kManyPlaces) + ')';
    const StatementPointer statement = prepareNoting(sql);
    if (!statement)
        return false;
    bindParameters(statement.get(), parameters);
    qint64 count = 0;
    readRows(statement.get(), [&count](sqlite3_stmt *row) { count = sqlite3_column_int64(row, 0); });
    return count >= kManyPlaces;
}

QByteArray ActivityStore::Reader::preparedText(QByteArrayView head, const Query &query, QByteArrayView suffix)
{
    const StatementPointer statement = prepareNoting(Reader::statement(head, query, suffix, hasManyPlaces(query)).sql);
    return statement ? QByteArray(sqlite3_sql(statement.get())) : QByteArray();
}

void ActivityStore::Reader::select(QByteArrayView head, const Query &query, QByteArrayView suffix, const Row &row)
{
    const ActivityStatement made = statement(head, query, suffix, hasManyPlaces(query));
    const StatementPointer prepared = prepareNoting(made.sql);
    if (!prepared)
        return;
    bindParameters(prepared.get(), made.parameters);
    readRows(prepared.get(), row);
}

QList<ActivityEntry> ActivityStore::Reader::entries(const Query &query)
{
    QList<ActivityEntry> entries;
    select(kEntriesHead, query, newestFirstSuffix(query.limit), [&entries](sqlite3_stmt *row) {
        if (std::expected<ActivityEntry, DecodingError> entry = ActivityEntry::fromJson(columnBytes(row, 0)))
            entries.append(std::move(*entry));
    });
    return entries;
}

ActivityStore::Page ActivityStore::Reader::entriesPage(const Query &query)
{
    Page page;
    select(kPageHead, query, newestFirstSuffix(query.limit), [&page](sqlite3_stmt *row) {
        ++page.rows;
        page.lastRowID = sqlite3_column_int64(row, 0);
        if (std::expected<ActivityEntry, DecodingError> entry = ActivityEntry::fromJson(columnBytes(row, 1)))
            page.entries.append(std::move(*entry));
    });
    return page;
}

ActivityStore::Counts ActivityStore::Reader::counts(const Query &query)
{
    Counts counts;
    select(kCountsHead, query, {}, [&counts](sqlite3_stmt *row) {
        counts.matching = sqlite3_column_int64(row, 0);
        counts.problems = sqlite3_column_int64(row, 1);
    });
    return counts;
}

ActivityStatement ActivityStore::Reader::rangeCountsStatement(const Query &query, const QList<Range> &ranges, bool manyPlaces)
{
    Query bounded = query;
    bounded.since.reset();
    bounded.until.reset();
    ActivityStatement made = statement(kCountsHead, bounded, {}, manyPlaces);
    int next = 5;
    for (const auto &parameter : std::as_const(made.parameters))
        next = std::max(next, parameter.first + 1);
    // Only fixed texts and parameter numbers enter the head; the instants are bound.
    QByteArray head = "SELECT ";
    for (qsizetype k = 0; k < ranges.size(); ++k) {
        const Range &range = ranges.at(k);
        QByteArray inRange = "time >= ?" + QByteArray::number(next);
        made.parameters.append({next++, secondsSince1970(range.since)});
        if (range.until) {
            inRange += " AND time < ?" + QByteArray::number(next);
            made.parameters.append({next++, secondsSince1970(*range.until)});
        }
        if (k > 0)
            head += ", ";
        head += "coalesce(sum(" + inRange + "), 0), coalesce(sum(" + inRange + " AND status IN ('partial', 'failed')), 0)";
    }
    made.sql = head + made.sql.sliced(qstrlen(kCountsHead));
    return made;
}

QList<ActivityStore::Counts> ActivityStore::Reader::rangeCounts(const Query &query, const QList<Range> &ranges)
{
    QList<Counts> counts(ranges.size());
    if (ranges.isEmpty())
        return counts;
    const ActivityStatement made = rangeCountsStatement(query, ranges, hasManyPlaces(query));
    const StatementPointer prepared = prepareNoting(made.sql);
    if (!prepared)
        return counts;
    bindParameters(prepared.get(), made.parameters);
    readRows(prepared.get(), [&counts](sqlite3_stmt *row) {
        for (qsizetype k = 0; k < counts.size(); ++k)
            counts[k] = {sqlite3_column_int64(row, int(2 * k)), sqlite3_column_int64(row, int(2 * k + 1))};
    });
    return counts;
}

qint64 ActivityStore::Reader::attentionCounts()
{
    Query query;
    query.attention = true;
    return counts(query).matching;
}

std::optional<QDateTime> ActivityStore::Reader::oldestDate(const Query &query)
{
    std::optional<QDateTime> oldest;
    select(kOldestHead, query, {}, [&oldest](sqlite3_stmt *row) {
        if (sqlite3_column_type(row, 0) != SQLITE_NULL)
            oldest = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(sqlite3_column_double(row, 0) * 1000.0)), Qt::UTC);
    });
    return oldest;
}

std::optional<ActivityEntry> ActivityStore::Reader::entry(qint64 id)
{
    const StatementPointer statement = prepareNoting("SELECT data FROM actions WHERE id = ?");
    if (!statement)
        return std::nullopt;
    sqlite3_bind_int64(statement.get(), 1, id);
    std::optional<ActivityEntry> found;
    readRows(statement.get(), [&found](sqlite3_stmt *row) {
        if (std::expected<ActivityEntry, DecodingError> entry = ActivityEntry::fromJson(columnBytes(row, 0)))
            found = std::move(*entry);
    });
    return found;
}

namespace {
std::atomic<int> g_stepReads{0};
}

int ActivityStore::Reader::stepReadsForTesting() { return g_stepReads.load(); }

QList<ActivityStep> ActivityStore::Reader::steps(const QString &path, std::optional<qint64> before, int limit)
{
    ++g_stepReads;
    const StatementPointer statement =
        prepareNoting("SELECT action, step FROM files WHERE path = ?1 AND action < ?2 ORDER BY action DESC LIMIT ?3");
    if (!statement)
        return {};
    bindParameters(statement.get(), {{1, path},
                                     {2, QVariant::fromValue<qlonglong>(before.value_or(std::numeric_limits<qint64>::max()))},
                                     {3, QVariant::fromValue<qlonglong>(std::max(limit, 1))}});
    QList<ActivityStep> steps;
    readRows(statement.get(), [&steps](sqlite3_stmt *row) {
        if (std::expected<ActivityStep, DecodingError> step = ActivityStep::fromJson(columnBytes(row, 1))) {
            step->id = sqlite3_column_int64(row, 0);
            steps.append(std::move(*step));
        }
    });
    return steps;
}

bool ActivityStore::Reader::isUnreadable()
{
    const StatementPointer statement = prepareNoting("SELECT id FROM actions LIMIT 1");
    if (!statement)
        return true;
    const int rc = sqlite3_step(statement.get());
    noteResult(rc);
    return rc != SQLITE_ROW && rc != SQLITE_DONE;
}

ActivityStore::Reader::Prepared ActivityStore::Reader::prepareNoting(QByteArrayView sql)
{
    int rc = SQLITE_OK;
    StatementPointer statement = prepare(connection(), sql, &rc);
    noteResult(rc);
    return statement;
}

void ActivityStore::Reader::readRows(sqlite3_stmt *statement, const Row &row)
{
    if (statement)
        noteResult(forEachRow(statement, row));
}

void ActivityStore::Reader::noteResult(int rc)
{
    if (!platform::isDatabaseDamage(rc) || m_generation == 0)
        return;
    // The file is checked once, whichever reader met its damage first; what the check mends
    // or sets aside may be told again.
    if (m_source->damageToldIn.exchange(m_generation) == m_generation)
        return;
    std::lock_guard lock(m_source->damageMutex);
    if (m_source->damageMet)
        m_source->damageMet(m_generation);
}

qint64 ActivityStore::Reader::largestID()
{
    const StatementPointer statement = prepareNoting("SELECT max(id) FROM actions");
    qint64 largest = 0;
    readRows(statement.get(), [&largest](sqlite3_stmt *row) { largest = sqlite3_column_int64(row, 0); });
    return largest;
}

} // namespace wf
