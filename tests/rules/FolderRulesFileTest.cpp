// Rules files: the document as written (jq as the oracle), the import into real folders of the
// sandbox home, and the file type as the desktop's tools see it.

#include "rules/FolderRulesService.h"

#include "model/JsonCodec.h"
#include "model/MountTable.h"
#include "model/cloud/CloudProvidersService.h"
#include "platform/DefaultsStore.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"
#include "rules/RuleDraft.h"
#include "rules/RulesImport.h"

#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using AT = FolderRule::Action::Type;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using Scope = FolderRule::Scope;
using Document = FolderRulesService::Document;

struct Services {
    Services() : history(defaults), rules(defaults, history) { }
    platform::MemoryDefaultsStore defaults;
    FolderRulesHistory history;
    FolderRulesService rules;
};

FolderRule ruleOf(const QString &folder, const QString &name, const Action &action = Action::of(AT::trash))
{
    return FolderRule(platform::fileUrl(folder), {Condition::ofText(Condition::Type::nameContains, name)}, action);
}

/// A document's text with the rules given as JSON, and any other members.
QByteArray documentText(const QJsonArray &rules, const QJsonObject &others = {{"folderName", "Inbox"}, {"version", 1}})
{
    QJsonObject document = others;
    document.insert(QStringLiteral("rules"), rules);
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

/// jq's answer to `filter` on `data`.
QByteArray jq(const QStringList &arguments, const QByteArray &data)
{
    const ProcessResult result = run(QStringLiteral("jq"), arguments, 30000, data);
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return result.out;
}

} // namespace

TEST(RulesFile, WrittenSortedAndIndentedAndImportedNewForTheFolder)
{
    if (!hasProgram(QStringLiteral("jq")))
        GTEST_SKIP() << "needs jq";
    TempTree tree;
    const QString source = platform::canonicalPath(tree.dir(QStringLiteral("Downloads")));
    const QString receiving = platform::canonicalPath(tree.dir(QStringLiteral("Elsewhere/Inbox")));
    Services s;
    FolderRule paused = ruleOf(source, QStringLiteral(".dmg"));
    paused.enabled = false;
    paused.pausedSince = QDateTime::currentDateTimeUtc();
    paused.askBeforeRunning = false;
    paused.hasRunWithPreview = true;
    paused.continueMatching = true;
    paused.notifyWhenDone = true;
    paused.runAtLaunch = true;
    paused.lastRun = QDateTime::currentDateTimeUtc();
    paused.runCount = 7;
    paused.lastRunItemCount = 2;
    paused.totalItemCount = 30;
    paused.nextCounter = 12;
    FolderRule sub = ruleOf(source, QStringLiteral("“ü”"), Action::moveToSubfolder(QStringLiteral("Old ones")));
    sub.scope = Scope::subfolder(QStringLiteral("Sub"));
    sub.conditions.append(Condition::olderThan(14, FolderRule::DateBasis::added));
    s.rules.add(paused);
    s.rules.add(sub);

    const QByteArray data = Document::of(platform::fileUrl(source), s.rules.rulesIn(platform::fileUrl(source))).fileData();
    EXPECT_EQ(jq({QStringLiteral("-S"), QStringLiteral(".")}, data), data) << "already sorted and indented as jq writes it";
    EXPECT_EQ(jq({QStringLiteral(".version == 1")}, data).trimmed(), QByteArray("true"));
    EXPECT_EQ(jq({QStringLiteral(".rules | length")}, data).trimmed(), QByteArray("2"));
    EXPECT_EQ(jq({QStringLiteral("-r"), QStringLiteral(".folderName")}, data).trimmed(), QByteArray("Downloads"));
    const QByteArray shapes = indentedJsonText(QJsonObject{
        {"b", QJsonArray()}, {"a", QJsonObject()}, {"é", 1.5}, {"c", QJsonArray{1, "x\"\n", QJsonObject{{"z", true}, {"y", QJsonValue::Null}}}}});
    EXPECT_EQ(jq({QStringLiteral("-S"), QStringLiteral(".")}, shapes), shapes) << "empty, nested and escaped values too";
    const QByteArray one = Document::of(platform::fileUrl(source), {sub}).fileData();
    EXPECT_EQ(jq({QStringLiteral(".rules | length")}, one).trimmed(), QByteArray("1")) << "a file of one rule";

    // Into another folder: the file's folders, ids, states and statistics play no part.
    const std::expected<FolderRulesService::ImportResult, QString> imported = s.rules.importRules(data, platform::fileUrl(receiving));
    ASSERT_TRUE(imported) << imported.error().toStdString();
    EXPECT_EQ(imported->unreadable, 0);
    ASSERT_EQ(imported->added.size(), 2);
    EXPECT_EQ(s.rules.rulesIn(platform::fileUrl(receiving)), imported->added) << "stored, in file order";
    for (const auto &[added, from] : {std::pair(imported->added.at(0), paused), std::pair(imported->added.at(1), sub)}) {
        EXPECT_NE(added.id, from.id);
        EXPECT_EQ(added.folderPath, receiving);
        EXPECT_EQ(FolderRule::resolvedURL(added.folderBookmark, QString()), platform::fileUrl(receiving));
        EXPECT_EQ(added.conditions, from.conditions);
        EXPECT_EQ(added.action, from.action);
        EXPECT_EQ(added.scope, from.scope);
        EXPECT_TRUE(added.enabled);
        EXPECT_FALSE(added.pausedSince);
        EXPECT_TRUE(added.askBeforeRunning);
        EXPECT_FALSE(added.hasRunWithPreview);
        EXPECT_EQ(added.continueMatching, from.continueMatching);
        EXPECT_EQ(added.notifyWhenDone, from.notifyWhenDone);
        EXPECT_EQ(added.runAtLaunch, from.runAtLaunch);
        EXPECT_FALSE(added.lastRun);
        EXPECT_EQ(added.runCount, 0);
        EXPECT_EQ(added.lastRunItemCount, 0);
        EXPECT_EQ(added.totalItemCount, 0);
        EXPECT_EQ(added.nextCounter, 1);
    }
    EXPECT_EQ(s.rules.rulesIn(platform::fileUrl(source)).size(), 2) << "the source folder keeps its own";

    // Again: everything is there already.
    const auto again = s.rules.importRules(data, platform::fileUrl(receiving));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->added.isEmpty());
    EXPECT_EQ(s.rules.rules().size(), 4);
}

