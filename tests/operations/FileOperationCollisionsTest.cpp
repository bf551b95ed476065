// Settling name collisions before a copy or move: the setting, the rules pass, the island's card,
// the alert, Replace that cannot happen, merges, and the merge test; on real temporary trees.

#include "activity/ActivityContext.h"
#include "browser/IslandNotices.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/TrashFolders.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include "support/QtPrinters.h"
#include "support/RecordingIslandNotices.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace wf;
using wf::test::TempTree;
using Choice = FileOperations::CollisionChoice;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

/// One resolution and everything it showed.
struct Outcome {
    // The sources the caller still has to copy or move. Skipped and merged items are not among
    // them; kept ones are, and take a free name later.
    QList<QUrl> returned;
    QList<platform::Alert> alerts;
    // One name per question, in the order asked, so a name can be there twice.
    QStringList islandNames;
    int beeps = 0;
    QList<IslandNotices::Notice> notices;
};

// Lends its store, service and notice recorder to the shared pointers for the length of one test.
// SetUp leaves two empty folders: src for what comes in and dest for what it collides with. The
// Trash is made to refuse with ENOTSUP, so a Replace here takes the path where both items are
// kept.
class Collisions : public ::testing::Test
{
public:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        FileTransferService::setShared(&service);
        IslandNotices::setShared(&notices);
        platform::AlertService::shared().clearShown();
        platform::resetBeepCount();
        // The volume has no Trash here; a Replace that does reach the Trash is tested with it.
        TrashChooser::setFaultForTesting([](const QString &) { return platform::PosixError::fromErrno(ENOTSUP); });
        tree.dir(QStringLiteral("dest"));
        tree.dir(QStringLiteral("src"));
    }
    void TearDown() override
    {
        test::drainPools();
        TrashChooser::setFaultForTesting({});
        platform::AlertService::shared().setTestAnswerer({});
        IslandNotices::setShared(nullptr);
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    QUrl destination() const { return local(platform::canonicalPath(tree(QStringLiteral("dest")))); }
    // The folder is resolved and the name is added afterwards, so the name need not exist and a
    // link is not followed. With src() below, src/alias.txt stays the link and does not become its
    // target.
    QString dest(const QString &name) const { return platform::canonicalPath(tree(QStringLiteral("dest"))) + u'/' + name; }
    QString src(const QString &name) const { return platform::canonicalPath(tree(QStringLiteral("src"))) + u'/' + name; }

    /// Runs a resolution to its end, answering the alert with `alertButton` and the island's
    /// questions with `island`, in order.
    Outcome resolve(QList<QUrl> sources, int alertButton, QList<Choice> island = {},
                    FileOperations::MergeHandler handler = {}, std::shared_ptr<int> counter = {},
                    const ActivityContext &context = ActivityContext::current())
    {
        // The button is a position, and what it stands for shifts with the buttons offered: 2 is
        // Skip without Merge and Merge with it. Tests that expect no alert pass -1, which counts
        // as Cancel.
        platform::AlertService::shared().setTestAnswerer([alertButton](const platform::Alert &) { return alertButton; });
        // With a host the questions go to the island, with none to the alert. An empty script thus
        // means that the alert is expected to ask.
        service.setIslandHosts(island.isEmpty() ? 0 : 1);
        Outcome outcome;
        std::optional<QList<QUrl>> result;
        auto run = [&]() -> QCoro::Task<> {
            // The context holds just for the call. A QCoro task starts running as soon as it is
            // called, so what it reads before its first suspension comes from `context`; the scope
            // is gone before the result is awaited.
            QCoro::Task<QList<QUrl>> resolving = [&] {
                const ActivityContext::Scope scope(context);
                return FileOperations::resolveCollisions(sources, destination(), handler, counter);
            }();
            result = co_await std::move(resolving);
        };
        QCoro::Task<> running = run();
        // A question is known by its id, not by its name: the same name can be asked about twice,
        // and the one just answered may still be pending when the loop comes round again.
        QUuid answered;
        while (!result) {
            if (!test::waitUntil([&] { return result || (service.pendingConflict() && service.pendingConflict()->id != answered); }, 20000)) {
                ADD_FAILURE() << "the resolution hung";
                break;
            }
            if (result)
                break;
            answered = service.pendingConflict()->id;
            outcome.islandNames.append(service.pendingConflict()->name);
            if (island.isEmpty()) {
                ADD_FAILURE() << "the island asked with nothing scripted";
                service.answerConflict(Choice::cancel, true);
                continue;
            }
            // With false the answer counts for this question, and the next name is asked about in
            // its turn.
            service.answerConflict(island.takeFirst(), false);
        }
        outcome.returned = result.value_or(QList<QUrl>{});
        outcome.alerts = platform::AlertService::shared().shownAlerts();
        outcome.beeps = platform::beepCount();
        outcome.notices = notices.shown;
        return outcome;
    }

    /// Every path below the temporary tree, relative to it, as find lists them.
    QStringList found() const
    {
        // The path goes in as $0, so the script needs no quoting for its characters. -mindepth 1
        // leaves out the folder itself, and sort is needed because find gives no fixed order.
        const test::ProcessResult listed = test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && find . -mindepth 1 | sort"), tree.path()});
        return QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
    }

    platform::MemoryDefaultsStore store;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    test::RecordingIslandNotices notices;
    TempTree tree;
};

