// The paste engine, the paste transfer and the copy into a folder, on real temporary trees (and
// /dev/shm where it is another file system): what is placed at once and what is queued, the
// entries and undo names, merges, and the paste's routing and filters with the offscreen
// clipboard.

#include "activity/ActivityLog.h"
#include "model/RawValue.h"
#include "browser/IslandNotices.h"
#include "operations/ChunkedCopier.h"
#include "operations/CopyVerification.h"
#include "operations/DropStaging.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveExtraction.h"

#include "FileTreeOracles.h"
#include "IdleQueueServices.h"
#include "support/ChildTest.h"
#include "support/QtPrinters.h"
#include "support/RecordingIslandNotices.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstring>

#include <iostream>
#include <sys/stat.h>

using namespace wf;
using wf::test::TempTree;
using wf::test::finish;
using wf::test::found;
using wf::test::deviceOf;

namespace {

// For paths outside the tree, such as those on /dev/shm, or paths already absolute. Names relative
// to the tree go through url() instead.
QUrl local(const QString &path) { return platform::fileUrl(path); }

// A file that cannot be opened reads as empty, just like an empty file, so a check through here
// means something only when it expects some bytes.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Whether the file system of `folder` clones files, as `cp --reflink=always` finds.
bool clonesFiles(const QString &folder)
{
    const QString probe = folder + QStringLiteral("/.clone-probe");
    QFile out(probe);
    // A folder that cannot be written to counts as one that does not clone.
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write("probe");
    out.close();
    // With --reflink=always cp fails where it cannot clone, instead of falling back to an ordinary
    // copy, so its exit code is the answer. The second file is ".clone-probe2" beside the first,
    // and both are removed again whatever the answer was.
    const bool cloned = test::run(QStringLiteral("cp"), {QStringLiteral("--reflink=always"), probe, probe + u'2'}).exitCode == 0;
    QFile::remove(probe);
    QFile::remove(probe + u'2');
    return cloned;
}

/// Lines the "paste" category logged while the object lived.
class PasteLog
{
public:
    // Empties the list before the handler goes in, so that lines left by an earlier object are not
    // counted. The previous handler is kept and put back by the destructor.
    PasteLog()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&PasteLog::handle);
    }
    ~PasteLog() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        // A message handler is a plain function without an object, so the list has to be static.
        // Two objects alive at once would share it, and the second would clear what the first had
        // recorded.
        static QStringList recorded;
        return recorded;
    }

private:
    // Messages of other categories are dropped while the object lives: nothing is passed on to the
    // previous handler.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // The category is a C string and may be null. Wrapping it in a QByteArray compares the
        // text and not the address.
        if (context.category && QByteArray(context.category) == "com.fenwickery.wrenfold.paste")
            lines().append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

// Gives each test a tree, a settings store, recorded notices and a shared queue that does not copy
// by itself. Tests that need files really copied put a FileTransferService of their own in as the
// shared one, and set `service` back before theirs goes out of scope.
class PasteTransfer : public test::IdleQueueTest
{
public:
    // The beep count, the activity log, the cut and the clipboard belong to the whole process, so
    // what an earlier test left in them is cleared here. With "keepBoth" a taken name gets a free
    // one without a question; tests that want the question store "ask".
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        // The answerer reads alertButton when the alert comes up, so a test may change the button
        // at any time after SetUp. It holds `this`, which is why TearDown has to take it out
        // again.
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &) { return alertButton; });
        platform::resetBeepCount();
        ActivityLog::clearEntries();
        clipboard.cancelCut();
        QGuiApplication::clipboard()->clear();
        store.set(CopyCollisionBehavior::settingKey, QStringLiteral("keepBoth"));
    }
    void TearDown() override
    {
        // The hook is process-wide and would reach the next test if this one ended before using it
        // up. The pools are drained while the answerer and the base's services still stand, so
        // that leftover work does not run into a fixture half taken down.
        FileOperations::setPasteCrossAppForTesting({});
        test::drainPools();
        platform::AlertService::shared().setTestAnswerer({});
        IdleQueueTest::TearDown();
    }

    /// A file with two names, one.txt and `second`, beside `other`, in a folder of its own; and
    /// where to paste them: a folder of the tree, or one on /dev/shm when `elsewhere`.
    struct TwoNames {
        QString one;
        QString second;
        QString dest;
        // Owns the folder on /dev/shm, which is deleted with it. The struct therefore has to stay
        // alive as long as `dest` is in use.
        std::unique_ptr<QTemporaryDir> shm;
    };
    /// The `round`th such file; none when /dev/shm is no other file system here.
    std::optional<TwoNames> twoNamesOfOneFile(int round, const QString &second, const QString &other, bool elsewhere)
    {
        TwoNames made;
        made.shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/wf-links-XXXXXX"));
        const QString src = QStringLiteral("names%1").arg(round);
        const QString folder = tree.dir(src);
        // On the same device a move would be a plain rename and a copy could be a clone, so the
        // case would not test what it says. No value tells the caller to pass over the case.
        if (elsewhere && (!made.shm->isValid() || deviceOf(made.shm->path()) == deviceOf(folder)))
            return std::nullopt;
        tree.file(src + QStringLiteral("/one.txt"), "the same bytes");
        // `other` and `second` may name a subfolder, as in "Folder/other.txt" and
        // "Folder/two.txt". Writing `other` first makes that folder, which link() below would not
        // do.
        tree.file(src + u'/' + other, "other bytes");
        made.one = folder + QStringLiteral("/one.txt");
        made.second = folder + u'/' + second;
        // A link that cannot be made also gives no value, but it records a failure first, so that
        // the case does not pass for one merely skipped.
        if (::link(made.one.toLocal8Bit().constData(), made.second.toLocal8Bit().constData()) != 0) {
            ADD_FAILURE() << "no second name: " << std::strerror(errno);
            return std::nullopt;
        }
        // The round keeps the cases of one test apart: the second one copies from names2 into
        // into2. The path on /dev/shm is made canonical because the tests compare it as text.
        made.dest = elsewhere ? platform::canonicalPath(made.shm->path()) : tree.dir(QStringLiteral("into%1").arg(round));
        return made;
    }

    /// Copies or moves `sources` into `dest`, and waits until every path of `arrive` is there,
    /// those of `leave` are gone and `copying` promises nothing more.
    void transferAndWait(const QList<QUrl> &sources, const QString &dest, bool move, const QStringList &arrive,
                         const QStringList &leave, const FileTransferService &copying)
    {
        (void)finish(FileOperations::performTransfer(sources, local(dest), move, nullptr,
                                                     move ? QStringLiteral("Move") : QStringLiteral("Copy")));
        // The transfer above may return with its files only queued, hence the wait on the disk. A
        // failed ASSERT leaves this helper but not the test, so callers look at HasFatalFailure()
        // before they go on.
        ASSERT_TRUE(test::waitUntil([&] {
            return std::ranges::all_of(arrive, [](const QString &path) { return QFileInfo::exists(path); })
                && std::ranges::none_of(leave, [](const QString &path) { return QFileInfo::exists(path); });
        }, 60000)) << found(dest).join(u' ').toStdString();
        // The files being there does not yet mean that the operation is finished with them.
        // Waiting until no destination is promised keeps one case's work from running into the
        // next.
        ASSERT_TRUE(test::waitUntil([&] { return copying.promisedDestinations().isEmpty(); }, 60000));
    }

    /// The URLs relative to the tree, for short expectations.
    QStringList relative(const QList<QUrl> &list) const
    {
        // The root is cut off together with its slash: root/dest/one becomes "dest/one". A path
        // outside the tree stays whole, and so shows up in a failed comparison.
        QStringList names;
        for (const QUrl &item : list)
            names.append(platform::localPathOrEmpty(item).remove(root + u'/'));
        return names;
    }

    // Pastes the shared clipboard into a folder of the tree. On return the undo group is closed,
    // so the action name can be read at once.
    QList<QUrl> paste(const QString &folder, platform::UndoManager *undo)
    {
        const QList<QUrl> pasted = finish(FileOperations::paste(&clipboard, url(folder), undo));
        QCoreApplication::processEvents(); // the undo manager closes the turn's group
        return pasted;
    }

    /// The queued operations as "kind: name, name".
    QStringList queued() const
    {
        QStringList lines;
        // Reads whichever service is the shared one at the moment, so a case that installs its own
        // sees only its own operations. External operations are left out. The names are those of
        // the sources, not the names they get at the destination: copying a.txt and link gives
        // "copy: a.txt, link".
        for (const FileTransferOperation &operation : FileTransferService::shared().operations()) {
            if (operation.isExternal)
                continue;
            QStringList names;
            for (const FileTransferItem &item : operation.items)
                names.append(platform::lastPathComponent(platform::urlPath(item.source)));
            lines.append(QString::fromLatin1(operation.kind == FileTransferKind::move ? "move: " : "copy: ")
                         + names.join(QStringLiteral(", ")));
        }
        return lines;
    }

    /// The entries of placements at once, each as "kind: from>to, …" relative to the tree.
    QStringList placedEntries() const
    {
        QStringList entries;
        for (const ActivityEntry &entry : ActivityLog::entries()) {
            // One item marked as cancelled is enough to take the entry for one of the queue and
            // leave it out. A mark that is not set counts as not cancelled.
            const bool queuedEntry = std::any_of(entry.items.cbegin(), entry.items.cend(),
                                                 [](const ActivityItem &item) { return item.cancelled.value_or(false); });
            if (queuedEntry)
                continue;
            QStringList items;
            for (const ActivityItem &item : entry.items)
                items.append(item.from.value_or(QString()).remove(root) + u'>' + item.to.value_or(QString()).remove(root));
            entries.append(rawValue(entry.kind) + QStringLiteral(": ") + items.join(QStringLiteral(", ")));
        }
        return entries;
    }

    int alertButton = 0; // Keep Both
    FileClipboard &clipboard = FileClipboard::shared();
    // Makes the tree's Mail folder the mail storage. It is initialised from the base's tree, which
    // exists before the members of this class are made.
    platform::FixedMailStore mail{platform::canonicalPath(tree(QStringLiteral("Mail"))), QString()};
};

} // namespace

