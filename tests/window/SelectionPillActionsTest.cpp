// The selection pill's actions for each kind of place, the person's list for local folders, what
// the buttons do on real panes (the Trash filled by trash-put, answered questions, recorded
// server and device calls, the file clipboard), More's menu at the pointer, and the content key.

#include "window/SelectionActionPill.h"

#include "app/AppState.h"
#include "archives/ArchiveBrowser.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "operations/DevicePhotos.h"
#include "drawer/ShelfService.h"
#include "model/MobileDeviceService.h"
#include "model/MountTable.h"
#include "model/locations/TrashLocations.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/FileClipboard.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "operations/RemoteOperations.h"
#include "sidebar/RecentsCache.h"
#include "window/PillLayoutStore.h"
#include "window/widgets/ContextMenuPanel.h"

#include "support/ShelfItems.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtGui/QCursor>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Context = SelectionActionPill::Context;
using Role = SelectionPillAction::Role;

// Keeps the order of the list, so a comparison with the result checks the buttons' order as well
// as which ones are there.
QStringList idsOf(const QList<SelectionPillAction> &actions)
{
    QStringList ids;
    for (const SelectionPillAction &action : actions)
        ids << action.id;
    return ids;
}

// Compared with a full expected list, so an action that is wrongly marked destructive fails a test
// just as a missing mark does.
QStringList destructiveOf(const QList<SelectionPillAction> &actions)
{
    QStringList ids;
    for (const SelectionPillAction &action : actions) {
        if (action.role == Role::destructive)
            ids << action.id;
    }
    return ids;
}

// The pointer leads into the caller's list: it holds only while that list lives unchanged, so a
// temporary list must not be passed. Null means that no action has the id; callers that run the
// result at once must ask for an id which the place really offers.
const SelectionPillAction *actionNamed(const QList<SelectionPillAction> &actions, const QString &id)
{
    for (const SelectionPillAction &action : actions) {
        if (action.id == id)
            return &action;
    }
    return nullptr;
}

