// The passes of the rules that run when the app starts, on real folders in the sandbox home,
// with real window states, a mount table of our own and a cloud provider folder.

#include "rules/FolderRulesService.h"

#include "model/FileItemReader.h"
#include "model/MountTable.h"
#include "model/cloud/CloudProvidersService.h"
#include "platform/Paths.h"

#include "rules/RulePassesFixture.h"

#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>

#include <mutex>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using AT = FolderRule::Action::Type;
using Scope = FolderRule::Scope;

// Runs the rules that act at launch, one case after another in the same two windows. Each case
// starts with startAfresh(), arranges its folders and rules, and calls launch(). What happened is
// then read from three places: the listings made, the passes waiting for an answer and the launch
// records in the history.
class FolderRuleLaunch : public FolderRulePasses
{
public:
    /// What one case makes before the launch run, and how it calls it.
    struct Stage {
        QString root;                    ///< the case's own folder, relative to the tree
        BrowserState *pane = nullptr;    ///< given to the run
        // A copy of the token cancels the same run: one case captures a copy in a signal handler
        // while the run holds another.
        platform::CancelToken token{};
        std::function<void()> secondCall{}; ///< set: run again after this
    };

    /// A folder of the case holding `files`.
    QString folderWith(const Stage &stage, const QString &name, const QStringList &files = {QStringLiteral("a.txt")})
    {
        // The name may hold a slash, as in "Parent/Sub", and the file list may be empty. The
        // returned path is canonical, so it can be compared with the listed paths.
        const QString folder = tree.dir(stage.root + u'/' + name);
        for (const QString &file : files)
            tree.file(stage.root + u'/' + name + u'/' + file, "x");
        return platform::canonicalPath(folder);
    }
    /// A rule of `folder` that runs at launch and takes ".txt" files into "Done"; `asks` says
    /// whether it asks first.
    FolderRule launchRule(const QString &folder, bool asks, std::function<void(FolderRule &)> adjust = {})
    {
        // The caller's changes are applied last, so they can override the two flags set here, for
        // example to pause the rule.
        return addRule(folder, {Condition::ofText(Condition::Type::nameContains, QStringLiteral(".txt"))},
                       Action::moveToSubfolder(QStringLiteral("Done")), [&](FolderRule &rule) {
                           rule.runAtLaunch = true;
                           rule.askBeforeRunning = asks;
                           if (adjust)
                               adjust(rule);
                       });
    }
    void launch(BrowserState *pane, platform::CancelToken token)
    {
        bool done = false;
        // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps
        // copies of its parameters, whereas captures would die with this temporary lambda at its
        // first suspension.
        auto running = [](FolderRulesService *service, QPointer<BrowserState> p, platform::CancelToken t, bool *finished) -> QCoro::Task<> {
            co_await service->runLaunchPasses(p, t);
            *finished = true;
        }(rules, pane, token, &done);
        // The flag is set after the awaited run has ended, so the wait covers all the passes of
        // the launch.
        ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
        drainPools();
    }
    /// The folders of the passes waiting for the person: the pending one, then the queue.
    QStringList askedFolders() const
    {
        // The pass being asked about is not part of the queue, so both are read. With two asking
        // folders the first name comes from the pending pass and the second from the queue.
        QStringList names;
        if (rules->pendingPass())
            names.append(platform::lastPathComponent(rules->pendingPass()->folder.path()));
        for (const Pass &pass : rules->queuedPasses())
            names.append(platform::lastPathComponent(pass.folder.path()));
        return names;
    }
    /// The folders a launch pass tidied, in the order they were tidied.
    QStringList tidiedFolders() const
    {
        QStringList names;
        // The history lists its newest record first, so each name is put in front to get the order
        // in which the folders were tidied.
        for (const FolderRulesHistory::Record &record : history->records()) {
            if (record.trigger == FolderRulesHistory::Trigger::launch)
                names.prepend(platform::lastPathComponent(record.folderPath));
        }
        return names;
    }
    /// A new app run over the same store, without the rules and history of the case before.
    void startAfresh()
    {
        // The stored rules and history are removed before the reset, as the new service would
        // otherwise read them back.
        store.remove(QLatin1StringView(FolderRulesService::kDefaultsKey));
        store.remove(QLatin1StringView(FolderRulesHistory::kDefaultsKey));
        FolderRulesService::resetSharedForTesting();
        // The reset destroys the old service, so both pointers have to be fetched again; the old
        // ones must not be used after it.
        rules = &FolderRulesService::shared();
        history = &rules->history();
        // The time source belongs to the service that was just replaced, so the new one has to be
        // given the manual clock again.
        rules->setTimeSourceForTesting(time);
        // The notice is held by a separate service that the reset does not touch. One left from
        // the case before could pass for a notice of this case.
        IslandNoticeService::shared().dismissNotice();
        // The windows live on from case to case. Undo steps left in them would make canUndo() true
        // before this case has run anything.
        for (const auto &window : windows)
            window->undoManager().removeAllActions();
        // The listing hook may run on another thread, so the list is cleared under the lock that
        // the hook takes.
        const std::lock_guard guard(listingLock);
        listings.clear();
    }
    /// The folders listed below `root`, in order (the listing hook sees every listing).
    QStringList listedBelow(const QString &root)
    {
        const std::lock_guard guard(listingLock);
        QStringList names;
        for (const QString &path : std::as_const(listings)) {
            // The root itself is left out, and so are folders elsewhere, such as the one the two
            // windows show.
            if (platform::isSameOrInside(path, platform::canonicalPath(root)) && path != platform::canonicalPath(root))
                names.append(platform::lastPathComponent(path));
        }
        return names;
    }