// Transfers a file and a link to it under each mix of file system, verification and move or copy,
// and compares four results: the returned URLs, the queue, the undo name and the log entry. A move
// within one file system is done at once even with verification on. A copy is done at once only
// with verification off, on one file system that can clone.
TEST_F(PasteTransfer, placesAtOnceOnlyWhatNeedsNoQueue)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/wf-paste-XXXXXX"));
    const bool haveOther = shm.isValid() && deviceOf(shm.path()) != deviceOf(root);
    // Asked once, on the fixture's own tree, before the cases point `root` elsewhere. The answer
    // serves every case, which supposes that their trees lie on the same file system.
    const bool clones = clonesFiles(root);
    struct Case {
        const char *name;
        CopyVerification::Choice policy;
        bool otherFileSystem;
        bool isMove;
        QStringList direct;  // placed at once, as they land in the destination
        QStringList toQueue; // "copy: a.txt, …"
        QString entryKind;
        QString undoName;
    };
    using enum CopyVerification::Choice;
    const QList<Case> cases = {
        {"move, one file system, never", never, false, true, {"a.txt", "link"}, {}, "move", "Move 2 Items"},
        {"move, one file system, always", always, false, true, {"a.txt", "link"}, {}, "move", "Move 2 Items"},
        {"move, another file system", never, true, true, {}, {"move: a.txt, link"}, "", ""},
        {"copy, one file system, never: a clone where the file system clones, a link at once", never, false, false,
         // Where the file is queued, the link goes with it, so that the paste stays one
         // operation; the runner here does nothing, so nothing lands and no step is made.
         clones ? QStringList{"a.txt", "link"} : QStringList(), clones ? QStringList() : QStringList{"copy: a.txt, link"},
         clones ? "copy" : "", clones ? "Paste 2 Items" : ""},
        {"copy, one file system, always", always, false, false, {}, {"copy: a.txt, link"}, "", ""},
        {"copy, another file system, never", never, true, false, {}, {"copy: a.txt, link"}, "", ""},
        {"copy, another file system, always", always, true, false, {}, {"copy: a.txt, link"}, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherFileSystem && !haveOther) {
            std::cout << "[  SKIPPED ] " << c.name << ": /dev/shm is not another file system here\n";
            continue;
        }
        // Every case gets a fresh tree. `root` has to follow it, since relative() and
        // placedEntries() shorten paths against `root`; with the old root they would return
        // absolute paths. The tree's path is made canonical so that the shortening matches.
        TempTree caseTree;
        root = platform::canonicalPath(caseTree.path());
        // For the cases between file systems only the source lies on /dev/shm. The destination is
        // in the case's tree each time.
        const QString sourceFolder = c.otherFileSystem ? platform::canonicalPath(shm.path()) + QStringLiteral("/src") : at(QStringLiteral("src"));
        QDir().mkpath(sourceFolder);
        // The folder on /dev/shm is shared by several cases, and QFile::link() fails when its name
        // is taken, so both names are removed before they are made again.
        test::run(QStringLiteral("rm"), {QStringLiteral("-rf"), sourceFolder + QStringLiteral("/a.txt"), sourceFolder + QStringLiteral("/link")});
        {
            // The block closes the file, so its bytes are on the file system before the transfer
            // looks at it.
            QFile out(sourceFolder + QStringLiteral("/a.txt"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("bytes");
        }
        ASSERT_TRUE(QFile::link(QStringLiteral("a.txt"), sourceFolder + QStringLiteral("/link")));
        caseTree.dir(QStringLiteral("dest"));
        store.set(QString::fromLatin1(CopyVerification::kDefaultsKey), CopyVerification::rawValue(c.policy));
        ActivityLog::clearEntries();
        // A queue of the case's own starts empty, so queued() shows what this case added and
        // nothing from the case before.
        FileTransferService caseService{time};
        // The runner returns at once. A queued operation therefore stays in the list to be looked
        // at, and no file of it reaches the destination.
        caseService.setRunnerForTesting([](FileTransferService &, QUuid) -> QCoro::Task<> { co_return; });
        FileTransferService::setShared(&caseService);
        platform::UndoManager undo;
        const QList<QUrl> placed = finish(FileOperations::performTransfer(
            {local(sourceFolder + QStringLiteral("/a.txt")), local(sourceFolder + QStringLiteral("/link"))}, url(QStringLiteral("dest")),
            c.isMove, &undo, QStringLiteral("Paste")));
        QCoreApplication::processEvents();
        QStringList expected;
        for (const QString &name : c.direct)
            expected.append(QStringLiteral("dest/") + name);
        EXPECT_EQ(relative(placed), expected);
        EXPECT_EQ(queued(), c.toQueue);
        EXPECT_EQ(undo.undoActionName(), c.undoName);
        if (c.entryKind.isEmpty()) {
            EXPECT_TRUE(placedEntries().isEmpty()) << placedEntries().join(u'\n').toStdString();
        } else {
            // Built the way placedEntries() prints it. The moves within one file system expect
            // "move: /src/a.txt>/dest/a.txt, /src/link>/dest/link".
            QStringList items;
            for (const QString &name : c.direct)
                items.append(QString(sourceFolder + u'/' + name).remove(root) + QStringLiteral(">/dest/") + name);
            EXPECT_EQ(placedEntries(), QStringList{c.entryKind + QStringLiteral(": ") + items.join(QStringLiteral(", "))});
        }
        if (!c.isMove && !c.direct.isEmpty()) {
            // symLinkTarget() gives an absolute path, worked out from the folder the link lies in.
            // A link that still says "a.txt" therefore points to dest/a.txt; one rewritten to keep
            // its old target would give src/a.txt.
            EXPECT_EQ(QFileInfo(at(QStringLiteral("dest/link"))).symLinkTarget(), at(QStringLiteral("dest/a.txt")))
                << "the link is made again with its own target text";
        }
        // Nothing half-made is left where a clone was refused.
        const QStringList hidden = QDir(at(QStringLiteral("dest"))).entryList(QDir::Hidden | QDir::NoDotAndDotDot | QDir::AllEntries);
        for (const QString &name : hidden)
            EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
        if (c.otherFileSystem)
            test::run(QStringLiteral("rm"), {QStringLiteral("-rf"), sourceFolder});
        // caseService ends with this round of the loop. The drain and the return to `service` have
        // to come before that, or the shared pointer would be left on a dead object.
        test::drainPools();
        FileTransferService::setShared(&service);
    }
}

TEST_F(PasteTransfer, undoOfACopyTrashesTheCopiesUnderTheGivenName)
{
    // The sources to copy are links because a link is placed at once, whether or not the file
    // system clones. The copies are then on disk without the queue, ready to be undone.
    tree.file(QStringLiteral("src/a"));
    for (const char *name : {"one", "two", "three"})
        tree.symlink(QStringLiteral("src/") + QString::fromUtf8(name), QStringLiteral("a"));
    tree.dir(QStringLiteral("dest"));
    platform::UndoManager undo;
    const QList<QUrl> placed = finish(FileOperations::performTransfer(urls({"src/one", "src/two", "src/three"}), url(QStringLiteral("dest")),
                                                                      false, &undo, QStringLiteral("Copy")));
    QCoreApplication::processEvents();
    EXPECT_EQ(relative(placed), (QStringList{"dest/one", "dest/two", "dest/three"}));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Copy 3 Items"));
    undo.undo();
    // The undo does its work in the background. A redo on offer is the sign that it has finished;
    // looking at the folders earlier could still find the copies.
    ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }, 15000));
    EXPECT_EQ(found(at(QStringLiteral("dest"))), QStringList());
    // The sources keep all their names: undoing a copy must take away only what the copy made.
    EXPECT_EQ(found(at(QStringLiteral("src"))), (QStringList{"./a", "./one", "./three", "./two"}));
}