// Much of what these tests touch is shared by the whole process: the stored pill list, the beep
// count, the mount table, the shelf, the menu panel and the test hooks. SetUp puts the first three
// into a known state, and TearDown takes the hooks out and empties the rest, so that no test sees
// what another left.
class SelectionPillActionsTest : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        // The store is shared, so without this a list stored by one test would decide the local
        // buttons of the next.
        useLocalList(PillLayoutStore::defaultItems());
        // Tests compare the count with absolute numbers such as 0 and 1, which hold only when
        // counting starts here.
        platform::resetBeepCount();
        // The sandbox's own Trash, never the person's; one local volume without a Trash of its
        // own and one nfs4 share.
        trash = platform::deletingLastPathComponent(platform::localPathOrEmpty(homeTrashURL()));
        // The folder is removed with all its contents just below. A failed assertion returns from
        // SetUp before that line.
        ASSERT_TRUE(trash.startsWith(qEnvironmentVariable("WF_TEST_SANDBOX")));
        // Starts from an empty Trash with just its "files" folder; the "info" folder is left for
        // trash-put to make.
        QDir(trash).removeRecursively();
        QDir().mkpath(trash + QStringLiteral("/files"));
        share = tree.dir(QStringLiteral("share"));
        // Two lines in the format of /proc/self/mountinfo: mount id, parent id, device, root,
        // mount point, options, a lone dash, then file system type, source and its options. The
        // mount points are real folders of the tree, so paths below them can be created and looked
        // up in the table. They are written raw, where the kernel would write a space as \040.
        mounts.emplace(tree.file(QStringLiteral("mountinfo"), "40 1 8:17 / " + tree.dir(QStringLiteral("vol")).toUtf8()
                                                                  + " rw - ext4 /dev/sdz1 rw\n41 1 0:50 / " + share.toUtf8()
                                                                  + " rw - nfs4 nas:/export rw\n"));
        // Hands out a bare pointer into this fixture, so the table must stay in place until
        // TearDown sets the pointer back to null.
        MountTable::setShared(&*mounts);
    }
    // The hooks set by the tests capture local variables of the test body by reference, and those
    // are gone by now. The hooks are therefore emptied first, before the clearing below and the
    // base's own TearDown run.
    void TearDown() override
    {
        RemoteOperations::setScriptForTesting({});
        setDeleteDevicePhotosForTesting({});
        setCopyDeviceItemsToDownloadsForTesting({});
        setAddDeviceItemsToShelfForTesting({});
        RecentsCache::setRemoveForTesting({});
        platform::AlertService::shared().setTestAnswerer({});
        MobileDeviceService::shared().setDevices({});
        ShelfService::shared().clear();
        ContextMenuPanel::shared().dismiss();
        ContextMenuPanel::shared().clearCallsForTesting();
        // Must come before the fixture's members are destroyed, or the shared pointer would
        // outlast the table it points to.
        MountTable::setShared(nullptr);
        QDir(trash).removeRecursively();
        PaneTest::TearDown();
    }

    // Takes effect for lists built afterwards; a list already built is a copy of its own. The save
    // also changes the content key, as the last test shows, so keys taken before and after this
    // call do not compare equal.
    static void useLocalList(const QList<PillActionID> &items)
    {
        PillLayoutStore::shared().setVisibleItems(items);
        PillLayoutStore::shared().save();
    }

    /// A pane at `url` listing `items`, shown by name from the last, with `selected` selected.
    static std::unique_ptr<BrowserState> paneAt(const QUrl &url, const QList<FileItem> &items = {},
                                                const QList<QUrl> &selected = {})
    {
        auto pane = std::make_unique<BrowserState>(url);
        // Shown by name, last first: the display order is neither the listing's nor the name's.
        pane->setSortAscending(false);
        // The items go in before the selection, and the revision is bumped after the list is set;
        // tests that later swap the items of a pane by hand follow the same order.
        pane->setItems(items);
        pane->bumpItemsRevision();
        // A set has no order, so the order in which a test names the selected urls cannot reach
        // the actions. An ordered result has to come from the items as shown.
        pane->setSelection(QSet<QUrl>(selected.begin(), selected.end()));
        return pane;
    }

    // Built from the url alone without reading the disk, so it serves for server and device items
    // too. The name is the last part of the path, and whether it is a folder has to be said by the
    // caller; the other fields keep their defaults.
    static FileItem item(const QUrl &url, bool folder = false)
    {
        FileItem made;
        made.url = url;
        made.name = platform::lastPathComponent(platform::urlPath(url));
        made.isDirectory = folder;
        return made;
    }

    /// The home Trash's "files" folder after trash-put moved `names` (files of the tree's
    /// "items" folder) there.
    bool trashPut(const QStringList &names)
    {
        // Each file holds its own name as content and starts in "items", which is where a put back
        // has to return it.
        QStringList paths;
        for (const QString &name : names)
            paths << tree.file(QStringLiteral("items/") + name, name.toUtf8());
        // The real program does the move, so the Trash holds what another program writes there,
        // including the .trashinfo records. The check is an EXPECT because ASSERT cannot be used
        // in a function that returns a value; callers assert the returned bool instead.
        const ProcessResult put = run(QStringLiteral("trash-put"), paths);
        EXPECT_EQ(put.exitCode, 0) << put.err.constData();
        return put.exitCode == 0;
    }

    // The Trash folder itself, one level above what homeTrashURL names: trashed items lie in
    // "files" below it and the records of where they came from in "info".
    QString trash;
    // Mount point of the nfs4 line in the table, and a plain folder of the tree in reality.
    QString share;
    TempTree tree;
    // Optional because the table can be built only in SetUp, once the tree has given the paths for
    // its text.
    std::optional<MountTable> mounts;
};

// ---- Which actions each place gets ---------------------------------------------------------------

