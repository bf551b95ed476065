// Carrying rule actions out on real folders, with the real operations and an idle transfer
// queue: where items land, what is never replaced, what the marks and the way back say.

#include "rules/FolderRulesService.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "model/FileBookmark.h"
#include "model/FileItemReader.h"
#include "model/locations/ServerStore.h"
#include "operations/TrashJournal.h"
#include "platform/FileFlags.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "operations/RemoteOperations.h"
#include "rules/FileProbe.h"
#include "rules/RuleMediaLibrary.h"

#include "model/XattrTestSupport.h"
#include "operations/IdleQueueServices.h"
#include "support/ChildTest.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace wf::test {
namespace {

using Action = FolderRule::Action;
using AT = FolderRule::Action::Type;
using Condition = FolderRule::Condition;
using Outcome = FolderRulesService::Outcome;
using Pattern = FolderRuleRenamePattern;
using Piece = FolderRuleRenamePattern::Piece;
using Reversal = FolderRulesHistory::Reversal;
using Entry = FolderRulesHistory::Entry;

// The condition asks for a dot in the name, which the files of these tests have. The fixed id
// makes the mark predictable: "rule.RULE-1".
FolderRule ruleFor(const QString &folder, const Action &action)
{
    FolderRule rule(platform::fileUrl(folder), {Condition::ofText(Condition::Type::nameContains, QStringLiteral("."))}, action);
    rule.id = QStringLiteral("RULE-1");
    return rule;
}

// Reads the items from disk as they are at the moment of the call. A path that cannot be read
// fails the test and is left out, so the list may be shorter than the paths.
QList<FileItem> itemsAt(const QStringList &paths)
{
    QList<FileItem> items;
    for (const QString &path : paths) {
        std::optional<FileItem> item = FileItemReader::fromUrl(platform::fileUrl(path));
        EXPECT_TRUE(item.has_value()) << path.toStdString();
        if (item)
            items.append(*item);
    }
    return items;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Puts each entry on one line in the outcome's order, "a.pdf → PDFs", so a whole run compares as
// one list. An entry without a result, as the Trash gives, reads "(none)".
QStringList entryTexts(const Outcome &outcome)
{
    QStringList texts;
    for (const Entry &entry : outcome.entries)
        texts.append(entry.name + QStringLiteral(" → ") + entry.result.value_or(QStringLiteral("(none)")));
    return texts;
}

// Work done in one round can post more, hence several rounds. The number is fixed and nothing is
// awaited, so checks that depend on a result use waitUntil instead.
void nextTurns()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

// Runs a rule to its end on real folders and hands back the outcome. The helpers are public
// because the mount test below calls them on a fixture it makes itself.
class FolderRuleActions : public IdleQueueTest
{
public:
    // Reads the items just before the run, drives the task to its result and drains the pools, so
    // checks on the disk can follow at once. Without an undo manager the run leaves nothing to
    // undo.
    Outcome apply(const FolderRule &rule, const QStringList &paths, const QString &folder, platform::UndoManager *undo = nullptr)
    {
        Outcome outcome = finish(FolderRulesService::apply(rule, itemsAt(paths), platform::fileUrl(folder), nullptr, undo));
        drainPools();
        return outcome;
    }
    /// The same in the background agent's context: nobody is asked, the Trash keeps a journal.
    Outcome applyInAgent(const FolderRule &rule, const QStringList &paths, const QString &folder,
                         std::shared_ptr<TrashJournal> journal = std::make_shared<TrashJournal>())
    {
        // Starts from a copy of the current context and changes two fields. The scope holds until
        // this method returns, and apply() finishes the task before that, so the whole run sees
        // the agent's settings.
        ActivityContext context = ActivityContext::current();
        context.inRulesPass = true;
        context.currentTrashJournal = journal;
        const ActivityContext::Scope scope(context);
        return apply(rule, paths, folder);
    }
    // Asks FileProbe for the marks on the disk, so it checks what was stored and not what the
    // outcome claims.
    bool hasMark(const QString &path, const FolderRule &rule) { return FileProbe::doneMarks(platform::fileUrl(path)).contains(rule.doneToken()); }
};

} // namespace

// Runs a table of moves, each in a numbered folder of its own so that leftovers of one case cannot
// collide with the next. Every case must agree in four places: the entries, the disk, the
// relocations and the reversals.
TEST_F(FolderRuleActions, MovesLandWhereTheyReallyLand)
{
    // Fields left off at the end of a row keep their defaults: no problem reported and no folder
    // made. The number of entries is also the number of items that must have moved.
    struct Case {
        const char *name;
        std::function<void(const QString &folder)> prepare;
        std::function<Action(const QString &folder)> action;
        QStringList items;
        bool inAgent = false;
        QStringList entries;
        QStringList landed;       ///< relative paths that must exist afterwards
        QStringList stayed;       ///< items still in the folder
        bool problem = false;
        const char *made = nullptr; ///< the folder the rule made for the items, which its reversals remove
    };
    // A subfolder action needs only a name, so the folder passed in is ignored. The last case does
    // use it, to build a path outside the folder.
    const auto sub = [](const char *name) { return [name](const QString &) { return Action::moveToSubfolder(QString::fromUtf8(name)); }; };
    // The order counts: the checks after the loop find case3, case5 and case6 by their place in
    // this table, so a new row belongs at the end.
    const Case cases[] = {
        {"into a new subfolder", {}, sub("PDFs"), {"a.pdf", "b.pdf"}, false, {"a.pdf → PDFs", "b.pdf → PDFs"}, {"PDFs/a.pdf", "PDFs/b.pdf"}, {}, false, "PDFs"},
        {"into an existing one", [](const QString &f) { QDir().mkpath(f + "/PDFs"); }, sub("PDFs"), {"a.pdf"}, false, {"a.pdf → PDFs"}, {"PDFs/a.pdf"}, {}},
        {"a collision keeps both when the person chose so", [](const QString &f) {
             // The older photo already has the name, so the arriving one must land as "photo
             // copy.jpg" and both must be there afterwards.
             QDir().mkpath(f + "/Photos");
             QFile g(f + "/Photos/photo.jpg");
             g.open(QIODevice::WriteOnly);
             g.write("older");
             platform::DefaultsStore::shared().setString(CopyCollisionBehavior::settingKey, QStringLiteral("keepBoth"));
         },
         sub("Photos"), {"photo.jpg"}, false, {"photo.jpg → Photos"}, {"Photos/photo copy.jpg", "Photos/photo.jpg"}, {}},
        {"a collision in the agent is skipped", [](const QString &f) { QDir().mkpath(f + "/Photos"); QFile g(f + "/Photos/photo.jpg"); g.open(QIODevice::WriteOnly); },
         sub("Photos"), {"photo.jpg", "other.jpg"}, true, {"other.jpg → Photos"}, {"Photos/other.jpg"}, {"photo.jpg"}},
        {"a link holds the name", [](const QString &f) { QDir().mkpath(f + "/../elsewhere"); QFile::link(f + "/../elsewhere", f + "/PDFs"); },
         sub("PDFs"), {"a.pdf"}, false, {}, {}, {"a.pdf"}, true},
        {"a file holds the name", [](const QString &f) { QFile g(f + "/PDFs"); g.open(QIODevice::WriteOnly); },
         sub("PDFs"), {"a.pdf"}, false, {}, {}, {"a.pdf"}, true},
        {"the destination is gone", {}, [](const QString &f) { return Action::toFolder(AT::moveToFolder, {}, f + "/../gone"); },
         {"a.pdf"}, false, {}, {}, {"a.pdf"}},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The third case sets keepBoth in the settings; without this reset its choice would carry
        // over into the cases after it.
        store.setString(CopyCollisionBehavior::settingKey, QStringLiteral("ask"));
        // Counts up here, once for each case; the item paths below use the same number again.
        const QString folder = tree.dir(QStringLiteral("case%1/folder").arg(++number));
        // Runs before the items are made. A row with {} holds an empty function, and calling that
        // would throw.
        if (c.prepare)
            c.prepare(folder);
        QStringList paths;
        for (const QString &item : c.items)
            paths.append(tree.file(QStringLiteral("case%1/folder/").arg(number) + item, item.toUtf8()));
        const FolderRule rule = ruleFor(folder, c.action(folder));
        const Outcome outcome = c.inAgent ? applyInAgent(rule, paths, folder) : apply(rule, paths, folder);
        EXPECT_EQ(entryTexts(outcome), c.entries);
        for (const QString &landed : c.landed)
            EXPECT_TRUE(platform::existsWithoutFollowingLinks(folder + u'/' + landed)) << landed.toStdString();
        for (const QString &stayed : c.stayed)
            EXPECT_TRUE(QFileInfo::exists(folder + u'/' + stayed)) << stayed.toStdString();
        // A name held by a link or a file is reported as a problem. The collision skipped in the
        // agent and the missing destination are not, although items stay behind there too.
        EXPECT_EQ(outcome.problem.has_value(), c.problem);
        EXPECT_EQ(outcome.relocated.size(), c.entries.size());
        // Works on a copy, so that the reversal of a made folder can be taken off and one move per
        // entry is left to compare.
        QList<Reversal> moves = outcome.reversals;
        if (c.made) {
            // First in the list: the reversals run from the last, so it goes once the items are out.
            ASSERT_FALSE(moves.isEmpty());
            EXPECT_EQ(moves.first(), Reversal::removeMadeFolder(folder + u'/' + QLatin1String(c.made)));
            moves.removeFirst();
        }
        EXPECT_EQ(moves.size(), c.entries.size());
        // The reversal and the relocation name the place each item landed at.
        for (const Reversal &reversal : moves) {
            EXPECT_EQ(reversal.type, Reversal::Type::moveBack);
            EXPECT_TRUE(platform::existsWithoutFollowingLinks(reversal.from)) << reversal.from.toStdString();
            // The two records run in opposite directions. For a.pdf moved into PDFs, the reversal
            // goes from PDFs/a.pdf to a.pdf, while the relocation maps a.pdf to PDFs/a.pdf.
            EXPECT_EQ(outcome.relocated.value(platform::fileUrl(reversal.to)), platform::fileUrl(reversal.from));
        }
    }
    EXPECT_EQ(contents(tree(QStringLiteral("case3/folder/Photos/photo.jpg"))), QByteArray("older")) << "never replaced";
    EXPECT_TRUE(QDir(tree(QStringLiteral("case5/elsewhere"))).isEmpty()) << "nothing went through the link";
    EXPECT_EQ(contents(tree(QStringLiteral("case6/folder/PDFs"))), QByteArray()) << "the file holding the name is untouched";
    EXPECT_TRUE(service.operations().isEmpty()) << "nothing was queued";
}

// The byte E9 followed by a dot is not valid UTF-8. The name must survive the way into a path
// string, through the move and back out in the undo, so the test makes and lists files by their
// raw bytes.
TEST_F(FolderRuleActions, MovesOfNamesThatAreNotUtf8AndTheirUndo)
{
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    const QByteArray native = platform::nativePath(folder).value();
    QStringList paths;
    for (const QByteArray &name : {QByteArray("caf\xe9.txt"), QByteArray("plain.txt")}) {
        // The system call takes the name's bytes as they are, with no text encoding in between.
        // O_EXCL makes it fail if the name is already there.
        const int fd = ::open((native + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        paths.append(platform::pathFromNative(native + '/' + name));
    }
    platform::UndoManager undo;
    const Outcome outcome = apply(ruleFor(folder, Action::moveToSubfolder(QStringLiteral("Sorted"))), paths, folder, &undo);
    EXPECT_EQ(outcome.entries.size(), 2);
    // Asks find for the paths relative to the folder, each ended by a zero byte, so no name is
    // decoded on the way. The empty piece after the last zero is dropped, and sorting makes up for
    // find's unspecified order.
    const auto listed = [&] {
        const ProcessResult found = run(QStringLiteral("find"), {folder, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-type"),
                                                                 QStringLiteral("f"), QStringLiteral("-printf"), QStringLiteral("%P\\0")});
        QList<QByteArray> names = found.out.split('\0');
        names.removeAll(QByteArray());
        std::ranges::sort(names);
        return names;
    };
    EXPECT_EQ(listed(), (QList<QByteArray>{QByteArray("Sorted/caf\xe9.txt"), QByteArray("Sorted/plain.txt")}));
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    // A capital S sorts before c and p, so as long as any file is still under Sorted it comes
    // first in the list. The size check rules out a moment at which only one file is seen.
    ASSERT_TRUE(waitUntil([&] { return listed().size() == 2 && !listed().first().startsWith("Sorted"); }));
    drainPools();
    EXPECT_EQ(listed(), (QList<QByteArray>{QByteArray("caf\xe9.txt"), QByteArray("plain.txt")}));
    ::unlink((native + "/caf\xe9.txt").constData()); // QTemporaryDir cannot name it
}

// The undo takes the folder the rule made for the items away with them, and only that one,
// and only while nothing else is in it; the redo makes it again.
TEST_F(FolderRuleActions, TheUndoRemovesTheFolderTheRuleMadeOnceEmpty)
{
    // The two inputs say who else has a stake in the folder: it was there already, or it holds a
    // file the rule did not move. Either one is enough for it to stay.
    struct Case {
        const char *name;
        bool existedBefore;
        bool personAddsAFile;
        bool folderStays;
    };
    const Case cases[] = {
        {"made by the rule", false, false, false},
        {"there before the rule", true, false, true},
        {"made by the rule, then given a file of the person's", false, true, true},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = tree.dir(QStringLiteral("case%1/Desk").arg(++number));
        const QString reports = folder + QStringLiteral("/Reports");
        if (c.existedBefore) {
            ASSERT_TRUE(QDir().mkpath(reports));
        }
        const QStringList paths{tree.file(QStringLiteral("case%1/Desk/q1.pdf").arg(number), "one"),
                                tree.file(QStringLiteral("case%1/Desk/q2.pdf").arg(number), "two")};
        // A manager for each case, so that canUndo and canRedo speak of this case's step alone.
        platform::UndoManager undo;
        const Outcome outcome = apply(ruleFor(folder, Action::moveToSubfolder(QStringLiteral("Reports"))), paths, folder, &undo);
        ASSERT_EQ(outcome.entries.size(), 2);
        ASSERT_TRUE(QFileInfo::exists(reports + QStringLiteral("/q1.pdf")));
        // Added after the rule ran and before the undo, so Reports is not empty when the undo
        // comes to remove it.
        if (c.personAddsAFile)
            tree.file(QStringLiteral("case%1/Desk/Reports/mine.txt").arg(number), "mine");
        ASSERT_TRUE(undo.canUndo());
        undo.undo();
        // Done once it offers the redo.
        ASSERT_TRUE(waitUntil([&] { return undo.canRedo(); }));
        // The items come back in all three cases, whether or not the folder can go.
        EXPECT_TRUE(QFileInfo::exists(paths.at(0)) && QFileInfo::exists(paths.at(1)));
        EXPECT_EQ(QFileInfo::exists(reports), c.folderStays);
        if (c.personAddsAFile) {
            EXPECT_EQ(contents(reports + QStringLiteral("/mine.txt")), QByteArray("mine"));
        }
        // Only a folder that the undo removed has to be made again by the redo, so the other two
        // cases end here.
        if (c.folderStays)
            continue;
        // The redo makes the folder again and moves the items back in; undoing again empties it.
        undo.redo();
        // The redo takes time as well; it is done once the step can be undone again.
        ASSERT_TRUE(waitUntil([&] { return undo.canUndo(); }));
        EXPECT_TRUE(QFileInfo::exists(reports + QStringLiteral("/q1.pdf")) && QFileInfo::exists(reports + QStringLiteral("/q2.pdf")));
        undo.undo();
        ASSERT_TRUE(waitUntil([&] { return undo.canRedo(); }));
        EXPECT_TRUE(QFileInfo::exists(paths.at(1)));
        EXPECT_FALSE(QFileInfo::exists(reports));
    }
}

// The agent never copies: an item on another file system stays where it is.
TEST_F(FolderRuleActions, TheAgentLeavesWhatWouldBeCopiedAcrossFileSystems)
{
    // Mounting needs surroundings of its own, so the body is the disabled test below, run by name.
    // A text that is not empty says why that could not be done, and the test is skipped with it.
    if (const QString why = runWithPrivateMounts(QStringLiteral("FolderRuleActionsMounts.DISABLED_AcrossFileSystems")); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

TEST(FolderRuleActionsMounts, DISABLED_AcrossFileSystems)
{
    // The test framework declares TestBody as pure virtual, so an empty one is needed to make a
    // fixture by hand. SetUp and TearDown are then not called by the framework either and have to
    // be called here.
    struct Fixture : FolderRuleActions {
        void TestBody() override { }
    } fixture;
    fixture.SetUp();
    const QString folder = fixture.tree.dir(QStringLiteral("Downloads"));
    const QString other = fixture.tree.dir(QStringLiteral("OtherDisk"));
    // A tmpfs is a file system of its own, so a plain rename from Downloads cannot reach it and
    // the move would have to copy.
    ASSERT_TRUE(mountTmpfs(other, QStringLiteral("size=1m")));
    const QString file = fixture.tree.file(QStringLiteral("Downloads/big.iso"), "iso");
    const Outcome outcome = fixture.applyInAgent(ruleFor(folder, Action::toFolder(AT::moveToFolder, {}, other)), {file}, folder);
    EXPECT_TRUE(outcome.entries.isEmpty());
    EXPECT_EQ(contents(file), QByteArray("iso")) << "it stays";
    EXPECT_TRUE(QDir(other).isEmpty());
    EXPECT_TRUE(fixture.service.operations().isEmpty()) << "nothing is queued";
    // Comes before TearDown, because a folder cannot be removed while something is mounted on it.
    run(QStringLiteral("umount"), {other});
    fixture.TearDown();
}

// The journal is made here and handed in, so it can still be read after the run. Each pair holds
// the place an item had and the place it has in the Trash.
TEST_F(FolderRuleActions, TheAgentsTrashKeepsAJournal)
{
    const QString folder = tree.dir(QStringLiteral("Desktop"));
    const QStringList paths{tree.file(QStringLiteral("Desktop/one.log"), "1"), tree.file(QStringLiteral("Desktop/two.log"), "2")};
    auto journal = std::make_shared<TrashJournal>();
    const Outcome outcome = applyInAgent(ruleFor(folder, Action::of(AT::trash)), paths, folder, journal);
    EXPECT_EQ(entryTexts(outcome), (QStringList{QStringLiteral("one.log → (none)"), QStringLiteral("two.log → (none)")}));
    const QList<std::pair<QUrl, QUrl>> pairs = journal->snapshot();
    ASSERT_EQ(pairs.size(), 2);
    // The pairs follow the order of the items, so the first one belongs to one.log.
    EXPECT_EQ(pairs.at(0).first, platform::fileUrl(paths.at(0)));
    EXPECT_TRUE(QFileInfo::exists(platform::localPathOrEmpty(pairs.at(0).second)));
    // Where this program is installed it gives a second opinion: a reader outside this code must
    // find both items in the Trash as well.
    if (hasProgram(QStringLiteral("trash-list"))) {
        const QByteArray listed = run(QStringLiteral("trash-list"), {}).out;
        EXPECT_TRUE(listed.contains("one.log") && listed.contains("two.log")) << listed.constData();
    }
}

TEST_F(FolderRuleActions, TrashEntriesFollowTheItems)
{
    const QString folder = tree.dir(QStringLiteral("Old"));
    QStringList paths;
    for (const char *name : {"d.txt", "a.txt", "gone.txt", "c.txt"})
        paths.append(tree.file(QStringLiteral("Old/") + QLatin1String(name), "x"));
    // The items are read while all four files exist. The fixture's apply() reads and runs in one
    // go and leaves no room to delete a file in between, so the service is called directly.
    const QList<FileItem> items = itemsAt(paths);
    QFile::remove(paths.at(2)); // gone before the action
    const Outcome outcome = finish(FolderRulesService::apply(ruleFor(folder, Action::of(AT::trash)), items, platform::fileUrl(folder), nullptr, nullptr));
    drainPools();
    // The names are deliberately unsorted: the entries must keep the order given, d, a, c, and
    // drop the file that vanished without shifting the others.
    EXPECT_EQ(entryTexts(outcome), (QStringList{QStringLiteral("d.txt → (none)"), QStringLiteral("a.txt → (none)"), QStringLiteral("c.txt → (none)")}));
    EXPECT_EQ(outcome.removed.size(), 3);
    EXPECT_FALSE(outcome.removed.contains(platform::fileUrl(paths.at(2))));
}

// Backup already holds a b.pdf and the agent asks nobody, so of three files the middle one is
// skipped. Entries and marks must go by item and not by the run as a whole.
TEST_F(FolderRuleActions, CopiesCountPerItemAndAreMarked)
{
    const QString folder = tree.dir(QStringLiteral("Scans"));
    const QString backup = tree.dir(QStringLiteral("Backup"));
    // The marks are read below as raw attributes of the files, which works only where the file
    // system keeps them.
    WF_REQUIRE_USER_XATTRS(folder);
    tree.file(QStringLiteral("Backup/b.pdf"), "older");
    const QStringList paths{tree.file(QStringLiteral("Scans/a.pdf"), "a"), tree.file(QStringLiteral("Scans/b.pdf"), "b"),
                            tree.file(QStringLiteral("Scans/c.pdf"), "c")};
    // The rule carries a bookmark and the plain path. If no bookmark can be made, it gets empty
    // bytes beside the path.
    const FolderRule rule = ruleFor(folder, Action::toFolder(AT::copyToFolder, fileBookmark::make(backup).value_or(QByteArray()), backup));
    const Outcome outcome = applyInAgent(rule, paths, folder);
    EXPECT_EQ(entryTexts(outcome), (QStringList{QStringLiteral("a.pdf → Backup"), QStringLiteral("c.pdf → Backup")}));
    EXPECT_TRUE(outcome.reversals.isEmpty()) << "a copy is not taken back from the history";
    EXPECT_EQ(contents(backup + QStringLiteral("/b.pdf")), QByteArray("older"));
    EXPECT_EQ(getfattrValue(paths.at(0), QString::fromLatin1(FileProbe::kDoneAttribute)), QByteArray("rule.RULE-1"));
    EXPECT_FALSE(getfattrValue(paths.at(1), QString::fromLatin1(FileProbe::kDoneAttribute)).has_value()) << "the skipped one is not marked";
    EXPECT_TRUE(hasMark(paths.at(2), rule));
}

// Applies one rule to one file three times, so each run finds the earlier links in its way and has
// to choose the next free name: a.txt, a copy.txt, and so on.
TEST_F(FolderRuleActions, AliasesNeverReplaceAnything)
{
    const QString folder = tree.dir(QStringLiteral("Work"));
    const QString links = tree.dir(QStringLiteral("Links"));
    const QString file = tree.file(QStringLiteral("Work/a.txt"), "a");
    const FolderRule rule = ruleFor(folder, Action::toFolder(AT::makeAlias, fileBookmark::make(links).value_or(QByteArray()), links));
    platform::UndoManager undo;
    const Outcome first = apply(rule, {file}, folder, &undo);
    const Outcome second = apply(rule, {file}, folder, &undo);
    EXPECT_EQ(QFileInfo(links + QStringLiteral("/a.txt")).symLinkTarget(), file);
    EXPECT_EQ(QFileInfo(links + QStringLiteral("/a copy.txt")).symLinkTarget(), file);
    ASSERT_EQ(first.reversals.size(), 1);
    // What is taken back is the link that was made, by way of the Trash; the file it points to has
    // not moved.
    EXPECT_EQ(first.reversals.first(), Reversal::trashMade(links + QStringLiteral("/a.txt")));
    EXPECT_EQ(second.reversals.first(), Reversal::trashMade(links + QStringLiteral("/a copy.txt")));
    EXPECT_TRUE(ActivityLog::shared().recent().isEmpty() || ActivityLog::shared().recent().first().kind == ActivityKind::alias);

    // A file saved at the chosen name just before the link is made survives; the link moves on.
    FolderRulesService::setBeforeAliasForTesting([](const QString &path) {
        // Acts on one candidate name only. With a.txt and a copy.txt taken, the third run picks a
        // copy 2.txt, finds it occupied at the last moment and ends at a copy 3.txt.
        if (path.endsWith(QStringLiteral("a copy 2.txt"))) {
            QFile newcomer(path);
            newcomer.open(QIODevice::WriteOnly | QIODevice::NewOnly);
            newcomer.write("newcomer");
        }
    });
    // The hook is static and would stay in place for later tests; the guard clears it even when an
    // assertion leaves the test early.
    const auto unhook = qScopeGuard([] { FolderRulesService::setBeforeAliasForTesting({}); });
    const Outcome third = apply(rule, {file}, folder, &undo);
    EXPECT_EQ(contents(links + QStringLiteral("/a copy 2.txt")), QByteArray("newcomer"));
    EXPECT_EQ(QFileInfo(links + QStringLiteral("/a copy 3.txt")).symLinkTarget(), file);
    ASSERT_EQ(third.reversals.size(), 1);

    // Undo trashes the links that are still links: one replaced by a file stays.
    QFile::remove(links + QStringLiteral("/a copy 3.txt"));
    tree.file(QStringLiteral("Links/a copy 3.txt"), "saved since");
    nextTurns();
    // One undo reaches only the last of the three runs, which is why the alias from the first must
    // still be there at the end.
    undo.undo();
    ASSERT_TRUE(waitUntil([&] { drainPools(); return QFileInfo::exists(links + QStringLiteral("/a copy 3.txt")); }));
    nextTurns();
    drainPools();
    EXPECT_EQ(contents(links + QStringLiteral("/a copy 3.txt")), QByteArray("saved since"));
    EXPECT_TRUE(QFileInfo(links + QStringLiteral("/a.txt")).isSymLink()) << "another step's alias";
}

// Checks the planned names and the next counter; no plan is carried out here. The blocks share the
// folder p and its files pile up, so the names already taken in a block include those made by the
// blocks before it.
TEST(FolderRulePlanning, RenamePlans)
{
    TempTree tree;
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0));
    // Makes the files first, because itemsAt reads them from the disk.
    const auto items = [&](const QStringList &names) {
        QStringList paths;
        for (const QString &name : names)
            paths.append(tree.file(QStringLiteral("p/") + name, "x"));
        return itemsAt(paths);
    };
    const auto planned = [](const FolderRulesService::RenamePlanning &planning) {
        QStringList names;
        for (const FileOperations::RenamePlan &plan : planning.plans)
            names.append(platform::lastPathComponent(platform::localPathOrEmpty(plan.url)) + QStringLiteral(" → ") + plan.newName);
        return names;
    };
    // The number is the least count of digits: with 2 the value 7 becomes "07", with 1 the value 3
    // stays "3".
    const Pattern increment{{Piece::ofText(QStringLiteral("Scan ")), Piece::ofCounter(2, Pattern::CounterMode::increment)}};
    const Pattern lowest{{Piece::ofText(QStringLiteral("Trip ")), Piece::ofCounter(1, Pattern::CounterMode::lowestFree)}};
    const Pattern textOnly{{Piece::ofText(QStringLiteral("Same"))}};

    {
        // Starts at 7: x.pdf takes 07, the second file would get 08 and already has it, so it
        // needs no plan, and z.pdf takes 09. The next value is 10.
        const auto plan = FolderRulesService::planRenames(increment, items({"x.pdf", "Scan 08.pdf", "z.pdf"}), 7, now);
        EXPECT_EQ(planned(plan), (QStringList{QStringLiteral("x.pdf → Scan 07.pdf"), QStringLiteral("z.pdf → Scan 09.pdf")}))
            << "an unchanged name consumes its value";
        EXPECT_EQ(plan.nextCounter, 10);
    }
    {
        // A stored counter below 1 is raised to 1 and not used as it is: the file gets 01 and the
        // next value is 2.
        const auto plan = FolderRulesService::planRenames(increment, items({"q.pdf"}), -3, now);
        EXPECT_EQ(planned(plan), QStringList{QStringLiteral("q.pdf → Scan 01.pdf")});
        EXPECT_EQ(plan.nextCounter, 2);
    }
    {
        tree.file(QStringLiteral("p/Trip 1.jpg"), "x");
        tree.file(QStringLiteral("p/Trip 2.jpg"), "x");
        // The stored value 40 plays no part in this mode. Trip 1 and Trip 2 exist, so the files
        // get 3 and 4, and the next value is 5.
        const auto plan = FolderRulesService::planRenames(lowest, items({"a.jpg", "b.jpg"}), 40, now);
        EXPECT_EQ(planned(plan), (QStringList{QStringLiteral("a.jpg → Trip 3.jpg"), QStringLiteral("b.jpg → Trip 4.jpg")}));
        EXPECT_EQ(plan.nextCounter, 5);
    }
    {
        // No Same.txt is on the disk, so the clashes are among the planned names themselves: each
        // plan has to take the names given out before it into account.
        const auto plan = FolderRulesService::planRenames(textOnly, items({"one.txt", "two.txt", "three.txt"}), 1, now);
        EXPECT_EQ(planned(plan), (QStringList{QStringLiteral("one.txt → Same.txt"), QStringLiteral("two.txt → Same copy.txt"),
                                              QStringLiteral("three.txt → Same copy 2.txt")}));
        EXPECT_EQ(plan.nextCounter, 1) << "no counter: it never moves";
    }
    {
        // A stem that comes out empty would name the file ".jpg" and hide it.
        const auto plan = FolderRulesService::planRenames(Pattern{{Piece::ofText(QStringLiteral(" . "))}}, items({"photo.jpg", "README"}), 1, now);
        // README has no extension, so nothing at all would be left of its name. Neither file gets
        // a plan.
        EXPECT_TRUE(plan.plans.isEmpty()) << planned(plan).join(u',').toStdString();
    }
}

TEST_F(FolderRuleActions, RenamesMarkTheirFilesAndUndo)
{
    const QString folder = tree.dir(QStringLiteral("Scans"));
    WF_REQUIRE_USER_XATTRS(folder);
    const QByteArray native = platform::nativePath(folder).value();
    const int fd = ::open((native + "/caf\xe9.pdf").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QStringList paths{platform::pathFromNative(native + "/caf\xe9.pdf"), tree.file(QStringLiteral("Scans/b.pdf"), "b")};
    // With the counter at 12 the two files become "Scan 12 " and "Scan 13 " plus their old names,
    // and 14 is left for the next run.
    FolderRule rule = ruleFor(folder, Action::rename(Pattern{{Piece::ofText(QStringLiteral("Scan ")), Piece::ofCounter(1, Pattern::CounterMode::increment),
                                                              Piece::ofText(QStringLiteral(" ")), Piece::ofOriginalName()}}));
    rule.nextCounter = 12;
    platform::UndoManager undo;
    const Outcome outcome = apply(rule, paths, folder, &undo);
    EXPECT_EQ(outcome.nextCounter, 14);
    ASSERT_EQ(outcome.entries.size(), 2);
    // The expected name is put together from bytes, so the check fails if the byte E9 is replaced
    // anywhere on its way through the pattern.
    const QString renamed = platform::pathFromNative(native + "/Scan 12 caf\xe9.pdf");
    EXPECT_EQ(outcome.entries.at(0).result, platform::lastPathComponent(renamed)) << "the name's bytes go through the pattern";
    EXPECT_TRUE(platform::existsWithoutFollowingLinks(renamed));
    // The marks are looked up at the new names, where the next pass over the folder will meet the
    // files.
    EXPECT_TRUE(hasMark(renamed, rule));
    EXPECT_TRUE(hasMark(folder + QStringLiteral("/Scan 13 b.pdf"), rule));
    EXPECT_EQ(outcome.reversals.at(1), Reversal::moveBack(folder + QStringLiteral("/Scan 13 b.pdf"), paths.at(1)));

    // Every item already bears its name: nothing renamed, yet the counter goes on.
    FolderRule again = rule;
    // With a width of 0 and the counter at 5 the pattern gives "x5", the name the file already
    // has. The value still counts as used, so 6 comes next.
    again.action = Action::rename(Pattern{{Piece::ofText(QStringLiteral("x")), Piece::ofCounter(0, Pattern::CounterMode::increment)}});
    again.nextCounter = 5;
    const QString kept = tree.file(QStringLiteral("Scans/x5.txt"), "x");
    const Outcome unchanged = apply(again, {kept}, folder);
    EXPECT_TRUE(unchanged.entries.isEmpty());
    EXPECT_EQ(unchanged.nextCounter, std::optional<qint64>(6));

    // The second run was given no undo manager, so this takes back the two renames of the first.
    undo.undo();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(paths.at(1)) && platform::existsWithoutFollowingLinks(paths.at(0)); }));
    ::unlink(native + "/caf\xe9.pdf");
}

TEST_F(FolderRuleActions, TagsInAnyCaseAndTheirUndo)
{
    const QString folder = tree.dir(QStringLiteral("Inbox"));
    WF_REQUIRE_USER_XATTRS(folder);
    const QString red = tree.file(QStringLiteral("Inbox/red.txt"), "x");
    const QString plain = tree.file(QStringLiteral("Inbox/plain.txt"), "x");
    // Differs from the rule's tag "Red" only in case, so this file counts as tagged already: no
    // entry, no reversal, and the person's spelling stays.
    ASSERT_TRUE(setfattrValue(red, QStringLiteral("user.xdg.tags"), "red"));
    ASSERT_TRUE(setfattrValue(plain, QStringLiteral("user.xdg.tags"), "Work"));
    platform::UndoManager undo;
    const Outcome outcome = apply(ruleFor(folder, Action::addTag(QStringLiteral("Red"))), {red, plain}, folder, &undo);
    EXPECT_EQ(entryTexts(outcome), QStringList{QStringLiteral("plain.txt → Red")});
    // Only the file that gained the tag gets a reversal. One for red.txt would make the undo strip
    // a tag that the person had set.
    EXPECT_EQ(outcome.reversals, (QList<Reversal>{Reversal::removeTag(plain, QStringLiteral("Red"))}));
    EXPECT_EQ(getfattrValue(red, QStringLiteral("user.xdg.tags")), QByteArray("red"));
    EXPECT_EQ(getfattrValue(plain, QStringLiteral("user.xdg.tags")), QByteArray("Work,Red"));
    nextTurns();
    undo.undo();
    // Only the added tag goes, and it is gone by the time undo() returns, so nothing is awaited
    // here.
    EXPECT_EQ(getfattrValue(plain, QStringLiteral("user.xdg.tags")), QByteArray("Work"));
}

TEST_F(FolderRuleActions, LockWhereTheRightToIsThere)
{
    const QString folder = tree.dir(QStringLiteral("Contracts"));
    const QString probe = tree.file(QStringLiteral("probe"), "x");
    // Setting this attribute takes a special privilege and a file system that knows it, so one
    // spare file is tried first.
    if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), probe}).exitCode != 0)
        GTEST_SKIP() << "this file system or user cannot set the immutable attribute";
    // An immutable file cannot be deleted, and the spare one has to go with the temporary tree.
    run(QStringLiteral("chattr"), {QStringLiteral("-i"), probe});
    QStringList paths;
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
        paths.append(tree.file(QStringLiteral("Contracts/") + QLatin1String(name), "x"));
    // Set up before anything is locked: if an assertion leaves the test early, files still
    // immutable would keep the temporary tree from being removed.
    const auto unlockAll = qScopeGuard([&] {
        for (const QString &path : paths)
            run(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    });
    // Empties the log, so that the first recent entry below can only come from this run.
    ActivityLog::clearEntries();
    platform::UndoManager undo;
    const Outcome outcome = apply(ruleFor(folder, Action::of(AT::lock)), paths, folder, &undo);
    EXPECT_EQ(outcome.entries.size(), 3);
    EXPECT_EQ(outcome.reversals, (QList<Reversal>{Reversal::unlock(paths.at(0)), Reversal::unlock(paths.at(1)), Reversal::unlock(paths.at(2))}));
    // Only the first field of the output holds the flags. The path comes after it and may have an
    // i of its own.
    for (const QString &path : paths)
        EXPECT_TRUE(run(QStringLiteral("lsattr"), {path}).out.split(' ').first().contains('i')) << path.toStdString();
    // The entry can reach the log after the outcome is back, so it is awaited before it is read.
    ASSERT_TRUE(waitUntil([] { return !ActivityLog::shared().recent().isEmpty(); }));
    const ActivityEntry &entry = ActivityLog::shared().recent().first();
    EXPECT_EQ(entry.kind, ActivityKind::lock);
    ASSERT_EQ(entry.items.size(), 3);
    EXPECT_EQ(entry.items.first().before, QStringLiteral("unlocked"));
    EXPECT_EQ(entry.items.first().after, QStringLiteral("locked"));
    nextTurns();
    undo.undo();
    ASSERT_TRUE(waitUntil([&] { drainPools(); return !run(QStringLiteral("lsattr"), {paths.at(2)}).out.split(' ').first().contains('i'); }));

    // Without the right, the rule never matches.
    platform::setCanChangeImmutableFlagForTesting(false);
    // An empty optional ends the override, so later tests get the real answer again.
    const auto restore = qScopeGuard([] { platform::setCanChangeImmutableFlagForTesting(std::nullopt); });
    // The names contain a dot and so meet the rule's condition; an empty result can only come from
    // the missing right.
    EXPECT_TRUE(FolderRulesService::matches({ruleFor(folder, Action::of(AT::lock))}, itemsAt(paths), QDateTime::currentDateTimeUtc()).isEmpty());
}

