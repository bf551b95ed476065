// The assistant's folder-rule tools, run through the dispatcher over a real settings file in a
// temp folder and real folders of the test's own home: the rules stored (read back from the
// file), the matches against what `find` finds, and the pass left for the person.

#include "support/TestSupport.h"

#include "app/AppState.h"
#include "activity/ActivityLog.h"
#include "app/CoworkToolFamilies.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "connector/CoworkApproval.h"
#include "model/MountTable.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "rules/FolderRule.h"
#include "rules/FolderRulesService.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QWidget>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// The typed parameters let a bare {} at a call mean an empty object or an empty list, so array({})
// is a list with no elements rather than a null value.
CoworkValue object(CoworkValue::Object members) { return CoworkValue(std::move(members)); }
CoworkValue array(CoworkValue::Array elements) { return CoworkValue(std::move(elements)); }

// Builds one rule condition. Without a date the member is left out altogether, so the tool meets a
// condition that has no date rather than one whose date is null.
CoworkValue condition(const char *type, CoworkValue value, const char *date = nullptr)
{
    CoworkValue::Object members{{QStringLiteral("type"), type}, {QStringLiteral("value"), std::move(value)}};
    if (date)
        members.insert(QStringLiteral("date"), date);
    return object(members);
}

// Makes the parent folders, then lets touch create the file with a modification time that many
// days back, counted from now. The ASSERT leaves this helper alone: the calling test goes on after
// a failed touch, with the failure recorded.
void touchAged(const QString &path, int days)
{
    QDir().mkpath(platform::deletingLastPathComponent(path));
    ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("%1 days ago").arg(days), path}).exitCode, 0);
}

// Each test gets its own settings file, rules service, tool handlers and presenter. Those are
// process-wide, so SetUp puts them in place and TearDown takes them away again, in an order that
// keeps the shared pointers valid while something may still use them.
class CoworkRuleToolsTest : public ::testing::Test
{
protected:
    QTemporaryDir settings;
    // Owned here, while the shared slot is given a plain pointer to it. The slot has to be cleared
    // before this is reset, or it would point at a destroyed store.
    std::unique_ptr<platform::FileDefaultsStore> defaults;
    TempTree tree;
    // Every prompt the presenter is given, in order. An empty list at the end of a test shows that
    // the person was not asked anything.
    QList<CoworkPrompt> asked;
    // Read when a prompt comes up, not when the presenter is set, so a test can change it between
    // two calls. It starts as a no.
    bool allow = false;

    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        defaults = std::make_unique<platform::FileDefaultsStore>(settings.filePath(QStringLiteral("settings.json")));
        platform::DefaultsStore::setShared(defaults.get());
        // Comes after the new store is shared, so that the rules service used by this test starts
        // over with this store and not with rules held from an earlier one.
        FolderRulesService::resetSharedForTesting();
        // Answers inside the call, before it returns, so a tool that asks does not wait for a
        // person or for a time limit.
        CoworkApproval::setPresenter([this](const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> give) -> QObject * {
            asked.append(prompt);
            give(CoworkPromptAnswer{allow, false});
            return new QObject;
        });
        // Handlers are registered for the whole process; clearing them first means the ones under
        // test are exactly those installed on the next line.
        CoworkTools::uninstallAllForTesting();
        installCoworkTools();
    }
    void TearDown() override
    {
        // The handlers and the presenter go first, since the presenter's lambda holds this
        // fixture. The rules service is reset while the store still exists, then the shared
        // pointer is cleared, and the store itself is destroyed last.
        CoworkTools::uninstallAllForTesting();
        CoworkApproval::setPresenter({});
        FolderRulesService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
        defaults.reset();
    }

    /// The rules as the settings file holds them.
    QList<FolderRule> stored()
    {
        // Writes out what the store still holds in memory. The second store opened below on the
        // same path then reads the disk, so a rule that reached memory alone would not show up.
        EXPECT_TRUE(defaults->flush());
        platform::FileDefaultsStore file(settings.filePath(QStringLiteral("settings.json")));
        const std::optional<QByteArray> text = file.dataValue(QString::fromLatin1(FolderRulesService::kDefaultsKey));
        QList<FolderRule> rules;
        // A key that was not written gives an empty list, the same as a stored list with no rules
        // in it.
        if (!text)
            return rules;
        for (const QJsonValue &value : QJsonDocument::fromJson(*text).array()) {
            // An entry that does not decode is dropped, so a test comparing the size of this list
            // also checks that the stored entries can be read back as rules.
            if (Decoded<FolderRule> rule = FolderRule::fromJson(value))
                rules.append(*rule);
        }
        return rules;
    }

    // Runs one tool through the dispatcher and hands back its whole reply, error included. The
    // event loop turns while the task is pending; after 30 seconds the failure is recorded under
    // the tool's name, before waitFor collects the result. EXPECT is used because a function that
    // returns a value cannot hold an ASSERT.
    CoworkResponse runTool(const QString &tool, CoworkArguments arguments = {})
    {
        QCoro::Task<CoworkResponse> running = CoworkTools::run(CoworkRequest{QStringLiteral("r"), tool, std::move(arguments)}, CoworkCall{});
        EXPECT_TRUE(waitUntil([&] { return running.isReady(); }, 30000)) << qPrintable(tool);
        return QCoro::waitFor(running);
    }

    // For calls meant to succeed. An error reply fails the test with the tool's own message, and
    // an empty value comes back in place of the result.
    CoworkValue ok(const QString &tool, CoworkArguments arguments = {})
    {
        const CoworkResponse reply = runTool(tool, std::move(arguments));
        EXPECT_TRUE(reply.ok) << qPrintable(tool) << ": " << qPrintable(reply.error.value_or(QString()));
        return reply.result.value_or(CoworkValue());
    }

    // Complete arguments for a rule that adds a tag. The action is valid as it stands, so a
    // refusal comes down to the folder or the conditions a test passes in.
    CoworkArguments tagRule(const QString &folder, CoworkValue conditions, const char *tag = "Old")
    {
        return {{QStringLiteral("folder"), folder},
                {QStringLiteral("conditions"), std::move(conditions)},
                {QStringLiteral("action"), object({{QStringLiteral("type"), "add_tag"}, {QStringLiteral("name"), tag}})}};
    }
};

