// The rule editor's draft apart from its widgets: how it starts, when it is complete and what
// it names as missing, the flags before saving, the scope's texts and menu, and the pattern
// edits, each as a table.

#include "rules/RuleDraft.h"

#include "model/FileItem.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

using namespace wf;

namespace {

using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using Scope = FolderRule::Scope;
using Type = Action::Type;
using Piece = FolderRuleRenamePattern::Piece;

FileItem entry(const QString &name, bool directory = false)
{
    FileItem item;
    item.name = name;
    item.isDirectory = directory;
    return item;
}

} // namespace

TEST(RuleDraft, StartsFromTheExistingRuleThePrefillOrNothing)
{
    test::TempTree tree;
    const QUrl folder = platform::fileUrl(platform::canonicalPath(tree.dir("Desk")));

    const RuleDraft empty = RuleDraft::make(folder, std::nullopt, std::nullopt);
    EXPECT_TRUE(empty.conditions.isEmpty());
    EXPECT_EQ(empty.draft.action, Action::moveToSubfolder(QString()));
    EXPECT_FALSE(empty.draft.folderBookmark.isEmpty());
    EXPECT_EQ(RuleDraft::missing(empty.editedRule()), QStringLiteral("Add a condition."));

    FolderRule prefill(folder, {Condition::olderThan(30, FolderRule::DateBasis::modified)}, Action::moveToSubfolder("Old"));
    prefill.scope = Scope::of(Scope::Type::includingSubfolders);
    prefill.continueMatching = prefill.notifyWhenDone = prefill.runAtLaunch = true;
    prefill.askBeforeRunning = false;
    prefill.runCount = 9;
    const RuleDraft started = RuleDraft::make(folder, std::nullopt, prefill);
    EXPECT_NE(started.draft.id, prefill.id) << "a new rule";
    EXPECT_EQ(started.editedRule().conditions, prefill.conditions);
    EXPECT_EQ(started.draft.scope, prefill.scope);
    EXPECT_TRUE(started.draft.continueMatching && started.draft.notifyWhenDone && started.draft.runAtLaunch);
    EXPECT_TRUE(started.draft.askBeforeRunning) << "not taken from the prefill";
    EXPECT_EQ(started.draft.runCount, 0);

    FolderRule existing = prefill;
    existing.conditions << Condition::ofText(Condition::Type::fileExtension, "pdf");
    existing.enabled = false;
    existing.nextCounter = 41;
    RuleDraft edited = RuleDraft::make(folder, existing, prefill);
    EXPECT_EQ(edited.editedRule(), existing) << "every field passes through";
    ASSERT_EQ(edited.conditions.size(), 2);
    EXPECT_NE(edited.conditions[0].id, edited.conditions[1].id);

    // Removing keeps the others in order; a gone entry reads images and drops writes.
    const QUuid first = edited.conditions[0].id;
    const QUuid added = edited.addCondition(Condition::ofKind(KindFilter::audio));
    edited.removeCondition(first);
    ASSERT_EQ(edited.conditions.size(), 2);
    EXPECT_EQ(edited.conditions[0].condition, existing.conditions[1]);
    EXPECT_EQ(edited.conditions[1].id, added);
    EXPECT_EQ(edited.condition(first), Condition::ofKind(KindFilter::images));
    edited.setCondition(first, Condition::ofKind(KindFilter::code));
    EXPECT_EQ(edited.conditions.size(), 2);
    edited.setCondition(added, Condition::ofKind(KindFilter::code));
    EXPECT_EQ(edited.conditions[1].condition, Condition::ofKind(KindFilter::code));
}

