// Ending a rename in place on real temporary folders: the checks on the typed name, the
// extension questions, failures, the undo step, what the pane updates, server items, and the
// removal of a fresh item left untouched.

#include "NewItemsSupport.h"

#include "operations/FileTreeOracles.h"

#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "model/RecentFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

using namespace wf;
using namespace wf::test;

namespace {

// Hidden entries are listed too, so a leftover dot file shows up in a comparison. The list is
// sorted by name, so expected lists must be written in that order. A folder that no longer exists
// gives an empty list as well.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

/// Makes `relative` under `root`: a folder when it ends in "/", else a file holding `bytes`.
void make(const QString &root, const QString &relative, const QByteArray &bytes = {})
{
    // mkpath makes missing parents and is content with a folder that already exists. The file
    // branch below makes no parents, so a list of things to make has to name a folder before what
    // goes inside it.
    if (relative.endsWith(u'/')) {
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_TRUE(QDir().mkpath(root + u'/' + relative));
        return;
    }
    // WriteOnly empties an existing file but keeps the file itself, so writing to a path already
    // in use changes the content and not the inode. The file is closed, and so flushed, when the
    // helper returns.
    QFile file(root + u'/' + relative);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// Answers every alert with a fixed button and keeps what was shown, as
/// "title | message | button, button" (the cancel button marked with "*").
struct AlertRecorder {
    // One entry for each alert, in the order they came. Nothing clears it, so the table tests make
    // a new recorder for each row.
    QStringList shown;
    // An index into the alert's buttons: with “Remove, Keep “.txt””, 0 removes the extension and 1
    // keeps it.
    int answer = 0;
    void install()
    {
        // The service is shared and the lambda holds this recorder's address, so a recorder must
        // not be copied or moved once installed, and must outlive the alerts it answers.
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            QStringList buttons;
            for (int i = 0; i < alert.buttons.size(); ++i)
                buttons << alert.buttons[i] + (i == alert.cancelButton ? QStringLiteral("*") : QString());
            shown << alert.title + QStringLiteral(" | ") + alert.message + QStringLiteral(" | ") + buttons.join(u", ");
            return answer;
        });
    }
    // Takes the answerer out again, since the shared service would otherwise go on calling into a
    // destroyed recorder.
    ~AlertRecorder() { platform::AlertService::shared().setTestAnswerer({}); }
};

// Puts a pane straight into the middle of a rename, so the tests can end it by commit or cancel
// without opening a name field. The host, and with it the undo manager, lasts for the whole test,
// which is why the table tests clear the undo steps for each row.
class InlineRenameTest : public NewItemsTest
{
protected:
    /// A pane over `root` that is renaming `item`, listing it, with it selected.
    std::unique_ptr<RecordingPane> renamingPane(const QString &root, const FileItem &item, bool fresh)
    {
        auto pane = std::make_unique<RecordingPane>(local(root));
        pane->setHost(&host);
        pane->setItems({item});
        pane->setSelection({item.url});
        // The rename state is set by hand. The fresh flag claims that the item was just made,
        // although no New File or New Folder ran; the tests of the Trash rely on that difference.
        pane->setRenamingURL(item.url);
        pane->setRenamingFreshlyCreated(fresh);
        return pane;
    }

    // A member of the fixture, so it outlives the panes that a test body makes and hands its
    // address to.
    RecordingHost host;
};

/// Commits and waits until the rename state has ended, which is the commit's last step.
void commit(BrowserState &pane, const FileItem &item, const QString &typed)
{
    // The renaming URL is the signal to wait for because the work of a commit may go on after this
    // call returns. On a timeout the ASSERT ends only this helper, so the caller still reaches its
    // own checks and any cleanup after them.
    pane.commitInlineRename(item, typed);
    ASSERT_TRUE(waitUntil([&] { return !pane.renamingURL().has_value(); })) << "the commit never ended";
    QCoreApplication::processEvents(); // the undo manager closes the turn's group
}