// Each bad call must be refused with its own sentence and leave nothing stored. After that, the
// same rule written in two ways must be stored once.
TEST_F(CoworkRuleToolsTest, CreatingParsesEverythingBeforeARuleIsAdded)
{
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    const QString other = tree.dir(QStringLiteral("Archive"));
    struct Case {
        const char *label;
        CoworkArguments arguments;
        QString failure;
    };
    // The counterpart of tagRule: folder and condition are valid, so the action is the one thing
    // left to refuse.
    const auto withAction = [&](CoworkValue action) {
        return CoworkArguments{{QStringLiteral("folder"), folder},
                               {QStringLiteral("conditions"), array({condition("extension", "pdf")})},
                               {QStringLiteral("action"), std::move(action)}};
    };
    // The boundaries lie close to valid input. The long subfolder name is 128 characters of
    // U+00E9, two bytes each in UTF-8, so 256 bytes: one more than the 255 a Linux file name can
    // have, although its character count is well below. The rule's own folder is given with a
    // slash at its end, so comparing the two paths as plain text would miss it.
    const QList<Case> cases = {
        {"zero days", tagRule(folder, array({condition("older_than_days", 0)})), QStringLiteral("The older_than_days condition needs a number above zero.")},
        {"negative", tagRule(folder, array({condition("older_than_days", -1)})), QStringLiteral("The older_than_days condition needs a number above zero.")},
        {"soon", tagRule(folder, array({condition("older_than_days", "soon")})), QStringLiteral("The older_than_days condition needs a number above zero.")},
        {"all", tagRule(folder, array({condition("kind", "all")})), QStringLiteral("all is not a kind Wrenfold knows.")},
        {"no type", tagRule(folder, array({object({{QStringLiteral("value"), "x"}})})), QStringLiteral("Each condition needs a type.")},
        {"unknown type", tagRule(folder, array({condition("colour", "red")})), QStringLiteral("colour is not a condition Wrenfold has.")},
        {"empty text", tagRule(folder, array({condition("name_contains", "  ")})), QStringLiteral("The name_contains condition needs a value.")},
        {"no conditions", tagRule(folder, array({})), QStringLiteral("A rule needs at least one condition.")},
        {"no action", {{QStringLiteral("folder"), folder}, {QStringLiteral("conditions"), array({condition("extension", "pdf")})}},
         QStringLiteral("Say what the rule does, in action.")},
        {"dot subfolder", withAction(object({{QStringLiteral("type"), "move_to_subfolder"}, {QStringLiteral("name"), "."}})),
         QStringLiteral("Say the subfolder's name, in name.")},
        {"subfolder with a line feed", withAction(object({{QStringLiteral("type"), "move_to_subfolder"}, {QStringLiteral("name"), "Old\nPDFs"}})),
         QStringLiteral("Say the subfolder's name, in name.")},
        {"subfolder of 256 bytes", withAction(object({{QStringLiteral("type"), "move_to_subfolder"}, {QStringLiteral("name"), CoworkValue(QString(128, QChar(0xE9)))}})),
         QStringLiteral("Say the subfolder's name, in name.")},
        {"own folder", withAction(object({{QStringLiteral("type"), "move_to_folder"}, {QStringLiteral("path"), folder + QStringLiteral("/")}})),
         QStringLiteral("A rule cannot send files to its own folder.")},
        {"no tag", withAction(object({{QStringLiteral("type"), "add_tag"}})), QStringLiteral("Say the tag, in name.")},
        {"rename", withAction(object({{QStringLiteral("type"), "rename"}})), QStringLiteral("rename is not an action a rule can take from here.")},
        {"outside", {{QStringLiteral("folder"), "/etc"}, {QStringLiteral("conditions"), array({condition("extension", "pdf")})},
                     {QStringLiteral("action"), object({{QStringLiteral("type"), "trash"}})}},
         QStringLiteral("etc is outside the person’s home folder and drives, so Wrenfold will not change it.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The error is an optional, and an empty one is unequal to any text, so a call that
        // wrongly succeeds fails here too.
        EXPECT_EQ(runTool(QStringLiteral("create_rule"), c.arguments).error, c.failure);
    }
    // Checked once for the whole list: had one of the refused calls stored its rule before finding
    // the mistake, it would still be in the file.
    EXPECT_TRUE(stored().isEmpty());

    // "30" and 30 are one condition: the second call finds the first rule.
    const CoworkValue first = ok(QStringLiteral("create_rule"), tagRule(folder, array({condition("older_than_days", "30", "modified"), condition("kind", "IMAGES")})));
    EXPECT_EQ(*first.member(QStringLiteral("created")), CoworkValue(true));
    EXPECT_EQ(*first.member(QStringLiteral("note")), CoworkValue("It asks the person with a preview the first time it applies."));
    // The number 30 and the lower-case kind, where the first call had the text "30" and IMAGES.
    // Both calls come to the same conditions, so this one answers with the first rule's id and
    // created as false.
    const CoworkValue second = ok(QStringLiteral("create_rule"), tagRule(folder, array({condition("older_than_days", 30, "modified"), condition("kind", "images")})));
    EXPECT_EQ(*second.member(QStringLiteral("created")), CoworkValue(false));
    EXPECT_EQ(*second.member(QStringLiteral("id")), *first.member(QStringLiteral("id")));
    // The note tells of a first run with a preview, so it comes with a newly made rule and not
    // with one that was found.
    EXPECT_FALSE(second.member(QStringLiteral("note")));
    ok(QStringLiteral("create_rule"), withAction(object({{QStringLiteral("type"), "move_to_folder"}, {QStringLiteral("path"), other}})));

    const QList<FolderRule> rules = stored();
    // Three successful calls, two rules: the repeated one added nothing. ASSERT, because the lines
    // below index into the list.
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules.first().id, first.member(QStringLiteral("id"))->string());
    EXPECT_EQ(rules.first().folderPath, folder);
    EXPECT_TRUE(rules.first().askBeforeRunning);
    EXPECT_TRUE(rules.first().enabled);
    // The conditions are stored in the order they were given, with the text "30" kept as the
    // number 30 and IMAGES as the images kind.
    EXPECT_EQ(rules.first().conditions, (QList<FolderRule::Condition>{FolderRule::Condition::olderThan(30, FolderRule::DateBasis::modified),
                                                                       FolderRule::Condition::ofKind(KindFilter::images)}));
    EXPECT_EQ(rules.at(1).action.type, FolderRule::Action::Type::moveToFolder);
    EXPECT_TRUE(asked.isEmpty()) << "no sensitive place: the first pass asks instead";
}

// Unlike an ordinary rule, one that moves files into the autostart folder is asked about when it
// is created, not just when it first runs.
TEST_F(CoworkRuleToolsTest, ARuleSendingFilesIntoASensitivePlaceIsAskedAbout)
{
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    const QString autostart = platform::homeFolderPath() + QStringLiteral("/.config/autostart");
    QDir().mkpath(autostart);
    const CoworkArguments arguments{{QStringLiteral("folder"), folder},
                                    {QStringLiteral("conditions"), array({condition("extension", "desktop")})},
                                    {QStringLiteral("action"), object({{QStringLiteral("type"), "move_to_folder"}, {QStringLiteral("path"), autostart}})}};
    allow = false;
    EXPECT_EQ(runTool(QStringLiteral("create_rule"), arguments).error, CoworkApproval::changeDeclinedText());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().title, QStringLiteral("Add a rule that sends files from “Downloads” to “autostart”?"));
    EXPECT_FALSE(asked.first().dangers.isEmpty());
    // The no has to come before the rule is stored; a rule added first and asked about later would
    // be in the file here.
    EXPECT_TRUE(stored().isEmpty());

    // The very same arguments again, now with a yes: an earlier no does not stand in the way of a
    // later request.
    allow = true;
    EXPECT_EQ(*ok(QStringLiteral("create_rule"), arguments).member(QStringLiteral("created")), CoworkValue(true));
    EXPECT_EQ(stored().size(), 1);
}