TEST_F(SelectionPillActionsTest, EachKindOfPlaceGetsItsActions)
{
    // One device is connected and one is not, yet both cases below expect the same buttons: the
    // connection has no say in the list.
    MobileDeviceService::shared().setDevices(
        {{QStringLiteral("00008030-001A"), QStringLiteral("Ana's iPhone"), true, false, MobileDevice::Class::iPhone},
         {QStringLiteral("00008030-002B"), QStringLiteral("Old iPad"), false, false, MobileDevice::Class::iPad}});
    // No box.zip is ever written. Where the zip program is missing, the archive case runs on this
    // url alone; otherwise an entry of a real archive takes its place.
    QUrl zipEntry = ArchiveBrowser::entryURL(platform::fileUrl(tree.dir(QStringLiteral("z")) + QStringLiteral("/box.zip")),
                                             QStringLiteral("inner"));
    if (hasProgram(QStringLiteral("zip"))) {
        tree.file(QStringLiteral("staging/inner/note.txt"), "a note");
        const QString archive = platform::canonicalPath(tree.dir(QStringLiteral("z"))) + QStringLiteral("/real.zip");
        // The "sh" after the script becomes $0, so the staging folder is $1 and the archive $2,
        // and quoting them keeps odd paths whole. The cd makes the stored names start at "inner"
        // instead of at the full path, which the entry url relies on; because of it, the archive
        // path has to be absolute.
        const ProcessResult zipped = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && zip -qr \"$2\" inner"),
                                                                QStringLiteral("sh"), tree(QStringLiteral("staging")), archive});
        ASSERT_EQ(zipped.exitCode, 0) << zipped.err.constData();
        zipEntry = ArchiveBrowser::entryURL(platform::fileUrl(archive), QStringLiteral("inner"));
    }
    // Expected ids from first button to last. Entries of an archive and Mail Attachments share
    // this list, which has no action that changes the items.
    const QStringList viewing{QStringLiteral("open"), QStringLiteral("quickLook"), QStringLiteral("copy"), QStringLiteral("more")};
    const QStringList phone{QStringLiteral("open"),  QStringLiteral("quickLook"),     QStringLiteral("copy"),
                            QStringLiteral("device.download"), QStringLiteral("shelf"), QStringLiteral("device.delete"),
                            QStringLiteral("more")};
    const QStringList server{QStringLiteral("remote.open"), QStringLiteral("remote.download"), QStringLiteral("remote.rename"),
                             QStringLiteral("remote.delete"), QStringLiteral("more")};
    // What the default items stored by SetUp must give, with "more" added at the end.
    const QStringList local{QStringLiteral("newFolderWithSelection"), QStringLiteral("copy"), QStringLiteral("share"),
                            QStringLiteral("moveToTrash"), QStringLiteral("more")};
    // Only the top of the Trash has the Trash's own buttons. A folder inside it is expected to
    // count as an ordinary local folder, Move to Trash included.
    QDir().mkpath(trash + QStringLiteral("/files/old box"));
    struct Case {
        const char *name;
        QUrl url;
        Context context;
        QStringList ids;
        QStringList destructive;
    };
    // The scheme alone does not settle the kind: the Trash, Mail Attachments and the share are all
    // file urls, yet the first two have lists of their own while the share counts as local. A
    // server place is one reached by a url such as sftp, not a mounted network folder.
    const Case cases[] = {
        {"the home Trash", homeTrashURL(), Context::trash, {QStringLiteral("trash.putBack"), QStringLiteral("trash.delete")},
         {QStringLiteral("trash.delete")}},
        {"a folder inside the Trash", platform::fileUrl(trash + QStringLiteral("/files/old box")), Context::local, local,
         {QStringLiteral("moveToTrash")}},
        {"an entry of a zip", zipEntry, Context::archive, viewing, {}},
        {"a connected phone", QUrl(QStringLiteral("wrenfold-device://00008030-001A/DCIM")), Context::device, phone,
         {QStringLiteral("device.delete")}},
        {"a tablet not connected", QUrl(QStringLiteral("wrenfold-device://00008030-002B/DCIM")), Context::device, phone,
         {QStringLiteral("device.delete")}},
        {"Mail Attachments", platform::fileUrl(QLatin1String(MailAttachmentsService::kPagePath)), Context::mail, viewing, {}},
        {"an sftp folder", QUrl(QStringLiteral("sftp://ann@files.example/home/ann")), Context::server, server,
         {QStringLiteral("remote.delete")}},
        {"a folder", platform::fileUrl(tree.dir(QStringLiteral("work"))), Context::local, local, {QStringLiteral("moveToTrash")}},
        {"a folder on an nfs4 share", platform::fileUrl(tree.dir(QStringLiteral("share/projects"))), Context::local, local,
         {QStringLiteral("moveToTrash")}},
    };
    // An app is passed here, while several tests below pass null and still get their lists.
    AppState app(platform::fileUrl(tree.dir(QStringLiteral("work"))));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SelectionActionPill::context(c.url), c.context);
        const auto pane = paneAt(c.url);
        const std::optional<QList<SelectionPillAction>> actions = SelectionActionPill::buildActions(pane.get(), &app);
        // Has to be fatal, since the lines below dereference the optional.
        ASSERT_TRUE(actions);
        EXPECT_EQ(idsOf(*actions), c.ids);
        EXPECT_EQ(destructiveOf(*actions), c.destructive);
        // A button needs a tooltip, a symbol and something to do. The function is only tested for
        // being set, not called, as some of these would delete or ask.
        for (const SelectionPillAction &action : *actions) {
            EXPECT_FALSE(action.help.isEmpty()) << qPrintable(action.id);
            EXPECT_FALSE(action.symbol.isEmpty()) << qPrintable(action.id);
            EXPECT_TRUE(action.run) << qPrintable(action.id);
        }
    }
    // Held in a variable so that the pane outlives the actions built for it.
    const auto trashPane = paneAt(homeTrashURL());
    const QList<SelectionPillAction> inTrash = *SelectionActionPill::buildActions(trashPane.get(), &app);
    EXPECT_EQ(inTrash.at(0).help, QStringLiteral("Put Back"));
    EXPECT_EQ(inTrash.at(1).help, QStringLiteral("Delete Immediately"));
    EXPECT_EQ(inTrash.at(0).symbol, QStringLiteral("arrow.uturn.backward.circle"));
    EXPECT_FALSE(SelectionActionPill::buildActions(nullptr, &app)) << "no pane, no pill";
}