TEST_F(Collisions, theSettingTheRulesPassAndTheQuestionDecideWhoIsAsked)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        tree.file(QStringLiteral("dest/") + QLatin1String(name), "existing");
        tree.file(QStringLiteral("src/") + QLatin1String(name), "new");
    }
    const QList<QUrl> sources{local(src("a.txt")), local(src("b.txt")), local(src("c.txt"))};
    ActivityContext rules = ActivityContext::current();
    rules.inRulesPass = true;
    const int skipButton = 2; // Keep Both, Replace, Skip, Cancel: no Merge without a handler
    // The alert asks once for the three names, hence 1 and not 3. `returned` is empty where they
    // are skipped, by the alert's button or by the rules pass; with keepBoth the three sources
    // come back as they were.
    struct Case {
        const char *name;
        QVariant setting;
        bool inRulesPass;
        qsizetype alerts;
        QList<QUrl> returned;
    } cases[] = {
        {"absent: the alert asks", QVariant(), false, 1, {}},
        {"ask: the alert asks", QStringLiteral("ask"), false, 1, {}},
        {"keepBoth: nobody is asked", QStringLiteral("keepBoth"), false, 0, sources},
        {"a number reads as ask", QVariant::fromValue<qlonglong>(1), false, 1, {}},
        {"a rules pass skips without asking", QVariant(), true, 0, {}},
    };
    const QStringList before = found();
    for (const Case &c : cases) {
        // An invalid QVariant means that the key is absent. It is removed then, since the store
        // keeps the value of the row before.
        if (c.setting.isValid())
            store.set(CopyCollisionBehavior::settingKey, c.setting);
        else
            store.remove(CopyCollisionBehavior::settingKey);
        platform::AlertService::shared().clearShown();
        const Outcome outcome = resolve(sources, skipButton, {}, {}, {}, c.inRulesPass ? rules : ActivityContext::current());
        EXPECT_EQ(outcome.returned, c.returned) << c.name;
        EXPECT_EQ(outcome.alerts.size(), c.alerts) << c.name;
        EXPECT_EQ(outcome.beeps, 0) << c.name;
        EXPECT_EQ(found(), before) << c.name;
    }
}