/// Lets the work a cancel started on the pools and at later turns run out.
void settleTasks()
{
    // A pool job can queue a call, and that call can start another job, so one pass is not enough.
    // The number of rounds is fixed because many callers expect that nothing happens, which leaves
    // no condition to wait for.
    for (int i = 0; i < 4; ++i) {
        // The pools go first, so that the calls their jobs queue are run in the same round.
        drainPools();
        runQueuedCalls();
    }
}

// One text serves all the refused names: a slash, “.”, “..” and a NUL. The star is on OK because
// the single button is also the cancel button.
const QString kInvalid = QStringLiteral("That name can’t be used. | Names can’t contain “/”. | OK*");

} // namespace

// Each row gets its own folder, pane and alert recorder. A row passes only if disk, beeps, alerts,
// undo step, selection and reload all agree, so a refused name must leave every one of them as it
// was, apart from the beep or alert it lists.
TEST_F(InlineRenameTest, CommitChecksTheNameAsksAboutExtensionsAndRenamesWithOneUndoStep)
{
    struct Case {
        const char *name;
        QStringList made;   ///< relative paths; a trailing "/" makes a folder
        QString item;       ///< the one renamed
        // Decides how extensions are treated: for a fresh “Untitled.txt”, “notes” becomes
        // “notes.txt” and “notes.md” is taken without a question, while for an existing file
        // either kind of change asks first.
        bool fresh;
        QString typed;
        int answer;         ///< the button every alert is answered with
        QStringList after;  ///< the folder's entries afterwards
        // Beeps and alerts are separate answers: an empty name beeps without an alert, a refused
        // name does both, and a taken name shows an alert without a beep.
        int beeps;
        QStringList alerts;
        QString undoName;   ///< "" when no undo step is registered
    };
    // The order of the buttons ties these texts to the answers in the table: the first button goes
    // ahead, and the second, marked as cancel, keeps the old name.
    const QString removeTxt = QStringLiteral("Are you sure you want to remove the extension “.txt”? | The file may stop "
                                             "opening in the application currently associated with “.txt” files. | "
                                             "Remove, Keep “.txt”*");
    const QString addTxt = QStringLiteral("Are you sure you want to add the extension “.txt”? | Adding an extension changes "
                                          "which application is used to open the file. | Add, Don’t Add*");
    const QString txtToMd = QStringLiteral("Are you sure you want to change the extension from “.txt” to “.md”? | If you make "
                                           "this change, your document may open in a different application. | Use “.md”, Keep “.txt”*");
    const QString rename = QStringLiteral("Rename");
    // The first row traces the trimming: “  b.txt \n” becomes “b.txt”, the extension is the same
    // as before, so no question comes and one Rename step is left. The two folder rows answer with
    // button 1 on purpose: if a question did appear, that answer would keep the old name and the
    // row would fail on the folder's entries too.
    const Case cases[] = {
        {"spaces and line ends around the name go", {"a.txt"}, "a.txt", false, "  b.txt \n", 0, {"b.txt"}, 0, {}, rename},
        {"an empty name beeps only", {"a.txt"}, "a.txt", false, " \t", 0, {"a.txt"}, 1, {}, ""},
        {"a fresh file keeps its extension for a stem", {"Untitled.txt"}, "Untitled.txt", true, "notes", 0, {"notes.txt"}, 0, {}, rename},
        {"a fresh file takes a typed extension unasked", {"Untitled.txt"}, "Untitled.txt", true, "notes.md", 0, {"notes.md"}, 0, {}, rename},
        {"the unchanged name renames nothing", {"a.txt"}, "a.txt", false, "a.txt", 0, {"a.txt"}, 0, {}, ""},
        {"a colon is an ordinary character", {"a.txt"}, "a.txt", false, "10:30 notes.txt", 0, {"10:30 notes.txt"}, 0, {}, rename},
        {"a slash is refused", {"a.txt"}, "a.txt", false, "a/b", 0, {"a.txt"}, 1, {kInvalid}, ""},
        {"a dot names the folder itself", {"a.txt"}, "a.txt", false, ".", 0, {"a.txt"}, 1, {kInvalid}, ""},
        {"two dots name the parent", {"a.txt"}, "a.txt", false, " .. ", 0, {"a.txt"}, 1, {kInvalid}, ""},
        {"letter case of an extension asks nothing", {"a.txt"}, "a.txt", false, "a.TXT", 0, {"a.TXT"}, 0, {}, rename},
        {"removing an extension, kept", {"a.txt"}, "a.txt", false, "a", 1, {"a.txt"}, 0, {removeTxt}, ""},
        {"removing an extension, confirmed", {"a.txt"}, "a.txt", false, "a", 0, {"a"}, 0, {removeTxt}, rename},
        {"adding an extension, confirmed", {"a"}, "a", false, "a.txt", 0, {"a.txt"}, 0, {addTxt}, rename},
        {"changing an extension, kept", {"a.txt"}, "a.txt", false, "a.md", 1, {"a.txt"}, 0, {txtToMd}, ""},
        {"changing an extension, confirmed", {"a.txt"}, "a.txt", false, "a.md", 0, {"a.md"}, 0, {txtToMd}, rename},
        {"a NUL would cut the path short", {"a.txt"}, "a.txt", false, QStringLiteral("b") + QChar(0) + QStringLiteral(".txt"), 0,
         {"a.txt"}, 1, {kInvalid}, ""},
        {"a folder never asks", {"Photos/"}, "Photos", false, "Photos.old", 1, {"Photos.old"}, 0, {}, rename},
        {"no packages: Tool.app is a folder like any", {"Tool.app/"}, "Tool.app", false, "Tool.bak", 1, {"Tool.bak"}, 0, {}, rename},
        {"a taken name is never replaced", {"a.txt", "b.txt"}, "a.txt", false, "b.txt", 0, {"a.txt", "b.txt"}, 0,
         {QStringLiteral("Couldn’t rename “a.txt” to “b.txt”. | File exists. | OK*")}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        // The item's URL and the expected URLs are all built from this one resolved spelling, so a
        // temporary folder reached through a link can't make equal places compare as different.
        const QString root = platform::canonicalPath(tree.path());
        for (const QString &relative : c.made)
            make(root, relative);
        AlertRecorder alerts;
        alerts.answer = c.answer;
        alerts.install();
        // The host is shared by all the rows, so a Rename step left by an earlier one would make
        // canUndo true in a row that expects none.
        host.undo().removeAllActions();
        // The beep counter is global too, and the rows compare it with an absolute number.
        platform::resetBeepCount();
        const FileItem item = FileItem::placeholderFor(local(root + u'/' + c.item));
        auto pane = renamingPane(root, item, c.fresh);

        commit(*pane, item, c.typed);

        EXPECT_EQ(entriesOf(root), c.after);
        EXPECT_EQ(platform::beepCount(), c.beeps);
        EXPECT_EQ(alerts.shown, c.alerts);
        // An empty undoName stands for no step at all, so both the flag and the name are checked
        // against it.
        EXPECT_EQ(host.undo().canUndo(), !c.undoName.isEmpty());
        EXPECT_EQ(host.undo().undoActionName(), c.undoName);
        EXPECT_EQ(pane->renamingURL(), std::nullopt) << "every way out ends the rename";
        EXPECT_FALSE(pane->renamingFreshlyCreated());
        // In this table a row has an undo name exactly when the item was renamed, so the name
        // doubles as the answer to whether the rename went through.
        const bool renamed = !c.undoName.isEmpty();
        // Taking the first entry works because each row that renames leaves a single entry behind.
        // The row with two files is refused and keeps the item's own URL.
        const QUrl now = renamed ? local(root + u'/' + c.after.constFirst()) : item.url.toUrl();
        EXPECT_EQ(pane->selection(), QSet<QUrl>{now});
        // After a rename the pane is to reveal the new URL; when nothing was renamed there must be
        // no target, though the old item stays selected.
        EXPECT_EQ(pane->revealTarget(), renamed ? std::optional(now) : std::nullopt);
        EXPECT_EQ(pane->count(QStringLiteral("performLoad")), renamed ? 1 : 0) << "the pane reloads after a rename";
    }
}

// Follows one rename back through the undo manager on the real file: the old name has to return on
// disk, and the step then waiting under redo has to carry the same name.
TEST_F(InlineRenameTest, CommitUndoesAndRedoesUnderRename)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.path());
    make(root, QStringLiteral("draft.txt"), "words");
    const FileItem item = FileItem::placeholderFor(local(root + QStringLiteral("/draft.txt")));
    auto pane = renamingPane(root, item, false);

    commit(*pane, item, QStringLiteral("final.txt"));
    QCoreApplication::processEvents();
    ASSERT_EQ(entriesOf(root), QStringList{QStringLiteral("final.txt")});
    host.undo().undo();
    // The rename back may still be under way when undo() returns, so the folder itself is polled.
    ASSERT_TRUE(waitUntil([&] { return entriesOf(root) == QStringList{QStringLiteral("draft.txt")}; }));
    // The file can be back before calls queued behind it have run, so the event loop gets a turn
    // before the redo name is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.undo().redoActionName(), QStringLiteral("Rename"));
}