TEST(RulesFile, WhatIsSkippedCountedOrRefused)
{
    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("Inbox")));
    const QString share = platform::canonicalPath(tree.dir(QStringLiteral("Share")));
    const QString cloud = platform::canonicalPath(tree.dir(QStringLiteral("Cloud")));
    MountTable table(tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                            "40 28 0:40 / " + share.toUtf8() + " rw - cifs //nas/share rw\n"));
    MountTable::setShared(&table);
    CloudProvidersService::replaceProviderRoots({cloud});
    const auto restore = qScopeGuard([] {
        MountTable::setShared(nullptr);
        CloudProvidersService::replaceProviderRoots({});
    });
    const QJsonObject first = ruleOf(QStringLiteral("/elsewhere"), QStringLiteral("a")).toJson();
    const QJsonObject third = ruleOf(QStringLiteral("/elsewhere"), QStringLiteral("c")).toJson();
    QJsonObject later = ruleOf(QStringLiteral("/elsewhere"), QStringLiteral("b")).toJson();
    later.insert(QStringLiteral("action"), QJsonObject{{"importToCloud", QJsonObject()}});
    const auto withScope = [](QJsonObject rule, const QString &name) {
        rule.insert(QStringLiteral("scope"), QJsonObject{{"subfolder", QJsonObject{{"_0", name}}}});
        return rule;
    };
    const auto movingInto = [](QJsonObject rule, const QString &name) {
        rule.insert(QStringLiteral("action"), QJsonObject{{"moveToSubfolder", QJsonObject{{"_0", name}}}});
        return rule;
    };
    // Valid JSON padded with blanks to exactly the most the import reads.
    const auto paddedTo = [](QByteArray text, qsizetype size) {
        text.append(QByteArray(size - text.size(), ' '));
        return text;
    };
    const QString tooLarge = QStringLiteral("This rules file is too large.");
    const QString notHere = QStringLiteral("Rules can only be added to folders on this computer.");

    struct Case {
        const char *name;
        QByteArray data;
        QUrl folder;
        std::optional<QString> refused; ///< the text shown; none: read
        qsizetype added = 0;
        int unreadable = 0;
    };
    const QUrl inbox = platform::fileUrl(folder);
    const Case cases[] = {
        {"version 2 reads like 1", documentText({first}, {{"folderName", "x"}, {"version", 2}}), inbox, {}, 1},
        {"other members are ignored", documentText({first}, {{"folderName", "x"}, {"version", 1}, {"exportedBy", "someone"}}), inbox, {}, 1},
        {"a rule equivalent to one earlier in the file", documentText({first, third, first}), inbox, {}, 2},
        {"a rule of a later version among others", documentText({first, later, third}), inbox, {}, 2, 1},
        {"a subfolder \"..\"", documentText({withScope(first, QStringLiteral(".."))}), inbox, {}, 0, 1},
        {"a subfolder \"a/b\"", documentText({withScope(first, QStringLiteral("a/b"))}), inbox, {}, 0, 1},
        {"a move into \"..\"", documentText({movingInto(first, QStringLiteral(".."))}), inbox, {}, 0, 1},
        {"a move into a name with NUL", documentText({movingInto(first, QStringLiteral("a") + QChar(0) + QStringLiteral("b")), third}), inbox,
         {}, 1, 1},
        {"a plain subfolder and move", documentText({movingInto(withScope(first, QStringLiteral("Sub")), QStringLiteral("Old"))}), inbox, {}, 1},
        {"no folder name", documentText({first}, {{"version", 1}}), inbox, QStringLiteral("No value associated with key \"folderName\".")},
        {"no version", documentText({first}, {{"folderName", "x"}}), inbox, QStringLiteral("No value associated with key \"version\".")},
        {"no rules", R"({"version":1,"folderName":"x"})", inbox, QStringLiteral("No value associated with key \"rules\".")},
        {"rules that are no list", R"({"version":1,"folderName":"x","rules":{}})", inbox,
         QStringLiteral("Expected array but found object instead.")},
        {"a list, not a document", "[]", inbox, QStringLiteral("Expected object but found array instead.")},
        {"not JSON", "version=1", inbox, QStringLiteral("The given data was not valid JSON: illegal number.")},
        {"exactly the most the import reads", paddedTo(documentText({first}), FolderRulesService::kMostRulesFileBytes), inbox, {}, 1},
        {"one byte more", paddedTo(documentText({first}), FolderRulesService::kMostRulesFileBytes + 1), inbox, tooLarge},
        {"9 MiB", paddedTo(documentText({first}), 9 * 1024 * 1024), inbox, tooLarge},
        {"into the Activity page", documentText({first}), platform::fileUrl(QStringLiteral("/__wrenfold__/Activity")), notHere},
        {"into a network share", documentText({first}), platform::fileUrl(share), notHere},
        {"into a cloud folder", documentText({first}), platform::fileUrl(cloud), notHere},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Services s;
        const std::expected<FolderRulesService::ImportResult, QString> imported = s.rules.importRules(c.data, c.folder);
        if (c.refused) {
            ASSERT_FALSE(imported);
            EXPECT_EQ(imported.error(), *c.refused);
            EXPECT_TRUE(s.rules.rules().isEmpty()) << "nothing added";
            EXPECT_FALSE(s.defaults.contains(QLatin1StringView(FolderRulesService::kDefaultsKey)));
            continue;
        }
        ASSERT_TRUE(imported) << imported.error().toStdString();
        EXPECT_EQ(imported->added.size(), c.added);
        EXPECT_EQ(imported->unreadable, c.unreadable);
        EXPECT_EQ(s.rules.rules(), imported->added);
    }
}

