// Dragged items on their way to the Trash: which are kept, which are refused with one sound,
// which are left out silently; and the trash itself as one undo step. Over a real temp tree,
// the sandbox's home Trash (trash-cli puts an item there first), a fixture mail store and a
// mountinfo fixture with a network share.

#include "activity/ActivityLog.h"
#include "browser/IslandNotices.h"
#include "model/MountTable.h"
#include "operations/DraggedToTrash.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/TrashFolders.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"

#include "support/QtPrinters.h"
#include "support/RecordingIslandNotices.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include "FileTreeOracles.h"
#include "IdleQueueServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <gtest/gtest.h>

using namespace wf;
using wf::test::TempTree;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

// Gives each test a real queue service, recorded notices, a mail folder and a mount table, all
// over one temporary tree.
class DraggedToTrashTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        test::installIdleQueueServices(store, service, notices, mail);
        MountTable::setShared(&mounts);
        platform::resetBeepCount();
        ActivityLog::clearEntries();
        // The sandbox's own Trash, never the person's.
        ASSERT_TRUE(homeTrash().root().startsWith(qEnvironmentVariable("WF_TEST_SANDBOX")));
        // Deletes recursively, so it must stay behind the assertion that the path lies in the
        // sandbox; a failed assertion leaves SetUp before this line.
        QDir(homeTrash().root()).removeRecursively();
    }
    void TearDown() override
    {
        // Background work may still use the services and the mount table, so it has to finish
        // before they are withdrawn.
        test::drainPools();
        MountTable::setShared(nullptr);
        test::removeIdleQueueServices();
    }

    // Members are initialised in the order they are declared: the tree comes first because the
    // mail store, the share and the mount table build their paths in it, and share must precede
    // mounts, which reads it.
    TempTree tree;
    platform::MemoryDefaultsStore store;
    FileTransferService service{platform::TimeSource::system()};
    test::RecordingIslandNotices notices;
    platform::FixedMailStore mail{tree.dir(QStringLiteral("Mail")), {}};
    QString share = tree.dir(QStringLiteral("share"));
    // The root is an ordinary ext4 disk, and the nfs4 entry covers just the share folder, so a.txt
    // counts as local while share/report.pdf counts as a network file in the same tree.
    MountTable mounts{tree.file(QStringLiteral("mountinfo"), "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                             "40 1 0:50 / " + share.toUtf8() + " rw - nfs4 server:/export rw\n")};
};

} // namespace

