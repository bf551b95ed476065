// Writable copies of archive entries for copying them out, over real archives: their copies
// folders and batches, their records, what a failure leaves (nothing), and copying dropped
// entries into a folder.

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveExtraction.h"
#include "archives/ArchiveService.h"

#include "archives/ArchiveFixtures.h"
#include "activity/ActivityLog.h"
#include "operations/ArchiveJobQueueService.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"
#include "support/TaskSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wf;
using namespace wf::test;

namespace {

using Failure = ArchiveBrowser::Failure;
using Result = ArchiveExtraction::Result;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

class ArchiveCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ArchiveBrowser::shared().clearForTesting();
        ArchiveBrowser::removeQuietly(ArchiveBrowser::temporaryRoot());
        FileTransferService::setShared(&service);
        ArchiveJobQueueService::install();
        platform::AlertService::shared().clearShown();
        platform::resetBeepCount();
    }
    void TearDown() override
    {
        drainPools();
        FileTransferService::setShared(nullptr);
        ArchiveBrowser::setPasswordPromptForTesting({});
        ArchiveBrowser::shared().clearForTesting();
        platform::AlertService::shared().clearShown();
        ArchiveBrowser::removeQuietly(ArchiveBrowser::temporaryRoot());
    }

    static Result copies(const QList<QUrl> &entries)
    {
        QFuture<Result> copying = ArchiveExtraction::materializeEntries(entries);
        EXPECT_TRUE(waitUntil([&] { return copying.isFinished(); }, 60000));
        return copying.isFinished() && copying.resultCount() > 0 ? copying.result()
                                                                 : Result(std::unexpected(Failure{Failure::Case::cancelled, {}}));
    }
    static QUrl entry(const QString &archive, const QString &inner)
    {
        return ArchiveBrowser::entryURL(localUrl(archive), inner);
    }
    /// The copies folders of the archive's current version.
    static QStringList copiesFolders(const QString &archive)
    {
        const QString folder = platform::localPathOrEmpty(ArchiveBrowser::workFolder(localUrl(archive))) + QStringLiteral("/copies");
        return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    /// A zip of files with mode 0644 made by bsdtar from `files` (relative path → bytes).
    QString zipOf(const QString &name, const QList<std::pair<QString, QByteArray>> &files)
    {
        const QString source = tree.dir(QStringLiteral("src-") + name);
        for (const auto &[path, bytes] : files) {
            const QString made = tree.file(QStringLiteral("src-") + name + u'/' + path, bytes);
            QFile::setPermissions(made, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
        return bsdtarArchive(source, tree(name), {QStringLiteral("--format"), QStringLiteral("zip")});
    }

    FileTransferService service{platform::TimeSource::system()};
    TempTree tree;
};

} // namespace

TEST_F(ArchiveCopies, CopiesLandInNewBatchFoldersAndAreRecorded)
{
    const QString x = zipOf(QStringLiteral("x.zip"), {{QStringLiteral("a.txt"), "top a"}, {QStringLiteral("b/a.txt"), "inner a"},
                                                      {QStringLiteral("docs/one.txt"), "one"}, {QStringLiteral("docs/deep/two.txt"), "two"}});
    const QString y = zipOf(QStringLiteral("y.zip"), {{QStringLiteral("y.txt"), "why"}});

    // Equal names in two folders: batches "0" and "1" of one copies folder, in request order.
    const Result same = copies({entry(x, QStringLiteral("a.txt")), entry(x, QStringLiteral("b/a.txt"))});
    ASSERT_TRUE(same.has_value()) << same.error().localizedDescription().toStdString();
    ASSERT_EQ(same->size(), 2);
    ASSERT_EQ(copiesFolders(x).size(), 1);
    const QString folder = platform::localPathOrEmpty(ArchiveBrowser::workFolder(localUrl(x))) + QStringLiteral("/copies/") + copiesFolders(x).first();
    EXPECT_EQ(copiesFolders(x).first(), copiesFolders(x).first().toUpper()) << "an upper-case UUID";
    EXPECT_EQ(platform::localPathOrEmpty(same->at(0)), folder + QStringLiteral("/0/a.txt"));
    EXPECT_EQ(platform::localPathOrEmpty(same->at(1)), folder + QStringLiteral("/1/a.txt"));
    EXPECT_EQ(contentOf(folder + QStringLiteral("/0/a.txt")), QByteArray("top a"));
    EXPECT_EQ(contentOf(folder + QStringLiteral("/1/a.txt")), QByteArray("inner a"));
    EXPECT_EQ(modeOf(folder + QStringLiteral("/0/a.txt")), 0644) << "writable copies";
    EXPECT_EQ(ArchiveBrowser::archiveEntryURL(same->at(1)), entry(x, QStringLiteral("b/a.txt")));

    // The same entries again: a second copies folder, nothing reused.
    ASSERT_TRUE(copies({entry(x, QStringLiteral("a.txt"))}).has_value());
    EXPECT_EQ(copiesFolders(x).size(), 2);

    // A folder entry: one URL, the folder with its contents; only it is recorded.
    const Result docs = copies({entry(x, QStringLiteral("docs"))});
    ASSERT_TRUE(docs.has_value());
    ASSERT_EQ(docs->size(), 1);
    const QString docsCopy = platform::localPathOrEmpty(docs->first());
    EXPECT_EQ(contentOf(docsCopy + QStringLiteral("/deep/two.txt")), QByteArray("two"));
    EXPECT_EQ(ArchiveBrowser::archiveEntryURL(docs->first()), entry(x, QStringLiteral("docs")));
    EXPECT_FALSE(ArchiveBrowser::archiveEntryURL(platform::fileUrl(docsCopy + QStringLiteral("/one.txt"))).has_value());

    // Two archives: the first archive's copies first, whatever the order of the rest.
    const Result both = copies({entry(y, QStringLiteral("y.txt")), entry(x, QStringLiteral("docs/one.txt")), entry(y, QStringLiteral("y.txt"))});
    ASSERT_TRUE(both.has_value());
    QStringList names;
    for (const QUrl &copy : *both)
        names << contentOf(platform::localPathOrEmpty(copy));
    EXPECT_EQ(names, (QStringList{QStringLiteral("why"), QStringLiteral("why"), QStringLiteral("one")}));
}

TEST_F(ArchiveCopies, AFailureLeavesNoCopiesBehind)
{
    const QString x = zipOf(QStringLiteral("x.zip"), {{QStringLiteral("a.txt"), "a"}});
    // A zip cut short after its first bytes: nothing can be read from it.
    const QString whole = zipOf(QStringLiteral("whole.zip"), {{QStringLiteral("b.txt"), QByteArray(4096, 'b')}});
    QFile full(whole);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    const QString truncated = tree.file(QStringLiteral("truncated.zip"), full.read(40));
    const Result failed = copies({entry(x, QStringLiteral("a.txt")), entry(truncated, QStringLiteral("b.txt"))});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, Failure::Case::unreadable);
    EXPECT_TRUE(copiesFolders(x).isEmpty()) << "the first archive's copies went too";
    EXPECT_TRUE(copiesFolders(truncated).isEmpty());

    const Result missing = copies({entry(x, QStringLiteral("gone.txt"))});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().localizedDescription(), QStringLiteral("This item is no longer in the archive."));
    EXPECT_TRUE(copiesFolders(x).isEmpty());
}