// Pausing must reach the settings file, and listing by folder must take in rules that reach down
// into it from above.
TEST_F(CoworkRuleToolsTest, ListingAndPausing)
{
    const QString folder = tree.dir(QStringLiteral("Work"));
    const QString inner = tree.dir(QStringLiteral("Work/deep/er"));
    const QString quiet = tree.dir(QStringLiteral("Quiet"));
    // The two rules differ in reach: the one on Work includes its subfolders, the one on Quiet
    // keeps the default.
    CoworkArguments reaching = tagRule(folder, array({condition("extension", "log")}));
    reaching.insert(QStringLiteral("include_subfolders"), true);
    const QString reachingID = ok(QStringLiteral("create_rule"), reaching).member(QStringLiteral("id"))->string();
    const QString quietID = ok(QStringLiteral("create_rule"), tagRule(quiet, array({condition("extension", "tmp")}))).member(QStringLiteral("id"))->string();

    // The text "true" is refused here, although a number of days may be given as text: only a real
    // boolean switches a rule.
    EXPECT_EQ(runTool(QStringLiteral("set_rule_enabled"), {{QStringLiteral("id"), quietID}, {QStringLiteral("enabled"), "true"}}).error,
              QStringLiteral("Say enabled true or false."));
    EXPECT_EQ(runTool(QStringLiteral("set_rule_enabled"), {{QStringLiteral("id"), "nope"}, {QStringLiteral("enabled"), false}}).error,
              QStringLiteral("There is no rule with that id; list_rules has them."));
    EXPECT_EQ(ok(QStringLiteral("set_rule_enabled"), {{QStringLiteral("id"), quietID}, {QStringLiteral("enabled"), false}}),
              object({{QStringLiteral("id"), quietID}, {QStringLiteral("enabled"), false}}));
    // Rules are stored in the order they were made, so index 1 is the rule on Quiet. Pausing also
    // records since when.
    EXPECT_FALSE(stored().at(1).enabled);
    EXPECT_TRUE(stored().at(1).pausedSince);

    const CoworkValue all = ok(QStringLiteral("list_rules"));
    ASSERT_EQ(all.array().size(), 2) << "paused rules too";
    const CoworkValue::Object record = all.array().first().object();
    EXPECT_EQ(record.value(QStringLiteral("folder")), CoworkValue(folder));
    EXPECT_EQ(record.value(QStringLiteral("times_run")), CoworkValue(0));
    EXPECT_FALSE(record.contains(QStringLiteral("last_run"))) << "it never ran";
    EXPECT_EQ(record.value(QStringLiteral("asks_before_running")), CoworkValue(true));

    // The folder asked about is Work/deep/er, two levels below Work. The rule on Work is listed
    // for it because it includes subfolders; the one on Quiet is not.
    const CoworkValue below = ok(QStringLiteral("list_rules"), {{QStringLiteral("folder"), inner}});
    ASSERT_EQ(below.array().size(), 1);
    EXPECT_EQ(*below.array().first().member(QStringLiteral("id")), CoworkValue(reachingID));

    // No rules: nothing to read; only a paused rule: counted, matching nothing.
    const QString bare = tree.dir(QStringLiteral("Bare"));
    EXPECT_EQ(ok(QStringLiteral("preview_rules"), {{QStringLiteral("folder"), bare}}),
              object({{QStringLiteral("folder"), bare}, {QStringLiteral("rules"), 0}, {QStringLiteral("matches"), array({})}}));
    // The file has the extension the paused rule looks for, so the empty list of matches comes
    // from the pause and not from a folder with nothing in it.
    tree.file(QStringLiteral("Quiet/x.tmp"), "x");
    EXPECT_EQ(ok(QStringLiteral("preview_rules"), {{QStringLiteral("folder"), quiet}}),
              object({{QStringLiteral("folder"), quiet}, {QStringLiteral("rules"), 1}, {QStringLiteral("matches"), array({})}}));
}