TEST_F(DraggedToTrashTest, WhatMayGoToTheTrash)
{
    const QString a = tree.file(QStringLiteral("a.txt"), "a");
    const QString b = tree.file(QStringLiteral("folder b/b.txt"), "b");
    const QString old = tree.file(QStringLiteral("old.txt"), "old");
    ASSERT_EQ(test::run(QStringLiteral("trash-put"), {old}).exitCode, 0);
    // A trash folder keeps the items themselves under files/, by their original name when that is
    // free.
    const QString trashed = homeTrash().root() + QStringLiteral("/files/old.txt");
    ASSERT_TRUE(QFile::exists(trashed));
    const QString mailItem = tree.file(QStringLiteral("Mail/V10/INBOX.mbox/Messages/1.emlx"), "mail");
    const QString onShare = tree.file(QStringLiteral("share/report.pdf"), "pdf");
    const QUrl missing = local(tree("missing.txt"));
    const QUrl phone(QStringLiteral("wrenfold-device://phone-1/DCIM/IMG_0001.jpg"));
    const QUrl server(QStringLiteral("sftp://files.example.com/srv/notes.txt"));

    struct Case {
        const char *name;
        QList<QUrl> dragged;
        QList<QUrl> kept;
        // True when at least one item was turned down aloud; items left out silently do not set
        // it.
        bool refused;
    };
    // Refusing and leaving out are told apart: the phone, missing and server items vanish with no
    // sound, leaving a.txt alone. The mail item and the share item are both refused, yet make one
    // beep together.
    const Case cases[] = {
        {"ordinary items", {local(a), local(b)}, {local(a), local(b)}, false},
        {"missing items and other schemes are left out silently", {phone, local(a), missing, server}, {local(a)}, false},
        {"an item already in the Trash", {local(trashed), local(a), local(b)}, {local(a), local(b)}, true},
        {"mail and a network share: one sound for the set", {local(mailItem), local(onShare), local(b)}, {local(b)}, true},
        {"only a network item", {local(onShare)}, {}, true},
        {"nothing", {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The beep count is process-wide, so it starts from zero for each row.
        platform::resetBeepCount();
        const DraggedToTrash::Trashable trashable = DraggedToTrash::trashableURLs(c.dragged);
        EXPECT_EQ(trashable.kept, c.kept);
        EXPECT_EQ(trashable.refused, c.refused);
        EXPECT_EQ(platform::beepCount(), c.refused ? 1 : 0);
    }
    EXPECT_TRUE(QFile::exists(a) && QFile::exists(trashed) && QFile::exists(mailItem) && QFile::exists(onShare))
        << "deciding touches nothing";
}

TEST_F(DraggedToTrashTest, TrashedAsOneUndoStep)
{
    const QString a = tree.file(QStringLiteral("a.txt"), "a");
    const QString b = tree.file(QStringLiteral("b.txt"), "b");
    platform::UndoManager undo;
    // Wraps the void task so that finish has a value to hand back. The lambda is a named local
    // because a suspended coroutine still reaches its captures through the closure; a temporary
    // one would be gone by then. It runs twice, first for real and then with the scripted trash.
    auto trash = [&]() -> QCoro::Task<bool> {
        QCoro::Task<> trashing = DraggedToTrash::moveDraggedItemsToTrash({local(a), local(b)}, &undo);
        co_await std::move(trashing);
        co_return true;
    };
    QCoro::Task<bool> trashing = trash();
    EXPECT_TRUE(test::finish(std::move(trashing)));
    QCoreApplication::processEvents(); // the undo manager closes the turn's group
    EXPECT_EQ(test::trashList(), (QStringList{platform::canonicalPath(a), platform::canonicalPath(b)}));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Move to Trash"));
    int trashEntries = 0;
    for (const ActivityEntry &entry : ActivityLog::entries()) {
        // Entries of other kinds may be logged too, so only those for the trash are counted.
        if (entry.kind == ActivityKind::trash) {
            ++trashEntries;
            EXPECT_EQ(entry.items.size(), 2);
        }
    }
    EXPECT_EQ(trashEntries, 1) << "both items in one entry";

    undo.undo();
    // The files come back some time after undo() returns, hence the wait.
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(a) && QFile::exists(b); }, 20000)) << "put back by the one step";

    // What the trash is handed, and that it runs inside an activity group.
    struct Call {
        QList<QUrl> urls;
        platform::UndoManager *undo = nullptr;
        QString name;
        bool grouping = false;
    };
    // Stays empty unless the scripted trash is really called.
    std::optional<Call> call;
    FileOperations::setMoveToTrashForTesting([&](const QList<QUrl> &urls, platform::UndoManager *manager, const QString &name) {
        // Whether a group is open is asked during the call itself, since the answer afterwards
        // would say nothing about this moment.
        call = Call{urls, manager, name, ActivityLog::isGrouping()};
    });
    QCoro::Task<bool> scripted = trash();
    EXPECT_TRUE(test::finish(std::move(scripted)));
    // An empty function takes the script out again before the assertions, so a failing one cannot
    // leave it in place for later tests.
    FileOperations::setMoveToTrashForTesting({});
    ASSERT_TRUE(call);
    EXPECT_EQ(call->urls, (QList<QUrl>{local(a), local(b)}));
    EXPECT_EQ(call->undo, &undo);
    EXPECT_EQ(call->name, QStringLiteral("Move to Trash"));
    EXPECT_TRUE(call->grouping);
}