TEST_F(SelectionPillActionsTest, OnlyLocalFoldersTakeThePersonsList)
{
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("work")));
    struct Case {
        const char *name;
        QList<PillActionID> stored;
        QStringList ids;
        QStringList destructive;
    };
    // Shows what becomes of a stored list: its order is kept, "more" is added though nobody stored
    // it, and AirDrop is dropped. So {airDrop, shelf} gives shelf and more, and an empty list
    // still gives one button. Move to Trash stays destructive wherever it stands.
    const Case cases[] = {
        {"Move to Trash first", {PillActionID::moveToTrash, PillActionID::copy},
         {QStringLiteral("moveToTrash"), QStringLiteral("copy"), QStringLiteral("more")}, {QStringLiteral("moveToTrash")}},
        {"Move to Trash after Copy", {PillActionID::copy, PillActionID::moveToTrash},
         {QStringLiteral("copy"), QStringLiteral("moveToTrash"), QStringLiteral("more")}, {QStringLiteral("moveToTrash")}},
        {"an empty list", {}, {QStringLiteral("more")}, {}},
        {"AirDrop stored", {PillActionID::airDrop, PillActionID::shelf}, {QStringLiteral("shelf"), QStringLiteral("more")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before buildActions, which reads the stored list at that moment.
        useLocalList(c.stored);
        const auto pane = paneAt(folder);
        const QList<SelectionPillAction> actions = *SelectionActionPill::buildActions(pane.get(), nullptr);
        EXPECT_EQ(idsOf(actions), c.ids);
        EXPECT_EQ(destructiveOf(actions), c.destructive);
        // The other places keep their fixed lists whatever the person stored.
        const auto mail = paneAt(platform::fileUrl(QLatin1String(MailAttachmentsService::kPagePath)));
        // The count is enough to tell the lists apart: the stored lists above give at most three
        // buttons with "more", so four can only be the fixed list.
        EXPECT_EQ(idsOf(*SelectionActionPill::buildActions(mail.get(), nullptr)).size(), 4);
    }
    // Symbol and help must be those that the layout's own functions give for the id, so the button
    // looks the same wherever the action is offered.
    useLocalList({PillActionID::getInfo});
    const auto pane = paneAt(folder);
    const QList<SelectionPillAction> actions = *SelectionActionPill::buildActions(pane.get(), nullptr);
    EXPECT_EQ(actions.at(0).symbol, symbol(PillActionID::getInfo));
    EXPECT_EQ(actions.at(0).help, label(PillActionID::getInfo));
}

// ---- What the buttons do -------------------------------------------------------------------------

TEST_F(SelectionPillActionsTest, PutBackBringsTheItemsBackAndReloadsInEveryCase)
{
    if (!hasProgram(QStringLiteral("trash-put")) || !hasProgram(QStringLiteral("trash-list")))
        GTEST_SKIP() << "trash-cli is not installed";
    // Three files are trashed but the pane lists just the first two; lost.txt waits for the second
    // half of the test.
    ASSERT_TRUE(trashPut({QStringLiteral("one.txt"), QStringLiteral("two.txt"), QStringLiteral("lost.txt")}));
    const QString files = trash + QStringLiteral("/files/");
    const QList<FileItem> trashed{item(platform::fileUrl(files + QStringLiteral("one.txt"))),
                                  item(platform::fileUrl(files + QStringLiteral("two.txt")))};
    auto pane = paneAt(homeTrashURL(), trashed, FileItem::urls(trashed));
    // Built once and used for both halves. The second run acts on another selection, so an action
    // has to read the pane's selection when it is run, not when it is built.
    const QList<SelectionPillAction> actions = *SelectionActionPill::buildActions(pane.get(), nullptr);
    // Set up before the run, so that no reload is missed. It keeps counting, which is why the
    // second half waits for 2.
    QSignalSpy reloads(pane.get(), &BrowserState::refreshTokenChanged);

    actionNamed(actions, QStringLiteral("trash.putBack"))->run();
    // The put back ends after run has returned, and the reload marks its end. Two items give one
    // reload, not one for each.
    ASSERT_TRUE(waitUntil([&] { return reloads.count() == 1; }));
    EXPECT_TRUE(QFile::exists(tree(QStringLiteral("items/one.txt"))));
    EXPECT_TRUE(QFile::exists(tree(QStringLiteral("items/two.txt"))));
    EXPECT_EQ(platform::beepCount(), 0);
    // A second opinion from outside the app: trash-list reads the .trashinfo records, so this
    // shows that they went along with the files.
    const ProcessResult listed = run(QStringLiteral("trash-list"), {});
    EXPECT_FALSE(listed.out.contains("one.txt") || listed.out.contains("two.txt")) << listed.out.constData();

    // An item whose way back is gone stays: one beep, and the pane reloads all the same.
    ASSERT_TRUE(QFile::remove(trash + QStringLiteral("/info/lost.txt.trashinfo")));
    const FileItem lost = item(platform::fileUrl(files + QStringLiteral("lost.txt")));
    pane->setItems({lost});
    pane->bumpItemsRevision();
    pane->setSelection({lost.url});
    actionNamed(actions, QStringLiteral("trash.putBack"))->run();
    ASSERT_TRUE(waitUntil([&] { return reloads.count() == 2; }));
    // SetUp set the count to zero and the first put back added nothing, so this one beep belongs
    // to the failed item.
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(QFile::exists(files + QStringLiteral("lost.txt")));
}

// The work goes on without its pane: the file must still come back, and whatever runs at the end
// must find the pane gone and leave it alone. Touching it would be a use after free, so getting
// through the last two lines is part of the check.
TEST_F(SelectionPillActionsTest, PutBackForAPaneClosedMeanwhileTouchesNoPane)
{
    if (!hasProgram(QStringLiteral("trash-put")))
        GTEST_SKIP() << "trash-cli is not installed";
    ASSERT_TRUE(trashPut({QStringLiteral("gone.txt")}));
    const FileItem trashed = item(platform::fileUrl(trash + QStringLiteral("/files/gone.txt")));
    auto pane = paneAt(homeTrashURL(), {trashed}, {trashed.url});
    const QList<SelectionPillAction> actions = *SelectionActionPill::buildActions(pane.get(), nullptr);
    actionNamed(actions, QStringLiteral("trash.putBack"))->run();
    pane.reset(); // closed before the put back ends
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(tree(QStringLiteral("items/gone.txt"))); }));
    // The file is back before the work has quite ended. Background work is let finish first, then
    // the calls it queued for this thread are run, so that the ending happens inside the test.
    drainPools();
    runQueuedCalls();
}

