// What a rule being written would take from its folder today, and the one condition in the
// way when it takes nothing: judged by the pass's own matcher, over listed records.

#include "rules/RulePreview.h"

#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace wf;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using CT = FolderRule::Condition::Type;
using AT = FolderRule::Action::Type;

namespace {

// A fixed time, handed to the matcher in place of the clock, so the results do not change with the
// day the tests run. Each record is dated one day before it.
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// Builds a listed item in memory: nothing is created under /nowhere, so the tests using it judge
// the listing alone. Fields not set here keep their defaults, and a test that needs a hidden,
// evicted, tagged or linked item sets that field on the copy it gets back.
FileItem record(const QString &name, bool directory = false)
{
    FileItem item;
    item.url = platform::fileUrl(QStringLiteral("/nowhere/") + name);
    item.name = name;
    item.isDirectory = directory;
    item.modifiedDate = kNow.addDays(-1);
    return item;
}

// An empty text gives a condition still unfilled, which the tests use to stand for a rule half
// written.
Condition named(const char *text)
{
    return Condition::ofText(CT::nameContains, QString::fromUtf8(text));
}

// The folder is the one the records lie in, so a move to the subfolder "Archive" has the record
// named "Archive" as its destination. The Trash is the default action because it has no
// destination of its own to leave out.
FolderRule rule(const QList<Condition> &conditions, const Action &action = Action::of(AT::trash))
{
    FolderRule made;
    made.id = QStringLiteral("r");
    made.folderPath = QStringLiteral("/nowhere");
    made.conditions = conditions;
    made.action = action;
    return made;
}

QStringList names(const QList<FileItem> &items)
{
    QStringList out;
    for (const FileItem &item : items)
        out << item.name;
    return out;
}

// Clears the forced availability of the tag action when the scope ends, however the test leaves
// it. The setting is static, so without this it would reach the tests that run later in the same
// process.
struct AvailabilityReset {
    ~AvailabilityReset() { Action::setAvailabilityForTesting(AT::addTag, std::nullopt); }
};

} // namespace