TEST_F(InlineRenameTest, ARenamedFolderMovesItsRecentFoldersEntry)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.path());
    make(root, QStringLiteral("Project/"));
    const QString oldPath = root + QStringLiteral("/Project");
    const QString kept = QStringLiteral("/data/elsewhere");
    const QDateTime visit = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // The recent folders are kept as a map from path to time of visit. The second entry has
    // nothing to do with the rename and shows that only the matching path is touched.
    defaults.set(QLatin1String(kRecentFoldersKey), QVariantMap{{oldPath, visit}, {kept, visit}});
    const FileItem item = FileItem::placeholderFor(local(oldPath));
    auto pane = renamingPane(root, item, false);

    commit(*pane, item, QStringLiteral("Project 2026"));

    // A missing key becomes an empty map, which then fails the check for the kept entry instead of
    // reading an empty optional.
    const QVariantMap visits = defaults.dictionaryValue(QLatin1String(kRecentFoldersKey)).value_or(QVariantMap());
    EXPECT_FALSE(visits.contains(oldPath));
    EXPECT_TRUE(visits.contains(kept));
    // A temporary folder is never recorded; anywhere else the new path takes the old one's place.
    EXPECT_EQ(visits.contains(root + QStringLiteral("/Project 2026")), !isTemporaryFolderPath(root));
}

