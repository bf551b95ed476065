// The stored form of activity entries: what the history database keeps and both the app and
// its background agent read back. Python's json module is the outside reader: it keeps big
// integers exactly, as the stored form needs.

#include "activity/ActivityEntry.h"
#include "model/ExactJson.h"

#include "support/TestSupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace wf;
using namespace wf::test;

namespace {

constexpr qint64 kSecondsFrom1970To2001 = 978307200;

QDateTime at(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

ActivityItem named(const QString &name)
{
    ActivityItem item;
    item.name = name;
    return item;
}

ActivityItem withModified(const QString &name, double modified)
{
    ActivityItem item = named(name);
    item.modified = modified;
    return item;
}

ActivityEntry minimalEntry()
{
    ActivityEntry entry;
    entry.id = 1717171717123456;
    entry.date = at(1717171717123);
    entry.kind = ActivityKind::copy;
    entry.items = {named(QStringLiteral("a.txt"))};
    entry.status = ActivityStatus::done;
    return entry;
}

ActivityItem fullItem()
{
    ActivityItem item;
    item.name = QStringLiteral("Report.pdf");
    item.from = QStringLiteral("/home/ann/Report.pdf");
    item.to = QStringLiteral("/home/ann/Archive/Report.pdf");
    item.failed = QStringLiteral("Couldn’t copy");
    item.before = QStringLiteral("Red\nWork");
    item.after = QStringLiteral("Red");
    item.beforeBytes = QByteArrayList{"Red", "Work"};
    item.afterBytes = QByteArrayList{"Red"};
    item.fileID = 1234567;
    item.device = 2049;
    item.modified = 1717171717.5;
    item.size = 4096;
    item.cancelled = false;
    item.folder = false;
    return item;
}

ActivityReceipt receipt(bool withOptionals)
{
    ActivityReceipt receipt;
    receipt.source = QStringLiteral("EOS_DIGITAL");
    receipt.files = 120;
    receipt.verified = 118;
    receipt.alreadyThere = 2;
    receipt.destinations = {QStringLiteral("/media/ann/Backup A"), QStringLiteral("/media/ann/Backup B")};
    receipt.missing = {QStringLiteral("Backup C")};
    if (withOptionals) {
        receipt.checksum = QStringLiteral("xxh3");
        receipt.safeToFormat = true;
    }
    receipt.started = at(1717171000000);
    receipt.finished = at(1717171717999);
    return receipt;
}

/// Python's reading of the text: the sorted top-level keys, and the whole document written
/// back by Python (its integers exact, its non-ASCII as \u escapes).
struct PythonReading {
    QStringList keys;
    QByteArray rewritten;
};

PythonReading readWithPython(const QByteArray &json)
{
    const ProcessResult result = run(QStringLiteral("python3"),
                                     {QStringLiteral("-c"), QStringLiteral("import json,sys\n"
                                                                           "d=json.load(sys.stdin)\n"
                                                                           "print(json.dumps(sorted(d)))\n"
                                                                           "print(json.dumps(d))\n")},
                                     30000, json);
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    const QList<QByteArray> lines = result.out.split('\n');
    PythonReading reading;
    if (lines.size() < 2)
        return reading;
    for (const QJsonValue &key : QJsonDocument::fromJson(lines[0]).array())
        reading.keys.append(key.toString());
    reading.rewritten = lines[1];
    return reading;
}

QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

const QStringList kRequiredKeys = {QStringLiteral("id"), QStringLiteral("date"), QStringLiteral("kind"),
                                   QStringLiteral("actor"), QStringLiteral("items"), QStringLiteral("status")};

struct RoundTripCase {
    const char *name;
    ActivityEntry entry;
    QStringList extraKeys; ///< top-level keys beyond the six always written
};

QList<RoundTripCase> roundTripCases()
{
    QList<RoundTripCase> cases;
    cases.append({"only the six required fields", minimalEntry(), {}});

    ActivityEntry every = minimalEntry();
    every.kind = ActivityKind::offload;
    every.actor = ActivityActor::rule(QStringLiteral("rule-7"), QStringLiteral("Tidy Downloads"));
    every.status = ActivityStatus::undone;
    every.place = QStringLiteral("/home/ann/Downloads");
    every.bytes = 9'000'000'000LL;
    every.undoes = 1717171700000000;
    every.undoneBy = 1717171800000000;
    every.receipt = receipt(true);
    every.reason = QStringLiteral("Name ends with .dmg");
    every.resolved = true;
    every.sourceApp = QStringLiteral("Firefox");
    cases.append({"every optional field", every,
                  {"place", "bytes", "undoes", "undoneBy", "receipt", "reason", "resolved", "sourceApp"}});

    ActivityEntry full = minimalEntry();
    full.items = {fullItem()};
    full.actor = ActivityActor::claude(QStringLiteral("session-1"));
    cases.append({"an item with every field", full, {}});

    ActivityEntry bareReceipt = minimalEntry();
    bareReceipt.kind = ActivityKind::deviceImport;
    bareReceipt.actor = ActivityActor::device(QStringLiteral("Ann’s Phone"));
    bareReceipt.receipt = receipt(false);
    cases.append({"a receipt without checksum and safeToFormat", bareReceipt, {"receipt"}});

    ActivityEntry bigNumbers = minimalEntry();
    bigNumbers.items[0].fileID = std::numeric_limits<quint64>::max();
    bigNumbers.items[0].device = std::numeric_limits<quint64>::max() - 1;
    bigNumbers.items[0].size = std::numeric_limits<qint64>::max();
    bigNumbers.bytes = std::numeric_limits<qint64>::min();
    cases.append({"inode and device numbers beyond 2^63", bigNumbers, {"bytes"}});

    ActivityEntry times = minimalEntry();
    times.items = {withModified(QStringLiteral("a"), 1.5), withModified(QStringLiteral("b"), 1717171717.123456789)};
    cases.append({"modification times with fractions", times, {}});

    ActivityEntry tags = minimalEntry();
    tags.kind = ActivityKind::tags;
    tags.items[0].beforeBytes = QByteArrayList{QByteArray("\xff\xfe caf\xe9", 8), QByteArray()};
    tags.items[0].afterBytes = QByteArrayList{};
    cases.append({"tag bytes that are not UTF-8", tags, {}});

    ActivityEntry names = minimalEntry();
    names.items = {named(QStringLiteral("two\nlines\tand \u202Eright-to-left \"quoted\" \\ back")),
                   named(QString(4000, QChar(u'é'))), named(QStringLiteral("\u0001 control and 😀"))};
    cases.append({"names with line feeds, tabs, U+202E, control characters and 4,000 letters", names, {}});
    return cases;
}

TEST(ActivityRecordJson, EntriesReadBackEqualAndWriteOnlyTheKeysTheyHave)
{
    for (const RoundTripCase &c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> json = c.entry.toJson();
        ASSERT_TRUE(json);

        const Decoded<ActivityEntry> back = ActivityEntry::fromJson(*json);
        ASSERT_TRUE(back) << back.error().description.toStdString();
        EXPECT_EQ(*back, c.entry);

        const PythonReading python = readWithPython(*json);
        EXPECT_EQ(python.keys, sorted(kRequiredKeys + c.extraKeys));
        // Python's rewrite (big integers kept, non-ASCII escaped) reads back equal too.
        const Decoded<ActivityEntry> rewritten = ActivityEntry::fromJson(python.rewritten);
        ASSERT_TRUE(rewritten) << rewritten.error().description.toStdString();
        EXPECT_EQ(*rewritten, c.entry);
    }
}

TEST(ActivityRecordJson, BigNumbersAreWrittenDigitForDigit)
{
    ActivityEntry entry = minimalEntry();
    entry.items[0].fileID = std::numeric_limits<quint64>::max();
    entry.items[0].device = std::numeric_limits<quint64>::max() - 1;
    const QByteArray json = *entry.toJson();
    const ProcessResult python = run(QStringLiteral("python3"),
                                     {QStringLiteral("-c"), QStringLiteral("import json,sys\n"
                                                                           "i=json.load(sys.stdin)['items'][0]\n"
                                                                           "print(i['fileID'], i['device'])\n")},
                                     30000, json);
    EXPECT_EQ(python.out.trimmed(), QByteArray("18446744073709551615 18446744073709551614"));
}

TEST(ActivityRecordJson, AMoveByThePersonHasTheKeysOfTheStoredExample)
{
    const qint64 unixSeconds = 1717171717;
    ActivityEntry move;
    move.id = 1;
    move.date = at(unixSeconds * 1000 + 250);
    move.kind = ActivityKind::move;
    move.items = {ActivityItem::make(QUrl::fromLocalFile(QStringLiteral("/home/ann/a.txt")),
                                     QUrl::fromLocalFile(QStringLiteral("/home/ann/Docs/a.txt")))};
    move.status = ActivityStatus::done;
    move.place = QStringLiteral("/home/ann/Docs");
    move.bytes = 12;
    move.items[0].modified = double(unixSeconds) + 0.25;
    const QByteArray json = *move.toJson();

    // Qt reads this small document exactly; its numbers are far from any rounding.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(sorted(object.keys()), sorted(kRequiredKeys + QStringList{"place", "bytes"}));
    EXPECT_EQ(object.value("kind"), QJsonValue("move"));
    EXPECT_EQ(object.value("status"), QJsonValue("done"));
    EXPECT_EQ(object.value("actor").toObject(), (QJsonObject{{"user", QJsonObject{}}}));
    const QJsonObject item = object.value("items").toArray().at(0).toObject();
    EXPECT_EQ(sorted(item.keys()), (QStringList{"from", "modified", "name", "to"}));
    EXPECT_EQ(item.value("name"), QJsonValue("a.txt"));
    // The same moment: the entry counts from 2001, the file's time from 1970.
    EXPECT_DOUBLE_EQ(object.value("date").toDouble(), double(unixSeconds - kSecondsFrom1970To2001) + 0.25);
    EXPECT_DOUBLE_EQ(item.value("modified").toDouble(), double(unixSeconds) + 0.25);
}

TEST(ActivityRecordJson, ATimeThatIsNotANumberWritesNothing)
{
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        ActivityEntry entry = minimalEntry();
        entry.items.append(withModified(QStringLiteral("b"), bad));
        EXPECT_FALSE(entry.toJson());
    }
}

struct HostileCase {
    const char *name;
    QByteArray json;
    std::optional<DecodingError::Kind> failure; ///< none: it decodes
    const char *message = "";                  ///< part of the failure's description
};

QByteArray entryWith(const char *field, const char *value)
{
    QByteArray json = R"({"id":1,"date":0,"kind":"move","actor":{"user":{}},"items":[{"name":"a"}],"status":"done"})";
    const QByteArray key = QByteArray("\"") + field + "\":";
    const qsizetype at = json.indexOf(key);
    if (at < 0)
        return json.chopped(1) + "," + key + value + "}";
    qsizetype end = at + key.size();
    int depth = 0;
    for (; end < json.size(); ++end) {
        const char c = json[end];
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == ',' && depth == 0)
            break;
    }
    return json.left(at + key.size()) + value + json.mid(end);
}