TEST(RuleDraft, CompleteAndTheFirstThingMissing)
{
    test::TempTree tree;
    const QUrl folder = platform::fileUrl(platform::canonicalPath(tree.dir("Desk")));
    const Condition pdf = Condition::ofText(Condition::Type::fileExtension, "pdf");
    FolderRuleRenamePattern blanks;
    blanks.pieces = {Piece::ofText(" "), Piece::ofText("\t")};
    FolderRuleRenamePattern counted;
    counted.pieces = {Piece::ofText(" "), Piece::ofCounter(3, FolderRuleRenamePattern::CounterMode::increment)};

    struct Case {
        const char *name;
        QList<Condition> conditions;
        Action action;
        Scope scope = Scope::of(Scope::Type::folder);
        bool bookmark = true;
        QString missing; // empty: complete
    };
    const QList<Case> cases = {
        {"no condition", {}, Action::of(Type::trash), {}, true, "Add a condition."},
        {"kind all is filled", {Condition::ofKind(KindFilter::all)}, Action::of(Type::trash), {}, true, ""},
        {"extension of dots", {Condition::ofText(Condition::Type::fileExtension, "..")}, Action::of(Type::trash), {}, true,
         "Fill in every condition."},
        {"extension typed upper case with a dot", {Condition::ofText(Condition::Type::fileExtension, ".PDF")},
         Action::of(Type::trash), {}, true, ""},
        {"0 days", {Condition::olderThan(0, FolderRule::DateBasis::added)}, Action::of(Type::trash), {}, true,
         "Fill in every condition."},
        {"0 megabytes", {Condition::largerThan(0)}, Action::of(Type::trash), {}, true, "Fill in every condition."},
        {"name of spaces", {Condition::ofText(Condition::Type::nameContains, "  ")}, Action::of(Type::trash), {}, true,
         "Fill in every condition."},
        {"one filled, one not", {pdf, Condition::ofText(Condition::Type::hasTag, "")}, Action::of(Type::trash), {}, true,
         "Fill in every condition."},
        {"subfolder unnamed", {pdf}, Action::moveToSubfolder(""), {}, true, "Name the subfolder."},
        {"subfolder of spaces", {pdf}, Action::moveToSubfolder("   "), {}, true, "Name the subfolder."},
        {"subfolder ..", {pdf}, Action::moveToSubfolder(".."), {}, true, "“.” and “..” can’t be used as names."},
        {"subfolder .", {pdf}, Action::moveToSubfolder("."), {}, true, "“.” and “..” can’t be used as names."},
        {"subfolder a/b", {pdf}, Action::moveToSubfolder("a/b"), {}, true, "Names can’t contain “/”."},
        {"subfolder with NUL", {pdf}, Action::moveToSubfolder(QString("a") + QChar(0)), {}, true, "Names can’t contain “/”."},
        {"subfolder named", {pdf}, Action::moveToSubfolder("Invoices"), {}, true, ""},
        {"folder not chosen", {pdf}, Action::toFolder(Type::moveToFolder, {}, {}), {}, true, "Choose a folder."},
        {"alias not placed", {pdf}, Action::toFolder(Type::makeAlias, {}, {}), {}, true, "Choose a folder."},
        {"app not chosen", {pdf}, Action::openWith({}, {}), {}, true, "Choose an app."},
        {"server not chosen", {pdf}, Action::upload({}, "/in"), {}, true, "Choose a server."},
        {"server without a path", {pdf}, Action::upload("sftp://me@host", {}), {}, true, ""},
        {"rename without pieces", {pdf}, Action::rename({}), {}, true, "Add a piece to the new name."},
        {"rename of blank text", {pdf}, Action::rename(blanks), {}, true, "Add a piece to the new name."},
        {"rename with a counter", {pdf}, Action::rename(counted), {}, true, ""},
        {"scope ..", {pdf}, Action::of(Type::trash), Scope::subfolder(".."), true, "“.” and “..” can’t be used as names."},
        {"scope a/b", {pdf}, Action::of(Type::trash), Scope::subfolder("a/b"), true, "Names can’t contain “/”."},
        {"scope unnamed still saves", {pdf}, Action::of(Type::trash), Scope::subfolder(""), true, ""},
        {"action before scope", {pdf}, Action::moveToSubfolder(""), Scope::subfolder(".."), true, "Name the subfolder."},
        {"no bookmark", {pdf}, Action::of(Type::trash), {}, false, "The folder can’t be found."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FolderRule rule(folder, c.conditions, c.action);
        rule.scope = c.scope;
        if (!c.bookmark)
            rule.folderBookmark.clear();
        EXPECT_EQ(RuleDraft::missing(rule), c.missing);
        EXPECT_EQ(RuleDraft::isComplete(rule), c.missing.isEmpty());
        EXPECT_EQ(RuleDraft::idlePreviewText(rule), c.missing.isEmpty() ? "Today it would touch nothing · the rule will wait"
                                                                        : "Finish the rule to see what it would take");
    }
}

TEST(RuleDraft, FlagsBeforeSaving)
{
    const QString home = QDir::homePath();
    test::TempTree tree;
    const QString desk = platform::canonicalPath(tree.dir("Desk"));
    const QUrl folder = platform::fileUrl(desk);
    const QString deskName = QFileInfo(desk).fileName();
    const auto moveTo = [](const QString &path) { return Action::toFolder(Type::moveToFolder, "bookmark", path); };
    const Condition all = Condition::ofKind(KindFilter::all);
    const Condition pdf = Condition::ofText(Condition::Type::fileExtension, "pdf");
    const QString everything = QStringLiteral("Every item in “%1” meets this rule today. Check the conditions before you save it.").arg(deskName);

    struct Case {
        const char *name;
        QList<Condition> conditions;
        Action action;
        QStringList sentences;
        bool asks;
    };
    ASSERT_TRUE(desk.startsWith(home + '/')) << "the sandbox home holds the tree";
    const QList<Case> cases = {
        {"kind all alone", {all}, Action::of(Type::trash), {everything}, true},
        {"kind all twice", {all, all}, Action::of(Type::trash), {everything}, true},
        {"kind all and more", {all, pdf}, Action::of(Type::trash), {}, false},
        {"into the folder's own subfolder", {pdf}, moveTo(desk + "/Invoices"), {}, false},
        {"into the folder itself", {pdf}, moveTo(desk), {}, false},
        {"into a folder that shares the name's start", {pdf}, moveTo(desk + "2"),
         {QStringLiteral("Matching files will leave “%1” for %2.").arg(deskName, RuleDraft::tildePath(desk + "2", home))}, false},
        {"into ~/Documents/X", {pdf}, moveTo(home + "/Documents/X"),
         {QStringLiteral("Matching files will leave “%1” for ~/Documents/X.").arg(deskName)}, false},
        {"into /mnt/x", {pdf}, moveTo("/mnt/x"), {QStringLiteral("Matching files will leave “%1” for /mnt/x.").arg(deskName)}, true},
        {"into ~/.config/x", {pdf}, moveTo(home + "/.config/x"),
         {QStringLiteral("Matching files will leave “%1” for ~/.config/x.").arg(deskName)}, true},
        {"a copy is no flag", {pdf}, Action::toFolder(Type::copyToFolder, "bookmark", "/mnt/x"), {}, false},
        {"both", {all}, moveTo("/mnt/x"), {everything, QStringLiteral("Matching files will leave “%1” for /mnt/x.").arg(deskName)}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FolderRule rule(folder, c.conditions, c.action);
        const RuleDraft::Flags flags = RuleDraft::flags(rule, folder, home);
        EXPECT_EQ(flags.sentences, c.sentences);
        EXPECT_EQ(flags.asks, c.asks);
    }
}

TEST(RuleDraft, ScopeTextsAndMenu)
{
    EXPECT_EQ(RuleDraft::scopeChipText(Scope::of(Scope::Type::folder), "Desk"), "Desk");
    EXPECT_EQ(RuleDraft::scopeChipText(Scope::of(Scope::Type::includingSubfolders), "Desk"), "Desk and its subfolders");
    EXPECT_EQ(RuleDraft::scopeChipText(Scope::subfolder("Bills"), "Desk"), "Desk/Bills");
    EXPECT_EQ(RuleDraft::scopeChipText(Scope::subfolder(""), "Desk"), "a subfolder…");

    std::optional<Scope> chosen;
    int opened = 0;
    const auto menu = [&](const Scope &scope) {
        return RuleDraft::scopeMenuEntries(scope, "Desk", [&](const Scope &s) { chosen = s; }, [&] { ++opened; });
    };
    const QList<RuleMenuEntry> entries = menu(Scope::of(Scope::Type::folder));
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0].menuItem().title, "Only in Desk");
    EXPECT_TRUE(entries[0].menuItem().checked);
    EXPECT_EQ(entries[1].menuItem().title, "In Desk and all its subfolders");
    EXPECT_FALSE(entries[1].menuItem().checked);
    EXPECT_EQ(entries[2].menuItem().title, "Only in the subfolder…");
    EXPECT_EQ(entries[3].kind(), RuleMenuEntry::Kind::divider);
    EXPECT_EQ(entries[4].kind(), RuleMenuEntry::Kind::note);
    EXPECT_EQ(entries[4].text(), "Folders your rules move things into are never checked.");

    entries[2].menuItem().action();
    EXPECT_EQ(chosen, Scope::subfolder(""));
    EXPECT_EQ(opened, 1);
    // A name already chosen is kept.
    const QList<RuleMenuEntry> named = menu(Scope::subfolder("Bills"));
    EXPECT_TRUE(named[2].menuItem().checked);
    named[2].menuItem().action();
    EXPECT_EQ(chosen, Scope::subfolder("Bills"));
    named[1].menuItem().action();
    EXPECT_EQ(chosen, Scope::of(Scope::Type::includingSubfolders));
}