TEST_F(PasteTransfer, aPasteHoldingALinkIsOneEntryAndTheLinkKeepsItsTimes)
{
    tree.file(QStringLiteral("src/a.txt"), "a");
    tree.file(QStringLiteral("src/b.txt"), "b");
    tree.symlink(QStringLiteral("src/link"), QStringLiteral("a.txt"));
    tree.dir(QStringLiteral("dest"));
    // The link's own times, well in the past, as cp -a would keep them.
    ASSERT_EQ(test::run(QStringLiteral("touch"), {QStringLiteral("-h"), QStringLiteral("-d"), QStringLiteral("2001-02-03 04:05:06.789"),
                                                  at(QStringLiteral("src/link"))}).exitCode, 0);
    // lstat() reads the link itself. stat() would follow it to a.txt and compare the times of the
    // wrong file.
    struct stat source {};
    ASSERT_EQ(::lstat(at(QStringLiteral("src/link")).toLocal8Bit().constData(), &source), 0);

    // A queue that really copies: the files that would not clone go through it.
    FileTransferService copying{platform::TimeSource::system()};
    FileTransferService::setShared(&copying);
    platform::UndoManager undo;
    finish(FileOperations::copy(urls({"src/a.txt", "src/link", "src/b.txt"}), url(QStringLiteral("dest")), &undo));
    // The undo step, the log entry and the last file do not have to appear at the same moment, so
    // the wait is for all three. Checking after the first of them could find no entry yet.
    ASSERT_TRUE(test::waitUntil([&] {
        return undo.canUndo() && !ActivityLog::entries().isEmpty() && QFileInfo::exists(at(QStringLiteral("dest/b.txt")));
    }, 60000));
    test::drainPools();
    const QList<ActivityEntry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 1) << "one paste, one entry";
    QStringList names;
    for (const ActivityItem &item : entries[0].items)
        names.append(item.name);
    // The order of the items within the entry is not what is tested, so it is evened out before
    // comparing.
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.txt", "b.txt", "link"}));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Copy 3 Items"));

    struct stat copied {};
    ASSERT_EQ(::lstat(at(QStringLiteral("dest/link")).toLocal8Bit().constData(), &copied), 0);
    // Stops here if the link arrived as a regular file, whose times would say nothing about the
    // rule under test.
    ASSERT_TRUE(S_ISLNK(copied.st_mode));
    EXPECT_EQ(copied.st_mtim.tv_sec, source.st_mtim.tv_sec);
    // The source was given a fraction of a second (.789), so a copy that kept only whole seconds
    // fails here.
    EXPECT_EQ(copied.st_mtim.tv_nsec, source.st_mtim.tv_nsec);
    EXPECT_EQ(QFileInfo(at(QStringLiteral("dest/link"))).symLinkTarget(), at(QStringLiteral("dest/a.txt")));
    FileTransferService::setShared(&service);
}

