// The stored rules: equivalence, writes by id, order, pausing, copying and searching, rules this
// version cannot read, and two processes writing the same list.

#include "rules/FolderRulesService.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "rules/BackgroundTidy.h"

#include "support/ChildTest.h"
#include "support/CountingDefaultsStore.h"
#include "support/RecordingIslandNotices.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using CT = FolderRule::Condition::Type;

namespace {

const QString kKey = QLatin1StringView(FolderRulesService::kDefaultsKey);

FolderRule ruleFor(const QString &folder, const QString &word, const Action &action = Action::of(Action::Type::trash))
{
    return FolderRule(platform::fileUrl(folder), {Condition::ofText(CT::nameContains, word)}, action);
}

QJsonArray stored(const platform::DefaultsStore &defaults)
{
    return QJsonDocument::fromJson(defaults.dataValue(kKey).value_or(QByteArray())).array();
}

QStringList ids(const QList<FolderRule> &rules)
{
    QStringList found;
    for (const FolderRule &rule : rules)
        found.append(rule.id);
    return found;
}

QStringList storedIds(const platform::DefaultsStore &defaults)
{
    QStringList found;
    for (const QJsonValue &element : stored(defaults))
        found.append(element.toObject().value(QStringLiteral("id")).toString());
    return found;
}

struct Services {
    explicit Services(platform::DefaultsStore &defaults) : history(defaults), rules(defaults, history) { }
    FolderRulesHistory history;
    FolderRulesService rules;
};

} // namespace

TEST(FolderRulesStore, WritesByIdAndEquivalence)
{
    TempTree tree;
    const QString downloads = tree.dir(QStringLiteral("Downloads"));
    const QString desktop = tree.dir(QStringLiteral("Desktop"));
    CountingDefaultsStore defaults;
    Services s(defaults);
    QSignalSpy changed(&s.rules, &FolderRulesService::rulesChanged);

    const FolderRule first = ruleFor(downloads, QStringLiteral("invoice"));
    s.rules.add(first);
    EXPECT_EQ(ids(s.rules.rules()), QStringList{first.id});
    EXPECT_EQ(s.rules.resolvedPaths().value(first.id), platform::canonicalPath(downloads));

    // The same rule made twice: another id, other flags, the same folder, conditions, action and scope.
    FolderRule twin = ruleFor(downloads, QStringLiteral("invoice"));
    twin.askBeforeRunning = false;
    twin.runCount = 9;
    defaults.written.clear();
    s.rules.add(twin);
    EXPECT_EQ(ids(s.rules.rules()), QStringList{first.id});
    EXPECT_EQ(defaults.writesOf(kKey), 0) << "an equivalent rule is not stored";
    // An action's bookmark counts byte for byte.
    FolderRule otherBookmark = ruleFor(downloads, QStringLiteral("x"), Action::toFolder(Action::Type::moveToFolder, "ab", desktop));
    FolderRule sameLength = ruleFor(downloads, QStringLiteral("x"), Action::toFolder(Action::Type::moveToFolder, "ba", desktop));
    EXPECT_FALSE(FolderRulesService::areEquivalent(otherBookmark, sameLength));

    // A rule for a folder that is not there is kept; it belongs to no folder.
    const FolderRule missing = ruleFor(tree(QStringLiteral("Gone")), QStringLiteral("x"));
    s.rules.add(missing);
    EXPECT_EQ(s.rules.rules().size(), 2);
    EXPECT_FALSE(s.rules.resolvedPaths().contains(missing.id));
    EXPECT_TRUE(s.rules.rulesIn(platform::fileUrl(tree(QStringLiteral("Gone")))).isEmpty());

    // Updating keeps the place; an unknown id writes nothing.
    const FolderRule third = ruleFor(desktop, QStringLiteral("draft"));
    s.rules.add(third);
    FolderRule changedFirst = first;
    changedFirst.notifyWhenDone = true;
    s.rules.update(changedFirst);
    EXPECT_EQ(ids(s.rules.rules()), (QStringList{first.id, missing.id, third.id}));
    EXPECT_TRUE(s.rules.rule(first.id)->notifyWhenDone);
    defaults.written.clear();
    FolderRule stranger = ruleFor(desktop, QStringLiteral("other"));
    s.rules.update(stranger);
    EXPECT_EQ(defaults.writesOf(kKey), 0);

    // Removing an unknown id still saves, and tells the other process.
    int notices = 0;
    BackgroundTidy::observe(BackgroundTidy::Change::rules, [&](bool fromSelf) { notices += fromSelf ? 1 : 0; });
    const auto forget = qScopeGuard([] { BackgroundTidy::resetForTesting(); });
    s.rules.remove(QStringLiteral("no such id"));
    EXPECT_EQ(defaults.writesOf(kKey), 1);
    EXPECT_TRUE(waitUntil([&] { return notices == 1; }));
    s.rules.remove(missing.id);
    EXPECT_EQ(storedIds(defaults), (QStringList{first.id, third.id}));

    // Pausing stamps the date once; resuming clears it.
    s.rules.setRule(first.id, false);
    const std::optional<QDateTime> paused = s.rules.rule(first.id)->pausedSince;
    ASSERT_TRUE(paused);
    defaults.written.clear();
    s.rules.setRule(first.id, false);
    EXPECT_EQ(defaults.writesOf(kKey), 0) << "pausing a paused rule changes nothing";
    EXPECT_EQ(s.rules.rule(first.id)->pausedSince, paused);
    s.rules.setRule(first.id, true);
    EXPECT_FALSE(s.rules.rule(first.id)->pausedSince);
    EXPECT_GT(changed.count(), 0);

    // Another store over the same data reads the same list.
    Services again(defaults);
    EXPECT_EQ(again.rules.rules(), s.rules.rules());
}

