// A server pane's own actions over a real loopback sshd (through an sshfs mount): a tree with a
// link to a folder deleted, a rename, a new folder and a new file, and a folder the server
// refuses to empty.

#include "operations/RemoteOperations.h"

#include "browser/BrowserState.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"

#include "RemoteTransferSupport.h"
#include "support/SshfsSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Runs the actions of a server pane against a real SFTP server and checks the result on the disk
// behind it. The fixture registers the server's session under the key of its address, so that a
// pane made by paneAt() works through it. Tests prepare and inspect files with exported() and
// lsA(), which go straight to the exported folder and past the pane. Most actions return before
// the server has done its part, so the tests poll the disk, the pane or the shown alerts before
// they go on. Without a usable mount each test is skipped.
class RemoteItemActionsSshfsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp() at once, so nothing below uses a mount that is not there.
        // The test body does not run then, but TearDown() still does, and it must cope with a
        // setup that never happened.
        if (!mount.skipReason.isEmpty())
            GTEST_SKIP() << mount.skipReason.toStdString();
        QDir(RemoteEditService::temporaryRoot()).removeRecursively();
        platform::AlertService::shared().clearShown();
        // Every alert is answered with 0 straight away, so no test waits for a person.
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
        // The key is taken from the same base address that paneAt() puts before its paths, so the
        // adopted session belongs to the server the panes show.
        const RemoteConnection connection = RemoteConnection::fromURLString(server.base() + QStringLiteral("/")).value().connection;
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server.factory());
        RemoteSessionRegistry::shared().adopt(server.session(), connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
    }
    void TearDown() override
    {
        platform::AlertService::shared().setTestAnswerer({});
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
    }

    // The path is appended as it is, so it must begin with a slash.
    QString exported(const QString &path) const { return mount.exportDir + path; }
    /// A pane on the server folder `path`, listed.
    std::unique_ptr<BrowserState> paneAt(const QString &path, qsizetype entries)
    {
        auto pane = std::make_unique<BrowserState>(QUrl(server.base() + path));
        pane->reload();
        // `entries` has to be the exact number of items in the folder. A wrong number costs the
        // full wait and records a failure, yet the pane is still returned, as a fatal assertion
        // can't be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == entries; }, 20000));
        return pane;
    }
    FileItem listed(const BrowserState &pane, const QString &name) const
    {
        for (const FileItem &item : pane.items())
            if (item.name == name)
                return item;
        // A missing name fails the test but does not end it; the caller goes on with an empty
        // item.
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return {};
    }
    QStringList lsA(const QString &path) const
    {
        // -A includes hidden names, so leftover temporary files show, but leaves out the two dot
        // entries. The order is that of ls, and the lists it is compared with put capitals before
        // small letters.
        return QString::fromUtf8(run(QStringLiteral("ls"), {QStringLiteral("-A"), exported(path)}).out).split(u'\n', Qt::SkipEmptyParts);
    }

    // The server is built from the mount, so the mount must be declared first; it is then also
    // destroyed last.
    SshfsMount mount;
    SshfsServer server{mount};
};

} // namespace

TEST_F(RemoteItemActionsSshfsTest, ATreeHoldingALinkToAFolderLosesTheLinkOnly)
{
    ASSERT_TRUE(QDir().mkpath(exported(QStringLiteral("/kept/deep"))));
    // Opening for writing creates the empty file, and the unnamed QFile closes it again at the end
    // of the statement.
    ASSERT_TRUE(QFile(exported(QStringLiteral("/kept/deep/precious.txt"))).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir().mkpath(exported(QStringLiteral("/tree/sub"))));
    ASSERT_TRUE(QFile(exported(QStringLiteral("/tree/sub/a.txt"))).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(QStringLiteral("../kept"), exported(QStringLiteral("/tree/sub/link"))));
    // Two entries are expected at the top: kept and tree.
    const std::unique_ptr<BrowserState> pane = paneAt(QStringLiteral("/"), 2);
    finish(RemoteOperations::deleteItems({listed(*pane, QStringLiteral("tree"))}, true, pane.get()));

    EXPECT_FALSE(QFileInfo::exists(exported(QStringLiteral("/tree"))));
    const QString found = QString::fromUtf8(run(QStringLiteral("find"), {exported(QStringLiteral("/kept"))}).out);
    // Each folder on this path holds a single entry, so find can print it in one order only.
    EXPECT_EQ(found.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{exported(QStringLiteral("/kept")), exported(QStringLiteral("/kept/deep")), exported(QStringLiteral("/kept/deep/precious.txt"))}));
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
}

