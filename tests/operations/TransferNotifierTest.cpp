#include "operations/FileTransferRecords.h"
#include "operations/TransferNotifier.h"
#include "operations/TrashFolders.h"
#include "platform/DesktopNotifications.h"
#include "platform/Paths.h"

#include "support/PrivateBus.h"
#include "support/QtPrinters.h"
#include "support/RecordingNotificationServer.h"
#include "support/TestSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QUuid>
#include <QtDBus/QDBusConnection>

#include <gtest/gtest.h>

namespace wf::test {

namespace {

using namespace std::chrono_literals;

using TransferNotifierTest = NotificationServerTest;

FileTransferItem item(const QString &path, FileTransferItemStatus status)
{
    FileTransferItem made;
    made.id = QUuid::createUuid();
    made.source = platform::fileUrl(path);
    made.status = status;
    return made;
}

/// An operation of `kind` into `folder` that ran `duration`, with `completed` of `count` items done.
FileTransferOperation operation(FileTransferKind kind, FileTransferStatus status, std::chrono::milliseconds duration, int count,
                                int completed, const QString &folder = QStringLiteral("/home/ann/Reports"))
{
    FileTransferOperation made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.status = status;
    made.destinationFolder = platform::fileUrl(folder);
    const QDateTime start(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);
    made.startedAt = start;
    made.finishedAt = start.addMSecs(duration.count());
    for (int i = 0; i < count; ++i)
        made.items << item(QStringLiteral("%1/file%2.txt").arg(folder).arg(i + 1),
                           i < completed ? FileTransferItemStatus::completed : FileTransferItemStatus::failed);
    return made;
}

TEST_F(TransferNotifierTest, ARetriedOperationsNotificationIsTakenBack)
{
    const FileTransferOperation failed = operation(FileTransferKind::copy, FileTransferStatus::failed, 9s, 3, 1);
    TransferNotifier::notify(failed);
    ASSERT_TRUE(serverHas(1));
    TransferNotifier::withdraw(failed.id);
    ASSERT_TRUE(waitUntil([&] { return !server->closed.isEmpty(); }, 10000));
    EXPECT_EQ(server->closed, QList<uint>{server->calls.first().id});

    // Taken back before the server answered: closed once it has.
    const FileTransferOperation other = operation(FileTransferKind::move, FileTransferStatus::failed, 9s, 2, 0);
    TransferNotifier::notify(other);
    TransferNotifier::withdraw(other.id);
    ASSERT_TRUE(waitUntil([&] { return server->closed.size() >= 2; }, 10000));
    ASSERT_EQ(server->calls.size(), 2);
    EXPECT_EQ(server->closed.at(1), server->calls.at(1).id);

    // Nothing was posted for an operation that ran briefly: nothing to close.
    TransferNotifier::withdraw(QUuid::createUuid());
    TransferNotifier::notify(operation(FileTransferKind::copy, FileTransferStatus::completed, 8s, 1, 1));
    ASSERT_TRUE(serverHas(3)); // a call after the withdrawal, answered once everything before it was
    EXPECT_EQ(server->closed.size(), 2);
}

} // namespace

TEST_F(TransferNotifierTest, WhatALongOperationPosts)
{
    using Kind = FileTransferKind;
    using Status = FileTransferStatus;
    const QString trashFiles = platform::localPathOrEmpty(homeTrashURL());
    struct Case {
        const char *name;
        FileTransferOperation operation;
        const char *title; ///< nullptr: nothing posted
        const char *body;
    };
    FileTransferOperation oneCopied = operation(Kind::copy, Status::completed, 6s, 1, 1);
    FileTransferOperation undated = operation(Kind::copy, Status::completed, 60s, 2, 2);
    undated.startedAt.reset();
    const Case cases[] = {
        {"4.9 s", operation(Kind::copy, Status::completed, 4900ms, 3, 3), nullptr, nullptr},
        {"5.0 s", operation(Kind::copy, Status::completed, 5000ms, 3, 3), "Transfer complete", "3 items → Reports"},
        {"without a start", undated, nullptr, nullptr},
        {"cancelled after 60 s", operation(Kind::copy, Status::cancelled, 60s, 3, 1), nullptr, nullptr},
        {"running", operation(Kind::copy, Status::running, 60s, 3, 1), nullptr, nullptr},
        {"paused", operation(Kind::move, Status::paused, 60s, 3, 1), nullptr, nullptr},
        {"a copy, 2 of 5", operation(Kind::copy, Status::failed, 9s, 5, 2), "Transfer failed", "2 of 5 items copied to Reports"},
        {"a copy, none", operation(Kind::copy, Status::failed, 9s, 5, 0), "Transfer failed", "Couldn’t copy to Reports"},
        {"a move, 1 of 3", operation(Kind::move, Status::failed, 9s, 3, 1), "Transfer failed", "1 of 3 items moved to Reports"},
        {"a move, none", operation(Kind::move, Status::failed, 9s, 3, 0), "Transfer failed", "Couldn’t move to Reports"},
        {"a deletion, 2 of 4", operation(Kind::delete_, Status::failed, 9s, 4, 2, QStringLiteral("/home/ann/Old")), "Transfer failed",
         "2 of 4 items deleted from Old"},
        {"a deletion, none", operation(Kind::delete_, Status::failed, 9s, 4, 0, QStringLiteral("/home/ann/Old")), "Transfer failed",
         "Couldn’t delete from Old"},
        {"a deletion in the Trash, none", operation(Kind::delete_, Status::failed, 9s, 2, 0, trashFiles), "Transfer failed",
         "Couldn’t delete from Trash"},
        {"emptying the Trash, 3 of 7", operation(Kind::emptyTrash, Status::failed, 9s, 7, 3, trashFiles), "Transfer failed",
         "3 of 7 items deleted from the Trash"},
        {"emptying the Trash, none", operation(Kind::emptyTrash, Status::failed, 9s, 7, 0, trashFiles), "Transfer failed",
         "Couldn’t empty the Trash"},
        {"an upload, none", operation(Kind::upload, Status::failed, 9s, 2, 0), "Transfer failed", "Couldn’t upload to Reports"},
        {"an upload, 1 of 2", operation(Kind::upload, Status::failed, 9s, 2, 1), "Transfer failed", "1 of 2 items uploaded to Reports"},
        {"one item deleted", operation(Kind::delete_, Status::completed, 9s, 1, 1, QStringLiteral("/home/ann/Old")), "Delete complete",
         "1 item deleted"},
        {"the Trash emptied", operation(Kind::emptyTrash, Status::completed, 9s, 12, 12, trashFiles), "Trash emptied", "12 items deleted"},
        {"one file copied", oneCopied, "Transfer complete", "file1.txt → Reports"},
    };
    qsizetype posted = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TransferNotifier::notify(c.operation);
        if (c.title)
            ++posted;
        ASSERT_TRUE(serverHas(posted)) << server->calls.size();
        if (!c.title)
            continue;
        const RecordingNotificationServer::Call &call = server->calls.last();
        EXPECT_EQ(call.summary, QString::fromUtf8(c.title));
        EXPECT_EQ(call.body, QString::fromUtf8(c.body));
        EXPECT_EQ(call.appName, QStringLiteral("Wrenfold"));
        EXPECT_EQ(call.icon, QStringLiteral("com.fenwickery.wrenfold"));
        EXPECT_EQ(call.hints, (QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("com.fenwickery.wrenfold")}}));
        EXPECT_EQ(call.expiry, -1);
        EXPECT_EQ(call.replacesId, 0u);
    }
}