// A paste of items into their own folder: each collides with itself, which it cannot replace,
// so the alert offers Keep Both and Skip only; a folder also pasted from elsewhere keeps Replace.
TEST_F(Collisions, aPasteIntoItsOwnFolderOffersNoReplace)
{
    tree.file(QStringLiteral("dest/a.txt"), "mine");
    tree.file(QStringLiteral("dest/b.txt"), "mine");
    tree.file(QStringLiteral("src/b.txt"), "other");
    const QStringList before = found();
    const Outcome own = resolve({local(dest("a.txt"))}, 0);
    ASSERT_EQ(own.alerts.size(), 1);
    EXPECT_EQ(own.alerts[0].buttons, (QStringList{QStringLiteral("Keep Both"), QStringLiteral("Skip"), QStringLiteral("Cancel")}));
    EXPECT_EQ(own.returned, QList<QUrl>{local(dest("a.txt"))}) << "Keep Both: the copy takes a free name";
    EXPECT_EQ(found(), before);

    platform::AlertService::shared().clearShown();
    // Without Replace, Skip moves up from 2 to 1.
    const Outcome skipped = resolve({local(dest("a.txt"))}, 1);
    EXPECT_TRUE(skipped.returned.isEmpty()) << "Skip";

    platform::AlertService::shared().clearShown();
    // b.txt comes from src and can replace the one in dest. One replaceable item is enough for the
    // whole alert to offer Replace, so Skip is back at 2.
    const Outcome mixed = resolve({local(dest("a.txt")), local(src("b.txt"))}, 2);
    ASSERT_EQ(mixed.alerts.size(), 1);
    EXPECT_EQ(mixed.alerts[0].buttons, (QStringList{QStringLiteral("Keep Both"), QStringLiteral("Replace"), QStringLiteral("Skip"),
                                                    QStringLiteral("Cancel")}));
    EXPECT_EQ(found(), before);
}

TEST_F(Collisions, theIslandsAnswersAreActedOnOnlyOnceEveryAnswerIsIn)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        tree.file(QStringLiteral("dest/") + QLatin1String(name), "existing");
        tree.file(QStringLiteral("src/") + QLatin1String(name), "new");
    }
    const QList<QUrl> sources{local(src("a.txt")), local(src("b.txt")), local(src("c.txt"))};
    const QStringList before = found();

    // Cancel after an earlier Replace: nothing is trashed, nobody hears a beep.
    Outcome cancelled = resolve(sources, -1, {Choice::replace, Choice::cancel});
    EXPECT_TRUE(cancelled.returned.isEmpty());
    EXPECT_EQ(cancelled.islandNames, (QStringList{"a.txt", "b.txt"}));
    EXPECT_TRUE(cancelled.alerts.isEmpty());
    EXPECT_EQ(cancelled.beeps, 0);
    EXPECT_TRUE(cancelled.notices.isEmpty());
    EXPECT_EQ(found(), before);

    // Skip, Keep Both and a Replace whose trash fails (this volume has no Trash yet).
    Outcome mixed = resolve(sources, -1, {Choice::skip, Choice::keepBoth, Choice::replace});
    EXPECT_EQ(mixed.returned, (QList<QUrl>{sources[1], sources[2]}));
    EXPECT_EQ(mixed.beeps, 1);
    ASSERT_EQ(mixed.notices.size(), 1);
    EXPECT_EQ(mixed.notices[0].title, QStringLiteral("“c.txt” was not replaced"));
    EXPECT_EQ(mixed.notices[0].subtitle, QStringLiteral("This volume has no Trash, so both are kept. The new item is named “c copy.txt”."));
    EXPECT_EQ(mixed.notices[0].tone, IslandNotices::Tone::warning);
    EXPECT_EQ(mixed.notices[0].symbol, QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(mixed.notices[0].autoDismiss, 8.0);
    // “c copy.txt” is a name announced for the copy that follows; it is not in the tree yet.
    EXPECT_EQ(found(), before);
}