TEST(FolderRulesStore, LoadingDropsDuplicatesAndWritesTheListBackOnce)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    const FolderRule a = ruleFor(folder, QStringLiteral("a"));
    FolderRule again = ruleFor(folder, QStringLiteral("a"));
    const FolderRule b = ruleFor(folder, QStringLiteral("b"));
    CountingDefaultsStore defaults;
    defaults.setData(kKey, encodeJson(QList<FolderRule>{a, again, b}));
    defaults.written.clear();
    Services s(defaults);
    EXPECT_EQ(ids(s.rules.rules()), (QStringList{a.id, b.id}));
    EXPECT_EQ(storedIds(defaults), (QStringList{a.id, b.id}));
    EXPECT_EQ(defaults.writesOf(kKey), 1);

    // A reload of the same data changes nothing and tells nothing.
    QSignalSpy changed(&s.rules, &FolderRulesService::rulesChanged);
    s.rules.reloadRules();
    EXPECT_EQ(changed.count(), 0);
    // Data that no longer reads at all leaves the list as it is.
    defaults.setString(kKey, QStringLiteral("broken"));
    s.rules.reloadRules();
    EXPECT_EQ(ids(s.rules.rules()), (QStringList{a.id, b.id}));
}

TEST(FolderRulesStore, OrderPausingCopyingAndSearch)
{
    TempTree tree;
    const QString inbox = tree.dir(QStringLiteral("Inbox"));
    const QString photos = tree.dir(QStringLiteral("Photos"));
    const QString music = tree.dir(QStringLiteral("Music"));
    platform::MemoryDefaultsStore defaults;
    Services s(defaults);
    const FolderRule i1 = ruleFor(inbox, QStringLiteral("one"));
    const FolderRule p1 = ruleFor(photos, QStringLiteral("holiday"));
    const FolderRule i2 = ruleFor(inbox, QStringLiteral("two"));
    const FolderRule m1 = ruleFor(music, QStringLiteral("live"));
    const FolderRule i3 = ruleFor(inbox, QStringLiteral("three"));
    for (const FolderRule &rule : {i1, p1, i2, m1, i3})
        s.rules.add(rule);

    // Inbox's third rule first: the other folders' rules keep their places.
    s.rules.moveRules(platform::fileUrl(inbox + u'/'), {2}, 0);
    EXPECT_EQ(ids(s.rules.rules()), (QStringList{i3.id, p1.id, i1.id, m1.id, i2.id}));
    s.rules.moveRules(platform::fileUrl(inbox), {0}, 3);
    EXPECT_EQ(ids(s.rules.rules()), (QStringList{i1.id, p1.id, i2.id, m1.id, i3.id}));
    EXPECT_EQ(ids(s.rules.rulesIn(QUrl::fromLocalFile(inbox + QStringLiteral("/./")))), (QStringList{i1.id, i2.id, i3.id}));

    s.rules.setRule(i2.id, false);
    const std::optional<QDateTime> pausedEarlier = s.rules.rule(i2.id)->pausedSince;
    s.rules.pauseAll(platform::fileUrl(inbox));
    for (const FolderRule &rule : s.rules.rulesIn(platform::fileUrl(inbox))) {
        EXPECT_FALSE(rule.enabled);
        EXPECT_TRUE(rule.pausedSince);
    }
    EXPECT_EQ(s.rules.rule(i2.id)->pausedSince, pausedEarlier) << "a rule paused already keeps its date";
    EXPECT_TRUE(s.rules.rule(p1.id)->enabled);
    s.rules.resumeAll(platform::fileUrl(inbox));
    EXPECT_TRUE(s.rules.rule(i2.id)->enabled);
    EXPECT_FALSE(s.rules.rule(i2.id)->pausedSince);

    // Copies: a new rule for another local folder; none for a virtual page or a duplicate.
    const std::optional<FolderRule> copy = s.rules.copyRule(i1.id, platform::fileUrl(music));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id, i1.id);
    EXPECT_EQ(copy->folderPath, platform::canonicalPath(music));
    EXPECT_FALSE(s.rules.copyRule(i1.id, platform::fileUrl(music))) << "that rule is there already";
    EXPECT_FALSE(s.rules.copyRule(i1.id, QUrl(QStringLiteral("sftp://host/x"))));
    EXPECT_FALSE(s.rules.copyRule(QStringLiteral("unknown"), platform::fileUrl(music)));

    // Search: by headline, else by folder name; spaces keep everything, grouped by folder.
    const QList<FolderRulesService::SearchGroup> all = s.rules.search(QStringLiteral("   "));
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(0).folderPath, platform::canonicalPath(inbox));
    EXPECT_EQ(all.at(1).folderPath, platform::canonicalPath(photos));
    EXPECT_EQ(all.at(2).folderPath, platform::canonicalPath(music));
    EXPECT_EQ(all.at(2).rules.size(), 2);
    const QList<FolderRulesService::SearchGroup> byName = s.rules.search(QStringLiteral(" HOLI "));
    ASSERT_EQ(byName.size(), 1);
    EXPECT_EQ(ids(byName.first().rules), QStringList{p1.id});
    const QList<FolderRulesService::SearchGroup> byFolder = s.rules.search(QStringLiteral("musi"));
    ASSERT_EQ(byFolder.size(), 1);
    EXPECT_EQ(byFolder.first().rules.size(), 2);
    EXPECT_EQ(s.rules.search(QStringLiteral("one"), platform::fileUrl(photos)).size(), 0);
}