TEST_F(SelectionPillActionsTest, DeleteImmediatelyAsksFirst)
{
    // Both rounds build their own file, pane and hooks, so the second does not depend on what the
    // first left behind.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "answered yes" : "answered no");
        const QString files = trash + QStringLiteral("/files/");
        QDir().mkpath(files);
        // Written straight into the Trash without a .trashinfo record: deleting, unlike putting
        // back, needs no way home.
        QFile a(files + QStringLiteral("a.txt"));
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.close();
        const FileItem doomed = item(platform::fileUrl(files + QStringLiteral("a.txt")));
        int asked = 0;
        // The returned number is the index of the pressed button. With two buttons, yes gives 0
        // and no gives 2 - 1 = 1.
        platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
            ++asked;
            // The first button deletes; the last cancels.
            return yes ? 0 : int(alert.buttons.size()) - 1;
        });
        // One inner list for each call, so the comparison below also shows that the urls were
        // forgotten in a single call.
        QList<QList<QUrl>> forgotten;
        RecentsCache::setRemoveForTesting([&](const QList<QUrl> &urls) { forgotten << urls; });
        auto pane = paneAt(homeTrashURL(), {doomed}, {doomed.url});
        QSignalSpy reloads(pane.get(), &BrowserState::refreshTokenChanged);
        const QList<SelectionPillAction> actions = *SelectionActionPill::buildActions(pane.get(), nullptr);
        actionNamed(actions, QStringLiteral("trash.delete"))->run();
        ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
        if (yes) {
            ASSERT_TRUE(waitUntil([&] { return reloads.count() == 1; }));
            EXPECT_FALSE(QFile::exists(files + QStringLiteral("a.txt")));
            EXPECT_EQ(forgotten, QList<QList<QUrl>>{{doomed.url}});
        } else {
            // With a no there is no event to wait for. All pending work is let run out first,
            // otherwise the checks that nothing happened could pass merely by coming too early.
            drainPools();
            runQueuedCalls();
            EXPECT_TRUE(QFile::exists(files + QStringLiteral("a.txt")));
            EXPECT_TRUE(forgotten.isEmpty());
            EXPECT_EQ(reloads.count(), 0);
        }
        // The hook refers to this round's list, which ends with the round, so it must not stay
        // set.
        RecentsCache::setRemoveForTesting({});
    }
}

