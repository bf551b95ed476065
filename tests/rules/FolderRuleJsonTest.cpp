/*
 * Checks the JSON form of folder rules in both directions. A table of handwritten texts shows what
 * the reader accepts, which fields fall back to a new rule's values and which mistakes it refuses.
 * Rules, conditions and actions built in code are then encoded, decoded and compared with the
 * originals, and finally jq reads the written text without any of the app's own decoding. The
 * round trips rest on the types' equality, so a separate test pins down which parts of an action
 * or condition that equality looks at.
 */
#include "rules/FolderRule.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace wf;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using Scope = FolderRule::Scope;
using Pattern = FolderRuleRenamePattern;
using Piece = FolderRuleRenamePattern::Piece;

namespace {

// The message for an object that must name exactly one case but names none or several. The reading
// table also uses it as a marker: rows that expect it have the whole message and the error kind
// compared, not just a part.
const QString kInvalidKeys = QStringLiteral("Invalid number of keys found, expected one.");

// A rule object with the five required keys; `extra` is spliced in as more keys.
// An empty action stands for {"trash":{}}.
QByteArray ruleText(const QByteArray &action = {}, const QByteArray &extra = {}, const QByteArray &conditions = "[]")
{
    // The pieces are joined as raw text without any checking, which lets a row put in a value of
    // the wrong type. An action of "{}" is two characters long, so it is not empty and is written
    // as it stands.
    QByteArray text = R"({"id":"A1","folderBookmark":"","folderPath":"/home/me/Downloads","conditions":)" + conditions
                    + R"(,"action":)" + (action.isEmpty() ? QByteArray(R"({"trash":{}})") : action);
    // The comma is added here, so `extra` must begin with a key and must not end in a comma.
    if (!extra.isEmpty())
        text += ',' + extra;
    return text + '}';
}

Decoded<FolderRule> read(const QByteArray &text)
{
    return JsonDecoder::standard().decode<FolderRule>(text);
}

// Sets fields to values that the reader would not fill in by itself, such as enabled = false and
// nextCounter = 17 where a new rule has true and 1. A field lost in writing or reading then shows
// up as a difference.
FolderRule fullRule()
{
    FolderRule rule;
    rule.id = QStringLiteral("7D5B3A2C-0000-4000-8000-00000000000A");
    // The length is given because the first byte is zero and would end a C string. The literal is
    // split after \xff because "b" is a hex digit and would be read as part of the escape; 4 bytes
    // and 8 letters make 12.
    rule.folderBookmark = QByteArray("\x00\x01\xfe\xff" "bookmark", 12);
    // A quotation mark, a backslash and a line break all have to be escaped in JSON and must come
    // back unchanged.
    rule.folderPath = QStringLiteral("/home/me/Down\"loads\\\nthere");
    // The leading space and the capitals are there to show that the text is kept as it was
    // entered.
    rule.conditions = {Condition::ofText(Condition::Type::fileExtension, QStringLiteral(" .PNG")),
                       Condition::olderThan(14, FolderRule::DateBasis::added)};
    rule.action = Action::rename(Pattern{{Piece::ofText(QStringLiteral("Trip ")), Piece::ofCounter(3, Pattern::CounterMode::lowestFree)}});
    rule.scope = Scope::subfolder(QStringLiteral("Inbox"));
    rule.enabled = false;
    // The odd 123 milliseconds make a form that keeps whole seconds only fail the comparison.
    rule.pausedSince = QDateTime::fromMSecsSinceEpoch(1'715'000'000'123, Qt::UTC);
    rule.askBeforeRunning = false;
    rule.hasRunWithPreview = true;
    rule.continueMatching = true;
    rule.notifyWhenDone = true;
    rule.runAtLaunch = true;
    rule.lastRun = QDateTime::fromMSecsSinceEpoch(1'716'000'000'456, Qt::UTC);
    rule.runCount = 4;
    rule.lastRunItemCount = 2;
    // Nine billion does not fit in 32 bits, whose largest unsigned value is 4,294,967,295.
    rule.totalItemCount = 9'000'000'000LL;
    rule.nextCounter = 17;
    return rule;
}

// The kinds and date bases come from their enums, so a new one is covered without a change here.
// The text conditions are listed by hand, and a new type of that sort has to be added to the list.
QList<Condition> everyCondition()
{
    using T = Condition::Type;
    QList<Condition> all;
    for (const KindFilter kind : allCases<KindFilter>())
        all.append(Condition::ofKind(kind));
    // An accented letter and curly quotes take the text beyond ASCII, so it has to survive the way
    // through UTF-8.
    for (const T type : {T::fileExtension, T::nameContains, T::hasTag, T::downloadedFrom, T::contentContains, T::commentContains})
        all.append(Condition::ofText(type, QStringLiteral("caf\u00e9 “x”")));
    for (const FolderRule::DateBasis basis : allCases<FolderRule::DateBasis>()) {
        // Each basis is paired with both age conditions and with different numbers, 3 and 30 days,
        // so mixing up the two cases would not go unnoticed.
        all.append(Condition::olderThan(3, basis));
        all.append(Condition::newerThan(30, basis));
    }
    all.append(Condition::largerThan(500));
    return all;
}

// Lists the actions that carry a payload one by one, then those that are told by their type alone.
// A new action has to be added by hand to one of the two lists.
QList<Action> everyAction()
{
    using T = Action::Type;
    // The byte 0xff never occurs in valid UTF-8 and a zero byte follows it, so these bookmarks
    // survive only if they are treated as bytes and not as text.
    const QByteArray bytes("\xff\x00z", 3);
    QList<Action> all{
        Action::moveToSubfolder(QStringLiteral("Old")),
        Action::toFolder(T::moveToFolder, bytes, QStringLiteral("/srv/a")),
        Action::toFolder(T::copyToFolder, bytes, QStringLiteral("/srv/b")),
        Action::toFolder(T::makeAlias, {}, QStringLiteral("/srv/c")),
        Action::rename(Pattern{{Piece::ofDate(Pattern::DateSource::created, Pattern::DateFormat::longDate),
                                Piece::ofOriginalName(), Piece::ofText(QStringLiteral(" x"))}}),
        Action::addTag(QStringLiteral("Work")),
        Action::upload(QStringLiteral("sftp://me@[::1]:22/"), QStringLiteral("/up")),
        Action::openWith(bytes, QStringLiteral("Viewer")),
    };
    for (const T type : {T::hideExtension, T::lock, T::compress, T::extract, T::importToPhotos, T::importToMusic, T::trash})
        all.append(Action::of(type));
    return all;
}

} // namespace

