// A server or phone file downloaded into the Downloads folder the XDG user folders name: a free
// name beside what is there, the reveal, and the beep that is the only word of every failure.

#include "operations/RemoteOperations.h"

#include "activity/ActivityLog.h"
#include "model/locations/RemoteUrl.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteSessionRegistry.h"

#include "support/FakeRemoteSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Downloads remote files into a local folder inside a temporary tree and checks the names, the
// bytes, the reveals and the beeps that come of it. The fixture points HOME and XDG_CONFIG_HOME at
// that tree, puts a signed-in session of an in-memory server in the shared registry and catches
// the reveals through a hook. A test puts a file on the server with file(), runs the download to
// its end with download(), then looks at the folder through names() and read(). marking() lets two
// downloads run side by side and counts those that have ended. The hook, the registry and the beep
// count are shared by the whole process, so SetUp() and TearDown() set them back.
QCoro::Task<> marking(QCoro::Task<> task, int *done)
{
    // The count goes up only once the awaited task has ended, so a task that throws is not
    // counted.
    co_await std::move(task);
    ++*done;
}

class RemoteDownloadToDownloadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.set("HOME", tree.path());
        env.set("XDG_CONFIG_HOME", tree("config"));
        // $HOME stands for tree.path(), so the entry names the Fetched folder made on the next
        // line. A folder name fixed in code, such as Downloads, would miss it.
        tree.file(QStringLiteral("config/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
        downloads = tree.dir(QStringLiteral("Fetched"));
        // A file left here by an earlier run would make privateRootEmpty() fail for no fault of
        // the test.
        QDir(RemoteEditService::temporaryRoot()).removeRecursively();
        platform::AlertService::shared().clearShown();
        platform::resetBeepCount();
        server->addFolder(QStringLiteral("/srv"));
        adopt(server);
        // The hook captures this fixture, so it has to be emptied in TearDown() before the fixture
        // is destroyed.
        RemoteOperations::revealHook() = [this](const QList<QUrl> &urls) { revealed << urls; };
    }
    void TearDown() override
    {
        RemoteOperations::revealHook() = {};
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
    }
    // Signs in to `to` and files the session under the key of the server's root URL. A test that
    // brings a second server calls this before it downloads from it.
    void adopt(const std::shared_ptr<FakeServer> &to)
    {
        const QString key = remoteServerKey(QUrl(to->url(QStringLiteral("/")))).value();
        RemoteSessionRegistry::shared().adopt(to->signIn(), key);
    }
    // Puts the file on a server and builds the item a listing would give for it. With no `on` it
    // goes to the fixture's own server; the name is the last part of the URL, so /srv/report.txt
    // gives report.txt.
    FileItem file(const QString &path, const QByteArray &bytes, const std::shared_ptr<FakeServer> &on = {})
    {
        const std::shared_ptr<FakeServer> where = on ? on : server;
        where->addFile(path, bytes);
        FileItem item;
        item.url = QUrl(where->url(path));
        item.name = item.url.fileName();
        item.size = bytes.size();
        return item;
    }
    void download(const FileItem &item) { finish(RemoteOperations::downloadToDownloads(item)); }
    // Hidden entries count too, so a partial file left under a dotted name would show up.
    QStringList names() const { return QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name); }
    QByteArray read(const QString &name) const
    {
        QFile in(downloads + u'/' + name);
        // The marker keeps a file that can't be opened apart from one that is empty.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    bool privateRootEmpty() const
    {
        // A folder that does not exist lists as empty as well, so this also holds when nothing
        // ever made the root.
        return QDir(RemoteEditService::temporaryRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    }

    ScopedEnvironment env;
    TempTree tree;
    QString downloads;
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    QList<QUrl> revealed;
};

} // namespace

TEST_F(RemoteDownloadToDownloadsTest, ATakenNameGivesTheNextNumberAndTheCopyIsRevealed)
{
    tree.file(QStringLiteral("Fetched/report.txt"), "mine");
    ActivityLog::clearEntries();
    download(file(QStringLiteral("/srv/report.txt"), "from the server"));
    // The number goes before the suffix. The list is sorted by name, and a blank sorts before a
    // dot, so the numbered copy comes first.
    EXPECT_EQ(names(), (QStringList{"report 2.txt", "report.txt"}));
    EXPECT_EQ(read(QStringLiteral("report.txt")), "mine");
    EXPECT_EQ(read(QStringLiteral("report 2.txt")), "from the server");
    EXPECT_EQ(revealed, QList<QUrl>{QUrl::fromLocalFile(downloads + QStringLiteral("/report 2.txt"))});
    EXPECT_EQ(platform::beepCount(), 0);
    EXPECT_TRUE(privateRootEmpty());
    EXPECT_TRUE(ActivityLog::entries().isEmpty()) << "nothing in the history";
}

