/*
 * Pins down which items a folder rule takes, when its action counts as already applied or
 * available, and how a rule leaves its mark on a file it has handled. Matching runs on items built
 * in memory, so paths under /nowhere need not exist; the other checks read real files from a
 * temporary tree. Each table case goes through the rule service or the rule itself, and the
 * outcome is compared as text or as a flag. Availability overrides and the shared attributes
 * object outlive a single call, so a test that sets them has to put them back before the next one
 * runs.
 */
#include "rules/FileProbe.h"
#include "rules/FolderRule.h"
#include "rules/FolderRulesService.h"

#include "model/FileBookmark.h"
#include "model/FileItem.h"
#include "model/FileItemReader.h"
#include "platform/FileFlags.h"
#include "platform/Paths.h"

#include "model/XattrTestSupport.h"
#include "rules/RulesTestSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace wf;
using wf::test::TempTree;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using CT = FolderRule::Condition::Type;
using AT = FolderRule::Action::Type;

namespace {

// A fixed moment handed to each matches() call, so the tests ask the same question whenever they
// run.
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// Builds an item without touching the disk. Flags and tags not set here keep their defaults; a
// test that needs a hidden, locked or linked item sets that field afterwards.
FileItem record(const QString &name, bool directory = false)
{
    FileItem item;
    item.url = platform::fileUrl(QStringLiteral("/nowhere/") + name);
    item.name = name;
    item.isDirectory = directory;
    return item;
}

// The id is chosen by the caller because it turns up in results: described() prints it, and the
// done mark is "rule." followed by it. The folder is the one record() puts its items in. Enabled
// and continueMatching keep their defaults, and tests change them on the result.
FolderRule rule(const QString &id, const QList<Condition> &conditions, const Action &action)
{
    FolderRule made;
    made.id = id;
    made.folderPath = QStringLiteral("/nowhere");
    made.conditions = conditions;
    made.action = action;
    return made;
}

// Matches anywhere in the name: "Archive" fits "Archive", "Archive 2" and "Archive.zip" alike.
Condition named(const char *text)
{
    return Condition::ofText(CT::nameContains, QString::fromUtf8(text));
}

// "rule id: item names; …" for the matches, in order.
QString described(const QList<FolderRulesService::Match> &matches)
{
    // No matches give an empty string, which is what a case expecting "" relies on. A match
    // without items would still print its id and a colon, so it could not pass for no match.
    QStringList parts;
    for (const FolderRulesService::Match &match : matches) {
        QStringList names;
        for (const FileItem &item : match.items)
            names << item.name;
        parts << match.rule.id + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral("; "));
}

// Withdraws the overrides when the test's scope ends, also when a failed ASSERT returns early.
// Without it, a forced answer would carry over into later tests of the same process.
struct AvailabilityReset {
    ~AvailabilityReset()
    {
        // Goes over all types, so a test may override any of them without listing which.
        for (const AT type : allCases<AT>())
            Action::setAvailabilityForTesting(type, std::nullopt);
        platform::setCanChangeImmutableFlagForTesting(std::nullopt);
    }
};

} // namespace