TEST_F(Collisions, aReplaceThatCannotHappenKeepsTheItemAndSaysWhy)
{
    tree.file(QStringLiteral("dest/photo.jpg"), "existing");
    tree.file(QStringLiteral("src/photo.jpg"), "new");
    tree.file(QStringLiteral("dest/notes.txt"), "existing");
    tree.file(QStringLiteral("src/notes.txt"), "new");
    const int replaceButton = 1;

    Outcome one = resolve({local(src("photo.jpg"))}, replaceButton);
    EXPECT_EQ(one.returned, QList<QUrl>{local(src("photo.jpg"))});
    ASSERT_EQ(one.alerts.size(), 1);
    EXPECT_EQ(one.beeps, 1);
    ASSERT_EQ(one.notices.size(), 1);
    EXPECT_EQ(one.notices[0].title, QStringLiteral("“photo.jpg” was not replaced"));
    EXPECT_EQ(one.notices[0].subtitle, QStringLiteral("This volume has no Trash, so both are kept. The new item is named “photo copy.jpg”."));
    EXPECT_TRUE(QFileInfo::exists(dest("photo.jpg")));

    platform::resetBeepCount();
    // Notices pile up over the calls of one test, so they are emptied for the size check. The
    // alerts are not, which is why alerts.last() is read further down.
    notices.shown.clear();
    // Two failures are gathered into one beep and one notice. The title then counts them, and the
    // text no longer gives the reason of a single item.
    Outcome two = resolve({local(src("photo.jpg")), local(src("notes.txt"))}, replaceButton);
    EXPECT_EQ(two.returned.size(), 2);
    EXPECT_EQ(two.beeps, 1);
    ASSERT_EQ(two.notices.size(), 1);
    EXPECT_EQ(two.notices[0].title, QStringLiteral("2 items were not replaced"));
    EXPECT_EQ(two.notices[0].subtitle, QStringLiteral("They couldn’t be moved to the Trash, so both are kept. The new items have “copy” names beside them."));
    EXPECT_TRUE(QFileInfo::exists(dest("photo.jpg")));
    EXPECT_TRUE(QFileInfo::exists(dest("notes.txt")));

    // Moving dest/x/x into dest meets dest/x, which holds the source.
    platform::resetBeepCount();
    notices.shown.clear();
    // dest/x is a folder that holds the source. Trashing it would take the source along, so the
    // Replace is refused with a reason of its own and not with the missing Trash.
    tree.file(QStringLiteral("dest/x/x"), "inner");
    Outcome parent = resolve({local(dest("x/x"))}, replaceButton);
    EXPECT_EQ(parent.returned, QList<QUrl>{local(dest("x/x"))});
    EXPECT_EQ(parent.beeps, 1);
    ASSERT_EQ(parent.notices.size(), 1);
    EXPECT_EQ(parent.notices[0].title, QStringLiteral("“x” was not replaced"));
    EXPECT_EQ(parent.notices[0].subtitle, QStringLiteral("It holds the item being moved, so both are kept. The new item is named “x copy”."));
    EXPECT_TRUE(QFileInfo::exists(dest("x/x")));

    // The very item, or the same file through a link, cannot replace itself: Replace is not
    // offered, and keeping both changes nothing there.
    platform::resetBeepCount();
    notices.shown.clear();
    // The link is made before its target exists, which a symbolic link allows. src/alias.txt and
    // dest/alias.txt are then one file under two paths, so comparing the paths as written would
    // not show it.
    tree.symlink(QStringLiteral("src/alias.txt"), dest("alias.txt"));
    tree.file(QStringLiteral("dest/alias.txt"), "existing");
    Outcome same = resolve({local(dest("notes.txt")), local(src("alias.txt"))}, 0);
    ASSERT_FALSE(same.alerts.isEmpty());
    EXPECT_FALSE(same.alerts.last().buttons.contains(QStringLiteral("Replace")));
    EXPECT_EQ(same.returned.size(), 2);
    EXPECT_EQ(same.beeps, 0);
    EXPECT_TRUE(same.notices.isEmpty());

    // With no notice service the beep still sounds.
    IslandNotices::setShared(nullptr);
    platform::resetBeepCount();
    Outcome unheard = resolve({local(src("photo.jpg"))}, replaceButton);
    EXPECT_EQ(unheard.beeps, 1);
}

TEST_F(Collisions, aNameTwiceKeepsItsFirstAnswer)
{
    tree.file(QStringLiteral("dest/a.txt"), "existing");
    tree.file(QStringLiteral("src/a.txt"), "one");
    tree.file(QStringLiteral("other/a.txt"), "two");
    const QList<QUrl> sources{local(src("a.txt")), local(platform::canonicalPath(tree(QStringLiteral("other/a.txt"))))};
    // The second question is asked, but its Replace is dropped: a.txt was already settled as Skip,
    // and that holds for both sources. The missing beep shows that the Trash was not tried.
    Outcome outcome = resolve(sources, -1, {Choice::skip, Choice::replace});
    EXPECT_EQ(outcome.islandNames, (QStringList{"a.txt", "a.txt"}));
    EXPECT_TRUE(outcome.returned.isEmpty());
    EXPECT_EQ(outcome.beeps, 0);
}