// Takes the same three files through the actions that pass items to something else: a server, a
// program, a media library. A mark must follow only where the item was really handed on.
TEST_F(FolderRuleActions, HandingOn)
{
    const QString folder = tree.dir(QStringLiteral("Outbox"));
    WF_REQUIRE_USER_XATTRS(folder);
    const QStringList paths{tree.file(QStringLiteral("Outbox/a.jpg"), "a"), tree.file(QStringLiteral("Outbox/b.mov"), "b"),
                            tree.file(QStringLiteral("Outbox/c.pdf"), "c")};

    // An upload whose transfer completes two of three files.
    RemoteConnection server;
    server.host = QStringLiteral("backup.example.org");
    ServerStore::shared().setConnections({server});
    const auto noServers = qScopeGuard([] { ServerStore::shared().setConnections({}); });
    // Stands in for the transfer and reports the first two files as done, so no server is
    // contacted. The third must stay unmarked to be tried again.
    RemoteOperations::setTransferCompletionForTesting([](const QList<QUrl> &urls, const QUrl &) { return urls.mid(0, 2); });
    const auto noUploads = qScopeGuard([] { RemoteOperations::setTransferCompletionForTesting({}); });
    const FolderRule upload = ruleFor(folder, Action::upload(server.id(), QStringLiteral("/in")));
    const Outcome uploaded = apply(upload, paths, folder);
    EXPECT_EQ(uploaded.entries.size(), 2);
    EXPECT_TRUE(hasMark(paths.at(0), upload) && hasMark(paths.at(1), upload));
    EXPECT_FALSE(hasMark(paths.at(2), upload));

    // Open with: a desktop entry in the application folders, started without a shell.
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(applications);
    const QString argumentsFile = tree(QStringLiteral("arguments"));
    // Writes one line for each argument and overwrites the file at each start. Both paths are
    // found in it only if the program was started once with the whole list, as %F asks.
    const QString script = tree.file(QStringLiteral("bin/viewer"), "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + argumentsFile.toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString entry = tree.file(QStringLiteral("entry"), "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + script.toUtf8() + " %F\n");
    QFile::rename(entry, applications + QStringLiteral("/rules-viewer.desktop"));
    const FolderRule open = ruleFor(folder, Action::openWith(fileBookmark::make(applications + QStringLiteral("/rules-viewer.desktop")).value(),
                                                             QStringLiteral("Viewer")));
    const Outcome opened = apply(open, paths.mid(0, 2), folder);
    EXPECT_EQ(entryTexts(opened), (QStringList{QStringLiteral("a.jpg → Viewer"), QStringLiteral("b.mov → Viewer")}));
    // The program runs on its own and may still be writing when the outcome is back.
    ASSERT_TRUE(waitUntil([&] { return contents(argumentsFile).count('\n') == 2; }));
    EXPECT_EQ(contents(argumentsFile), (paths.at(0) + u'\n' + paths.at(1) + u'\n').toUtf8());
    EXPECT_TRUE(hasMark(paths.at(1), open));

    // A program that cannot start marks nothing; an entry outside the application folders is
    // never run at all.
    const QString broken = applications + QStringLiteral("/rules-broken.desktop");
    tree.file(QStringLiteral("broken"), "[Desktop Entry]\nType=Application\nName=Broken\nExec=/nonexistent/program %F\n");
    QFile::rename(tree(QStringLiteral("broken")), broken);
    const FolderRule failing = ruleFor(folder, Action::openWith(fileBookmark::make(broken).value(), QStringLiteral("Broken")));
    EXPECT_TRUE(apply(failing, {paths.at(2)}, folder).entries.isEmpty());
    EXPECT_FALSE(hasMark(paths.at(2), failing));
    // Uses the script that has just worked, so the place of the entry is all that can make the
    // difference.
    const QString outside = tree.file(QStringLiteral("elsewhere/viewer.desktop"),
                                      "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + script.toUtf8() + " %F\n");
    // Left from the run above, the file would look like a new start; once it is gone, its presence
    // proves one.
    QFile::remove(argumentsFile);
    const FolderRule stray = ruleFor(folder, Action::openWith(fileBookmark::make(outside).value(), QStringLiteral("Viewer")));
    EXPECT_TRUE(apply(stray, {paths.at(2)}, folder).entries.isEmpty());
    nextTurns();
    EXPECT_FALSE(QFileInfo::exists(argumentsFile)) << "nothing was started";

    // Photos takes images and videos, one at a time; with no library nothing is imported.
    struct Library : RuleMediaLibrary {
        QStringList offered;
        QCoro::Task<bool> importPhoto(FileItem item, bool isVideo) override
        {
            offered.append(item.name + (isVideo ? QStringLiteral(" (video)") : QStringLiteral(" (photo)")));
            co_return true;
        }
    } library;
    const FolderRule photos = ruleFor(folder, Action::of(AT::importToPhotos));
    // Runs before a library is set, so having none must lead to no entries and not to a failure.
    EXPECT_TRUE(apply(photos, paths, folder).entries.isEmpty()) << "no library here";
    RuleMediaLibrary::setShared(&library);
    // The library is a local object. The guard is made after it and so runs first, clearing the
    // shared pointer before the object is gone.
    const auto noLibrary = qScopeGuard([] { RuleMediaLibrary::setShared(nullptr); });
    // The folder itself is added to the three files. Neither it nor the PDF is an image or a
    // video, so both must be passed over without being offered.
    const Outcome imported = apply(photos, paths + QStringList{folder}, folder);
    EXPECT_EQ(library.offered, (QStringList{QStringLiteral("a.jpg (photo)"), QStringLiteral("b.mov (video)")}));
    EXPECT_EQ(entryTexts(imported), (QStringList{QStringLiteral("a.jpg → Photos"), QStringLiteral("b.mov → Photos")}));
    EXPECT_TRUE(hasMark(paths.at(0), photos));
    EXPECT_FALSE(hasMark(paths.at(2), photos));
}

} // namespace wf::test