TEST(FolderRuleMatching, MatcherTable)
{
    TempTree tree;
    const QString destination = tree.dir(QStringLiteral("Backup"));
    const Action copyToBackup = Action::toFolder(AT::copyToFolder, fileBookmark::make(destination).value_or(QByteArray()), destination);
    // This path is named but never created, and the bookmark is empty, so there is no folder to
    // copy to.
    const Action copyToDeleted = Action::toFolder(AT::copyToFolder, {}, tree(QStringLiteral("Deleted")));
    AvailabilityReset reset;
    // Forced, because the real answer for locking depends on whether this process may change the
    // immutable flag.
    Action::setAvailabilityForTesting(AT::lock, false);
    Action::setAvailabilityForTesting(AT::compress, true);

    // The names of both this item and the evicted one contain "report", so the condition alone
    // would take them. Their absence from the expected texts shows that hidden and evicted items
    // are passed over.
    FileItem hidden = record(QStringLiteral(".report"));
    hidden.isHidden = true;
    FileItem evicted = record(QStringLiteral("report-cloud"));
    evicted.isCloudEvicted = true;
    const QList<FileItem> reports{record(QStringLiteral("report-a")), record(QStringLiteral("report-b")), hidden, evicted};

    // Does not continue matching, so it claims its items: with the second rule behind it, the
    // second gets none and is not listed at all.
    FolderRule first = rule(QStringLiteral("first"), {named("report")}, Action::addTag(QStringLiteral("Work")));
    FolderRule continuing = first;
    continuing.id = QStringLiteral("continuing");
    continuing.continueMatching = true;
    FolderRule paused = rule(QStringLiteral("paused"), {named("report")}, Action::of(AT::trash));
    paused.enabled = false;
    // Placed behind a rule that should take nothing, it shows that the items were left free, not
    // merely that the earlier rule is missing from the result.
    const FolderRule second = rule(QStringLiteral("second"), {named("report")}, Action::of(AT::trash));

    // The order of the rules matters, as an earlier one may claim items. The expected text has the
    // form described() gives, with "" for no match.
    struct Case {
        const char *name;
        QList<FolderRule> rules;
        QList<FileItem> items;
        const char *expected;
    };
    // In the subfolder case three names contain "Archive", but the item called exactly that is the
    // destination itself, so "Archive 2" and "Archive.zip" remain. With the conditions "report"
    // and "-b", report-a meets the first alone and only report-b meets both.
    const Case cases[] = {
        {"the first rule keeps its items", {first, second}, reports, "first: report-a, report-b"},
        {"continuing leaves them to later rules", {continuing, second}, reports,
         "continuing: report-a, report-b; second: report-a, report-b"},
        {"a paused rule takes nothing", {paused, second}, reports, "second: report-a, report-b"},
        {"a rule without conditions takes nothing", {rule(QStringLiteral("none"), {}, Action::of(AT::trash)), second}, reports,
         "second: report-a, report-b"},
        {"a copy to a folder that is there", {rule(QStringLiteral("copy"), {named("report")}, copyToBackup)}, reports, "copy: report-a, report-b"},
        {"a copy to a deleted folder takes nothing", {rule(QStringLiteral("copy"), {named("report")}, copyToDeleted), second}, reports,
         "second: report-a, report-b"},
        {"an action not available here takes nothing", {rule(QStringLiteral("lock"), {named("report")}, Action::of(AT::lock)), second}, reports,
         "second: report-a, report-b"},
        {"hidden extensions are not available here", {rule(QStringLiteral("hide"), {named("report")}, Action::of(AT::hideExtension))}, reports, ""},
        {"the subfolder is not moved into itself",
         {rule(QStringLiteral("move"), {named("Archive")}, Action::moveToSubfolder(QStringLiteral("Archive")))},
         {record(QStringLiteral("Archive"), true), record(QStringLiteral("Archive 2"), true), record(QStringLiteral("Archive.zip"))},
         "move: Archive 2, Archive.zip"},
        {"a subfolder named ..", {rule(QStringLiteral("up"), {named("report")}, Action::moveToSubfolder(QStringLiteral(".."))), second}, reports,
         "second: report-a, report-b"},
        {"a subfolder name holding a slash", {rule(QStringLiteral("deep"), {named("report")}, Action::moveToSubfolder(QStringLiteral("a/b")))}, reports, ""},
        {"an empty subfolder name", {rule(QStringLiteral("empty"), {named("report")}, Action::moveToSubfolder(QString()))}, reports, ""},
        {"no item matches", {rule(QStringLiteral("x"), {named("invoice")}, Action::of(AT::trash))}, reports, ""},
        {"all conditions must hold", {rule(QStringLiteral("both"), {named("report"), named("-b")}, Action::of(AT::trash))}, reports, "both: report-b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(described(FolderRulesService::matches(c.rules, c.items, kNow)), QString::fromUtf8(c.expected)) << c.name;
}

// A link carries no done mark and its target lies elsewhere: only moves and the Trash, which
// act on the link itself, take one.
TEST(FolderRuleMatching, LinksAreTakenOnlyByMovesAndTheTrash)
{
    TempTree tree;
    AvailabilityReset reset;
    // Everything is made available, so an action refused below is not refused for being
    // unavailable on this platform.
    for (const AT type : allCases<AT>())
        Action::setAvailabilityForTesting(type, true);
    const QString destination = tree.dir(QStringLiteral("Elsewhere"));
    FileItem link = record(QStringLiteral("link.txt"));
    link.isSymlink = true;
    // An empty list: the link does not have the "Work" tag that addTag would give it.
    link.tagNames = QStringList();
    for (const AT type : allCases<AT>()) {
        // The bare type lacks what some actions need, and an empty subfolder name, for one, is
        // refused for any item. The next steps fill in a name, a folder or a tag, so that the link
        // is what decides.
        Action action = Action::of(type);
        if (type == AT::moveToSubfolder)
            action = Action::moveToSubfolder(QStringLiteral("Old"));
        // The bookmark stays empty, yet moveToFolder is expected to take the link: the path of an
        // existing folder is enough.
        if (action.hasFolderBookmark())
            action = Action::toFolder(type, {}, destination);
        if (type == AT::addTag)
            action.text = QStringLiteral("Work");
        // One rule and one item, so any match at all means the link was taken.
        const bool taken = !FolderRulesService::matches({rule(QStringLiteral("r"), {named("link")}, action)}, {link}, kNow).isEmpty();
        const bool expected = type == AT::moveToSubfolder || type == AT::moveToFolder || type == AT::trash;
        EXPECT_EQ(taken, expected) << rawValue(type).toStdString();
    }
}

TEST(FolderRuleMatching, AlreadyAppliedAndAvailable)
{
    TempTree tree;
    // Three situations on disk: a.txt has a.txt.zip beside it and counts as compressed, music.zip
    // has a folder "music" and counts as extracted, and photos.tar.gz has neither counterpart, so
    // both actions are still open for it.
    const QString zipped = tree.file(QStringLiteral("a.txt"), "x");
    tree.file(QStringLiteral("a.txt.zip"), "PK");
    const QString archive = tree.file(QStringLiteral("photos.tar.gz"), "x");
    const QString extracted = tree.file(QStringLiteral("music.zip"), "x");
    tree.dir(QStringLiteral("music"));
    const auto item = [](const QString &path) { return FileItemReader::fromUrl(platform::fileUrl(path)).value(); };
    FileItem red = record(QStringLiteral("a.txt"));
    red.tagNames = QStringList{QStringLiteral("red")};
    FileItem locked = record(QStringLiteral("a.txt"));
    locked.isLocked = true;

    struct Case {
        const char *name;
        Action action;
        FileItem item;
        bool applied;
    };
    // Applied also covers having nothing to do: extracting a text file or a folder named d.zip, or
    // hiding the extension of "Makefile". Letter case is ignored for tags ("Red" and "red") and
    // for the zip suffix. Moves and the Trash are never applied, and a rename counts only through
    // a done mark, which a.txt lacks.
    const Case cases[] = {
        {"a tag the item has in another case", Action::addTag(QStringLiteral("Red")), red, true},
        {"a tag it lacks", Action::addTag(QStringLiteral("Blue")), red, false},
        {"locked", Action::of(AT::lock), locked, true},
        {"not locked", Action::of(AT::lock), record(QStringLiteral("a.txt")), false},
        {"a zip", Action::of(AT::compress), record(QStringLiteral("b.ZIP")), true},
        {"its archive beside it", Action::of(AT::compress), item(zipped), true},
        {"no archive yet", Action::of(AT::compress), item(archive), false},
        {"not an archive", Action::of(AT::extract), item(zipped), true},
        {"a folder", Action::of(AT::extract), record(QStringLiteral("d.zip"), true), true},
        {"an archive not extracted yet", Action::of(AT::extract), item(archive), false},
        {"an archive whose folder exists", Action::of(AT::extract), item(extracted), true},
        {"a hidden extension", Action::of(AT::hideExtension), [] { FileItem i = record(QStringLiteral("a.txt")); i.hasHiddenExtension = true; return i; }(), true},
        {"no extension to hide", Action::of(AT::hideExtension), record(QStringLiteral("Makefile")), true},
        {"moves are never applied", Action::moveToSubfolder(QStringLiteral("Old")), red, false},
        {"nor the Trash", Action::of(AT::trash), red, false},
        {"a rename without a mark", Action::rename({}), item(zipped), false},
    };
    for (const Case &c : cases) {
        // Conditions are left empty because the question concerns the action and the item alone.
        FolderRule made = rule(QStringLiteral("R1"), {}, c.action);
        EXPECT_EQ(made.isAlreadyApplied(c.item), c.applied) << c.name;
    }

    AvailabilityReset reset;
    // Both answers are forced in turn, so the result is the same whatever rights the test runs
    // with.
    platform::setCanChangeImmutableFlagForTesting(true);
    EXPECT_TRUE(Action::of(AT::lock).isAvailableHere());
    platform::setCanChangeImmutableFlagForTesting(false);
    EXPECT_FALSE(Action::of(AT::lock).isAvailableHere());
    for (const AT type : allCases<AT>()) {
        // The flag override is still false here, so lock has been dealt with above and would not
        // fit the expectation below.
        if (type == AT::lock)
            continue;
        const bool expected = type != AT::hideExtension && type != AT::importToPhotos && type != AT::importToMusic;
        EXPECT_EQ(Action::of(type).isAvailableHere(), expected) << rawValue(type).toStdString();
    }
    // Trash was available in the loop just above, so the override for a type wins over the usual
    // answer.
    Action::setAvailabilityForTesting(AT::trash, false);
    EXPECT_FALSE(Action::of(AT::trash).isAvailableHere());
}

TEST(FolderRuleMatching, DoneMarks)
{
    TempTree tree;
    WF_REQUIRE_USER_XATTRS(tree.path());
    const QString file = tree.file(QStringLiteral("report.pdf"), "x");
    const QUrl url = platform::fileUrl(file);
    const QString attribute = QString::fromLatin1(FileProbe::kDoneAttribute);
    // An upload changes nothing on the local file that could be checked later, so the mark is what
    // tells that it ran.
    FolderRule upload = rule(QStringLiteral("11111111-AAAA"), {named("report")}, Action::upload(QStringLiteral("sftp://h:22/"), QStringLiteral("/")));
    // Read once, before any mark exists. The same item gives false now and true after marking, so
    // the mark is looked up on the file and not in the item.
    const FileItem item = FileItemReader::fromUrl(url).value();
    EXPECT_FALSE(upload.isAlreadyApplied(item));

    ASSERT_TRUE(FileProbe::markDone(url, upload.doneToken()));
    // Checks the raw stored bytes instead of asking doneMarks(), which fixes the format: tokens
    // separated by a line feed, none after the last.
    EXPECT_EQ(test::getfattrHexValue(file, attribute), QByteArray("rule.11111111-AAAA"));
    ASSERT_TRUE(FileProbe::markDone(url, upload.doneToken()));
    EXPECT_EQ(test::getfattrHexValue(file, attribute), QByteArray("rule.11111111-AAAA")) << "marking twice changes nothing";
    ASSERT_TRUE(FileProbe::markDone(url, QStringLiteral("rule.22222222-BBBB")));
    EXPECT_EQ(test::getfattrHexValue(file, attribute), QByteArray("rule.11111111-AAAA\nrule.22222222-BBBB"));
    EXPECT_EQ(FileProbe::doneMarks(url), (QStringList{upload.doneToken(), QStringLiteral("rule.22222222-BBBB")}));
    EXPECT_TRUE(upload.isAlreadyApplied(item));
    // The changed rules keep the id and therefore the token, so the one mark answers for each of
    // these action types.
    for (const AT type : {AT::rename, AT::copyToFolder, AT::makeAlias, AT::openWith, AT::importToPhotos, AT::importToMusic}) {
        FolderRule other = upload;
        other.action = Action::of(type);
        EXPECT_TRUE(other.isAlreadyApplied(item)) << rawValue(type).toStdString();
    }

    // A copy of the rule is a new rule: the first one's mark does not stop it.
    const QString otherFolder = tree.dir(QStringLiteral("Other"));
    const auto copy = upload.copied(platform::fileUrl(otherFolder));
    ASSERT_TRUE(copy.has_value());
    EXPECT_FALSE(copy->isAlreadyApplied(item));

    // A mark never lands on a link, nor through it on its target.
    const QString target = tree.file(QStringLiteral("outside/target.txt"), "x");
    const QString link = tree.symlink(QStringLiteral("link.txt"), target);
    EXPECT_FALSE(FileProbe::markDone(platform::fileUrl(link), upload.doneToken()));
    EXPECT_EQ(test::getfattrHexValue(link, attribute), std::nullopt);
    EXPECT_EQ(test::getfattrHexValue(target, attribute), std::nullopt);
    EXPECT_TRUE(FileProbe::doneMarks(platform::fileUrl(link)).isEmpty());

    // Where the file system keeps no user attributes, the fallback list keeps the mark.
    QFile::remove(FileProbe::fallbackListPath()); // other tests of this process wrote to it
    test::NoUserAttributes none;
    // The shared pointer refers to a local object and has to be reset before the test ends. The
    // checks up to that reset are EXPECTs for this reason: an ASSERT would return early and leave
    // it pointing at a destroyed object.
    platform::ExtendedAttributes::setShared(&none);
    const QString plain = tree.file(QStringLiteral("on-fat.jpg"), "x");
    const QUrl plainUrl = platform::fileUrl(plain);
    EXPECT_TRUE(FileProbe::doneMarks(plainUrl).isEmpty());
    EXPECT_TRUE(FileProbe::markDone(plainUrl, upload.doneToken()));
    EXPECT_TRUE(FileProbe::markDone(plainUrl, upload.doneToken()));
    EXPECT_TRUE(FileProbe::markDone(plainUrl, QStringLiteral("rule.second")));
    EXPECT_EQ(FileProbe::doneMarks(plainUrl), (QStringList{upload.doneToken(), QStringLiteral("rule.second")}));
    // This file still carries two marks in its real attribute, but the shared object hides them,
    // and the fallback list holds entries for on-fat.jpg alone.
    EXPECT_TRUE(FileProbe::doneMarks(platform::fileUrl(file)).isEmpty()) << "another file's identity has no marks there";
    platform::ExtendedAttributes::setShared(nullptr);
    QFile list(FileProbe::fallbackListPath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = list.readAll().split('\n');
    // Three calls with two different tokens leave two lines, as the repeated one adds none.
    // Splitting at the final line feed yields an empty third part.
    EXPECT_EQ(lines.size(), 3) << "two lines and the last line feed";
    EXPECT_TRUE(lines.value(0).contains("\"token\":\"rule.11111111-AAAA\"")) << lines.value(0).toStdString();
    EXPECT_FALSE(test::getfattrHexValue(plain, attribute).has_value());
}