TEST_F(Collisions, mergesAwaitTheHandlerOneAtATime)
{
    for (const char *name : {"A", "B"}) {
        tree.file(QStringLiteral("dest/") + QLatin1String(name) + QStringLiteral("/old"));
        tree.file(QStringLiteral("src/") + QLatin1String(name) + QStringLiteral("/new"));
    }
    const QList<QUrl> sources{local(src("A")), local(src("B"))};
    QStringList calls;
    auto counter = std::make_shared<int>(0);
    // Sleeps between its two entries so that overlapping merges would show: they would give “A
    // into”, “B into”, “done”, “done” in place of one “done” after each start. The parameters are
    // taken by value, because they must still be there after the suspension.
    FileOperations::MergeHandler handler = [&calls](QUrl source, QUrl existing, std::shared_ptr<int> count) -> QCoro::Task<> {
        calls.append(platform::lastPathComponent(source.path()) + QStringLiteral(" into ") + existing.path());
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        calls.append(QStringLiteral("done"));
        *count += 1;
    };
    const int mergeButton = 2;
    // Merge sits at 2 between Replace and Skip, since a handler is given and both pairs are
    // folders. Merged sources are not returned; the handler has dealt with them.
    Outcome merged = resolve(sources, mergeButton, {}, handler, counter);
    ASSERT_EQ(merged.alerts.size(), 1);
    EXPECT_TRUE(merged.alerts[0].buttons.contains(QStringLiteral("Merge")));
    EXPECT_TRUE(merged.returned.isEmpty());
    EXPECT_EQ(calls, (QStringList{"A into " + dest("A"), "done", "B into " + dest("B"), "done"}));
    EXPECT_EQ(*counter, 2);

    // Without a handler Merge is neither offered nor done: the sources land under free names.
    Outcome unmerged = resolve(sources, -1, {Choice::merge, Choice::merge});
    EXPECT_EQ(unmerged.returned, sources);
    EXPECT_EQ(calls.size(), 4);
}