TEST_F(SelectionPillActionsTest, ServerAndDeviceButtonsHandOverTheSelection)
{
    QList<RemoteOperations::Call> calls;
    // Records the call and returns true as its result, so the test needs no server.
    RemoteOperations::setScriptForTesting([&](const RemoteOperations::Call &call) -> std::optional<bool> {
        calls << call;
        return true;
    });
    const QUrl folder(QStringLiteral("sftp://ann@files.example/home/ann"));
    const FileItem a = item(QUrl(QStringLiteral("sftp://ann@files.example/home/ann/a.txt")));
    const FileItem sub = item(QUrl(QStringLiteral("sftp://ann@files.example/home/ann/sub")), true);
    const FileItem b = item(QUrl(QStringLiteral("sftp://ann@files.example/home/ann/b.txt")));
    // Three different orders on purpose: listed a, sub, b; selected b, sub, a; shown sub, b, a, by
    // name from the last. Only the shown order can give the results expected below.
    auto pane = paneAt(folder, {a, sub, b}, {b.url, sub.url, a.url});
    const QList<SelectionPillAction> actions = *SelectionActionPill::buildActions(pane.get(), nullptr);

    // Download: one per file, in display order (sub, b, a); the folder is left out without a
    // word.
    actionNamed(actions, QStringLiteral("remote.download"))->run();
    // The downloads are handed over through queued calls, so nothing can be counted before these
    // have run.
    runQueuedCalls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0).operation, QStringLiteral("downloadToDownloads"));
    EXPECT_EQ(calls.at(0).urls, QList<QUrl>{b.url});
    EXPECT_EQ(calls.at(1).urls, QList<QUrl>{a.url});

    // Delete: one call, unconfirmed, so that the server side asks.
    calls.clear();
    actionNamed(actions, QStringLiteral("remote.delete"))->run();
    runQueuedCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.at(0).operation, QStringLiteral("deleteItems"));
    EXPECT_EQ(calls.at(0).urls, (QList<QUrl>{sub.url, b.url, a.url}));
    EXPECT_FALSE(calls.at(0).confirmed);
    EXPECT_EQ(calls.at(0).pane, pane.get());

    // Open: the first selected item as shown.
    calls.clear();
    actionNamed(actions, QStringLiteral("remote.open"))->run();
    // Checked without running queued calls: open has to hand over within the press itself.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.at(0).operation, QStringLiteral("openIfRemote"));
    EXPECT_EQ(calls.at(0).urls, QList<QUrl>{sub.url});

    // Rename: several selected is a refusal; one selected renames in place.
    calls.clear();
    actionNamed(actions, QStringLiteral("remote.rename"))->run();
    EXPECT_EQ(platform::beepCount(), 1);
    // The refusal must leave no rename begun, not even for one of the selected items.
    EXPECT_FALSE(pane->renamingURL());
    pane->setSelection({b.url});
    actionNamed(actions, QStringLiteral("remote.rename"))->run();
    EXPECT_EQ(pane->renamingURL(), b.url);
    // Still the beep of the refusal; the rename that worked added none.
    EXPECT_EQ(platform::beepCount(), 1);

    // Nothing selected: open, delete and download do nothing.
    pane->setSelection({});
    for (const char *id : {"remote.open", "remote.delete", "remote.download"})
        actionNamed(actions, QString::fromLatin1(id))->run();
    runQueuedCalls();
    // The list was last cleared before the two renames, so this also shows that starting a rename
    // makes no server call.
    EXPECT_TRUE(calls.isEmpty());

    // A phone: Delete hands the selection to the device side, which asks itself; Copy to
    // Downloads and Add to Shelf refuse an empty selection.
    QList<QList<QUrl>> deleted, downloaded, shelved;
    // The three hooks stand in for the device side and note which urls they were given, one entry
    // for each call.
    setDeleteDevicePhotosForTesting([&](const QList<FileItem> &items, BrowserState *) { deleted << FileItem::urls(items); });
    setCopyDeviceItemsToDownloadsForTesting([&](const QList<FileItem> &items, BrowserState *) { downloaded << FileItem::urls(items); });
    setAddDeviceItemsToShelfForTesting([&](const QList<FileItem> &items) { shelved << FileItem::urls(items); });
    const FileItem photo = item(QUrl(QStringLiteral("wrenfold-device://00008030-001A/DCIM/IMG_1.HEIC")));
    auto phone = paneAt(QUrl(QStringLiteral("wrenfold-device://00008030-001A/DCIM")), {photo}, {photo.url});
    const QList<SelectionPillAction> onPhone = *SelectionActionPill::buildActions(phone.get(), nullptr);
    actionNamed(onPhone, QStringLiteral("device.delete"))->run();
    actionNamed(onPhone, QStringLiteral("device.download"))->run();
    actionNamed(onPhone, QStringLiteral("shelf"))->run();
    runQueuedCalls();
    EXPECT_EQ(deleted, QList<QList<QUrl>>{{photo.url}});
    EXPECT_EQ(downloaded, QList<QList<QUrl>>{{photo.url}});
    EXPECT_EQ(shelved, QList<QList<QUrl>>{{photo.url}});
    phone->setSelection({});
    // The refused rename above left the count at 1.
    platform::resetBeepCount();
    actionNamed(onPhone, QStringLiteral("device.download"))->run();
    actionNamed(onPhone, QStringLiteral("shelf"))->run();
    runQueuedCalls();
    // One beep for each refused button. The sizes below stay at 1 from the earlier run, so neither
    // refusal got as far as its hook.
    EXPECT_EQ(platform::beepCount(), 2);
    EXPECT_EQ(downloaded.size(), 1);
    EXPECT_EQ(shelved.size(), 1);
}