TEST_F(ArchiveCopies, DroppedEntriesAreCopiedIntoALocalFolderOnly)
{
    const QString x = zipOf(QStringLiteral("x.zip"), {{QStringLiteral("a.txt"), "a text"}, {QStringLiteral("b/c.txt"), "c text"}});
    const QString into = tree.dir(QStringLiteral("into"));
    EXPECT_TRUE(finish(copyArchiveEntries({entry(x, QStringLiteral("a.txt")), entry(x, QStringLiteral("b/c.txt"))}, localUrl(into), nullptr)));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(into + QStringLiteral("/c.txt")); }, 60000));
    EXPECT_EQ(contentOf(into + QStringLiteral("/a.txt")), QByteArray("a text"));
    EXPECT_EQ(contentOf(into + QStringLiteral("/c.txt")), QByteArray("c text"));
    EXPECT_EQ(platform::beepCount(), 0);

    // A folder on a server, or nothing to copy: one beep each, false.
    EXPECT_FALSE(finish(copyArchiveEntries({entry(x, QStringLiteral("a.txt"))}, QUrl(QStringLiteral("sftp://host/srv")), nullptr)));
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_FALSE(finish(copyArchiveEntries({}, localUrl(into), nullptr)));
    EXPECT_EQ(platform::beepCount(), 2);
    EXPECT_TRUE(finish(copiesOfArchiveEntries({})).isEmpty());
    EXPECT_EQ(platform::beepCount(), 2) << "no entries to hand over is no refusal";

    // A damaged archive: one alert with the first entry's name.
    const QString damaged = tree.file(QStringLiteral("damaged.zip"), "PK\x03\x04 this is no zip at all");
    EXPECT_FALSE(finish(copyArchiveEntries({entry(damaged, QStringLiteral("a.txt"))}, localUrl(into), nullptr)));
    ASSERT_EQ(platform::AlertService::shared().shownAlerts().size(), 1);
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().first().title, QStringLiteral("Couldn’t open “a.txt”"));

    // An encrypted zip whose prompt is declined: nothing copied, nothing shown.
    platform::AlertService::shared().clearShown();
    const QString locked = encryptedZips(tree, makeSourceTree(tree)).first();
    ArchiveBrowser::setPasswordPromptForTesting([](const QUrl &, bool) -> std::optional<QString> { return std::nullopt; });
    const QString other = tree.dir(QStringLiteral("other"));
    EXPECT_FALSE(finish(copyArchiveEntries({entry(locked, QStringLiteral("docs/notes.txt"))}, localUrl(other), nullptr)));
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    EXPECT_TRUE(QDir(other).isEmpty());
    EXPECT_TRUE(copiesFolders(locked).isEmpty());
}