// Pastes one.txt, two.txt and an unrelated file, where the first two are hard links to one file.
// They must arrive as one new file with two names, whether they are copied plainly, copied with
// verification, or carried to another file system.
TEST_F(PasteTransfer, twoNamesOfOneFileInAPasteArriveAsOneFileWithTwoNames)
{
    struct Case {
        const char *what;
        bool move;
        bool elsewhere; ///< onto another file system (/dev/shm)
        CopyVerification::Choice verification;
    };
    const Case cases[] = {
        {"a copy", false, false, CopyVerification::Choice::never},
        {"a verified copy", false, false, CopyVerification::Choice::always},
        {"a copy to another file system", false, true, CopyVerification::Choice::never},
        {"a move to another file system", true, true, CopyVerification::Choice::never},
    };
    FileTransferService copying{platform::TimeSource::system()};
    FileTransferService::setShared(&copying);
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        store.set(QString::fromLatin1(CopyVerification::kDefaultsKey), CopyVerification::rawValue(c.verification));
        const std::optional<TwoNames> made = twoNamesOfOneFile(++round, QStringLiteral("two.txt"), QStringLiteral("other.txt"), c.elsewhere);
        if (!made)
            continue; // no other file system here
        const QString &dest = made->dest;
        const QString &one = made->one;
        const QString &two = made->second;
        const QString src = platform::deletingLastPathComponent(one);
        // A name the paste finds taken: the second name arrives under the next free one.
        QFile taken(dest + QStringLiteral("/two.txt"));
        // With "keepBoth" set, the occupied two.txt sends the second name to "two copy.txt". The
        // link between the two therefore has to be made to the name the file really got, not to
        // the one it had at the source.
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("was here");
        taken.close();
        struct stat before {};
        ASSERT_EQ(::stat(one.toLocal8Bit().constData(), &before), 0);

        // The unrelated file stands between the two names, so the pair has to be recognised even
        // when its halves do not follow each other.
        const QList<QUrl> sources{local(one), local(src + QStringLiteral("/other.txt")), local(two)};
        const QString first = dest + QStringLiteral("/one.txt");
        const QString second = dest + QStringLiteral("/two copy.txt");
        transferAndWait(sources, dest, c.move, {first, second, dest + QStringLiteral("/other.txt")},
                        c.move ? QStringList{one, two} : QStringList(), copying);
        // Without the files in place every check below would fail as well, so the whole test stops
        // here.
        if (::testing::Test::HasFatalFailure())
            return;

        struct stat a {}, b {}, old {};
        ASSERT_EQ(::stat(first.toLocal8Bit().constData(), &a), 0);
        ASSERT_EQ(::stat(second.toLocal8Bit().constData(), &b), 0);
        ASSERT_EQ(::stat((dest + QStringLiteral("/two.txt")).toLocal8Bit().constData(), &old), 0);
        EXPECT_EQ(a.st_ino, b.st_ino) << "the two names stay one file";
        // Exactly two: a higher count would mean that the file is still tied to something else,
        // such as a partial file left behind or the source.
        EXPECT_EQ(a.st_nlink, nlink_t(2));
        EXPECT_NE(old.st_ino, a.st_ino) << "what held the name is left alone";
        EXPECT_EQ(contentsOf(dest + QStringLiteral("/two.txt")), QByteArray("was here"));
        EXPECT_EQ(contentsOf(second), QByteArray("the same bytes"));
        if (!c.move) {
            // Linking the new names to the source would satisfy the two checks above as well. Only
            // the inode noted before the transfer tells a true copy from that.
            EXPECT_NE(a.st_ino, before.st_ino) << "a copy is a file of its own, not the source's";
            EXPECT_EQ(contentsOf(two), QByteArray("the same bytes"));
        }
        // Partial files carry a prefix of their own. None may be left in the destination once the
        // transfer is over.
        EXPECT_EQ(found(dest).filter(QString::fromLatin1(ChunkedCopier::kPartialPrefix)), QStringList());

        // A copy that was read back keeps its receipt in its entry; one that was not has none.
        ASSERT_TRUE(test::waitUntil([&] { return !ActivityLog::entries().isEmpty(); }, 60000));
        const QList<ActivityEntry> entries = ActivityLog::entries();
        ASSERT_EQ(entries.size(), 1);
        if (c.verification == CopyVerification::Choice::always) {
            // The receipt is read through the optional below, so its absence has to stop the test
            // here.
            ASSERT_TRUE(entries[0].receipt);
            // The second name is counted although it shares its bytes with the first: one.txt,
            // other.txt and "two copy.txt" make three. The source is given by the folder's name
            // alone, which is names2 in this round, and the destination by its full path.
            EXPECT_EQ(entries[0].receipt->files, 3);
            EXPECT_EQ(entries[0].receipt->verified, 3);
            EXPECT_EQ(entries[0].receipt->checksum, std::optional<QString>(QStringLiteral("SHA-256")));
            EXPECT_EQ(entries[0].receipt->destinations, QStringList{dest});
            EXPECT_EQ(entries[0].receipt->source, platform::lastPathComponent(src));
        } else {
            EXPECT_FALSE(entries[0].receipt);
        }
        // The check for exactly one entry in the next round depends on this.
        ActivityLog::clearEntries();
    }
    FileTransferService::setShared(&service);
}

// Here one name is pasted by itself and the other lies inside a pasted folder. The link between
// them has to be kept across two separate items of the paste, in either order.
TEST_F(PasteTransfer, aPastedFolderHoldingAnotherNameOfAPastedFileKeepsTheTwoNamesOneFile)
{
    struct Case {
        const char *what;
        bool folderFirst;
        bool move;
        bool elsewhere; ///< onto another file system (/dev/shm)
    };
    const Case cases[] = {
        {"the file, then the folder", false, false, false},
        {"the folder, then the file", true, false, false},
        {"moved to another file system, the file first", false, true, true},
        {"moved to another file system, the folder first", true, true, true},
    };
    FileTransferService copying{platform::TimeSource::system()};
    FileTransferService::setShared(&copying);
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both names beside the first are given inside Folder, so two.txt and other.txt arrive as
        // part of the folder and only one.txt is an item of its own.
        const std::optional<TwoNames> made =
            twoNamesOfOneFile(++round, QStringLiteral("Folder/two.txt"), QStringLiteral("Folder/other.txt"), c.elsewhere);
        if (!made)
            continue; // no other file system here
        struct stat before {};
        ASSERT_EQ(::stat(made->one.toLocal8Bit().constData(), &before), 0);
        const QString &dest = made->dest;

        QList<QUrl> sources{local(made->one), local(platform::deletingLastPathComponent(made->second))};
        // Whichever item comes first brings the bytes, and the other has to find it again.
        // Reversing the list checks that neither order gives two separate files.
        if (c.folderFirst)
            std::reverse(sources.begin(), sources.end());
        const QString file = dest + QStringLiteral("/one.txt");
        const QString name = dest + QStringLiteral("/Folder/two.txt");
        transferAndWait(sources, dest, c.move, {file, name, dest + QStringLiteral("/Folder/other.txt")},
                        c.move ? QStringList{made->one, made->second} : QStringList(), copying);
        if (::testing::Test::HasFatalFailure())
            return;

        struct stat a {}, b {};
        ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &a), 0);
        ASSERT_EQ(::stat(name.toLocal8Bit().constData(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino) << "the two names stay one file";
        EXPECT_EQ(a.st_nlink, nlink_t(2));
        EXPECT_EQ(contentsOf(name), QByteArray("the same bytes"));
        if (!c.move) {
            EXPECT_NE(a.st_ino, before.st_ino) << "a copy is a file of its own, not the source's";
        }
        EXPECT_EQ(found(dest).filter(QString::fromLatin1(ChunkedCopier::kPartialPrefix)), QStringList());
        ActivityLog::clearEntries();
    }
    FileTransferService::setShared(&service);
}