TEST_F(RemoteItemActionsSshfsTest, ARenameANewFolderAndANewFileReachTheServer)
{
    {
        // The block ends the life of the file object, so the five bytes are written out before the
        // pane lists the folder and the rename starts.
        QFile file(exported(QStringLiteral("/draft.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("draft");
    }
    const std::unique_ptr<BrowserState> pane = paneAt(QStringLiteral("/"), 1);
    // The blanks around the name must be gone by the time it reaches the disk, where the next line
    // waits for the bare final.txt.
    RemoteOperations::rename(listed(*pane, QStringLiteral("draft.txt")), QStringLiteral(" final.txt "), pane.get());
    ASSERT_TRUE(waitUntil([&] { return lsA(QStringLiteral("/")) == QStringList{"final.txt"}; }, 20000)) << lsA(QStringLiteral("/")).join(u',').toStdString();

    // A rename leaves the number of items at 1, so this waits for any listing under way to end
    // before the next action starts.
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 1; }, 20000));
    RemoteOperations::newFolder(pane.get(), QStringLiteral("untitled folder"));
    ASSERT_TRUE(waitUntil([&] { return lsA(QStringLiteral("/")).size() == 2; }, 20000));
    // The folder is on the disk by now, but the pane has to list it as well before the next action
    // uses the pane.
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 2; }, 20000));
    RemoteOperations::newFile(pane.get(), QStringLiteral("Untitled.txt"));
    // Capitals sort first here: U, then f, then u.
    const QStringList all{"Untitled.txt", "final.txt", "untitled folder"};
    EXPECT_TRUE(waitUntil([&] { return lsA(QStringLiteral("/")) == all; }, 20000)) << lsA(QStringLiteral("/")).join(u',').toStdString();
    // QFileInfo reports size 0 for a missing file too; it is the listing above that shows the file
    // exists.
    EXPECT_EQ(QFileInfo(exported(QStringLiteral("/Untitled.txt"))).size(), 0);
    EXPECT_TRUE(QFileInfo(exported(QStringLiteral("/untitled folder"))).isDir());
    QFile renamed(exported(QStringLiteral("/final.txt")));
    ASSERT_TRUE(renamed.open(QIODevice::ReadOnly));
    EXPECT_EQ(renamed.readAll(), "draft");
    // The local temporary file may be removed a little after the new file appears on the server,
    // so this is polled.
    EXPECT_TRUE(waitUntil([] {
        return QDir(RemoteEditService::temporaryRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    }, 20000));
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
}