TEST_F(SelectionPillActionsTest, LocalButtonsActOnTheSelectionInDisplayOrder)
{
    // The default list has no shelf button, so without this the lookup of "shelf" further down
    // would find nothing.
    useLocalList({PillActionID::copy, PillActionID::shelf});
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("desk")));
    const FileItem a = item(platform::fileUrl(tree.file(QStringLiteral("desk/a.txt"), "a")));
    const FileItem b = item(platform::fileUrl(tree.file(QStringLiteral("desk/b.txt"), "b")));
    const FileItem c = item(platform::fileUrl(tree.file(QStringLiteral("desk/c.txt"), "c")));
    AppState app(folder);
    BrowserState *pane = app.activeBrowser();
    // The app's own pane starts loading the folder by itself. Items set before that ends could be
    // replaced by the listing.
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading(); }));
    pane->setSortAscending(false);
    pane->setItems({a, b, c});
    pane->bumpItemsRevision();
    // b lies between the two and is left out, so the result has to be filtered by the selection as
    // well as ordered: shown c, b, a gives c, a.
    pane->setSelection({a.url, c.url});
    const QList<SelectionPillAction> actions = *SelectionActionPill::buildActions(pane, &app);

    actionNamed(actions, QStringLiteral("copy"))->run();
    EXPECT_EQ(FileClipboard::shared().urls(), (QList<QUrl>{c.url, a.url}));
    actionNamed(actions, QStringLiteral("shelf"))->run();
    // Adding ends a moment later.
    EXPECT_TRUE(waitUntil([&] { return ShelfService::shared().urls() == (QList<QUrl>{c.url, a.url}); }, 20000));
}

// ---- More -----------------------------------------------------------------------------------------