TEST_F(PasteTransfer, copyCountsWhatWasPlacedAndMergedAndLeavesOutWhatMakesNoSense)
{
    alertButton = 2; // Keep Both, Replace, Merge, Skip, Cancel
    store.set(CopyCollisionBehavior::settingKey, QStringLiteral("ask"));
    tree.file(QStringLiteral("src/a"));
    tree.symlink(QStringLiteral("src/one"), QStringLiteral("a"));
    tree.symlink(QStringLiteral("src/two"), QStringLiteral("a"));
    // The folder to merge holds nothing but a link, so the merge can be done at once without the
    // queue.
    tree.symlink(QStringLiteral("src/Folder/inner"), QStringLiteral("../a"));
    tree.file(QStringLiteral("dest/Folder/old"));
    // One name is the beginning of the other. A check that compared paths as text without the
    // closing slash would take src/foobar for something inside src/foo.
    tree.dir(QStringLiteral("src/foo"));
    tree.dir(QStringLiteral("src/foobar"));
    platform::UndoManager undo;
    // Three items count: the two links and the folder. A merged folder counts once, whatever it
    // holds. The listing below shows that dest/Folder/old survived the merge.
    EXPECT_EQ(finish(FileOperations::copy(urls({"src/one", "src/two", "src/Folder"}), url(QStringLiteral("dest")), &undo)), 3);
    EXPECT_EQ(found(at(QStringLiteral("dest"))), (QStringList{"./Folder", "./Folder/inner", "./Folder/old", "./one", "./two"}));

    // The destination itself and a folder holding it are refused where a person sees it; "foo"
    // does not hold "foobar".
    platform::resetBeepCount();
    notices.shown.clear();
    // src holds the destination and src/foobar is the destination, so both are refused and the
    // count is 0. Each refusal gets a notice of its own, but the person hears a single beep for
    // the whole copy.
    EXPECT_EQ(finish(FileOperations::copy(urls({"src", "src/foobar"}), url(QStringLiteral("src/foobar")), &undo)), 0);
    EXPECT_EQ(platform::beepCount(), 1);
    ASSERT_EQ(notices.shown.size(), 2);
    EXPECT_EQ(notices.shown[0].title, QStringLiteral("“src” can’t be copied into itself."));
    EXPECT_EQ(notices.shown[1].title, QStringLiteral("“foobar” can’t be copied into itself."));
    // The folder goes through the queue, and the link with it: one copy, nothing placed at once.
    EXPECT_EQ(finish(FileOperations::copy(urls({"src/one", "src/foo"}), url(QStringLiteral("src/foobar")), &undo)), 0);
    EXPECT_EQ(queued(), QStringList{"copy: one, foo"});

    // Into mail storage: nothing.
    tree.dir(QStringLiteral("Mail/V10/box"));
    // src/one is a link, which the first copy of this test placed at once. A count of 0 and an
    // empty folder therefore come from the destination being mail storage.
    EXPECT_EQ(finish(FileOperations::copy(urls({"src/one"}), url(QStringLiteral("Mail/V10/box")), &undo)), 0);
    EXPECT_EQ(found(at(QStringLiteral("Mail/V10/box"))), QStringList());
}

// Deep/new.txt goes in beside old.txt, which empties src/Folder/Deep; once top.txt has moved too,
// src/Folder is empty as well. Both must go, or a cut and paste would leave bare folders behind.
TEST_F(PasteTransfer, aMergeByMovingRemovesTheEmptiedFolderAtAnyDepth)
{
    alertButton = 2; // Merge
    store.set(CopyCollisionBehavior::settingKey, QStringLiteral("ask"));
    tree.file(QStringLiteral("src/Folder/Deep/new.txt"), "n");
    tree.file(QStringLiteral("src/Folder/top.txt"), "t");
    tree.file(QStringLiteral("dest/Folder/Deep/old.txt"), "o");
    clipboard.cut(urls({"src/Folder"}));
    platform::UndoManager undo;
    const QList<QUrl> pasted = paste(QStringLiteral("dest"), &undo);
    // The items placed inside the merged folder are not reported one by one.
    EXPECT_EQ(relative(pasted), QStringList{"dest/Folder"}) << "only the folder merged into";
    EXPECT_EQ(found(at(QStringLiteral("dest"))),
              (QStringList{"./Folder", "./Folder/Deep", "./Folder/Deep/new.txt", "./Folder/Deep/old.txt", "./Folder/top.txt"}));
    EXPECT_EQ(found(at(QStringLiteral("src"))), QStringList());
    EXPECT_TRUE(clipboard.localURLs().isEmpty()) << "the cut is used up";
}