// A rule written by a newer version stays where it is through every write of this one.
TEST(FolderRulesStore, ARuleThatDoesNotReadIsKeptInItsPlace)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    const QString file = tree(QStringLiteral("defaults.json"));
    const FolderRule a = ruleFor(folder, QStringLiteral("a"));
    const FolderRule b = ruleFor(folder, QStringLiteral("b"));
    QJsonObject newer = a.toJson();
    newer.insert(QStringLiteral("id"), QStringLiteral("NEWER"));
    newer.insert(QStringLiteral("action"), QJsonObject{{QStringLiteral("importToCloud"), QJsonObject()}});
    QJsonArray array{a.toJson(), newer, b.toJson()};
    RecordingIslandNotices notices;
    IslandNotices::setShared(&notices);
    {
        platform::FileDefaultsStore defaults(file);
        defaults.setData(kKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
        Services s(defaults);
        EXPECT_EQ(ids(s.rules.rules()), (QStringList{a.id, b.id}));
        EXPECT_EQ(s.rules.unreadableRuleCount(), 1);
        ASSERT_EQ(notices.shown.size(), 1);
        EXPECT_EQ(notices.shown.first().title, QStringLiteral("Some folder rules couldn’t be read"));
        EXPECT_EQ(notices.shown.first().subtitle,
                  QStringLiteral("1 rule was kept as it is. A newer version of Wrenfold may have written it."));
        EXPECT_EQ(notices.shown.first().tone, IslandNotices::Tone::warning);
        EXPECT_EQ(notices.shown.first().autoDismiss, 8.0);
        s.rules.add(ruleFor(folder, QStringLiteral("c")));
        FolderRule changedB = b;
        changedB.runCount = 4;
        s.rules.update(changedB);
        s.rules.reloadRules();
        EXPECT_EQ(notices.shown.size(), 1) << "told once";
        ASSERT_TRUE(defaults.flush());
    }
    IslandNotices::setShared(nullptr);
    if (hasProgram(QStringLiteral("jq"))) {
        const ProcessResult second = run(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral(".values[\"%1\"].data | @base64d | fromjson | .[1]").arg(kKey), file});
        ASSERT_EQ(second.exitCode, 0) << second.err.constData();
        EXPECT_EQ(QJsonDocument::fromJson(second.out).object(), newer) << second.out.constData();
    }
    const QJsonArray after = stored(platform::FileDefaultsStore(file));
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after.at(1).toObject(), newer) << "still between the two rules it stood between";
    EXPECT_EQ(after.at(2).toObject().value(QStringLiteral("runCount")).toInteger(), 4);
}