// A rename that the system refuses must leave the file, show the system's own error text and
// register no undo step, yet still end the rename state.
TEST_F(InlineRenameTest, AnImmutableFileShowsTheSystemsReason)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.path());
    make(root, QStringLiteral("locked.txt"), "x");
    const QString path = root + QStringLiteral("/locked.txt");
    // chattr fails where the file system lacks the flag or the user lacks the privilege to set it;
    // the test is then skipped, not failed.
    if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), path}).exitCode != 0)
        GTEST_SKIP() << "this file system has no immutable flag";
    AlertRecorder alerts;
    alerts.install();
    const FileItem item = FileItem::placeholderFor(local(path));
    auto pane = renamingPane(root, item, false);

    commit(*pane, item, QStringLiteral("free.txt"));
    // The flag comes off before anything is checked, since an immutable file can't be deleted and
    // would keep the temporary folder from being removed. A timeout in commit still reaches this
    // line, because its ASSERT leaves only the helper.
    run(QStringLiteral("chattr"), {QStringLiteral("-i"), path});

    EXPECT_EQ(entriesOf(root), QStringList{QStringLiteral("locked.txt")});
    EXPECT_EQ(alerts.shown, QStringList{QStringLiteral("Couldn’t rename “locked.txt” to “free.txt”. | Operation not permitted. | OK*")});
    EXPECT_FALSE(host.undo().canUndo());
    EXPECT_EQ(pane->renamingURL(), std::nullopt);
}