TEST_F(TransferNotifierTest, ARequestIdReplacesItsNotificationAndRulesPassesListTheirLines)
{
    const FileTransferOperation copied = operation(FileTransferKind::copy, FileTransferStatus::completed, 8s, 2, 2);
    // The second post comes before the server has answered the first: it waits for the id.
    TransferNotifier::notify(copied);
    TransferNotifier::notify(copied);
    ASSERT_TRUE(serverHas(2));
    EXPECT_EQ(server->calls[0].replacesId, 0u);
    EXPECT_EQ(server->calls[1].replacesId, server->nextId) << "the server's id of the first post";

    TransferNotifier::notifyRulesPass(QStringLiteral("Downloads"), {QStringLiteral("Moved 2 PDFs"), QStringLiteral("Renamed 1 file"),
                                                                   QStringLiteral("Tagged 4 images")});
    ASSERT_TRUE(serverHas(3));
    EXPECT_EQ(server->calls[2].summary, QStringLiteral("Rules tidied Downloads"));
    EXPECT_EQ(server->calls[2].body.split(QLatin1Char('\n')).size(), 3);
    EXPECT_EQ(server->calls[2].replacesId, 0u) << "a pass of its own";
}

TEST_F(TransferNotifierTest, NoServerOrNoBusIsNoFailure)
{
    server->stopServing();
    TransferNotifier::notify(operation(FileTransferKind::copy, FileTransferStatus::completed, 8s, 2, 2));
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(server->calls.isEmpty());

    environment.unset("DBUS_SESSION_BUS_ADDRESS");
    platform::DesktopNotifications::shared().resetForTesting();
    TransferNotifier::notify(operation(FileTransferKind::copy, FileTransferStatus::completed, 8s, 2, 2));
    EXPECT_TRUE(server->calls.isEmpty());

    TransferNotifier::resetAuthorizationForTesting();
    TransferNotifier::requestAuthorizationIfNeeded();
    TransferNotifier::requestAuthorizationIfNeeded();
    EXPECT_TRUE(TransferNotifier::hasRequestedAuthorization());
}

} // namespace wf::test