// The expected list is worked out by find over the same files, so the rule's idea of age is
// checked against a second program and not against numbers written here.
TEST_F(CoworkRuleToolsTest, APreviewMatchesWhatFindFinds)
{
    const QString folder = tree.dir(QStringLiteral("Inbox"));
    // 29 and 31 lie on either side of the rule's 30 days, and 30 itself is left out. The ages past
    // the limit are 31, 45, 90 and 400.
    const int ages[] = {2, 10, 29, 31, 45, 90, 400};
    for (int age : ages) {
        touchAged(folder + QStringLiteral("/report-%1.pdf").arg(age), age);
        // A photo of each age as well: the old ones meet the age condition but not the extension,
        // so they would appear if one condition were enough.
        touchAged(folder + QStringLiteral("/photo-%1.jpg").arg(age), age);
    }
    ok(QStringLiteral("create_rule"), tagRule(folder, array({condition("extension", "pdf"), condition("older_than_days", 30, "modified")})));
    const CoworkValue preview = ok(QStringLiteral("preview_rules"), {{QStringLiteral("folder"), folder}});
    const CoworkValue::Array matches = preview.member(QStringLiteral("matches"))->array();
    ASSERT_EQ(matches.size(), 1);
    QStringList matched = matches.first().member(QStringLiteral("items"))->strings();
    // Both lists are sorted before they are compared, since find gives its results in no promised
    // order.
    matched.sort();
    // Depth 1 keeps to the folder's own items, as the rule has no subfolders included. The +30
    // takes files whose age in whole days is greater than 30.
    const ProcessResult found = run(QStringLiteral("find"), {folder, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-name"),
                                                             QStringLiteral("*.pdf"), QStringLiteral("-mtime"), QStringLiteral("+30")});
    QStringList expected = QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts);
    expected.sort();
    EXPECT_EQ(matched, expected);
    EXPECT_EQ(*matches.first().member(QStringLiteral("count")), CoworkValue(qint64(expected.size())));
}