TEST(RuleDraft, PatternPiecesAndTheSample)
{
    EXPECT_EQ(RuleDraft::textPieceMaxWidth(0), 40);
    EXPECT_EQ(RuleDraft::textPieceMaxWidth(3), 40);
    EXPECT_EQ(RuleDraft::textPieceMaxWidth(4), 42);
    EXPECT_EQ(RuleDraft::textPieceMaxWidth(10), 87);

    EXPECT_EQ(RuleDraft::extensionText(std::nullopt), ".jpg");
    EXPECT_EQ(RuleDraft::extensionText(entry("scan.PDF")), ".PDF");
    EXPECT_EQ(RuleDraft::extensionText(entry("README")), "");
    EXPECT_EQ(RuleDraft::extensionText(entry(".profile")), "");

    EXPECT_EQ(RuleDraft::renameSample({entry("b.png")}, {entry("Sub", true), entry("a.jpg")})->name, "b.png");
    EXPECT_EQ(RuleDraft::renameSample({}, {entry("Sub", true), entry("a.jpg")})->name, "a.jpg");
    EXPECT_FALSE(RuleDraft::renameSample({}, {entry("Sub", true)}));

    using Added = RuleDraft::AddedPiece;
    EXPECT_EQ(RuleDraft::newPiece(Added::text), Piece::ofText(" "));
    EXPECT_EQ(RuleDraft::newPiece(Added::date), Piece::ofDate(FolderRuleRenamePattern::DateSource::added, FolderRuleRenamePattern::DateFormat::iso));
    EXPECT_EQ(RuleDraft::newPiece(Added::counter), Piece::ofCounter(3, FolderRuleRenamePattern::CounterMode::increment));

    FolderRuleRenamePattern pattern;
    pattern.pieces = {Piece::ofText("a"), Piece::ofOriginalName()};
    EXPECT_FALSE(RuleDraft::hasCounter(pattern));
    pattern.pieces << RuleDraft::newPiece(Added::counter);
    EXPECT_TRUE(RuleDraft::hasCounter(pattern));
    EXPECT_EQ(RuleDraft::removed(pattern, 0).pieces, (QList<Piece>{Piece::ofOriginalName(), pattern.pieces[2]}));
    EXPECT_EQ(RuleDraft::removed(pattern, 7), pattern) << "an index it lacks changes nothing";
    EXPECT_EQ(RuleDraft::replaced(pattern, 5, Piece::ofText("x")), pattern);

    EXPECT_EQ(RuleDraft::pieceName(Piece::ofText("a")), "Text");
    EXPECT_EQ(RuleDraft::pieceName(Piece::ofDate(FolderRuleRenamePattern::DateSource::added, FolderRuleRenamePattern::DateFormat::iso)),
              "Date added, ISO");
    EXPECT_EQ(RuleDraft::pieceName(Piece::ofCounter(3, FolderRuleRenamePattern::CounterMode::lowestFree)), "Number, 3 digits");
    EXPECT_EQ(RuleDraft::pieceName(Piece::ofOriginalName()), "Original name");

    EXPECT_EQ(RuleDraft::actionNote(Type::trash), "Recoverable with Ctrl+Z");
    EXPECT_EQ(RuleDraft::actionNote(Type::makeAlias), "The file stays; a shortcut to it appears there.");
    EXPECT_EQ(RuleDraft::actionNote(Type::moveToSubfolder), "");
}