TEST(ActivityRecordJson, HostileDocumentsFailWithAReasonAndNeverCrash)
{
    using Kind = DecodingError::Kind;
    const char *oneKey = "Invalid number of keys found, expected one.";
    const QList<HostileCase> cases = {
        {"claude with an empty object", entryWith("actor", R"({"claude":{}})"), std::nullopt},
        {"user and rule together", entryWith("actor", R"({"user":{},"rule":{"id":"r","name":"n"}})"), Kind::dataCorrupted, oneKey},
        {"an empty actor", entryWith("actor", "{}"), Kind::dataCorrupted, oneKey},
        {"an unknown actor alone", entryWith("actor", R"({"robot":{}})"), Kind::dataCorrupted, oneKey},
        {"user with an unknown key", entryWith("actor", R"({"user":{},"robot":1})"), std::nullopt},
        {"a rule without name", entryWith("actor", R"({"rule":{"id":"r"}})"), Kind::keyNotFound, "name"},
        {"an actor that is a string", entryWith("actor", R"("user")"), Kind::typeMismatch},
        {"status completed", entryWith("status", R"("completed")"), Kind::dataCorrupted, "completed"},
        {"kind teleport", entryWith("kind", R"("teleport")"), Kind::dataCorrupted, "teleport"},
        {"id as a string", entryWith("id", R"("1")"), Kind::typeMismatch},
        {"id as a fraction", entryWith("id", "1.5"), Kind::dataCorrupted},
        {"items an object", entryWith("items", "{}"), Kind::typeMismatch},
        {"an item without name", entryWith("items", R"([{"to":"/a"}])"), Kind::keyNotFound, "name"},
        {"fileID -1", entryWith("items", R"([{"name":"a","fileID":-1}])"), Kind::dataCorrupted},
        {"fileID 2^64", entryWith("items", R"([{"name":"a","fileID":18446744073709551616}])"), Kind::dataCorrupted},
        {"bytes 1e300", entryWith("bytes", "1e300"), Kind::dataCorrupted},
        {"bytes beyond Int64", entryWith("bytes", "9223372036854775808"), Kind::dataCorrupted},
        {"date a string", entryWith("date", R"("2024-05-31")"), Kind::typeMismatch},
        {"date beyond any calendar", entryWith("date", "1e300"), Kind::dataCorrupted},
        {"tag bytes that are not Base64", entryWith("items", R"([{"name":"a","beforeBytes":["%%%"]}])"), Kind::dataCorrupted},
        {"null for an optional field", entryWith("place", "null"), std::nullopt},
        {"null for a required field", entryWith("id", "null"), Kind::typeMismatch},
        {"a missing required key", R"({"id":1,"date":0,"kind":"move","actor":{"user":{}},"status":"done"})", Kind::keyNotFound, "items"},
        {"JSON cut short", entryWith("place", R"("/home)").chopped(4), Kind::dataCorrupted, "not valid JSON"},
        {"10,000 nested arrays", QByteArray(10000, '[') + QByteArray(10000, ']'), Kind::dataCorrupted, "not valid JSON"},
        {"10,000 nested arrays as the items", entryWith("items", (QByteArray(10000, '[') + QByteArray(10000, ']')).constData()), Kind::dataCorrupted},
        {"not an object at all", "[]", Kind::typeMismatch},
        {"a stray control character", "{\"id\":1,\"place\":\"a\x01\"}", Kind::dataCorrupted, "not valid JSON"},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded<ActivityEntry> entry = ActivityEntry::fromJson(c.json);
        if (!c.failure) {
            EXPECT_TRUE(entry) << entry.error().description.toStdString();
            continue;
        }
        ASSERT_FALSE(entry);
        EXPECT_EQ(entry.error().kind, *c.failure) << entry.error().description.toStdString();
        EXPECT_TRUE(entry.error().description.contains(QLatin1StringView(c.message))
                    || entry.error().codingPathString().contains(QLatin1StringView(c.message)))
            << entry.error().description.toStdString();
    }

    // The cases that decode give what they say.
    EXPECT_EQ(ActivityEntry::fromJson(entryWith("actor", R"({"claude":{}})"))->actor, ActivityActor::claude());
    EXPECT_EQ(ActivityEntry::fromJson(entryWith("actor", R"({"user":{},"robot":1})"))->actor, ActivityActor::user());
    EXPECT_EQ(ActivityEntry::fromJson(entryWith("place", "null"))->place, std::nullopt);
}

TEST(ActivityRecordJson, StatusFollowsTheItems)
{
    const ActivityItem done = named(QStringLiteral("d"));
    ActivityItem failed = named(QStringLiteral("f"));
    failed.failed = QStringLiteral("Couldn’t copy");
    ActivityItem cancelled = named(QStringLiteral("c"));
    cancelled.cancelled = true;
    ActivityItem failedButCancelled = failed;
    failedButCancelled.cancelled = true;
    const struct {
        const char *name;
        QList<ActivityItem> items;
        ActivityStatus status;
    } cases[] = {
        {"two failed and one cancelled of three", {failed, failed, cancelled}, ActivityStatus::failed},
        {"one failed of three", {failed, done, done}, ActivityStatus::partial},
        {"one cancelled of three, no failure", {cancelled, done, done}, ActivityStatus::cancelled},
        {"a failure marked cancelled counts as cancelled", {failedButCancelled, done}, ActivityStatus::cancelled},
        {"no items", {}, ActivityStatus::done},
        {"everything done", {done, done}, ActivityStatus::done},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityEntry entry;
        entry.items = c.items;
        EXPECT_EQ(entry.derivedStatus(), c.status);
    }
}

TEST(ActivityRecordJson, ItemsMadeForAnActionALockAndTheirTagLines)
{
    const ActivityItem nothing = ActivityItem::make(std::nullopt, std::nullopt, QStringLiteral("Couldn’t start"));
    ActivityItem onlyFailure;
    onlyFailure.failed = QStringLiteral("Couldn’t start");
    EXPECT_EQ(nothing, onlyFailure);

    const ActivityItem locked = ActivityItem::lockOf(QUrl::fromLocalFile(QStringLiteral("/home/ann/./Plan.txt")), true);
    ActivityItem expected = named(QStringLiteral("Plan.txt"));
    expected.to = QStringLiteral("/home/ann/Plan.txt");
    expected.before = QStringLiteral("unlocked");
    expected.after = QStringLiteral("locked");
    EXPECT_EQ(locked, expected);
    const ActivityItem unlocked = ActivityItem::lockOf(QUrl::fromLocalFile(QStringLiteral("/home/ann/Plan.txt")), false);
    EXPECT_EQ(unlocked.before, QStringLiteral("locked"));
    EXPECT_EQ(unlocked.after, QStringLiteral("unlocked"));

    ActivityItem tags;
    tags.after = QStringLiteral("Red\nWork");
    EXPECT_EQ(tags.afterLines(), (QStringList{"Red", "Work"}));
    tags.after = QString();
    EXPECT_EQ(tags.afterLines(), QStringList());
    EXPECT_EQ(ActivityItem().afterLines(), QStringList());
}

} // namespace