TEST(RulesFile, TheDesktopKnowsTheTypeByName)
{
    EXPECT_EQ(FolderRulesService::rulesFileMimeType(), QStringLiteral("application/x-wrenfold-rules"));
    EXPECT_EQ(FolderRulesService::rulesFileSuffix(), QStringLiteral("wfrules"));
    for (const char *program : {"update-mime-database", "update-desktop-database", "xdg-mime", "gio", "desktop-file-validate"}) {
        if (!hasProgram(QString::fromLatin1(program)))
            GTEST_SKIP() << "needs " << program << " (shared-mime-info, desktop-file-utils, xdg-utils, glib)";
    }
    // Installed as the build installs them, into a data folder of the sandbox's own that the
    // tools are given as theirs (the test process's database stays as it was).
    TempTree dataHome;
    const QString data = dataHome.path();
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/mime/packages")));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
    const QString package = data + QStringLiteral("/mime/packages/com.fenwickery.wrenfold-rules.xml");
    const QString desktopFile = data + QStringLiteral("/applications/com.fenwickery.wrenfold.desktop");
    ASSERT_TRUE(QFile::copy(QStringLiteral(WF_SOURCE_DIR "/data/com.fenwickery.wrenfold-rules.xml"), package));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WF_SOURCE_DIR "/data/com.fenwickery.wrenfold.desktop"), desktopFile));
    const ProcessResult mime = run(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")});
    ASSERT_EQ(mime.exitCode, 0) << mime.err.constData();
    ASSERT_EQ(run(QStringLiteral("update-desktop-database"), {data + QStringLiteral("/applications")}).exitCode, 0);
    const ProcessResult validation = run(QStringLiteral("desktop-file-validate"), {desktopFile});
    EXPECT_EQ(validation.exitCode, 0) << validation.out.constData();
    EXPECT_TRUE(validation.out.isEmpty()) << validation.out.constData();

    TempTree tree;
    // The name decides, whatever the content.
    const QString lower = tree.file(QStringLiteral("rules.wfrules"), "{\"version\":1}");
    const QString upper = tree.file(QStringLiteral("RULES.WFRULES"), "not even JSON");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // xdg-mime asks GIO, which reads the shared MIME database, on such a desktop.
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), data + QStringLiteral(":/usr/local/share:/usr/share"));
    const auto xdgMime = [&](const QStringList &arguments) {
        QProcess query;
        query.setProcessEnvironment(environment);
        query.start(QStringLiteral("xdg-mime"), arguments);
        EXPECT_TRUE(query.waitForFinished(30000));
        return query.readAllStandardOutput().trimmed();
    };
    for (const QString &file : {lower, upper})
        EXPECT_EQ(xdgMime({QStringLiteral("query"), QStringLiteral("filetype"), file}), QByteArray("application/x-wrenfold-rules"))
            << file.toStdString();
    EXPECT_EQ(xdgMime({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/x-wrenfold-rules")}),
              QByteArray("com.fenwickery.wrenfold.desktop"))
        << "the app opens them";
}

} // namespace wf::test