TEST_F(SelectionPillActionsTest, MoreOpensTheFirstShownItemsMenuAtThePointerOnTheNextTurn)
{
    const FileItem a = item(platform::fileUrl(tree.file(QStringLiteral("m/a.txt"), "a")));
    const FileItem b = item(platform::fileUrl(tree.file(QStringLiteral("m/b.txt"), "b")));
    auto pane = paneAt(platform::fileUrl(tree(QStringLiteral("m"))), {b, a});
    const QList<SelectionPillAction> actions = *SelectionActionPill::buildActions(pane.get(), nullptr);
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    // The panel and its record of calls are shared, so the counts below need a clean start.
    panel.clearCallsForTesting();

    // Nothing selected: nothing.
    actionNamed(actions, QStringLiteral("more"))->run();
    // The menu opens by a queued call, so the emptiness means something only after those have run.
    runQueuedCalls();
    EXPECT_TRUE(panel.calls().empty());

    const QPoint pointer(321, 123);
    QCursor::setPos(pointer);
    // Some platforms do not let a program move the pointer. Reading the position back tells
    // whether the point can be checked at the end.
    const bool pointerMoves = QCursor::pos() == pointer;
    pane->setSelection({a.url, b.url});
    actionNamed(actions, QStringLiteral("more"))->run();
    EXPECT_TRUE(panel.calls().empty()) << "not in the press's own turn";
    QCursor::setPos(pointer + QPoint(50, 50)); // where the pointer goes after the press counts not
    runQueuedCalls();
    // The position must be taken at the press and the menu opened later: the expected point is
    // 321, 123 and not 371, 173, where the pointer is by now.
    ASSERT_EQ(panel.calls().size(), 1);
    EXPECT_EQ(panel.calls().front().kind, ContextMenuPanel::Call::Kind::fileMenu);
    ASSERT_TRUE(panel.lastFileMenu());
    EXPECT_EQ(panel.lastFileMenu()->selection.url, b.url) << "the first selected item as shown";
    // The menu is headed by one item but acts on the whole selection, in the order shown.
    EXPECT_EQ(panel.lastFileMenu()->targets, (QList<QUrl>{b.url, a.url}));
    if (pointerMoves)
        EXPECT_EQ(panel.calls().front().at, pointer);
    else
        std::cout << "the platform ignores QCursor::setPos: the point is not checked\n";
}

// ---- The content key ------------------------------------------------------------------------------

TEST_F(SelectionPillActionsTest, TheContentKeyStandsForTheKindOfPlaceAndTheStoredList)
{
    // A new pane for each key, gone again before the key is compared, so equal keys cannot come
    // from sharing a pane.
    const auto keyAt = [](const QUrl &url) {
        BrowserState pane(url);
        return SelectionActionPill::contentKey(pane);
    };
    const std::size_t folder = keyAt(platform::fileUrl(tree.dir(QStringLiteral("one"))));
    EXPECT_EQ(keyAt(platform::fileUrl(tree.dir(QStringLiteral("two")))), folder) << "two ordinary folders";
    {
        // Nothing exists at "one/x"; a url is enough to make the selection differ from the empty
        // one above.
        auto selected = paneAt(platform::fileUrl(tree(QStringLiteral("one"))), {}, {platform::fileUrl(tree(QStringLiteral("one/x")))});
        EXPECT_EQ(SelectionActionPill::contentKey(*selected), folder) << "the selection is no part of it";
    }
    const QUrl others[] = {homeTrashURL(), QUrl(QStringLiteral("wrenfold-device://00008030-001A/DCIM")),
                           ArchiveBrowser::entryURL(platform::fileUrl(tree.dir(QStringLiteral("z")) + QStringLiteral("/a.zip")), QString()),
                           platform::fileUrl(QLatin1String(MailAttachmentsService::kPagePath)),
                           QUrl(QStringLiteral("sftp://ann@files.example/home/ann"))};
    QSet<std::size_t> keys{folder};
    for (const QUrl &url : others)
        keys.insert(keyAt(url));
    // The folder's key and five others make 6. Two places with the same key would fall together in
    // the set and leave fewer.
    EXPECT_EQ(keys.size(), 6) << "each kind of place has a key of its own";

    // A save of the same list changes it.
    PillLayoutStore::shared().save();
    // The list is the same as before, so it is the save itself that counts. Keys can be compared
    // only as long as no save lies between them, which is why this step comes last.
    EXPECT_NE(keyAt(platform::fileUrl(tree(QStringLiteral("one")))), folder);
}

} // namespace
} // namespace wf::test