TEST(RulePreview, TakesAndFindsTheConditionInTheWay)
{
    AvailabilityReset reset;
    FileItem hidden = record(QStringLiteral(".report.txt"));
    hidden.isHidden = true;
    FileItem evicted = record(QStringLiteral("report-cloud.txt"));
    evicted.isCloudEvicted = true;
    FileItem tagged = record(QStringLiteral("report-tagged.txt"));
    tagged.tagNames = QStringList{QStringLiteral("Work")};
    FileItem link = record(QStringLiteral("report-link.txt"));
    link.isSymlink = true;
    // The hidden and the evicted item both have "report" in their names, so only their flags can
    // keep them out. "Archive" and "archive" differ in case alone, which shows that the
    // destination is compared with case.
    const QList<FileItem> items{
        record(QStringLiteral("report.txt")),  record(QStringLiteral("report.pdf")), record(QStringLiteral("notes.pdf")),
        record(QStringLiteral("photo.jpg")),   record(QStringLiteral("Archive"), true), record(QStringLiteral("archive"), true),
        hidden, evicted,
    };
    // Three of the four names contain "report". The tagged one already carries "Work" and the link
    // is a symlink, so a rule that adds "Work" is left with report-plain.txt.
    const QList<FileItem> tags{tagged, record(QStringLiteral("report-plain.txt")), link,
                               record(QStringLiteral("other.txt"))};

    // One rule over one listing. The blocker holds the position of the condition in the way,
    // counted from 0, and how many items the rule would take without it; no value means that no
    // hint is expected.
    struct Case {
        const char *what;
        QList<FileItem> items;
        FolderRule rule;
        QStringList taken;
        std::optional<RulePreview::Blocker> blocker;
    };
    // Both variants use the same condition as the plain "report" rule, so the same two files are
    // expected: neither the switch nor the scope may change the preview.
    FolderRule paused = rule({named("report")});
    paused.enabled = false;
    FolderRule scoped = rule({named("report")});
    scoped.scope = FolderRule::Scope::of(FolderRule::Scope::Type::includingSubfolders);
    // A hint needs at least two conditions and one whose removal lets something through. For
    // "plain" and "tagged" with the tag "Work": without "plain" only report-tagged.txt matches,
    // and it has the tag already, so that counts 0; without "tagged" report-plain.txt is left, so
    // the answer is position 1 with count 1. With "notes", "photo" and "zzz", each pair that
    // remains still matches nothing, so there is no hint.
    const QList<Case> cases{
        {"no conditions", items, rule({}), {}, {}},
        {"an unfilled condition", items, rule({named("report"), named("")}), {}, {}},
        {"one condition matching nothing gives no hint", items, rule({named("zzz")}), {}, {}},
        {"hidden and evicted items are never taken", items, rule({named("report")}),
         {"report.txt", "report.pdf"}, {}},
        {"a paused rule still shows what it would take", items, paused, {"report.txt", "report.pdf"}, {}},
        {"the scope is not looked at", items, scoped, {"report.txt", "report.pdf"}, {}},
        // Without "pdf" it takes 1, without "photo" 2: the later, larger count wins.
        {"two that never meet: the larger wins", items, rule({named("pdf"), named("photo")}), {},
         RulePreview::Blocker{1, 2}},
        // "notes" takes 1 and "photo" takes 1: the first on a tie.
        {"two that never meet: the first on a tie", items, rule({named("notes"), named("photo")}), {},
         RulePreview::Blocker{0, 1}},
        {"three where leaving out any still takes nothing", items,
         rule({named("notes"), named("photo"), named("zzz")}), {}, {}},
        {"the destination itself is never taken, one differing in case is", items,
         rule({named("rchive")}, Action::moveToSubfolder(QStringLiteral("Archive"))), {"archive"}, {}},
        {"items already tagged are neither taken nor counted", tags,
         rule({named("report")}, Action::addTag(QStringLiteral("Work"))), {"report-plain.txt"}, {}},
        {"already tagged items are not counted for the hint", tags,
         rule({named("plain"), named("tagged")}, Action::addTag(QStringLiteral("Work"))), {},
         RulePreview::Blocker{1, 1}},
        {"a link is not taken by a tag", tags, rule({named("link")}, Action::addTag(QStringLiteral("Work"))), {}, {}},
        {"a link is taken by the Trash", tags, rule({named("link")}), {"report-link.txt"}, {}},
        {"a subfolder name that is not a child's takes nothing", items,
         rule({named("report")}, Action::moveToSubfolder(QStringLiteral(".."))), {}, {}},
        // Still being typed: no destination to leave out yet, so both folders are taken.
        {"a subfolder not named yet still shows what it would take", items,
         rule({named("rchive")}, Action::moveToSubfolder(QString())), {"Archive", "archive"}, {}},
        {"a subfolder named only blanks is not named yet", tags,
         rule({named("report")}, Action::moveToSubfolder(QStringLiteral("  "))),
         {"report-tagged.txt", "report-plain.txt", "report-link.txt"}, {}},
        {"a nameless subfolder still finds the condition in the way", items,
         rule({named("pdf"), named("photo")}, Action::moveToSubfolder(QString())), {}, RulePreview::Blocker{1, 2}},
    };
    // The trace names the case in a failure message, and the EXPECT checks let the remaining cases
    // run after one fails.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RulePreview::Result result = RulePreview::compute(c.items, c.rule, kNow);
        EXPECT_EQ(names(result.taken), c.taken);
        EXPECT_EQ(result.blocker, c.blocker);
        EXPECT_FALSE(result.cancelled);
    }

    // Set only after the table, whose tag cases need the action to be available. The condition
    // "plain" matches report-plain.txt, so the empty result comes from the action and not from the
    // condition.
    Action::setAvailabilityForTesting(AT::addTag, false);
    const RulePreview::Result unavailable =
        RulePreview::compute(tags, rule({named("plain")}, Action::addTag(QStringLiteral("Work"))), kNow);
    EXPECT_TRUE(unavailable.taken.isEmpty()) << "an action that cannot run here takes nothing";
}

