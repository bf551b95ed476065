// What a paste takes from the clipboard: the own list as it is, another program's files that
// exist, files of a sandboxed container that arrive late (a FUSE folder named by a mountinfo
// fixture), and the preparing row of a resolution that takes a while; on a manual clock.

#include "model/MountTable.h"
#include "operations/DropStaging.h"
#include "operations/FileClipboard.h"
#include "operations/FileTreeOracles.h"
#include "operations/FileTransferService.h"
#include "operations/PasteWaits.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace wf;
using namespace std::chrono_literals;
using wf::test::TempTree;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

/// Another program puts `urls` on the clipboard as text/uri-list.
void offerAsAnotherProgram(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    QGuiApplication::clipboard()->setMimeData(data);
}

class PasteWaits : public ::testing::Test
{
public:
    void SetUp() override
    {
        root = platform::canonicalPath(tree.path());
        // The tree's "fuse" folder is a remote-desktop client's clipboard mount; "sshfs" a
        // network one.
        tree.dir(QStringLiteral("fuse"));
        tree.dir(QStringLiteral("sshfs"));
        tree.dir(QStringLiteral("plain"));
        const QByteArray mountInfo = "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                                     "40 22 0:50 / " + root.toUtf8() + "/fuse rw,nosuid - fuse.rdp-clipboard rdp rw\n"
                                     "41 22 0:51 / " + root.toUtf8() + "/sshfs rw,nosuid - fuse.sshfs me@host: rw\n";
        mountInfoPath = tree.file(QStringLiteral("mountinfo"), mountInfo);
        table = std::make_unique<MountTable>(mountInfoPath);
        MountTable::setShared(table.get());
        FileTransferService::setShared(&service);
        clipboard.cancelCut();
        QGuiApplication::clipboard()->clear();
        clipboard.setTimeSourceForTesting(time);
    }
    void TearDown() override
    {
        clipboard.setTimeSourceForTesting(nullptr);
        test::drainPools();
        FileTransferService::setShared(nullptr);
        MountTable::setShared(nullptr);
    }

    QString at(const QString &relative) const { return root + u'/' + relative; }

    /// Runs urlsForPaste() on the manual clock: 50 ms steps, `atStep` run before each step.
    QList<QUrl> resolve(const std::function<void(std::chrono::milliseconds elapsed)> &atStep = {})
    {
        std::optional<QList<QUrl>> result;
        auto run = [&result](QCoro::Task<QList<QUrl>> task) -> QCoro::Task<> { result = co_await std::move(task); };
        QCoro::Task<> driving = run(clipboard.urlsForPaste());
        for (std::chrono::milliseconds elapsed = 0ms; !result && elapsed < 10s; elapsed += 50ms) {
            if (atStep)
                atStep(elapsed);
            // Let the existence checks on the pool come back before the clock moves.
            test::drainPools();
            QCoreApplication::processEvents();
            platform::ManualTimeSource::deliverQueuedCalls();
            time->advanceBy(50ms);
        }
        EXPECT_TRUE(result.has_value()) << "the resolution never ended";
        return result.value_or(QList<QUrl>());
    }

    FileClipboard &clipboard = FileClipboard::shared();
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    TempTree tree;
    QString root;
    QString mountInfoPath;
    std::unique_ptr<MountTable> table;
};

} // namespace

TEST_F(PasteWaits, sandboxedContainerItemsAreFlatpakPortalAndLocalFuseFiles)
{
    const QString home = platform::canonicalPath(QDir::homePath());
    struct Case {
        QString path;
        bool sandboxed;
    } cases[] = {
        {at(QStringLiteral("fuse/clip.txt")), true},
        {at(QStringLiteral("sshfs/clip.txt")), false},
        {at(QStringLiteral("plain/clip.txt")), false},
        {home + QStringLiteral("/.var/app/org.example.Viewer/cache/clip.png"), true},
        {home + QStringLiteral("/.var/app/org.example.Viewer"), false},
        {home + QStringLiteral("/.var/apps/x/clip.png"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(isSandboxedContainerItem(local(c.path)), c.sandboxed);
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        EXPECT_TRUE(isSandboxedContainerItem(local(runtime + QStringLiteral("/doc/1a2b/clip.txt"))));
        EXPECT_FALSE(isSandboxedContainerItem(local(runtime + QStringLiteral("/docs/clip.txt"))));
    }
}

TEST_F(PasteWaits, theOwnListIsAnsweredWithoutLooking)
{
    const QList<QUrl> gone{local(at(QStringLiteral("plain/never-made.txt")))};
    clipboard.copy(gone);
    EXPECT_EQ(resolve(), gone);
    EXPECT_EQ(service.islandState(), false);
    // Answering the list leaves it in place for the next paste.
    EXPECT_EQ(clipboard.localURLs(), gone);
    EXPECT_EQ(resolve(), gone);
}

TEST_F(PasteWaits, aLateContainerFileIsAwaitedAndTheIslandShowsPreparing)
{
    const QString late = at(QStringLiteral("fuse/late.txt"));
    const QString present = at(QStringLiteral("plain/present.txt"));
    tree.file(QStringLiteral("plain/present.txt"), "here");
    offerAsAnotherProgram({local(present), local(late), local(at(QStringLiteral("plain/gone.txt")))});
    bool preparingShown = false;
    const QList<QUrl> urls = resolve([&](std::chrono::milliseconds elapsed) {
        if (elapsed >= 200ms && service.islandState())
            preparingShown = true;
        if (elapsed == 1000ms)
            tree.file(QStringLiteral("fuse/late.txt"), "arrived");
    });
    // The present file first, then the container file copied out into a staging folder; the
    // plain file that is gone is left out.
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0], local(present));
    EXPECT_TRUE(isInTemporaryDirectory(urls[1])) << urls[1].toString().toStdString();
    EXPECT_EQ(urls[1].fileName(), QStringLiteral("late.txt"));
    EXPECT_TRUE(test::sameBytes(late, urls[1].toLocalFile()));
    EXPECT_TRUE(preparingShown);
    QDir(QFileInfo(urls[1].toLocalFile()).path()).removeRecursively();
}

TEST_F(PasteWaits, filesThatAreAllGoneGiveNothing)
{
    offerAsAnotherProgram({local(at(QStringLiteral("plain/a.txt"))), local(at(QStringLiteral("fuse/b.txt")))});
    EXPECT_EQ(resolve(), QList<QUrl>());
}
