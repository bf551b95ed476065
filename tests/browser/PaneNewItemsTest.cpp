// New Folder and New File in real folders, on a server and inside an archive; paste as file
// through the offscreen clipboard, its activity entry, its undo and redo, and the places it
// refuses; placeholders of archive jobs.

#include "NewItemsSupport.h"

#include "archives/ArchiveBrowser.h"
#include "model/RecentFolders.h"
#include "support/ActivityItems.h"
#include "support/RecordingIslandNotices.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

using namespace wf;
using namespace wf::test;

namespace {

// Hidden entries are included, so a stray dot file left behind would fail the comparison. Sorting
// by name makes the result comparable as a list; a folder that does not exist gives an empty one.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// An unreadable or missing file gives the same empty array as an empty file, so callers compare
// against text that is not empty.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// ---- New Folder and New File ----------------------------------------------------------------

TEST_F(NewItemsTest, NewFolderTakesTheFirstFreeNameAndStaysInRenameAcrossItsReload)
{
    TempTree tree;
    // The bare name and number 2 are taken, so the next free one is 3. Counting begins at 2; there
    // is no "Untitled Folder 1".
    tree.dir(QStringLiteral("Untitled Folder"));
    tree.dir(QStringLiteral("Untitled Folder 2"));
    LivePane pane(local(tree.path()));
    ASSERT_TRUE(loadAndWait(pane));
    // Taken after the first load has finished, so the check below can ask for exactly one further
    // load.
    const int loads = pane.loads;

    pane.newFolder();
    const QUrl made = local(tree(QStringLiteral("Untitled Folder 3")));
    // The folder is made after newFolder() has returned. The selection is the sign to wait for,
    // since it names the new item.
    ASSERT_TRUE(waitUntil([&] { return pane.selection() == QSet<QUrl>{made}; }));
    EXPECT_TRUE(QFileInfo(made.toLocalFile()).isDir());
    EXPECT_EQ(pane.renamingURL(), made);
    EXPECT_EQ(pane.revealTarget(), made);
    EXPECT_TRUE(pane.renamingFreshlyCreated());

    // The reload lists the folder, and the rename and the scroll target stay on it.
    ASSERT_TRUE(waitUntil([&] { return pane.loads == loads + 1 && !pane.isLoading(); }));
    EXPECT_NE(pane.item(QStringLiteral("Untitled Folder 3")), nullptr);
    EXPECT_EQ(pane.selection(), QSet<QUrl>{made});
    EXPECT_EQ(pane.renamingURL(), made);
    EXPECT_EQ(pane.revealTarget(), made);

    const QVariantMap visits = defaults.dictionaryValue(QLatin1String(kRecentFoldersKey)).value_or(QVariantMap());
    // Folders in temporary places are never recorded, and a checkout under /tmp keeps its
    // test folders there.
    if (!isTemporaryFolderPath(made.toLocalFile())) {
        EXPECT_TRUE(visits.contains(made.toLocalFile())) << "the new folder counts as recently used";
    }
    // The log entry may arrive later than the selection, so it gets a wait of its own.
    ASSERT_TRUE(waitUntil([] { return !ActivityLog::entries().isEmpty(); }));
    EXPECT_EQ(ActivityLog::entries().constLast().kind, ActivityKind::newFolder);
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(NewItemsTest, NewFileCountsBetweenStemAndExtension)
{
    TempTree tree;
    RecordingPane pane(local(tree.path()));

    pane.newEmptyFile();
    const QUrl first = local(tree(QStringLiteral("Untitled.txt")));
    // The first file has to exist before the second request, otherwise both could settle on
    // Untitled.txt and nothing would force the 2.
    ASSERT_TRUE(waitUntil([&] { return pane.selection() == QSet<QUrl>{first}; }));
    pane.newEmptyFile();
    const QUrl second = local(tree(QStringLiteral("Untitled 2.txt")));
    ASSERT_TRUE(waitUntil([&] { return pane.selection() == QSet<QUrl>{second}; }));

    // Name order puts "Untitled 2.txt" first, because a space sorts before a dot.
    EXPECT_EQ(entriesOf(tree.path()), (QStringList{QStringLiteral("Untitled 2.txt"), QStringLiteral("Untitled.txt")}));
    EXPECT_EQ(QFileInfo(second.toLocalFile()).size(), 0);
    EXPECT_EQ(pane.renamingURL(), second);
    EXPECT_EQ(pane.revealTarget(), second);
    EXPECT_TRUE(pane.renamingFreshlyCreated());
    EXPECT_TRUE(waitUntil([&] { return pane.count(QStringLiteral("performLoad")) == 2; })) << "each reloads";
    // No recent-folder visit for a file.
    EXPECT_FALSE(defaults.dictionaryValue(QLatin1String(kRecentFoldersKey)).has_value());
}

TEST_F(NewItemsTest, NewItemFailingToBeCreatedSaysSoAndChangesNothing)
{
    TempTree tree;
    RecordingIslandNotices notices;
    IslandNotices::setShared(&notices);
    // Runs on any way out, including a failed ASSERT. It is declared after the recorder and so
    // runs before the recorder is destroyed, which keeps the shared pointer from dangling.
    const auto restore = qScopeGuard([] { IslandNotices::setShared(nullptr); });
    // The pane shows a folder that was never created, so both creations fail on the file system
    // itself.
    RecordingPane pane(local(tree(QStringLiteral("missing"))));
    pane.newFolder();
    // Each failure is awaited separately, which ties one notice to each request.
    ASSERT_TRUE(waitUntil([&] { return notices.shown.size() == 1; }));
    pane.newEmptyFile();
    ASSERT_TRUE(waitUntil([&] { return notices.shown.size() == 2; }));
    for (const IslandNotices::Notice &notice : std::as_const(notices.shown))
        EXPECT_TRUE(notice.title.contains(QStringLiteral("missing"))) << notice.title.toStdString();
    // Gives a reload queued by mistake the chance to run before it is counted as 0.
    runQueuedCalls();
    EXPECT_TRUE(pane.selection().isEmpty());
    EXPECT_FALSE(pane.renamingURL());
    EXPECT_EQ(pane.count(QStringLiteral("performLoad")), 0);
    // The missing parent folder was not created along the way either.
    EXPECT_TRUE(entriesOf(tree.path()).isEmpty());
}

// For a server location the pane only passes the request on, with a name and the folder. It does
// no counting of names and makes no selection.
TEST_F(NewItemsTest, OnAServerTheServerSideCreatesUnderItsOwnNames)
{
    RemoteCalls remote;
    remote.install();
    const QUrl folder(QStringLiteral("sftp://alice@files.example.com/home/alice"));
    RecordingPane pane(folder);

    pane.newFolder();
    pane.newEmptyFile();

    // Checked without waiting, so the calls are made before newFolder() and newEmptyFile() return.
    ASSERT_EQ(remote.calls.size(), 2);
    EXPECT_EQ(remote.calls[0].operation, QStringLiteral("newFolder"));
    // Lower case, unlike the "Untitled Folder" used for local folders.
    EXPECT_EQ(remote.calls[0].name, QStringLiteral("untitled folder"));
    EXPECT_EQ(remote.calls[1].operation, QStringLiteral("newFile"));
    EXPECT_EQ(remote.calls[1].name, QStringLiteral("Untitled.txt"));
    for (const RemoteOperations::Call &call : remote.calls) {
        EXPECT_EQ(call.pane, &pane);
        EXPECT_EQ(call.target, folder);
    }
    runQueuedCalls();
    EXPECT_TRUE(pane.selection().isEmpty()) << "the server side selects what it made";
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(NewItemsTest, InsideAnArchiveNewItemsBeepAndCreateNothing)
{
    RemoteCalls remote;
    remote.install();
    TempTree tree;
    // The content is plain text, so the refusal has to come from the location and not from reading
    // the archive.
    const QString archive = tree.file(QStringLiteral("bundle.zip"), "not really a zip");
    RecordingPane pane(ArchiveBrowser::entryURL(local(archive), QStringLiteral("docs")));

    pane.newFolder();
    // The beep comes within the call itself, one for each refused request.
    EXPECT_EQ(platform::beepCount(), 1);
    pane.newEmptyFile();
    EXPECT_EQ(platform::beepCount(), 2);

    // Finishes background and queued work first, so that a creation started in spite of the beep
    // would be seen below.
    drainPools();
    runQueuedCalls();
    EXPECT_EQ(entriesOf(tree.path()), QStringList{QStringLiteral("bundle.zip")});
    EXPECT_TRUE(remote.calls.isEmpty());
    EXPECT_TRUE(pane.selection().isEmpty());
    EXPECT_EQ(pane.count(QStringLiteral("performLoad")), 0);
}

// ---- Paste as file ----------------------------------------------------------------------------

TEST_F(NewItemsTest, PastedImageBecomesAPngInRenameThatUndoTrashesAndRedoPutsBack)
{
    // Records the calls to the trash, so the undo can be checked by its arguments.
    TrashRecorder trash;
    trash.install();
    TempTree tree;
    RecordingHost host;
    RecordingPane pane(local(tree.path()));
    pane.setHost(&host);
    // Unequal sides show a swapped width and height, and one solid colour is easy to check after
    // reading back.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(picture);

    // Without a destination the paste goes into the folder the pane shows.
    ASSERT_TRUE(pane.pasteAsFile(std::nullopt, QGuiApplication::clipboard()->mimeData(), pane.keyWindowUndoManager()));
    const QUrl pasted = local(tree(QStringLiteral("Pasted Image.png")));
    ASSERT_TRUE(waitUntil([&] { return pane.selection() == QSet<QUrl>{pasted}; }));
    EXPECT_EQ(pane.renamingURL(), pasted);
    EXPECT_TRUE(pane.renamingFreshlyCreated());
    EXPECT_TRUE(waitUntil([&] { return pane.count(QStringLiteral("performLoad")) == 1; })) << "the pane reloads";

    QImageReader reader(pasted.toLocalFile());
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage written = reader.read();
    EXPECT_EQ(written.size(), QSize(4, 3));
    // PNG is lossless, so the colour can be compared exactly.
    EXPECT_EQ(written.pixelColor(0, 0), QColor(Qt::red));

    const QList<ActivityEntry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].kind, ActivityKind::newFile);
    // The entry has no source, only the resulting file, because the image came from the clipboard
    // and not from another place.
    EXPECT_EQ(test::withoutDiskFacts(entries[0].items), QList<ActivityItem>{ActivityItem::make(std::nullopt, pasted)});
    EXPECT_FALSE(entries[0].place);

    platform::UndoManager &undo = host.undo();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Paste"));
    // Undoing a paste means trashing the pasted file. The same undo manager is handed to the
    // trash, so the step it registers while undoing lands on the redo side.
    undo.undo();
    ASSERT_EQ(trash.calls.size(), 1);
    EXPECT_EQ(trash.calls[0].urls, QList<QUrl>{pasted});
    EXPECT_EQ(trash.calls[0].undoManager, &undo);
    EXPECT_EQ(trash.calls[0].actionName, QStringLiteral("Paste"));
    EXPECT_TRUE(trash.calls[0].wasGrouping) << "the trash runs inside one activity group";
    // The trash's own undo step became the redo of the paste.
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Paste"));
    // Redo puts the trashed file back through the trash; the clipboard is not read again.
    undo.redo();
    EXPECT_EQ(trash.putBacks, 1);
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(NewItemsTest, PastedTextIsWrittenAsUtf8)
{
    TempTree tree;
    RecordingPane pane(local(tree.path()));
    // The blanks at both ends and the final line break would reveal trimming. The umlauts take two
    // bytes each in UTF-8 but one in Latin-1, so a wrong encoding changes the bytes.
    const QString text = QStringLiteral("  Grüße\nvom Ärmelkanal  \n");
    QGuiApplication::clipboard()->setText(text);

    // No undo manager is passed here; the paste still has to write the file.
    ASSERT_TRUE(pane.pasteAsFile(std::nullopt, QGuiApplication::clipboard()->mimeData(), nullptr));
    const QUrl pasted = local(tree(QStringLiteral("Pasted Text.txt")));
    ASSERT_TRUE(waitUntil([&] { return pane.selection() == QSet<QUrl>{pasted}; }));
    EXPECT_EQ(pane.renamingURL(), pasted);
    EXPECT_EQ(contentsOf(pasted.toLocalFile()), text.toUtf8());
}

TEST_F(NewItemsTest, PasteIntoAnotherFolderLeavesThePaneAlone)
{
    TempTree tree;
    const QString other = tree.dir(QStringLiteral("other"));
    RecordingHost host;
    RecordingPane pane(local(tree.path()));
    pane.setHost(&host);
    // The target folder is selected beforehand, so a paste that wrongly selected its result would
    // replace this.
    pane.setSelection({local(other)});
    QGuiApplication::clipboard()->setText(QStringLiteral("note"));

    ASSERT_TRUE(pane.pasteAsFile(local(other), QGuiApplication::clipboard()->mimeData(), &host.undo()));
    const QString pasted = other + QStringLiteral("/Pasted Text.txt");
    // The pane gives no sign for a paste into another folder, so the undo step is what tells that
    // the file is written.
    ASSERT_TRUE(waitUntil([&] { return host.undo().canUndo(); }));
    EXPECT_EQ(contentsOf(pasted), QByteArray("note"));
    EXPECT_EQ(pane.selection(), QSet<QUrl>{local(other)});
    EXPECT_FALSE(pane.renamingURL());
    EXPECT_EQ(pane.count(QStringLiteral("performLoad")), 0);
}

// A refusal must be visible at once through the return value and leave no trace: no file, log
// entry, undo step, selection, reload or beep.
TEST_F(NewItemsTest, PasteAsFileRefusesPlacesThatTakeNoNewFile)
{
    TempTree tree;
    const QString share = tree.dir(QStringLiteral("share"));
    const QString plain = tree.dir(QStringLiteral("plain"));
    const QString archive = tree.file(QStringLiteral("bundle.zip"), "zip");
    // Marks only the share as a cifs mount. The root stays ext4, so the folder "plain" beside it
    // still counts as local and tests the clipboard content alone.
    useMountInfo(tree, "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                       "40 1 0:50 / " + share.toUtf8() + " rw - cifs //nas/share rw\n");

    struct Case {
        const char *name;
        QUrl destination;
        bool textOnClipboard;
    };
    const Case cases[] = {
        {"network volume", local(share), true},
        {"sftp server", QUrl(QStringLiteral("sftp://files.example.com/srv")), true},
        {"phone", QUrl(QStringLiteral("wrenfold-device://pixel-7/DCIM")), true},
        {"virtual page", local(QStringLiteral("/__wrenfold__/Recents")), true},
        {"archive entry", ArchiveBrowser::entryURL(local(archive), QStringLiteral("docs")), true},
        {"only files on the clipboard", local(plain), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard takes ownership in setMimeData(), so the object is neither deleted here
        // nor reused in the next row.
        auto *data = new QMimeData;
        if (c.textOnClipboard)
            data->setText(QStringLiteral("some text"));
        else
            data->setUrls({local(tree(QStringLiteral("bundle.zip")))});
        QGuiApplication::clipboard()->setMimeData(data);
        RecordingHost host;
        RecordingPane pane(c.destination);

        EXPECT_FALSE(pane.pasteAsFile(std::nullopt, QGuiApplication::clipboard()->mimeData(), &host.undo()));

        // The return value alone would not show work that was started anyway, so everything
        // pending is finished before the checks.
        drainPools();
        runQueuedCalls();
        EXPECT_TRUE(entriesOf(share).isEmpty());
        EXPECT_TRUE(entriesOf(plain).isEmpty());
        EXPECT_TRUE(ActivityLog::entries().isEmpty());
        EXPECT_FALSE(host.undo().canUndo());
        EXPECT_TRUE(pane.selection().isEmpty());
        EXPECT_EQ(pane.count(QStringLiteral("performLoad")), 0);
        // Refusing is silent, unlike New Folder inside an archive, which beeps. The caller learns
        // of it from the false.
        EXPECT_EQ(platform::beepCount(), 0);
    }
}

TEST_F(NewItemsTest, PaneClosedWhilePastingStillWritesAndRegistersTheUndo)
{
    TempTree tree;
    RecordingHost host;
    // Held by a plain pointer so the pane can be deleted in the middle of the test. The host, and
    // with it the undo manager, lives on.
    auto *pane = new RecordingPane(local(tree.path()));
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));

    ASSERT_TRUE(pane->pasteAsFile(std::nullopt, QGuiApplication::clipboard()->mimeData(), &host.undo()));
    // The paste was accepted but its follow-up has not been waited for, so finishing it must not
    // depend on the pane.
    delete pane;

    ASSERT_TRUE(waitUntil([&] { return host.undo().canUndo(); }));
    EXPECT_EQ(contentsOf(tree(QStringLiteral("Pasted Text.txt"))), QByteArray("kept"));
    EXPECT_EQ(ActivityLog::entries().size(), 1);
}

// ---- Placeholders of archive jobs -----------------------------------------------------------

TEST_F(NewItemsTest, PlaceholderShowsAnOutputOnceAndAlwaysRecordsTheJob)
{
    TempTree tree;
    RecordingPane pane(local(tree.path()));
    const QUrl listed = local(tree(QStringLiteral("photos.zip")));
    const QUrl output = local(tree(QStringLiteral("photos")));
    pane.setItems({itemAt(listed.toLocalFile())});
    // Read after setItems(), so the checks count only the changes made by the placeholders.
    const int revision = pane.itemsRevision();

    pane.insertPlaceholder(output);
    ASSERT_EQ(pane.items().size(), 2);
    // The placeholder stands behind the listed item, at index 1.
    EXPECT_EQ(pane.items()[1].url, output);
    EXPECT_TRUE(pane.items()[1].isDirectory) << "a name without an extension is a folder";
    EXPECT_EQ(pane.itemsRevision(), revision + 1);

    // This output is already in the list, so neither the items nor the revision change. The
    // tracker still has to learn of the job, which is why it holds both URLs.
    pane.insertPlaceholder(listed);
    EXPECT_EQ(pane.items().size(), 2);
    EXPECT_EQ(pane.itemsRevision(), revision + 1);
    EXPECT_EQ(ArchiveJobTracker::shared().active(), (QList<QUrl>{output, listed}));

    // Builds one item for each URL in the given order, without asking whether a pane already lists
    // it.
    const QList<FileItem> placeholders = BrowserState::placeholderItems({output, listed});
    ASSERT_EQ(placeholders.size(), 2);
    EXPECT_EQ(placeholders[0].url, output);
    EXPECT_EQ(placeholders[1].url, listed);
}