TEST_F(RemoteItemActionsSshfsTest, AFolderTheServerWillNotEmptyRefusesItsDeletion)
{
    ASSERT_TRUE(QDir().mkpath(exported(QStringLiteral("/x"))));
    ASSERT_TRUE(QFile(exported(QStringLiteral("/x/inside.txt"))).open(QIODevice::WriteOnly));
    const QString folder = exported(QStringLiteral("/x"));
    // An immutable folder lets no entry be added or removed, whoever asks. Setting the flag needs
    // rights and a file system that knows it, so the test is skipped where chattr fails.
    if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}).exitCode != 0)
        GTEST_SKIP() << "chattr +i is refused here";
    // Takes the flag off again however the test ends, a failed assertion included. As a local
    // object it goes before the fixture's mount does, while the folder can still be reached.
    struct Mutable {
        QString path;
        ~Mutable() { run(QStringLiteral("chattr"), {QStringLiteral("-i"), path}); }
    } mutableAgain{folder};
    const std::unique_ptr<BrowserState> pane = paneAt(QStringLiteral("/"), 1);
    // This fixture does not reset the beep count, so only the difference tells anything.
    const int beeps = platform::beepCount();
    finish(RemoteOperations::deleteItems({listed(*pane, QStringLiteral("x"))}, true, pane.get()));
    ASSERT_TRUE(waitUntil([] { return !platform::AlertService::shared().shownAlerts().isEmpty(); }, 20000));
    const platform::Alert alert = platform::AlertService::shared().shownAlerts().first();
    EXPECT_EQ(alert.title, QStringLiteral("Couldn’t delete “x”"));
    // The 3 is the SFTP status for permission denied, so the refusal shown is the server's own.
    EXPECT_TRUE(alert.message.contains(QLatin1String("(WF-SFTP-3)"))) << alert.message.toStdString();
    EXPECT_EQ(platform::beepCount() - beeps, 1);
    EXPECT_TRUE(QFileInfo::exists(exported(QStringLiteral("/x/inside.txt"))));
}

TEST_F(RemoteItemActionsSshfsTest, NamesAnotherClientTookAfterTheListingAreLeftAsTheyAre)
{
    // The assertion inside returns from the lambda only, so a file that can't be opened is
    // reported while the test goes on.
    const auto write = [&](const QString &path, const QByteArray &bytes) {
        QFile file(exported(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("/mine.txt"), "mine");
    // The pane lists mine.txt alone and is not reloaded after this, so neither name written next
    // is known to it when the actions start.
    const std::unique_ptr<BrowserState> pane = paneAt(QStringLiteral("/"), 1);
    // Made by another client once the pane had listed the folder.
    write(QStringLiteral("/theirs.txt"), "theirs");
    write(QStringLiteral("/Untitled.txt"), "also theirs");
    const QByteArray theirs = sha256(exported(QStringLiteral("/theirs.txt")));
    const QByteArray untitled = sha256(exported(QStringLiteral("/Untitled.txt")));

    RemoteOperations::rename(listed(*pane, QStringLiteral("mine.txt")), QStringLiteral("theirs.txt"), pane.get());
    // Waiting for the first alert before starting the second action fixes their order, which the
    // indexes below rely on.
    ASSERT_TRUE(waitUntil([] { return platform::AlertService::shared().shownAlerts().size() == 1; }, 20000));
    RemoteOperations::newFile(pane.get(), QStringLiteral("Untitled.txt"));
    ASSERT_TRUE(waitUntil([] { return platform::AlertService::shared().shownAlerts().size() == 2; }, 20000));
    const QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
    EXPECT_EQ(alerts[0].title, QStringLiteral("Couldn’t rename “mine.txt”"));
    EXPECT_EQ(alerts[1].title, QStringLiteral("Couldn’t create the file"));
    // Both refusals carry the same code, for the rename as for the new file.
    for (const platform::Alert &alert : alerts)
        EXPECT_TRUE(alert.message.contains(QLatin1String("WF-FS-001"))) << alert.message.toStdString();
    EXPECT_EQ(sha256(exported(QStringLiteral("/theirs.txt"))), theirs);
    EXPECT_EQ(sha256(exported(QStringLiteral("/Untitled.txt"))), untitled);
    const QStringList all{"Untitled.txt", "mine.txt", "theirs.txt"};
    EXPECT_TRUE(waitUntil([&] { return lsA(QStringLiteral("/")) == all; }, 20000)) << "no temporary file stays: "
                                                                                    << lsA(QStringLiteral("/")).join(u',').toStdString();
}

} // namespace wf::test