TEST_F(Collisions, theAlertListsTwelveNamesAndMapsItsButtons)
{
    struct Case {
        const char *name;
        QStringList names;
        bool offersMerge;
        QString title;
        QString body;
        QStringList buttons;
    };
    QStringList thirteen;
    QStringList twelveLines;
    // One more than the twelve names the alert lists, so the last is counted and not named: “… and
    // 1 more”.
    for (int i = 1; i <= 13; ++i) {
        thirteen.append(QStringLiteral("f%1").arg(i));
        if (i <= 12)
            twelveLines.append(QStringLiteral("• f%1").arg(i));
    }
    const QString question = QStringLiteral("\n\nReplace them, keep both copies, or skip the ones that already exist?");
    const Case cases[] = {
        {"one name", {"photo.jpg"}, false, "An item with the same name already exists in “dest”.", "• photo.jpg" + question,
         {"Keep Both", "Replace", "Skip", "Cancel"}},
        {"three mergeable names", {"A", "B", "C"}, true, "3 items with the same name already exist in “dest”.", "• A\n• B\n• C" + question,
         {"Keep Both", "Replace", "Merge", "Skip", "Cancel"}},
        {"thirteen names", thirteen, false, "13 items with the same name already exist in “dest”.",
         twelveLines.join(u'\n') + QStringLiteral("\n… and 1 more") + question, {"Keep Both", "Replace", "Skip", "Cancel"}},
    };
    for (const Case &c : cases) {
        const platform::Alert alert = FileOperations::collisionAlert(c.names, destination(), c.offersMerge);
        EXPECT_EQ(alert.style, platform::Alert::Style::Warning) << c.name;
        EXPECT_EQ(alert.title, c.title) << c.name;
        EXPECT_EQ(alert.message, c.body) << c.name;
        EXPECT_EQ(alert.buttons, c.buttons) << c.name;
        // Cancel is the last button in these rows, so its position is 3 without Merge and 4 with
        // it.
        EXPECT_EQ(alert.cancelButton, alert.buttons.size() - 1) << c.name;
    }
    // Positions past the last button, and -1, read as Cancel, so an answer that fits no button
    // settles nothing.
    const std::pair<int, Choice> withMerge[] = {{0, Choice::keepBoth}, {1, Choice::replace}, {2, Choice::merge},
                                                {3, Choice::skip},     {4, Choice::cancel},  {5, Choice::cancel},
                                                {-1, Choice::cancel}};
    for (const auto &[button, choice] : withMerge)
        EXPECT_EQ(FileOperations::collisionChoice(button, true), choice) << button;
    // Without Merge the places after Replace move up by one: 2 is Skip and 3 is Cancel. The flag
    // given here has to match the one given to collisionAlert(), or a click would be read as its
    // neighbour.
    EXPECT_EQ(FileOperations::collisionChoice(2, false), Choice::skip);
    EXPECT_EQ(FileOperations::collisionChoice(3, false), Choice::cancel);
    EXPECT_EQ(FileOperations::collisionChoice(4, false), Choice::cancel);

    // A paste into the items' own folder: an item cannot replace itself, so Replace is not offered.
    const platform::Alert own = FileOperations::collisionAlert({QStringLiteral("photo.jpg")}, destination(), false, false);
    EXPECT_EQ(own.buttons, (QStringList{QStringLiteral("Keep Both"), QStringLiteral("Skip"), QStringLiteral("Cancel")}));
    EXPECT_EQ(own.message, QStringLiteral("• photo.jpg\n\nKeep both copies, or skip the ones that already exist?"));
    EXPECT_EQ(own.cancelButton, 2);
    // Neither Replace nor Merge: Skip is 1, Cancel is 2, and 3 is past the end.
    const std::pair<int, Choice> withoutReplace[] = {{0, Choice::keepBoth}, {1, Choice::skip}, {2, Choice::cancel}, {3, Choice::cancel}};
    for (const auto &[button, choice] : withoutReplace)
        EXPECT_EQ(FileOperations::collisionChoice(button, false, false), choice) << button;
}

TEST_F(Collisions, mergeIsRefusedForLinksFilesAndFoldersInsideTheSource)
{
    tree.dir(QStringLiteral("a/Folder"));
    tree.dir(QStringLiteral("b/Folder"));
    tree.file(QStringLiteral("c/Folder"));
    // The inner folder has the same name as its ancestor. A merge of s/Folder into it would write
    // into the tree it is reading from.
    tree.dir(QStringLiteral("s/Folder/inner/Folder"));
    tree.symlink(QStringLiteral("linkFolder"), tree(QStringLiteral("b/Folder")));
    // A destination reached through a link into the source: the paths as written look apart.
    tree.symlink(QStringLiteral("way"), tree(QStringLiteral("s/Folder/inner")));
    // Both sides must be real folders, not the same one, and the existing one must not lie within
    // the source. way/Folder looks unrelated to s/Folder, but it resolves to
    // s/Folder/inner/Folder.
    struct Case {
        const char *name;
        QString source;
        QString existing;
        bool mergeable;
    } cases[] = {
        {"plain folders", tree("a/Folder"), tree("b/Folder"), true},
        {"the same folder", tree("a/Folder"), tree("a/Folder"), false},
        {"a link to a folder as the existing item", tree("a/Folder"), tree("linkFolder"), false},
        {"a link to a folder as the source", tree("linkFolder"), tree("a/Folder"), false},
        {"a file against a folder", tree("c/Folder"), tree("a/Folder"), false},
        {"the target inside the source", tree("s/Folder"), tree("s/Folder/inner/Folder"), false},
        {"a destination through a link into the source", tree("s/Folder"), tree("way/Folder"), false},
        {"not a local file", tree("a/Folder"), QString(), false},
    };
    for (const Case &c : cases) {
        // An empty path in the table means an existing item on another host, given as an sftp URL.
        const QUrl existing = c.existing.isEmpty() ? QUrl(QStringLiteral("sftp://host/b/Folder")) : local(c.existing);
        EXPECT_EQ(FileOperations::canMerge(local(c.source), existing), c.mergeable) << c.name;
    }
}

} // namespace