TEST(FolderRulesStore, AValueThatIsNoListIsKeptAsideOnce)
{
    TempTree tree;
    const QString file = tree(QStringLiteral("defaults.json"));
    RecordingIslandNotices notices;
    IslandNotices::setShared(&notices);
    platform::FileDefaultsStore defaults(file);
    defaults.setString(kKey, QStringLiteral("not a list"));
    {
        Services s(defaults);
        EXPECT_TRUE(s.rules.rules().isEmpty());
        s.rules.add(ruleFor(tree.dir(QStringLiteral("D")), QStringLiteral("x")));
        Services again(defaults);
        EXPECT_EQ(again.rules.rules().size(), 1);
    }
    IslandNotices::setShared(nullptr);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown.first().title, QStringLiteral("Your folder rules couldn’t be read. A copy was kept."));
    EXPECT_EQ(defaults.stringValue(storedRecord::unreadableKey(kKey)), QStringLiteral("not a list"));
}

// The app adds rules while the agent writes one rule's statistics after each pass.
TEST(FolderRulesStore, TwoProcessesKeepEachOthersChanges)
{
    TempTree tree;
    const QString file = tree(QStringLiteral("defaults.json"));
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    qputenv("WF_RULES_FILE", QFile::encodeName(file));
    qputenv("WF_RULES_FOLDER", QFile::encodeName(folder));
    platform::FileDefaultsStore defaults(file);
    Services s(defaults);
    FolderRule counted = ruleFor(folder, QStringLiteral("counted"));
    s.rules.add(counted);
    ASSERT_TRUE(defaults.flush());

    QProcess child;
    startChildTest(child, QStringLiteral("FolderRulesStoreChild.DISABLED_AddFifty"));
    for (int run = 1; run <= 50; ++run) {
        s.rules.reloadRules();
        FolderRule current = s.rules.rule(counted.id).value();
        current.runCount = run;
        current.totalItemCount = run * 3;
        s.rules.update(current);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(defaults.flush());
    ASSERT_TRUE(childTestPassed(child));

    platform::FileDefaultsStore reread(file);
    Services after(reread);
    EXPECT_EQ(after.rules.rules().size(), 51);
    EXPECT_EQ(after.rules.rule(counted.id)->runCount, 50);
    EXPECT_EQ(after.rules.rule(counted.id)->totalItemCount, 150);
}

TEST(FolderRulesStoreChild, DISABLED_AddFifty)
{
    platform::FileDefaultsStore defaults(QFile::decodeName(qgetenv("WF_RULES_FILE")));
    Services s(defaults);
    const QString folder = QFile::decodeName(qgetenv("WF_RULES_FOLDER"));
    for (int i = 0; i < 50; ++i) {
        s.rules.add(ruleFor(folder, QStringLiteral("child %1").arg(i)));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(defaults.flush());
}