TEST(RulePreview, CandidatesLeaveOutHiddenEvictedAndTheDestination)
{
    FileItem hidden = record(QStringLiteral(".a"));
    hidden.isHidden = true;
    FileItem evicted = record(QStringLiteral("b"));
    evicted.isCloudEvicted = true;
    const QList<FileItem> items{record(QStringLiteral("c")), record(QStringLiteral("Old"), true),
                                record(QStringLiteral("old"), true), hidden, evicted};
    // Counts "c", "Old" and "old". The condition is not applied, or only "c" would count; with
    // "Old" as the destination, "c" and "old" remain.
    EXPECT_EQ(RulePreview::candidateCount(items, rule({named("c")})), 3);
    EXPECT_EQ(RulePreview::candidateCount(items, rule({named("c")}, Action::moveToSubfolder(QStringLiteral("Old")))), 2);
}

TEST(RulePreview, NeedsComputationOnlyWithEveryConditionFilled)
{
    // No conditions, or one left empty among filled ones, means there is nothing to work out, in
    // line with the empty results such rules get in the table above.
    EXPECT_FALSE(RulePreview::needsComputation(rule({})));
    EXPECT_FALSE(RulePreview::needsComputation(rule({named("a"), named("")})));
    EXPECT_TRUE(RulePreview::needsComputation(rule({named("a")})));
}

TEST(RulePreview, ACancelledRunStopsBeforeItsNextItem)
{
    // All 50 names contain "file" and none contains "zzz", so a run left to finish would report
    // the second condition with a count of 50. The missing blocker therefore shows that the search
    // for it stopped too.
    QList<FileItem> items;
    for (int at = 0; at < 50; ++at)
        items << record(QStringLiteral("file %1.txt").arg(at));
    platform::CancelToken token;
    // The matcher looks at the token before each item: cancelled before the run, it tests none.
    token.cancel();
    const RulePreview::Result result = RulePreview::compute(items, rule({named("file"), named("zzz")}), kNow, token);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.taken.isEmpty());
    EXPECT_FALSE(result.blocker);

    // The same token given straight to the matcher: "file" alone would match every item, so an
    // empty list can only come from the cancelling.
    const QList<FolderRulesService::Match> matched =
        FolderRulesService::matches({rule({named("file")})}, items, kNow, true, token);
    EXPECT_TRUE(matched.isEmpty());
}

TEST(RulePreview, TheBlockerSearchReadsEachFileOnce)
{
    // Kept facts answer later calls over the same listing without reading the disk again: a
    // text rewritten between two calls still gives the first answer, and fresh facts the new one.
    test::TempTree tree;
    // Real files, because this condition reads their contents. The items are listed once, before
    // the rewrites, and the same list goes to every call.
    const QList<FileItem> items{*FileItemReader::fromUrl(platform::fileUrl(tree.file("memo.txt", "the budget"))),
                                *FileItemReader::fromUrl(platform::fileUrl(tree.file("todo.txt", "the garden")))};
    const FolderRule byText = rule({Condition::ofText(CT::contentContains, QStringLiteral("budget"))});
    // Taken once and reused, since the kept facts hold for one time only: a clock read anew for
    // each call would make them useless.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    FolderRulesService::MatchFacts facts;
    // Gives the names the rule takes, with the facts to keep or null for none. The matcher returns
    // no entry for a rule that takes nothing, so the list is checked before its first element is
    // used.
    const auto taken = [&](FolderRulesService::MatchFacts *kept) {
        const QList<FolderRulesService::Match> found = FolderRulesService::matches({byText}, items, now, true, {}, kept);
        return found.isEmpty() ? QStringList() : names(found.first().items);
    };
    EXPECT_EQ(taken(&facts), QStringList{"memo.txt"});
    tree.file("memo.txt", "nothing");
    tree.file("todo.txt", "the budget");
    EXPECT_EQ(taken(&facts), QStringList{"memo.txt"});
    EXPECT_EQ(taken(nullptr), QStringList{"todo.txt"});
    // Another time is another question.
    const QList<FolderRulesService::Match> later =
        FolderRulesService::matches({byText}, items, now.addSecs(1), true, {}, &facts);
    // Stops the test here on an empty list, because the next line takes its first element.
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(names(later.first().items), QStringList{"todo.txt"});
}