// For an sftp item the commit has to hand the trimmed name to the remote operations, with the
// item's URL and the pane; an unchanged name must make no call.
TEST_F(InlineRenameTest, ServerItemsGoToTheServerUnlessUnchanged)
{
    RemoteCalls remote;
    remote.install();
    const QUrl url(QStringLiteral("sftp://tester@files.example/srv/report.txt"));
    const FileItem item = FileItem::placeholderFor(url);
    const struct {
        const char *name;
        QString typed;
        QStringList renamedTo;
    } cases[] = {
        {"a new name", QStringLiteral(" summary.txt "), {QStringLiteral("summary.txt")}},
        {"the same name", QStringLiteral("report.txt"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is installed once for both rows, so the calls of the first have to go
        // before the second.
        remote.calls.clear();
        auto pane = std::make_unique<RecordingPane>(url.adjusted(QUrl::RemoveFilename));
        pane->setItems({item});
        pane->setRenamingURL(url);
        commit(*pane, item, c.typed);
        // The names are gathered in a list so that the unchanged row compares with an empty one,
        // and a second, unwanted call would show as an extra name.
        QStringList renamedTo;
        for (const RemoteOperations::Call &call : remote.calls) {
            EXPECT_EQ(call.operation, QStringLiteral("rename"));
            EXPECT_EQ(call.urls, QList<QUrl>{url});
            EXPECT_EQ(call.pane, pane.get());
            renamedTo << call.name;
        }
        EXPECT_EQ(renamedTo, c.renamedTo);
        EXPECT_EQ(pane->renamingURL(), std::nullopt);
    }
}

// The fresh flag is set by hand here and the item was not made by the pane, so the cancel goes
// through the Trash. Items the pane made itself take another way out, which
// EscapeRemovesAnUntouchedNewItemOutright covers.
TEST_F(InlineRenameTest, CancelTrashesOnlyAFreshItemLeftUntouched)
{
    struct Case {
        const char *name;
        QStringList made;
        QString item;
        QByteArray bytes;
        bool fresh;
        bool trashed;
    };
    // Both conditions are needed: the item must be fresh and it must be empty. In the second row
    // the only thing inside is a hidden file of zero bytes, and that is enough to keep the folder.
    const Case cases[] = {
        {"a fresh empty folder", {"untitled folder/"}, "untitled folder", {}, true, true},
        {"a fresh folder that now holds a file", {"untitled folder/", "untitled folder/.notes"}, "untitled folder", {}, true, false},
        {"a fresh zero-byte file", {"Untitled.txt"}, "Untitled.txt", {}, true, true},
        {"a fresh file with content", {"Untitled.txt"}, "Untitled.txt", "typed", true, false},
        {"an existing empty folder", {"Empty/"}, "Empty", {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrashRecorder trash;
        trash.install();
        host.undo().removeAllActions();
        TempTree tree;
        const QString root = platform::canonicalPath(tree.path());
        // The bytes go to the entry whose name equals the item. A folder is listed with a trailing
        // slash, so it never matches and needs no bytes.
        for (const QString &relative : c.made)
            make(root, relative, relative == c.item ? c.bytes : QByteArray());
        const FileItem item = FileItem::placeholderFor(local(root + u'/' + c.item));
        auto pane = renamingPane(root, item, c.fresh);

        pane->cancelInlineRename();
        // The rows that keep their item expect no call, so the background work has to run out
        // before an empty list proves anything.
        settleTasks();

        EXPECT_EQ(pane->renamingURL(), std::nullopt);
        EXPECT_FALSE(pane->renamingFreshlyCreated());
        if (!c.trashed) {
            EXPECT_TRUE(trash.calls.isEmpty());
            EXPECT_EQ(pane->selection(), QSet<QUrl>{item.url});
            continue;
        }
        // The reload is awaited before the recorded call is looked at.
        ASSERT_TRUE(waitUntil([&] { return pane->count(QStringLiteral("performLoad")) == 1; })) << "the pane reloads";
        // An ASSERT, because the lines below index the first call.
        ASSERT_EQ(trash.calls.size(), 1);
        EXPECT_EQ(trash.calls[0].urls, QList<QUrl>{item.url});
        EXPECT_EQ(trash.calls[0].actionName, QStringLiteral("New Folder")) << "files too";
        EXPECT_EQ(trash.calls[0].undoManager, &host.undo());
        EXPECT_TRUE(trash.calls[0].wasGrouping);
        EXPECT_TRUE(pane->selection().isEmpty());
        QCoreApplication::processEvents();
        EXPECT_EQ(host.undo().undoActionName(), QStringLiteral("New Folder"));
        // The step registered by the cancel is undone through the same manager that was handed to
        // the Trash call.
        host.undo().undo();
        EXPECT_EQ(trash.putBacks, 1) << "undo takes the item back out of the Trash";
    }
}

// A new item made by New File or New Folder and left unnamed never held anything of the
// person's: Escape removes it outright while it is still that very item (the same device and
// inode) and empty; the Trash never sees it, and the undo of its making has nothing left to do.
TEST_F(InlineRenameTest, EscapeRemovesAnUntouchedNewItemOutright)
{
    struct Case {
        const char *name;
        bool folder;
        // Runs on the new item's path between its making and the Escape, to play the part of
        // another program.
        std::function<void(const QString &path)> meanwhile;
        // False means that the item stays where it is, not that it goes to the Trash; no row may
        // reach the Trash.
        bool removed;
    };
    // The two conditions are tested apart. Writing “typed” keeps the inode and changes the
    // content, while the replaced file is empty but has another inode; either one alone must stop
    // the removal.
    const Case cases[] = {
        {"a new file", false, [](const QString &) {}, true},
        {"a new folder", true, [](const QString &) {}, true},
        {"a new file given content", false, [](const QString &path) { make(platform::deletingLastPathComponent(path), platform::lastPathComponent(path), "typed"); }, false},
        {"a new file replaced by another empty one",
         false,
         [](const QString &path) {
             // The first one is still there while the second is made, so it gets another inode.
             ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".kept")));
             make(platform::deletingLastPathComponent(path), platform::lastPathComponent(path));
             ASSERT_TRUE(QFile::remove(path + QStringLiteral(".kept")));
         },
         false},
        {"a new folder given a file", true, [](const QString &path) { make(path, QStringLiteral("inside.txt"), "x"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrashRecorder trash;
        trash.install();
        AlertRecorder alerts;
        alerts.install();
        host.undo().removeAllActions();
        platform::resetBeepCount();
        TempTree tree;
        const QString root = platform::canonicalPath(tree.path());
        RecordingPane pane(local(root));
        pane.setHost(&host);
        c.folder ? pane.newFolder() : pane.newEmptyFile();
        // The pane starts renaming once the item is there, so this also waits for the making to
        // finish.
        ASSERT_TRUE(waitUntil([&] { return pane.renamingURL().has_value(); }));
        // The pane picks the name of the new item, so the path is read back from the rename state.
        const QString path = platform::localPathOrEmpty(*pane.renamingURL());
        c.meanwhile(path);
        // Closes the undo group of the making, so that its step can be read by name; a new file
        // has the same name there as a new folder.
        QCoreApplication::processEvents();
        EXPECT_EQ(host.undo().undoActionName(), QStringLiteral("New Folder"));

        pane.cancelInlineRename();
        settleTasks();
        EXPECT_EQ(pane.renamingURL(), std::nullopt);
        EXPECT_TRUE(trash.calls.isEmpty()) << "never the Trash";
        if (!c.removed) {
            EXPECT_TRUE(platform::existsWithoutFollowingLinks(path));
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !platform::existsWithoutFollowingLinks(path); }));
        EXPECT_TRUE(entriesOf(root).isEmpty());
        // At least one load and not exactly one, since this pane has also been through the making
        // of the item.
        ASSERT_TRUE(waitUntil([&] { return pane.count(QStringLiteral("performLoad")) >= 1; })) << "the pane reloads";
        EXPECT_TRUE(pane.selection().isEmpty());

        // Its making has nothing left to undo: the undo goes on, and with no step before it,
        // refuses once; nothing is made again and no alert says a removal failed.
        host.undo().undo();
        // The counter was reset at the start of the row, so a count of one is the refusal of this
        // undo.
        ASSERT_TRUE(waitUntil([&] { return platform::beepCount() == 1; }));
        EXPECT_TRUE(entriesOf(root).isEmpty());
        EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.shown.join(u'\n').toStdString();
    }
}

// On a server the cancel of a fresh item must become one deleteFresh call that is already marked
// as confirmed, so no question is asked; an existing item must cause no call at all.
TEST_F(InlineRenameTest, CancellingAFreshServerItemDeletesItQuietly)
{
    RemoteCalls remote;
    remote.install();
    const QUrl url(QStringLiteral("sftp://tester@files.example/srv/untitled folder"));
    const FileItem item = FileItem::placeholderFor(url);
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh" : "existing");
        remote.calls.clear();
        RecordingPane pane(url.adjusted(QUrl::RemoveFilename));
        pane.setItems({item});
        pane.setRenamingURL(url);
        pane.setRenamingFreshlyCreated(fresh);
        pane.cancelInlineRename();
        settleTasks();
        EXPECT_EQ(pane.renamingURL(), std::nullopt);
        if (!fresh) {
            EXPECT_TRUE(remote.calls.isEmpty());
            continue;
        }
        ASSERT_EQ(remote.calls.size(), 1);
        EXPECT_EQ(remote.calls[0].operation, QStringLiteral("deleteFresh"));
        EXPECT_EQ(remote.calls[0].urls, QList<QUrl>{url});
        EXPECT_TRUE(remote.calls[0].confirmed) << "quietly";
        EXPECT_EQ(remote.calls[0].pane, &pane);
    }
}

// Runs without a Trash recorder, so the folder really moves to the Trash and back. This checks on
// disk what the recorded calls in CancelTrashesOnlyAFreshItemLeftUntouched check by their
// arguments.
TEST_F(InlineRenameTest, CancellingAFreshEmptyFolderPutsItInTheTrashAndUndoTakesItBack)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.path());
    make(root, QStringLiteral("untitled folder/"));
    const QString path = root + QStringLiteral("/untitled folder");
    const FileItem item = FileItem::placeholderFor(local(path));
    auto pane = renamingPane(root, item, true);
    // Starts from an empty undo manager, so that the step read further down can only come from the
    // cancel.
    host.undo().removeAllActions();

    pane->cancelInlineRename();
    ASSERT_TRUE(waitUntil([&] { return pane->count(QStringLiteral("performLoad")) == 1; })) << "the pane reloads";
    EXPECT_TRUE(entriesOf(root).isEmpty());
    EXPECT_TRUE(trashList().contains(path)) << trashList().join(u' ').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.undo().undoActionName(), QStringLiteral("New Folder"));

    host.undo().undo();
    EXPECT_TRUE(waitUntil([&] { return entriesOf(root) == QStringList{QStringLiteral("untitled folder")}; }));
    // Putting the folder back must also take it off the Trash listing; a copy left behind would
    // fail here.
    EXPECT_FALSE(trashList().contains(path));
}