TEST_F(RemoteDownloadToDownloadsTest, EveryRefusalBeepsOnceAndLeavesNothingBehind)
{
    FileItem folder;
    folder.url = QUrl(server->url(QStringLiteral("/srv")));
    folder.name = QStringLiteral("srv");
    folder.isDirectory = true;

    FileItem failing = file(QStringLiteral("/srv/gone.txt"), "g");
    // The file is on the server, so it is this error that makes the download fail and not a
    // missing path.
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/gone.txt"), RemoteError::sftpStatus(3, QStringLiteral("Permission denied")));

    // A name from the server that would climb out of the folder.
    FileItem climbing = file(QStringLiteral("/srv/x"), "outside");
    // Only the name changes; the URL still leads to a file that can be fetched. Joined to the
    // Fetched folder, ../x would land beside it as x in the tree, which is looked for after the
    // loop.
    climbing.name = QStringLiteral("../x");

    struct Case {
        const char *what;
        FileItem item;
    };
    for (const Case &c : {Case{"a folder", folder}, Case{"a failed download", failing}, Case{"a name that leaves the folder", climbing}}) {
        SCOPED_TRACE(c.what);
        // The beep count runs on through the cases, so each one is measured from where it starts.
        const int beeps = platform::beepCount();
        download(c.item);
        EXPECT_EQ(platform::beepCount() - beeps, 1);
        EXPECT_TRUE(names().isEmpty());
        EXPECT_TRUE(revealed.isEmpty());
        EXPECT_TRUE(privateRootEmpty());
        EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(tree(QStringLiteral("x"))));
    // contains() compares whole entries, so a recorded download of /srv/gone.txt does not match
    // this.
    EXPECT_FALSE(server->calls.contains(QStringLiteral("download /srv"))) << "a folder is never fetched";
}

TEST_F(RemoteDownloadToDownloadsTest, AMissingDownloadsFolderBeeps)
{
    // The configuration still names the folder; only the folder itself is gone, and the download
    // must not make it again.
    QDir(downloads).removeRecursively();
    download(file(QStringLiteral("/srv/a.txt"), "a"));
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(downloads));
    EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(RemoteDownloadToDownloadsTest, TwoDownloadsOfOneNameFinishingTogetherKeepBoth)
{
    const FileItem first = file(QStringLiteral("/srv/a.txt"), "first");
    // A second host lets both files have the same path and name while their sessions stay apart.
    auto other = std::make_shared<FakeServer>(QStringLiteral("sftp"), QStringLiteral("other.lan"));
    other->addFolder(QStringLiteral("/srv"));
    adopt(other);
    const FileItem second = file(QStringLiteral("/srv/a.txt"), "second", other);
    int done = 0;
    // Both tasks are started before either is waited for, so the two downloads compete for the
    // name a.txt. They write to `done` through a pointer, so it must outlive them.
    QCoro::Task<> one = marking(RemoteOperations::downloadToDownloads(first), &done);
    QCoro::Task<> two = marking(RemoteOperations::downloadToDownloads(second), &done);
    ASSERT_TRUE(waitUntil([&] { return done == 2; }, 20000));
    EXPECT_EQ(names(), (QStringList{"a 2.txt", "a.txt"}));
    // Either download may finish first, so the contents are compared as a set and not by name.
    EXPECT_EQ(QSet<QByteArray>({read(QStringLiteral("a.txt")), read(QStringLiteral("a 2.txt"))}), QSet<QByteArray>({"first", "second"}));
    EXPECT_EQ(revealed.size(), 2);
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(RemoteDownloadToDownloadsTest, APhonePhotoComesThroughThePhonesSession)
{
    auto phone = std::make_shared<FakeServer>(QString::fromLatin1(kDeviceScheme), QStringLiteral("PHONE-1"));
    phone->addFolder(QStringLiteral("/DCIM"));
    // The phone gets a session under its own key, beside that of the fixture's server, which does
    // not hold the photo.
    adopt(phone);
    download(file(QStringLiteral("/DCIM/IMG_0001.JPG"), "jpeg bytes", phone));
    EXPECT_EQ(names(), QStringList{"IMG_0001.JPG"});
    EXPECT_EQ(read(QStringLiteral("IMG_0001.JPG")), "jpeg bytes");
    EXPECT_EQ(platform::beepCount(), 0);
}

} // namespace wf::test