namespace wf::test {

// A file from elsewhere never sends items out of home unasked: its rules that would are held
// back, listed with their full destinations, and added only on the person's yes.
TEST(RulesFile, RulesThatSendFilesOutsideHomeAreAddedOnlyOnYes)
{
    TempTree tree;
    const QString source = platform::canonicalPath(tree.dir(QStringLiteral("Downloads")));
    const QString receiving = platform::canonicalPath(tree.dir(QStringLiteral("Inbox")));
    ASSERT_TRUE(receiving.startsWith(QDir::homePath() + u'/')) << "the sandbox is home";
    // Never made: the rule is only read.
    const QString evil = QStringLiteral("/tmp/wf-rules-%1/wf-rules-evil").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QList<FolderRule> rules{
        ruleOf(source, QStringLiteral(".dmg")),
        ruleOf(source, QStringLiteral(".pdf"), Action::moveToSubfolder(QStringLiteral("PDFs"))),
        ruleOf(source, QStringLiteral(".sh"), Action::toFolder(AT::moveToFolder, {}, evil)),
    };
    const QByteArray data = Document::of(platform::fileUrl(source), rules).fileData();

    struct Case {
        const char *name;
        int answer; ///< the button pressed: 0 "Not Now", 1 "Add Them"
        qsizetype stored;
    };
    const Case cases[] = {{"Not Now", 0, 2}, {"Add Them", 1, 3}};
    for (const Case &c : cases) {
        platform::MemoryDefaultsStore defaults;
        platform::DefaultsStore::setShared(&defaults);
        FolderRulesService::resetSharedForTesting();
        QList<platform::Alert> asked;
        platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
            asked.append(alert);
            return c.answer;
        });
        const auto restore = qScopeGuard([] {
            platform::AlertService::shared().setTestAnswerer({});
            FolderRulesService::resetSharedForTesting();
            platform::DefaultsStore::setShared(nullptr);
        });
        FolderRulesService &service = FolderRulesService::shared();
        const auto imported = service.importRules(data, platform::fileUrl(receiving));
        ASSERT_TRUE(imported) << c.name;
        EXPECT_EQ(imported->added.size(), 2) << c.name << ": the two that stay in the folder, at once";
        ASSERT_EQ(imported->held.size(), 1) << c.name;
        EXPECT_EQ(service.rulesIn(platform::fileUrl(receiving)).size(), 2) << c.name << ": nothing held is added before the answer";