    std::mutex listingLock;
    QStringList listings;
};

} // namespace

TEST_F(FolderRuleLaunch, FoldersPanesAndAsking)
{
    // Both folders have to exist first, since their canonical paths go into the mount table and
    // the provider roots.
    const QString share = tree.dir(QStringLiteral("Share"));
    const QString cloud = tree.dir(QStringLiteral("Cloud"));
    // The table has a local ext4 root and a cifs mount at the Share folder, so that folder counts
    // as a network share although it really lies in the temporary tree.
    MountTable table(tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                            "40 28 0:40 / " + platform::canonicalPath(share).toUtf8()
                                                                + " rw - cifs //nas/share rw\n"));
    MountTable::setShared(&table);
    // Made first: the service's first look for providers (the first window's sidebar asks for
    // it) would replace the roots given here with the machine's.
    CloudProvidersService::shared();
    CloudProvidersService::replaceProviderRoots({platform::canonicalPath(cloud)});
    // Locals are destroyed in reverse order, so this guard clears the shared pointer before the
    // table it points to is gone.
    const auto restore = qScopeGuard([] {
        MountTable::setShared(nullptr);
        CloudProvidersService::replaceProviderRoots({});
    });
    // Two windows, neither showing a folder with rules; their own passes wait on the manual
    // clock, which does not move here.
    BrowserState *first = paneOn(tree.dir(QStringLiteral("Desk")));
    BrowserState *second = paneOn(tree.dir(QStringLiteral("Desk")));
    // The case with two windows tells them apart by their undo managers, which works only if each
    // window has one of its own.
    ASSERT_NE(&undoOf(first), &undoOf(second));
    // The hook is used only to note the paths. It returns no error, so each listing goes on as
    // usual.
    FileItemReader::setListingFaultForTesting([this](const QString &path) -> std::optional<platform::PosixError> {
        const std::lock_guard guard(listingLock);
        listings.append(path);
        return std::nullopt;
    });
    // The hook refers to members of this fixture, so it must be removed before the test ends.
    const auto realListings = qScopeGuard([] { FileItemReader::setListingFaultForTesting({}); });

    struct Case {
        const char *name;
        // Called after startAfresh(), so the rules go to the new service: the members are read
        // when the function runs, not when the table is built.
        std::function<void(Stage &)> arrange;
        QStringList listed; ///< the folders listed, in order
        QStringList asked;  ///< pending, then queued
        QStringList tidied; ///< in order
        std::function<void(const Stage &)> check = {};
    };
    const Case cases[] = {
        {"two rules of one folder: one pass, and only they act",
         [&](Stage &s) {
             // The first rule takes a.txt and the second b.md, which makes two matches. c.log
             // matches only the third rule, which does not run at launch.
             const QString inbox =
                 folderWith(s, QStringLiteral("Inbox"), {QStringLiteral("a.txt"), QStringLiteral("b.md"), QStringLiteral("c.log")});
             launchRule(inbox, true);
             addRule(inbox, {Condition::ofText(Condition::Type::nameContains, QStringLiteral("b"))}, Action::of(AT::trash),
                     [](FolderRule &rule) { rule.runAtLaunch = true; });
             addRule(inbox, {Condition::ofText(Condition::Type::nameContains, QStringLiteral("c"))}, Action::of(AT::trash));
         },
         {"Inbox"}, {"Inbox"}, {},
         [&](const Stage &) {
             ASSERT_TRUE(rules->pendingPass());
             EXPECT_EQ(rules->pendingPass()->matches.size(), 2) << "the rule that does not run at launch takes nothing";
             EXPECT_EQ(rules->pendingPass()->trigger, FolderRulesHistory::Trigger::launch);
         }},
        {"folders in the order of their paths",
         [&](Stage &s) {
             // The folders are made in the order c, a, b, so the expected a, b, c cannot come from
             // the order in which the rules were added.
             for (const char *name : {"c", "a", "b"})
                 launchRule(folderWith(s, QString::fromLatin1(name)), true);
         },
         {"a", "b", "c"}, {"a", "b", "c"}, {}},
        {"a paused rule brings no folder in",
         [&](Stage &s) {
             // One rule runs at launch but is switched off, and the other is switched on but does
             // not run at launch. Neither is enough to have the folder listed.
             const QString paused = folderWith(s, QStringLiteral("Paused"));
             launchRule(paused, false, [](FolderRule &rule) { rule.enabled = false; });
             addRule(paused, {Condition::ofText(Condition::Type::nameContains, QStringLiteral("a"))}, Action::of(AT::trash));
         },
         {}, {}, {}},
        {"a rule reaching into subfolders: the parent's pass takes them, the subfolder gets none of its own",
         [&](Stage &s) {
             // The parent holds no file of its own, so the one match must come from the subfolder.
             // Both are listed, but only the parent's pass asks.
             const QString parent = folderWith(s, QStringLiteral("Parent"), {});
             folderWith(s, QStringLiteral("Parent/Sub"));
             launchRule(parent, true, [](FolderRule &rule) { rule.scope = Scope::of(Scope::Type::includingSubfolders); });
         },
         {"Parent", "Sub"}, {"Parent"}, {},
         [&](const Stage &s) {
             ASSERT_TRUE(rules->pendingPass());
             EXPECT_EQ(rules->pendingPass()->matches.first().items.first().url, platform::fileUrl(at(s.root + QStringLiteral("/Parent/Sub/a.txt"))));
         }},
        {"no pass for a cloud folder or a network share",
         [&](Stage &s) {
             // The files would match the rules, so their staying in place shows that no pass ran.
             // The local folder shows that the launch run itself did work.
             tree.file(QStringLiteral("Share/a.txt"), "x");
             tree.file(QStringLiteral("Cloud/a.txt"), "x");
             launchRule(platform::canonicalPath(share), false);
             launchRule(platform::canonicalPath(cloud), false);
             launchRule(folderWith(s, QStringLiteral("Local")), false);
         },
         {"Local"}, {}, {"Local"},
         [&](const Stage &) {
             EXPECT_TRUE(QFileInfo::exists(share + QStringLiteral("/a.txt")));
             EXPECT_TRUE(QFileInfo::exists(cloud + QStringLiteral("/a.txt")));
         }},
        {"two windows: the asking passes are the first window's, the rest runs with its undo",
         [&](Stage &s) {
             launchRule(folderWith(s, QStringLiteral("Asks1")), true);
             launchRule(folderWith(s, QStringLiteral("Asks2")), true);
             launchRule(folderWith(s, QStringLiteral("Runs")), false);
         },
         {"Asks1", "Asks2", "Runs"}, {"Asks1", "Asks2"}, {"Runs"},
         [&](const Stage &s) {
             ASSERT_TRUE(rules->pendingPass());
             ASSERT_EQ(rules->queuedPasses().size(), 1);
             // Both asking passes carry the pane that was given to the run, the queued one as well
             // as the pending one.
             EXPECT_EQ(rules->pendingPass()->state, first);
             EXPECT_EQ(rules->queuedPasses().first().state, first);
             EXPECT_TRUE(QFileInfo::exists(at(s.root + QStringLiteral("/Runs/Done/a.txt"))));
             EXPECT_TRUE(undoOf(first).canUndo()) << "the pass's undo is in the first window";
             EXPECT_FALSE(undoOf(second).canUndo());
             ASSERT_TRUE(notice());
             EXPECT_EQ(notice()->title, QStringLiteral("Rules tidied Runs"));
         }},
        {"no window: the asking passes are dropped, the others run and reload no pane",
         [&](Stage &s) {
             // Without a pane there is nobody to ask. The asking folder is still listed, but its
             // pass is dropped and its file stays where it was.
             s.pane = nullptr;
             launchRule(folderWith(s, QStringLiteral("Asks")), true);
             launchRule(folderWith(s, QStringLiteral("Runs")), false);
         },
         {"Asks", "Runs"}, {}, {"Runs"},
         [&](const Stage &s) {
             EXPECT_TRUE(QFileInfo::exists(at(s.root + QStringLiteral("/Asks/a.txt"))));
             ASSERT_TRUE(notice());
             EXPECT_EQ(notice()->title, QStringLiteral("Rules tidied Runs"));
             EXPECT_FALSE(notice()->state) << "it belongs to no pane";
         }},
        {"a second call does nothing, even after a first that found nothing",
         [&](Stage &s) {
             // Runs between the two launch calls, when the first has already found nothing. One of
             // the new rules would ask and the other would act at once, so a second run could not
             // go unnoticed.
             s.secondCall = [&, root = s.root] {
                 Stage later{.root = root};
                 launchRule(folderWith(later, QStringLiteral("Later")), true);
                 launchRule(folderWith(later, QStringLiteral("LaterRuns")), false);
             };
         },
         {}, {}, {},
         [&](const Stage &s) { EXPECT_TRUE(QFileInfo::exists(at(s.root + QStringLiteral("/LaterRuns/a.txt")))); }},
        {"cancelled after the first folder",
         [&](Stage &s) {
             launchRule(folderWith(s, QStringLiteral("a")), true);
             launchRule(folderWith(s, QStringLiteral("b")), true);
             launchRule(folderWith(s, QStringLiteral("c")), false);
             // The signal comes when the pass of the first folder starts to wait, so the run is
             // cancelled before "b" is listed. With the service as context, the connection ends
             // when the next case replaces it.
             QObject::connect(rules, &FolderRulesService::pendingPassChanged, rules, [token = s.token] { token.cancel(); });
         },
         {"a"}, {"a"}, {},
         [&](const Stage &s) { EXPECT_TRUE(QFileInfo::exists(at(s.root + QStringLiteral("/c/a.txt")))); }},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        // Each case gets a folder of its own, case0, case1 and so on, so files left by one case
        // never show up in another.
        Stage stage{.root = QStringLiteral("case%1").arg(index++), .pane = first};
        c.arrange(stage);
        EXPECT_FALSE(rules->didRunAtLaunch());
        launch(stage.pane, stage.token);
        // The run counts as done even when it found no folder or was cancelled on the way, which
        // is what makes a second call do nothing.
        EXPECT_TRUE(rules->didRunAtLaunch());
        if (stage.secondCall) {
            stage.secondCall();
            launch(stage.pane, stage.token);
        }
        EXPECT_EQ(listedBelow(at(stage.root)), c.listed);
        EXPECT_EQ(askedFolders(), c.asked);
        EXPECT_EQ(tidiedFolders(), c.tidied);
        // The check looks at the pending pass, so it has to come before the loop below declines
        // what is waiting.
        if (c.check)
            c.check(stage);
        // Nothing is left waiting for the next case.
        while (rules->pendingPass())
            rules->declinePass(*rules->pendingPass());
    }
}

} // namespace wf::test