// Runs paste() on one clipboard after another and compares what was placed, the undo name, whether
// the app's own list is still there, and the number of log lines. Each case starts from the same
// files and an empty clipboard.
TEST_F(PasteTransfer, pasteEngineEdgeCases)
{
    tree.file(QStringLiteral("src/a"));
    for (const char *name : {"one", "two", "three"})
        tree.symlink(QStringLiteral("src/") + QString::fromUtf8(name), QStringLiteral("a"));
    tree.dir(QStringLiteral("src/foo"));
    tree.dir(QStringLiteral("src/foobar"));
    tree.dir(QStringLiteral("dest"));

    struct Case {
        const char *name;
        // Fills the clipboard for the case. It is called after the loop has cleaned up, so that
        // the cleaning does not wipe what it put there.
        std::function<void()> prepare;
        // Relative to the tree, except for the word "archive", which stands for a place inside a
        // zip file and is turned into its URL below.
        QString destination;
        QStringList pasted;
        QString undoName;
        bool ownListAfter;   // whether the own list is still there
        int logLines;
    };
    const QList<Case> cases = {
        {"copy and paste in one folder gives a copy name", [&] { clipboard.copy(urls({"src/one"})); }, "src",
         {"src/one copy"}, "Paste", true, 1},
        {"cut and paste in one folder transfers nothing and ends the cut", [&] { clipboard.cut(urls({"src/one"})); }, "src",
         {}, "", false, 1},
        {"three cut files", [&] { clipboard.cut(urls({"src/one", "src/two", "src/three"})); }, "dest",
         {"dest/one", "dest/two", "dest/three"}, "Move 3 Items", false, 1},
        {"a folder into itself is dropped, the others go on", [&] { clipboard.copy(urls({"src/foo", "src/two"})); }, "src/foo",
         {"src/foo/two"}, "Paste", true, 1},
        {"foo does not hold foobar", [&] { clipboard.copy(urls({"src/two"})); }, "src/foobar", {"src/foobar/two"}, "Paste", true, 1},
        {"a destination written with dots", [&] { clipboard.copy(urls({"src/foo"})); }, "src/foo/../foo", {}, "", true, 1},
        {"inside an archive", [&] { clipboard.copy(urls({"src/two"})); }, "archive", {}, "", true, 0},
        {"another program's cut is copied",
         [&] {
             // The clipboard takes ownership of the data, so it is not deleted here.
             auto *data = new QMimeData;
             // The first line of this format says what is meant and the URLs follow. Although it
             // says "cut", the expected undo name is "Paste" and not a move.
             data->setData(QString::fromLatin1(FileClipboard::kGnomeCopiedFilesType),
                           "cut\n" + url(QStringLiteral("src/two")).toEncoded());
             QGuiApplication::clipboard()->setMimeData(data);
         },
         "dest", {"dest/two"}, "Paste", false, 1},
        {"the cross-app paste answers an empty list: the clipboard is not read",
         [&] {
             auto *data = new QMimeData;
             data->setUrls(urls({"src/two"}));
             QGuiApplication::clipboard()->setMimeData(data);
             // An empty list is an answer, not the lack of one: the paste must stop there and
             // place nothing, even though the clipboard does list src/two.
             FileOperations::setPasteCrossAppForTesting([](const QUrl &) -> std::optional<QList<QUrl>> {
                 FileOperations::setPasteCrossAppForTesting({}); // once
                 return QList<QUrl>();
             });
         },
         "dest", {}, "", false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The links placed in dest say "a", which does not exist there, so they are broken. Qt
        // lists broken links only when QDir::System is asked for; without it they would stay and
        // the next case would get other names.
        for (const QString &name : QDir(at(QStringLiteral("dest"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
            QFile::remove(at(QStringLiteral("dest/") + name));
        // The case with three cut files moves these links away, so they are made again for every
        // case. Removing them first matters because a link cannot be made over a name that is
        // taken.
        for (const char *name : {"one", "two", "three"}) {
            QFile::remove(at(QStringLiteral("src/") + QString::fromUtf8(name)));
            tree.symlink(QStringLiteral("src/") + QString::fromUtf8(name), QStringLiteral("a"));
        }
        for (const char *name : {"src/one copy", "src/foo/two", "src/foobar/two"})
            QFile::remove(at(QString::fromUtf8(name)));
        clipboard.cancelCut();
        QGuiApplication::clipboard()->clear();
        c.prepare();
        platform::UndoManager undo;
        // Made after prepare(), so that only lines logged from here on, by the paste itself, are
        // counted.
        const PasteLog log;
        // No a.zip is made in this test. The destination has to be turned down from its URL alone,
        // without opening anything.
        const QUrl destination = QString(c.destination) == u"archive"
            ? ArchiveBrowser::entryURL(url(QStringLiteral("src/a.zip")), QStringLiteral("inner"))
            : local(root + u'/' + c.destination);
        const QList<QUrl> pasted = finish(FileOperations::paste(&clipboard, destination, &undo));
        QCoreApplication::processEvents();
        EXPECT_EQ(relative(pasted), c.pasted);
        EXPECT_EQ(undo.undoActionName(), c.undoName);
        // This is the app's own list, not the system clipboard. A copy stays on it for another
        // paste, while a cut ends with the paste. The cases that stand in for another program put
        // nothing on it.
        EXPECT_EQ(!clipboard.localURLs().isEmpty(), c.ownListAfter);
        // The engine's own lines; the cross-app paste adds its two whenever it looked at
        // another program's files.
        QStringList engineLines = PasteLog::lines();
        engineLines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("pasteCrossApp: ")); });
        EXPECT_EQ(engineLines.size(), c.logLines) << PasteLog::lines().join(u'\n').toStdString();
        for (const QString &line : engineLines)
            EXPECT_TRUE(line.startsWith(QLatin1String("paste: hasLocalContent="))) << line.toStdString();
        // Every item that is really pasted is a link, which is placed at once. Anything in the
        // queue would mean that a folder slipped through the check against copying into itself.
        EXPECT_TRUE(queued().isEmpty()) << queued().join(u'\n').toStdString();
    }
}

// Another program's list may name a file on another computer ("file://tmp/x.txt" is x.txt on a
// computer called "tmp"): the paste names it and leaves it out, and never reads it as /tmp/x.txt.
TEST_F(PasteTransfer, aFileOfAnotherComputerIsNamedAndLeftOut)
{
    // A link is placed at once; a file's copy would wait in the queue, which is not run here.
    tree.file(QStringLiteral("src/a"));
    tree.symlink(QStringLiteral("src/mine.txt"), QStringLiteral("a"));
    tree.dir(QStringLiteral("dest"));
    // A real /tmp/<name>, which the URL would have named had its host been read as a folder.
    QTemporaryFile inTmp(QStringLiteral("/tmp/wf-elsewhere-XXXXXX.txt"));
    // open() is what creates the file; until then there is only a name pattern.
    ASSERT_TRUE(inTmp.open());
    const QString name = platform::lastPathComponent(inTmp.fileName());
    const QUrl elsewhere = QUrl::fromEncoded("file://tmp/" + QUrl::toPercentEncoding(name));
    struct Case {
        const char *name;
        QList<QUrl> listed;
        QStringList pasted;
    };
    const Case cases[] = {
        {"beside a file of ours", {elsewhere, url(QStringLiteral("src/mine.txt"))}, {"dest/mine.txt"}},
        {"alone", {elsewhere}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the link from the first case would still be there in the second, where dest
        // has to be empty.
        QFile::remove(at(QStringLiteral("dest/mine.txt")));
        notices.shown.clear();
        auto *data = new QMimeData;
        data->setUrls(c.listed);
        QGuiApplication::clipboard()->setMimeData(data);
        // Makes sure that the clipboard counts as filled even when it holds only the foreign file.
        // The paste then gets as far as refusing it by name, instead of stopping at an empty
        // clipboard.
        ASSERT_TRUE(clipboard.hasContent());
        platform::UndoManager undo;
        EXPECT_EQ(relative(paste(QStringLiteral("dest"), &undo)), c.pasted);
        ASSERT_EQ(notices.shown.size(), 1);
        EXPECT_EQ(notices.shown[0].title, QStringLiteral("Couldn’t use “%1”").arg(name));
        EXPECT_EQ(notices.shown[0].subtitle, QStringLiteral("It is on the computer “tmp”, not on this one."));
        EXPECT_EQ(found(at(QStringLiteral("dest"))), c.pasted.isEmpty() ? QStringList() : QStringList{"./mine.txt"});
        EXPECT_TRUE(QFileInfo::exists(inTmp.fileName()));
    }
}

// An address of this computer that names no file on it (a port, a user, a NUL): refused by
// name before any transfer, never read as the path it resembles.
TEST_F(PasteTransfer, aFileUrlNamingNoFileHereIsNamedAndLeftOut)
{
    tree.dir(QStringLiteral("dest"));
    QTemporaryFile inTmp(QStringLiteral("/tmp/wf-address-XXXXXX.txt"));
    ASSERT_TRUE(inTmp.open());
    const QByteArray name = QUrl::toPercentEncoding(platform::lastPathComponent(inTmp.fileName()));
    // A port, a user name and an encoded NUL. The last one is the least obvious: a path handed on
    // as a C string ends at the NUL, so "name%00.png" would open the existing file "name".
    for (const QByteArray &address : {"file://localhost:80/tmp/" + name, "file://user@localhost/tmp/" + name,
                                      "file:///tmp/" + name + "%00.png"}) {
        SCOPED_TRACE(address.toStdString());
        notices.shown.clear();
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromEncoded(address)});
        QGuiApplication::clipboard()->setMimeData(data);
        ASSERT_TRUE(clipboard.hasContent());
        platform::UndoManager undo;
        EXPECT_EQ(relative(paste(QStringLiteral("dest"), &undo)), QStringList());
        ASSERT_EQ(notices.shown.size(), 1);
        // Only the start of the title is compared, since the three addresses do not all end in the
        // same name.
        EXPECT_TRUE(notices.shown[0].title.startsWith(QStringLiteral("Couldn’t use “"))) << notices.shown[0].title.toStdString();
        EXPECT_EQ(notices.shown[0].subtitle, QStringLiteral("Its address names no file on this computer."));
        EXPECT_EQ(found(at(QStringLiteral("dest"))), QStringList());
    }
}

TEST_F(PasteTransfer, entriesSayWhereItemsCameFrom)
{
    tree.file(QStringLiteral("src/a.txt"));
    tree.file(QStringLiteral("src/b.txt"));
    tree.dir(QStringLiteral("dest"));
    const QUrl archive = url(QStringLiteral("photos.zip"));
    // Stands in for the record of files taken out of an archive. The lambda refers to the local
    // `archive`, so the hook has to be cleared before the test ends.
    ArchiveExtraction::setExtractionRecordForTesting([&](const QUrl &file) -> std::optional<QUrl> {
        const QString name = platform::lastPathComponent(platform::localPathOrEmpty(file));
        // Only b.txt while it lies in src counts as an ordinary file; anything else is answered
        // with an entry of photos.zip.
        if (name == u"b.txt" && file.toString().contains(QLatin1String("/src/")))
            return std::nullopt; // taken from the disk, not from the archive
        return ArchiveBrowser::entryURL(archive, name);
    });
    // An entry is called an extraction only if every item in it came from an archive. A single
    // ordinary file among them makes it a move.
    struct Case {
        const char *name;
        QStringList sources;
        QString kind;
    } cases[] = {
        {"every item from an archive", {"src/a.txt"}, "extract"},
        {"one item not from an archive turns the entry into a move", {"src/a.txt", "src/b.txt"}, "move"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        const QList<QUrl> placed = finish(FileOperations::performTransfer(urls(c.sources), url(QStringLiteral("dest")), true,
                                                                          nullptr, QStringLiteral("Paste")));
        // Has to hold before entries and items are read with first(), which needs a list that is
        // not empty.
        ASSERT_EQ(placed.size(), c.sources.size());
        ASSERT_EQ(ActivityLog::entries().size(), 1);
        const ActivityEntry entry = ActivityLog::entries().first();
        EXPECT_EQ(rawValue(entry.kind), c.kind);
        // The archive entry is the origin of an extracted item, whatever the entry's kind.
        EXPECT_EQ(entry.items.first().from, ArchiveBrowser::entryURL(archive, QStringLiteral("a.txt")).toString());
        // The files were moved, so they are put back into src for the next case, which needs a.txt
        // again.
        for (const QUrl &landed : placed)
            ASSERT_TRUE(QFile::rename(platform::localPathOrEmpty(landed), at(QStringLiteral("src/")) + platform::lastPathComponent(platform::localPathOrEmpty(landed))));
    }
    ArchiveExtraction::setExtractionRecordForTesting({});
}

// A file dropped by another program first lies in a staging folder. When it is moved on, the log
// names the program, but does not give the staging folder as the place the file came from.
TEST_F(PasteTransfer, aStagedSourceShowsItsAppAndAFinishedOperationButNoOrigin)
{
    const QString staging = DropStaging::stagingRoot() + QStringLiteral("/WrenfoldDrop-paste-test");
    ASSERT_TRUE(QDir().mkpath(staging));
    QFile out(staging + QStringLiteral("/shot.png"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("png");
    out.close();
    // The app is recorded for the staging folder, not for the file, so the transfer has to find it
    // from the folder that holds its source.
    recordDropSourceApp(QStringLiteral("Viewer"), local(staging));
    tree.dir(QStringLiteral("dest"));
    const QList<QUrl> placed = finish(FileOperations::performTransfer({local(staging + QStringLiteral("/shot.png"))}, url(QStringLiteral("dest")),
                                                                      true, nullptr, QStringLiteral("Paste")));
    EXPECT_EQ(relative(placed), QStringList{"dest/shot.png"});
    ASSERT_EQ(ActivityLog::entries().size(), 1);
    const ActivityEntry entry = ActivityLog::entries().first();
    EXPECT_EQ(entry.items.first().from, std::nullopt);
    EXPECT_EQ(entry.sourceApp, QStringLiteral("Viewer"));
    // The file was placed at once, as the returned list shows, and yet the service lists one
    // operation, already completed.
    ASSERT_EQ(service.operations().size(), 1);
    EXPECT_EQ(service.operations().first().status, FileTransferStatus::completed);
    // The staging folder lies outside the tree and would not be removed along with it.
    QDir(staging).removeRecursively();
}

/// A btrfs file system on a loop image, mounted for one test; the reason when this machine
/// cannot make one.
class BtrfsMount
{
public:
    // When this is set nothing is mounted, and the test has to skip before it uses mountPoint.
    std::optional<QString> refused;
    QString mountPoint;

    BtrfsMount()
    {
        if (::geteuid() != 0) {
            refused = QStringLiteral("making a btrfs loop image needs root");
            return;
        }
        if (!test::hasProgram(QStringLiteral("mkfs.btrfs")) || !test::hasProgram(QStringLiteral("filefrag"))) {
            refused = QStringLiteral("mkfs.btrfs (btrfs-progs) or filefrag is not installed");
            return;
        }
        const QString image = m_images.path() + QStringLiteral("/btrfs.img");
        mountPoint = m_images.dir(QStringLiteral("mnt"));
        // truncate makes a sparse file of 128 MB, so the image takes up room on disk only as it is
        // written to.
        EXPECT_EQ(test::run(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("128M"), image}).exitCode, 0);
        EXPECT_EQ(test::run(QStringLiteral("mkfs.btrfs"), {QStringLiteral("-q"), image}).exitCode, 0);
        const test::ProcessResult mounted = test::run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, mountPoint});
        // A container may refuse loop mounts even to root. That is a limit of the machine, so the
        // test is skipped with mount's own message and does not fail.
        if (mounted.exitCode != 0) {
            refused = QStringLiteral("the loop mount was refused here: ") + QString::fromLocal8Bit(mounted.err);
            return;
        }
        // From here on the destructor has something to undo; after any earlier return it does
        // nothing.
        m_mounted = true;
        // These tests run without the fixture and its settings. Verification has to be off, since
        // a verified copy goes to the queue and would not be a clone placed at once.
        m_store.set(QString::fromLatin1(CopyVerification::kDefaultsKey), CopyVerification::rawValue(CopyVerification::Choice::never));
        platform::DefaultsStore::setShared(&m_store);
    }
    ~BtrfsMount()
    {
        if (!m_mounted)
            return;
        // Work still going on could hold files open and keep the file system busy, so it ends
        // before umount. The store is taken out while m_store still exists.
        test::drainPools();
        platform::DefaultsStore::setShared(nullptr);
        test::run(QStringLiteral("umount"), {mountPoint});
    }

private:
    // Members are destroyed after the destructor's body has run, so the folder and the image in it
    // are removed only after umount.
    TempTree m_images;
    platform::MemoryDefaultsStore m_store;
    bool m_mounted = false;
};

TEST(PasteTransferClones, aCopyOnAFileSystemThatClonesIsPlacedAtOnceAndSharesItsExtents)
{
    BtrfsMount btrfs;
    if (btrfs.refused)
        GTEST_SKIP() << btrfs.refused->toStdString();
    const QString &mountPoint = btrfs.mountPoint;
    const QString source = mountPoint + QStringLiteral("/src/big.bin");
    QDir().mkpath(mountPoint + QStringLiteral("/src"));
    QDir().mkpath(mountPoint + QStringLiteral("/dest"));
    // 32 blocks of 64 KB make 2 MB. Btrfs can keep very small files inside its metadata, where
    // there are no extents to share, so the file has to be larger than that.
    ASSERT_EQ(test::run(QStringLiteral("dd"), {QStringLiteral("if=/dev/urandom"), QStringLiteral("of=") + source, QStringLiteral("bs=64k"),
                                               QStringLiteral("count=32"), QStringLiteral("status=none")}).exitCode, 0);
    // Btrfs assigns extents when data is written out. Without this the source might have none on
    // disk yet, and likewise the copy before filefrag looks at it below.
    test::run(QStringLiteral("sync"), {});
    const QList<QUrl> placed = finish(FileOperations::performTransfer({local(source)}, local(mountPoint + QStringLiteral("/dest")), false,
                                                                      nullptr, QStringLiteral("Paste")));
    EXPECT_EQ(placed, QList<QUrl>{local(mountPoint + QStringLiteral("/dest/big.bin"))});
    EXPECT_EQ(test::run(QStringLiteral("cmp"), {source, mountPoint + QStringLiteral("/dest/big.bin")}).exitCode, 0);
    test::run(QStringLiteral("sync"), {});
    const test::ProcessResult extents = test::run(QStringLiteral("filefrag"), {QStringLiteral("-v"), mountPoint + QStringLiteral("/dest/big.bin")});
    // The bytes being equal does not tell a clone from a full copy. filefrag marks extents used by
    // more than one file as "shared", and that does.
    EXPECT_TRUE(extents.out.contains("shared")) << extents.out.constData();
}

// Where files clone, one.txt can be placed at once while the folder may still have to go through
// the queue. The second name must then be tied to a file that is already in place.
TEST(PasteTransferClones, aFileThatClonesKeepsItsOtherNameInAPastedFolderOneFile)
{
    BtrfsMount btrfs;
    if (btrfs.refused)
        GTEST_SKIP() << btrfs.refused->toStdString();
    const QString src = btrfs.mountPoint + QStringLiteral("/src");
    const QString dest = btrfs.mountPoint + QStringLiteral("/dest");
    QDir().mkpath(src + QStringLiteral("/Folder"));
    QDir().mkpath(dest);
    QFile one(src + QStringLiteral("/one.txt"));
    ASSERT_TRUE(one.open(QIODevice::WriteOnly));
    one.write("the same bytes");
    one.close();
    ASSERT_EQ(::link((src + QStringLiteral("/one.txt")).toLocal8Bit().constData(),
                     (src + QStringLiteral("/Folder/two.txt")).toLocal8Bit().constData()), 0);
    (void)finish(FileOperations::performTransfer({local(src + QStringLiteral("/one.txt")), local(src + QStringLiteral("/Folder"))},
                                                 local(dest), false, nullptr, QStringLiteral("Paste")));
    // The folder's file may still be on its way when the transfer returns, so this waits for it to
    // appear and for the queue to promise nothing more.
    ASSERT_TRUE(test::waitUntil([&] {
        return QFileInfo::exists(dest + QStringLiteral("/Folder/two.txt")) && FileTransferService::shared().promisedDestinations().isEmpty();
    }, 60000)) << found(dest).join(u' ').toStdString();
    struct stat a {}, b {};
    ASSERT_EQ(::stat((dest + QStringLiteral("/one.txt")).toLocal8Bit().constData(), &a), 0);
    ASSERT_EQ(::stat((dest + QStringLiteral("/Folder/two.txt")).toLocal8Bit().constData(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino) << "the two names stay one file";
    EXPECT_EQ(a.st_nlink, nlink_t(2));
}

TEST_F(PasteTransfer, aCopyOnTmpfsIsQueuedAndLeavesNothingHidden)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/wf-clone-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm here";
    const QString folder = platform::canonicalPath(shm.path());
    QDir().mkpath(folder + QStringLiteral("/dest"));
    QFile out(folder + QStringLiteral("/a.bin"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("bytes");
    out.close();
    // With verification off and both ends on one file system, nothing but the missing support for
    // clones is left to send the copy to the queue.
    store.set(QString::fromLatin1(CopyVerification::kDefaultsKey), CopyVerification::rawValue(CopyVerification::Choice::never));
    const QList<QUrl> placed = finish(FileOperations::performTransfer({local(folder + QStringLiteral("/a.bin"))},
                                                                      local(folder + QStringLiteral("/dest")), false, nullptr,
                                                                      QStringLiteral("Paste")));
    EXPECT_TRUE(placed.isEmpty());
    EXPECT_EQ(queued(), QStringList{"copy: a.bin"});
    // ls -A also lists names that begin with a dot, so empty output means that the attempt to
    // clone left nothing behind either.
    EXPECT_EQ(test::run(QStringLiteral("ls"), {QStringLiteral("-A"), folder + QStringLiteral("/dest")}).out, QByteArray());
}

// Run by the test below in a mount namespace of its own.
TEST_F(PasteTransfer, DISABLED_aBindMountOfASubfolderIsNoWayIntoItself)
{
    tree.file(QStringLiteral("src/a.txt"), "a");
    tree.dir(QStringLiteral("src/sub"));
    tree.dir(QStringLiteral("bind"));
    // The same folder now has two paths, src/sub and bind. Nothing in the text of "bind" shows
    // that it lies inside src, so a check of paths alone would let src be copied into itself.
    ASSERT_EQ(test::run(QStringLiteral("mount"), {QStringLiteral("--bind"), at(QStringLiteral("src/sub")), at(QStringLiteral("bind"))}).exitCode, 0);
    platform::resetBeepCount();
    notices.shown.clear();
    platform::UndoManager undo;
    EXPECT_EQ(finish(FileOperations::copy(urls({"src"}), url(QStringLiteral("bind")), &undo)), 0);
    // Nothing may have arrived in src/sub, which is where a copy into bind would have ended up.
    EXPECT_EQ(found(at(QStringLiteral("src"))), (QStringList{"./a.txt", "./sub"}));
    EXPECT_EQ(queued(), QStringList());
    EXPECT_EQ(platform::beepCount(), 1);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].title, QStringLiteral("“src” can’t be copied into itself."));
    // Taken down here so that removing the tree does not reach src/sub through the mount.
    test::run(QStringLiteral("umount"), {at(QStringLiteral("bind"))});
}

// Only starts the test above, by its name as text, in a private mount namespace. If that test or
// its suite is renamed, the string here has to change with it.
TEST(PasteTransferMounts, aBindMountOfASubfolderIsNoWayIntoItself)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount";
    // The helper returns a reason when the test could not be run that way, and this one is then
    // skipped. Empty text means there is nothing to excuse.
    if (const QString why = test::runWithPrivateMounts(QStringLiteral("PasteTransfer.DISABLED_aBindMountOfASubfolderIsNoWayIntoItself")); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}