TEST_F(CoworkRuleToolsTest, AMatchOfManyItemsNamesTheFirstHundred)
{
    const QString folder = tree.dir(QStringLiteral("Many"));
    // 250 is well past the 100 names a match gives, so the count can be told apart from the length
    // of the list: count must be 250 while items holds 100.
    for (int i = 0; i < 250; ++i)
        tree.file(QStringLiteral("Many/f%1.txt").arg(i), "x");
    ok(QStringLiteral("create_rule"), tagRule(folder, array({condition("extension", "txt")})));
    const CoworkValue preview = ok(QStringLiteral("preview_rules"), {{QStringLiteral("folder"), folder}});
    const CoworkValue match = preview.member(QStringLiteral("matches"))->array().value(0);
    EXPECT_EQ(*match.member(QStringLiteral("count")), CoworkValue(250));
    EXPECT_EQ(match.member(QStringLiteral("items"))->array().size(), 100);
}

// The tool takes the front pane to the folder and leaves a pass pending there; the files stay
// untouched until the person answers. Folders where rules do not run are refused.
TEST_F(CoworkRuleToolsTest, RunningLeavesThePassForThePersonInTheFrontWindow)
{
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    tree.file(QStringLiteral("Downloads/setup.iso"), "x");
    tree.file(QStringLiteral("Downloads/other.iso"), "x");
    const QString share = tree.dir(QStringLiteral("share"));
    ok(QStringLiteral("create_rule"), tagRule(folder, array({condition("extension", "iso")})));

    AppState state(platform::fileUrl(tree.path()));
    QWidget window;
    // A widget has no window handle until its native window exists, and showing it creates that;
    // the registry is given the handle on the next line.
    window.show();
    WindowEntry *entry = WindowRegistry::shared().registerWindow(window.windowHandle(), &state);
    BrowserState *pane = state.activeBrowser();
    // The pane's first listing has to finish, or the later checks of where the pane is could meet
    // a navigation still under way.
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading(); }, 20000));

    // A network mount: refused before the window is touched.
    const QByteArray mountInfo = "28 1 254:0 / / rw - ext4 /dev/vda rw\n41 28 0:41 / " + share.toUtf8() + " rw - nfs4 nas:/export rw\n";
    // The table reads a made-up mountinfo in which the share folder is an nfs4 mount on top of an
    // ext4 root, so nothing has to be mounted for real.
    MountTable table(tree.file(QStringLiteral("mountinfo"), mountInfo));
    MountTable::setShared(&table);
    EXPECT_EQ(runTool(QStringLiteral("run_rules"), {{QStringLiteral("folder"), share}}).error, QStringLiteral("Rules do not run in share."));
    // The table is a local of this test, and the calls below should see the real mounts again.
    MountTable::setShared(nullptr);
    // The refused folder was not opened: the pane is still where the window started.
    EXPECT_EQ(platform::localPathOrEmpty(pane->currentURL()), tree.path());

    const CoworkValue answer = ok(QStringLiteral("run_rules"), {{QStringLiteral("folder"), folder}});
    EXPECT_EQ(platform::localPathOrEmpty(pane->currentURL()), folder) << "the pane went there";
    EXPECT_EQ(*answer.member(QStringLiteral("waiting_for_person")), CoworkValue(true));
    EXPECT_EQ(*answer.member(QStringLiteral("items")), CoworkValue(2));
    // The answer comes while the pass is still waiting, and the next line checks that the file has
    // not been moved or removed meanwhile.
    ASSERT_TRUE(FolderRulesService::shared().pendingPass());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/setup.iso")));
    // The pass is turned down so that it is not still pending when the later calls run.
    FolderRulesService::shared().declinePass(*FolderRulesService::shared().pendingPass());

    // A page of the app's own has no rules, even when the front pane shows it.
    pane->navigate(ActivityLog::activityURL());
    ASSERT_TRUE(waitUntil([&] { return pane->currentURL() == ActivityLog::activityURL(); }, 20000));
    // With no folder given, the tool takes the one the front pane shows, which is why the pane had
    // to arrive at the activity page first.
    EXPECT_EQ(runTool(QStringLiteral("run_rules")).error, QStringLiteral("Rules do not run in Activity."));

    const QString empty = tree.dir(QStringLiteral("Empty"));
    // A folder without rules is no error: the call succeeds, says that nobody is being waited for,
    // and gives the reason in a note.
    const CoworkValue nothing = ok(QStringLiteral("run_rules"), {{QStringLiteral("folder"), empty}});
    EXPECT_EQ(*nothing.member(QStringLiteral("waiting_for_person")), CoworkValue(false));
    EXPECT_EQ(*nothing.member(QStringLiteral("note")), CoworkValue("No rule has anything to do there right now."));
    // The entry was made from the window and the state, both locals of this test, so it has to
    // leave the registry before they are destroyed.
    WindowRegistry::shared().unregister(entry->id());
}

} // namespace