// Every stored rule and rules file goes through this reader: what it accepts, what it
// fills in and what it refuses.
TEST(FolderRuleJson, ReadingTable)
{
    // A row either reads or fails, depending on whether its failure text is empty. The check runs
    // only for rows that read, and rows without one merely have to decode.
    struct Case {
        const char *name;
        QByteArray text;
        QString failure; ///< a part of the failure's description; empty: reads
        std::function<void(const FolderRule &)> check = {};
    };
    const Case cases[] = {
        {"only the required keys give a new rule's values", ruleText(), {}, [](const FolderRule &rule) {
             // A rule made by the default constructor, with just the required keys filled in, must
             // equal what the reader returns. Reader and constructor therefore have to agree on
             // every default that equality looks at.
             FolderRule expected;
             expected.id = QStringLiteral("A1");
             expected.folderPath = QStringLiteral("/home/me/Downloads");
             expected.action = Action::of(Action::Type::trash);
             EXPECT_EQ(rule, expected);
             // The defaults are also spelled out, because changing one in the type would change
             // both sides of the comparison above and still pass it.
             EXPECT_EQ(rule.scope, Scope::of(Scope::Type::folder));
             EXPECT_TRUE(rule.enabled);
             EXPECT_TRUE(rule.askBeforeRunning);
             EXPECT_EQ(rule.nextCounter, 1);
         }},
        {"a string for enabled reads as enabled", ruleText({}, R"("enabled":"no")"), {},
         [](const FolderRule &rule) { EXPECT_TRUE(rule.enabled); }},
        {"a subfolder scope without its name reads as the folder", ruleText({}, R"("scope":{"subfolder":{}})"), {},
         [](const FolderRule &rule) { EXPECT_EQ(rule.scope, Scope::of(Scope::Type::folder)); }},
        {"wrong types elsewhere take new values",
         ruleText({}, R"("runCount":"x","nextCounter":1.5,"pausedSince":"yesterday","lastRun":true,"continueMatching":1,"scope":7)"), {},
         [](const FolderRule &rule) {
             // None of these wrong types makes the read fail. 1.5 is no whole number, so
             // nextCounter falls back to 1, and the number 1 is no boolean, so continueMatching is
             // false.
             EXPECT_EQ(rule.runCount, 0);
             EXPECT_EQ(rule.nextCounter, 1);
             EXPECT_FALSE(rule.pausedSince);
             EXPECT_FALSE(rule.lastRun);
             EXPECT_FALSE(rule.continueMatching);
             EXPECT_EQ(rule.scope.type, Scope::Type::folder);
         }},
        {"keys naming no field are ignored", ruleText({}, R"("colour":"blue")"), {}},
        {"a key naming no case beside one that does", ruleText(R"({"trash":{},"bin":{}})"), {},
         [](const FolderRule &rule) { EXPECT_EQ(rule.action, Action::of(Action::Type::trash)); }},
        {"payload keys beside the required ones are ignored", ruleText(R"({"moveToSubfolder":{"_0":"Old","_1":"x"}})"), {},
         [](const FolderRule &rule) { EXPECT_EQ(rule.action, Action::moveToSubfolder(QStringLiteral("Old"))); }},
        {"two case keys", ruleText(R"({"trash":{},"lock":{}})"), kInvalidKeys},
        {"no case key", ruleText(R"({"bin":{}})"), kInvalidKeys},
        {"an empty action object", ruleText(R"({})"), kInvalidKeys},
        {"a condition with two case keys", ruleText({}, {}, R"([{"kind":{"_0":"images"},"hasTag":{"_0":"x"}}])"), kInvalidKeys},
        {"a missing payload key", ruleText({}, {}, R"([{"olderThan":{"days":3}}])"), QStringLiteral("basis")},
        {"a payload that is no object", ruleText(R"({"moveToSubfolder":"Old"})"), QStringLiteral("object")},
        {"an unknown date basis", ruleText({}, {}, R"([{"olderThan":{"days":3,"basis":"yesterday"}}])"), QStringLiteral("yesterday")},
        {"an unknown kind", ruleText({}, {}, R"([{"kind":{"_0":"spreadsheets"}}])"), QStringLiteral("spreadsheets")},
        {"an unknown date source", ruleText(R"({"rename":{"_0":{"pieces":[{"date":{"_0":"yesterday","_1":"iso"}}]}}})"), QStringLiteral("yesterday")},
        {"an unknown date format", ruleText(R"({"rename":{"_0":{"pieces":[{"date":{"_0":"today","_1":"short"}}]}}})"), QStringLiteral("short")},
        {"an unknown counter mode", ruleText(R"({"rename":{"_0":{"pieces":[{"counter":{"digits":2,"mode":"random"}}]}}})"), QStringLiteral("random")},
        {"a piece with two cases", ruleText(R"({"rename":{"_0":{"pieces":[{"text":{"_0":"a"},"date":{"_0":"today","_1":"iso"}}]}}})"), kInvalidKeys},
        {"an empty piece", ruleText(R"({"rename":{"_0":{"pieces":[{}]}}})"), kInvalidKeys},
        {"a pattern without pieces", ruleText(R"({"rename":{"_0":{}}})"), QStringLiteral("pieces")},
        {"a bookmark that is not Base64", ruleText(R"({"moveToFolder":{"bookmark":"%%%","path":"/a"}})"), QStringLiteral("Base64")},
        {"a rule bookmark without padding", R"({"id":"A1","folderBookmark":"AAE","folderPath":"/a","conditions":[],"action":{"trash":{}}})",
         QStringLiteral("Base64")},
        {"no id", R"({"folderBookmark":"","folderPath":"/a","conditions":[],"action":{"trash":{}}})", QStringLiteral("id")},
        {"no bookmark", R"({"id":"A1","folderPath":"/a","conditions":[],"action":{"trash":{}}})", QStringLiteral("folderBookmark")},
        {"no path", R"({"id":"A1","folderBookmark":"","conditions":[],"action":{"trash":{}}})", QStringLiteral("folderPath")},
        {"conditions of the wrong type", ruleText({}, {}, R"({})"), QStringLiteral("array")},
        {"no action", R"({"id":"A1","folderBookmark":"","folderPath":"/a","conditions":[]})", QStringLiteral("action")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded<FolderRule> rule = read(c.text);
        if (c.failure.isEmpty()) {
            // The error is only evaluated when the assertion fails, as a rule that was read has
            // none to ask for. The assertion also guards the dereference below.
            ASSERT_TRUE(rule.has_value()) << qPrintable(rule.error().description);
            if (c.check)
                c.check(*rule);
        } else {
            ASSERT_FALSE(rule.has_value());
            // Some failures name the key or value in their description and others only in the path
            // to the place, so either may hold the expected part.
            EXPECT_TRUE(rule.error().description.contains(c.failure) || rule.error().codingPathString().contains(c.failure))
                << qPrintable(rule.error().description) << " at " << qPrintable(rule.error().codingPathString());
            if (c.failure == kInvalidKeys) {
                // The contains test above would accept a longer message, so this one is compared
                // in full.
                EXPECT_EQ(rule.error().description, kInvalidKeys);
                EXPECT_EQ(rule.error().kind, DecodingError::Kind::typeMismatch);
            }
        }
    }
    // One unreadable rule makes the list that holds it unreadable.
    EXPECT_FALSE(JsonDecoder::standard().decode<QList<FolderRule>>("[" + ruleText() + "," + ruleText(R"({})") + "]"));
}

TEST(FolderRuleJson, EveryFieldEveryConditionAndEveryActionRoundTrip)
{
    const FolderRule full = fullRule();
    const Decoded<FolderRule> back = read(encodeJson(full));
    ASSERT_TRUE(back.has_value()) << qPrintable(back.error().description);
    EXPECT_EQ(*back, full);
    // The instants are compared once more as plain millisecond counts, so the 123 of the original
    // must still be there.
    EXPECT_EQ(back->pausedSince->toMSecsSinceEpoch(), full.pausedSince->toMSecsSinceEpoch());
    EXPECT_EQ(back->folderBookmark, full.folderBookmark);

    for (const Condition &condition : everyCondition()) {
        // The trace carries the JSON text, so a failure inside the loop tells which condition it
        // was about.
        SCOPED_TRACE(encodeJson(condition).toStdString());
        const Decoded<Condition> read = JsonDecoder::standard().decode<Condition>(encodeJson(condition));
        ASSERT_TRUE(read.has_value()) << qPrintable(read.error().description);
        EXPECT_EQ(*read, condition);
    }
    // Actions are decoded by themselves here, not inside a rule, so an error points to the action
    // alone.
    for (const Action &action : everyAction()) {
        SCOPED_TRACE(encodeJson(action).toStdString());
        const Decoded<Action> read = JsonDecoder::standard().decode<Action>(encodeJson(action));
        ASSERT_TRUE(read.has_value()) << qPrintable(read.error().description);
        EXPECT_EQ(*read, action);
    }
}

TEST(FolderRuleJson, EqualityLooksAtThePayloadOfTheCaseOnly)
{
    Action a = Action::toFolder(Action::Type::moveToFolder, QByteArray("ab"), QStringLiteral("/x"));
    Action b = a;
    // The third byte is a zero. Compared as C strings the two bookmarks would be equal, but they
    // are 2 and 3 bytes long.
    b.bookmark = QByteArray("ab\0", 3);
    EXPECT_NE(a, b) << "bookmarks compare byte for byte";
    Action trash = Action::of(Action::Type::trash);
    Action otherTrash = trash;
    // The trash action has no text in its payload, so a leftover value in that field must not make
    // two such actions differ.
    otherTrash.text = QStringLiteral("left over");
    EXPECT_EQ(trash, otherTrash);
    // Equal numbers and an equal basis are not enough when the case differs; the next line keeps
    // the case and changes only the basis.
    EXPECT_NE(Condition::olderThan(3, FolderRule::DateBasis::added), Condition::newerThan(3, FolderRule::DateBasis::added));
    EXPECT_NE(Condition::olderThan(3, FolderRule::DateBasis::added), Condition::olderThan(3, FolderRule::DateBasis::opened));
}

// The written form as another program reads it.
TEST(FolderRuleJson, WrittenFormReadByJq)
{
    // The skip leaves the test function at once, so nothing below runs on a machine without jq.
    if (!test::hasProgram(QStringLiteral("jq")))
        GTEST_SKIP() << "jq is not installed";
    FolderRule rule = fullRule();
    // An unset date must leave its key out altogether. The filter uses has(), which is also true
    // for a key holding null, so writing null would fail.
    rule.pausedSince.reset();
    rule.action = Action::of(Action::Type::trash);
    // Four bytes do not divide by three, so the Base64 form ends in padding: 01 02 03 give "AQID"
    // and 04 gives "BA==".
    rule.folderBookmark = QByteArray("\x01\x02\x03\x04", 4);
    const QByteArray text = encodeJson(rule);
    // The range for lastRun excludes Unix time, which would be about 1.716e9. Less the 978,307,200
    // seconds from 1970 to 2001 it is 737,692,800, which lies inside. The 17 keys are the 18
    // fields set by fullRule() without pausedSince, so a new key that is written changes this
    // number.
    const QStringList filters{
        QStringLiteral(".action.trash == {}"),
        QStringLiteral("has(\"pausedSince\") | not"),
        QStringLiteral(".lastRun | type == \"number\""),
        QStringLiteral(".lastRun > 7.3e8 and .lastRun < 7.4e8"),
        QStringLiteral(".folderBookmark == \"AQIDBA==\""),
        QStringLiteral(".scope.subfolder._0 == \"Inbox\""),
        QStringLiteral(".conditions[1].olderThan == {\"days\":14,\"basis\":\"added\"}"),
        QStringLiteral("keys | length == 17"),
    };
    for (const QString &filter : filters) {
        // With -e, jq exits with 0 only if its last output is neither false nor null, so the exit
        // code alone carries the filter's answer. The rule's text is passed as input.
        const test::ProcessResult result = test::run(QStringLiteral("jq"), {QStringLiteral("-e"), filter}, 30000, text);
        EXPECT_EQ(result.exitCode, 0) << qPrintable(filter) << "\n" << text.toStdString() << result.err.toStdString();
    }
    // The pieces form an array, so jq compares their order too. The last piece has no payload and
    // is written as a case key with an empty object.
    const QByteArray pattern = encodeJson(Pattern{{Piece::ofText(QStringLiteral("a")), Piece::ofDate(Pattern::DateSource::today, Pattern::DateFormat::longDate),
                                                   Piece::ofCounter(2, Pattern::CounterMode::increment), Piece::ofOriginalName()}});
    const test::ProcessResult result = test::run(
        QStringLiteral("jq"),
        {QStringLiteral("-e"), QStringLiteral(R"(.pieces == [{"text":{"_0":"a"}},{"date":{"_0":"today","_1":"long"}},{"counter":{"digits":2,"mode":"increment"}},{"originalName":{}}])")},
        30000, pattern);
    EXPECT_EQ(result.exitCode, 0) << pattern.toStdString();
}