TEST_F(ArchiveCopies, EntriesCopiedThenPastedLandWithTheirBytesAsAnExtractionAndUndoRemovesThem)
{
    const QString x = zipOf(QStringLiteral("x.zip"), {{QStringLiteral("a.txt"), "alpha"}, {QStringLiteral("b/c.txt"), "gamma"}});
    const QString into = tree.dir(QStringLiteral("into"));
    const QUrl a = entry(x, QStringLiteral("a.txt"));
    const QUrl c = entry(x, QStringLiteral("b/c.txt"));
    ActivityLog::clearEntries();
    FileClipboard &clipboard = FileClipboard::shared();
    clipboard.copy({a, c});
    // The entries are extracted first; the clipboard then holds their copies.
    ASSERT_TRUE(waitUntil([&] {
        const QList<QUrl> held = clipboard.urls();
        return held.size() == 2 && ArchiveBrowser::archiveEntryURL(held.first()) == a && ArchiveBrowser::archiveEntryURL(held.last()) == c;
    }, 30000));
    platform::UndoManager undo;
    finish(FileOperations::paste(&clipboard, localUrl(into), &undo));
    ASSERT_TRUE(waitUntil([&] { return !ActivityLog::entries().isEmpty() && QFileInfo::exists(into + QStringLiteral("/c.txt")); }, 60000));
    EXPECT_EQ(contentOf(into + QStringLiteral("/a.txt")), QByteArray("alpha"));
    EXPECT_EQ(contentOf(into + QStringLiteral("/c.txt")), QByteArray("gamma"));
    ASSERT_EQ(ActivityLog::entries().size(), 1);
    const ActivityEntry logged = ActivityLog::entries().first();
    EXPECT_EQ(logged.kind, ActivityKind::extract);
    ASSERT_EQ(logged.items.size(), 2);
    EXPECT_EQ(logged.items.at(0).from, a.toString());
    EXPECT_EQ(logged.items.at(1).from, c.toString());
    ASSERT_TRUE(waitUntil([&] { QCoreApplication::processEvents(); return undo.canUndo(); }, 30000));
    undo.undo();
    ASSERT_TRUE(waitUntil([&] { return QDir(into).isEmpty(); }, 30000));
    clipboard.cancelCut();
}