        const qsizetype added = finish(askToAddHeldRules(imported->held, platform::fileUrl(receiving)));
        ASSERT_EQ(asked.size(), 1) << c.name;
        EXPECT_EQ(asked.first().buttons, (QStringList{QStringLiteral("Not Now"), QStringLiteral("Add Them")})) << c.name;
        EXPECT_EQ(asked.first().cancelButton, 0) << c.name << ": Escape and the default add nothing";
        EXPECT_TRUE(asked.first().message.contains(QStringLiteral("→ ") + evil)) << asked.first().message.toStdString();
        EXPECT_FALSE(asked.first().message.contains(QStringLiteral("PDFs"))) << c.name << ": only the rules held back are listed";
        EXPECT_EQ(added, c.stored - 2) << c.name;
        EXPECT_EQ(service.rulesIn(platform::fileUrl(receiving)).size(), c.stored) << c.name;
    }
}

TEST(RulesFile, WhichDestinationsAreOutsideHome)
{
    TempTree tree;
    const QString home = QDir::homePath();
    const QUrl folder = platform::fileUrl(platform::canonicalPath(tree.dir(QStringLiteral("Inbox"))));
    struct Case {
        const char *name;
        Action action;
        std::optional<QString> outside;
    };
    const QString archive = home + QStringLiteral("/Archive/Old");
    const QString appData = platform::dataDir() + QStringLiteral("/Rules");
    // Links inside home: one to a folder out of it (on the same disk where /var/tmp is), one to
    // a place out of it not made yet, one to a folder inside it.
    QTemporaryDir out(QStringLiteral("/var/tmp/wf-rules-out-XXXXXX"));
    ASSERT_TRUE(out.isValid());
    const QString links = platform::canonicalPath(tree.dir(QStringLiteral("links")));
    ASSERT_TRUE(QFile::link(out.path(), links + QStringLiteral("/linkout")));
    ASSERT_TRUE(QFile::link(out.path() + QStringLiteral("/later"), links + QStringLiteral("/dangling")));
    ASSERT_TRUE(QFile::link(platform::canonicalPath(tree.dir(QStringLiteral("Archive"))), links + QStringLiteral("/linkin")));
    const QString linkOut = links + QStringLiteral("/linkout/Moved");
    const QString dangling = links + QStringLiteral("/dangling");
    const QString throughLink = links + QStringLiteral("/linkin/../linkout");
    const Case cases[] = {
        {"a link in home pointing out", Action::toFolder(AT::moveToFolder, {}, linkOut), RuleDraft::tildePath(linkOut, home)},
        {"a link in home to a place out not made yet", Action::toFolder(AT::moveToFolder, {}, dangling), RuleDraft::tildePath(dangling, home)},
        {"a link in home pointing inside it", Action::toFolder(AT::moveToFolder, {}, links + QStringLiteral("/linkin/2026")), std::nullopt},
        {"out by way of a link and ..", Action::toFolder(AT::copyToFolder, {}, throughLink), RuleDraft::tildePath(throughLink, home)},
        {"elsewhere in home", Action::toFolder(AT::moveToFolder, {}, archive), std::nullopt},
        {"a subfolder", Action::moveToSubfolder(QStringLiteral("PDFs")), std::nullopt},
        {"the Trash", Action::of(AT::trash), std::nullopt},
        {"/tmp", Action::toFolder(AT::copyToFolder, {}, QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x")},
        {"an alias into /etc", Action::toFolder(AT::makeAlias, {}, QStringLiteral("/etc/wf")), QStringLiteral("/etc/wf")},
        {"the app's own data", Action::toFolder(AT::moveToFolder, {}, appData), RuleDraft::tildePath(appData, home)},
    };
    for (const Case &c : cases) {
        FolderRule rule(folder, {Condition::ofText(Condition::Type::nameContains, QStringLiteral("x"))}, c.action);
        EXPECT_EQ(FolderRulesService::destinationOutsideHome(rule, folder, home), c.outside) << c.name;
    }
}

} // namespace wf::test
