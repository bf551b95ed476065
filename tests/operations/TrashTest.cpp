// Moving items to the Trash, Put Back, the undo of a trash and the failure report, on real
// temporary trees and the sandbox's own home Trash, with trash-cli and gio as the other
// programs that share it; a second file system is a tmpfs mounted in a private mount namespace.

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "browser/IslandNotices.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/PutBack.h"
#include "operations/TrashFailures.h"
#include "operations/TrashFolders.h"
#include "operations/TrashJournal.h"
#include "operations/UndoSentinel.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/Trash.h"
#include "platform/UndoManager.h"

#include "support/QtPrinters.h"
#include "support/RecordingIslandNotices.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include "IdleQueueServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using wf::test::TempTree;
using wf::test::finish;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

// Takes the list and the name by value, so the coroutine keeps its own copies while it is
// suspended. The undo manager is a bare pointer, so it has to outlive the task.
QCoro::Task<int> trashCounting(QList<QUrl> urls, platform::UndoManager *undo, QString name)
{
    // A QCoro task starts running as soon as it is created, so this call happens on the caller's
    // stack, up to the first suspension. trash() relies on that to start the move under a chosen
    // ActivityContext.
    QCoro::Task<int> trashing = FileOperations::moveToTrash(urls, undo, name);
    const int count = co_await std::move(trashing);
    co_return count;
}

/// Every path below `folder`, relative to it, as find lists them.
QStringList found(const QString &folder)
{
    // The folder arrives as "$0", so a path with spaces needs no quoting of its own. LC_ALL=C
    // sorts by bytes, which the expected lists must follow: "./Report 2.pdf" comes before
    // "./Report.pdf" because a space sorts below a dot. If the folder does not exist, cd fails,
    // find never runs and the list is empty.
    const test::ProcessResult listed = test::run(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && find . -mindepth 1 | LC_ALL=C sort"), folder});
    return QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
}

/// The original paths trash-list shows, sorted.
QStringList trashList()
{
    const test::ProcessResult listed = test::run(QStringLiteral("trash-list"), {});
    QStringList paths;
    // Section 2 runs from the third field to the end of the line, so a path that holds spaces
    // stays whole: "date time /x/a b%c.txt" gives "/x/a b%c.txt".
    for (const QString &line : QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts))
        paths.append(line.section(u' ', 2)); // "date time path"
    paths.sort();
    return paths;
}

// Fixture for the tests on the home Trash. Each test begins with no Trash folder, an empty
// activity log, no shown alerts and a beep count of zero. Questions and alerts are answered from
// the members below, which a test may change at any point, because the hooks read them at the
// moment they are called.
class Trashing : public test::IdleQueueTest
{
public:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &) { return alertButton; });
        platform::resetBeepCount();
        ActivityLog::clearEntries();
        // Notes each deletion question and answers it with the current value of confirmDeletion,
        // which means No until a test says otherwise.
        FileOperations::setConfirmDeletionForTesting([this](const QList<QUrl> &urls) {
            asked.append(urls);
            return confirmDeletion;
        });
        // Stands in for the immediate deletion: it notes the URLs and removes nothing from the
        // disk.
        FileOperations::setDeleteImmediatelyForTesting([this](const QList<QUrl> &urls) { deleted.append(urls); });
        // The sandbox's own Trash, never the person's.
        trashRoot = homeTrash().root();
        // Has to come before the recursive removal: a failed ASSERT returns from SetUp, so a Trash
        // root outside the sandbox folder is never emptied.
        ASSERT_TRUE(trashRoot.startsWith(qEnvironmentVariable("WF_TEST_SANDBOX")));
        // Removes the root itself, not just its contents, so the code under test has to create
        // "files" and "info" again. Until then inFiles() and inInfo() return empty lists.
        QDir(trashRoot).removeRecursively();
    }
    void TearDown() override
    {
        // The hooks capture the fixture or a test's locals, so they must not outlive the test.
        setBeforePutBackMoveForTesting({});
        platform::Trash::setBeforeMoveForTesting({});
        // Drains the pools while the deletion hooks are still set, so that work which ends late
        // still meets the test's answers.
        test::drainPools();
        FileOperations::setConfirmDeletionForTesting({});
        FileOperations::setDeleteImmediatelyForTesting({});
        platform::AlertService::shared().setTestAnswerer({});
        IdleQueueTest::TearDown();
    }

    QString files() const { return trashRoot + QStringLiteral("/files"); }
    QString info() const { return trashRoot + QStringLiteral("/info"); }
    // Hidden is needed for names such as ".hidden", and NoDotAndDotDot keeps the list empty for an
    // empty folder. The order is by name and not by when an item was trashed.
    QStringList inFiles() const { return QDir(files()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name); }
    QStringList inInfo() const { return QDir(info()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name); }
    QList<QUrl> trashedURLs() const
    {
        QList<QUrl> list;
        for (const QString &name : inFiles())
            list.append(local(files() + u'/' + name));
        return list;
    }

    // Runs one whole trash operation and returns how many items it counted. The undo manager may
    // be null, and then no undo step can be registered.
    int trash(const QList<QUrl> &items, platform::UndoManager *undo = nullptr,
              const ActivityContext &context = ActivityContext::current())
    {
        // The optional lets the task be created inside the block below and live on after it.
        std::optional<QCoro::Task<int>> trashing;
        {
            // The context is current only while the task starts. The scope has closed before
            // finish() waits, so the move has to carry the context across its own suspensions, as
            // it must in the app.
            const ActivityContext::Scope scope(context);
            trashing.emplace(trashCounting(items, undo, QStringLiteral("Move to Trash")));
        }
        const int count = finish(std::move(*trashing));
        QCoreApplication::processEvents(); // the undo manager closes the turn's group
        return count;
    }
    int putBackAll(const QList<QUrl> &items) { return finish(putBack(items)); }

    /// The entries of `kind` as their items' "from > to", with the tree and the Trash shortened.
    QList<QStringList> entries(ActivityKind kind) const
    {
        QList<QStringList> list;
        for (const ActivityEntry &entry : ActivityLog::entries()) {
            if (entry.kind != kind)
                continue;
            QStringList items;
            // An item with no source or no destination shows an empty side, so a missing path
            // appears in the comparison as ">" with nothing next to it.
            for (const ActivityItem &item : entry.items)
                items.append(shortened(item.from.value_or(QString())) + u'>' + shortened(item.to.value_or(QString())));
            list.append(items);
        }
        return list;
    }
    QString shortened(QString path) const
    {
        // The path is a copy, so replacing in place is harmless. The Trash folder is replaced
        // first, so that its prefix is still whole when it is looked for. With this,
        // "<root>/two/a.txt" becomes "/two/a.txt" and "<files>/a 2.txt" becomes "T/a 2.txt".
        return path.replace(files(), QStringLiteral("T")).replace(root, QString());
    }
    /// The finished `delete` operations of the island, each as its items' source names.
    QStringList islandDeletes() const
    {
        QStringList lines;
        // Other kinds are passed over, so the moves of a transfer do not count here. One operation
        // on a.txt and b gives the single line "a.txt,b", in item order.
        for (const FileTransferOperation &operation : service.operations()) {
            if (operation.kind != FileTransferKind::delete_)
                continue;
            QStringList names;
            for (const FileTransferItem &item : operation.items)
                names.append(platform::lastPathComponent(platform::urlPath(item.source)));
            lines.append(names.join(u','));
        }
        return lines;
    }

    // Index of the button that answers an alert: 0 is the first button, 1 the second.
    int alertButton = 0;
    bool confirmDeletion = false;
    // One inner list for each question asked, so the tests can tell one question about two items
    // from two questions.
    QList<QList<QUrl>> asked;
    QList<QList<QUrl>> deleted;
    QString trashRoot;
    // Makes the "Mail" folder of the test's tree the mail store. It is built from tree, a member
    // of the base class, which therefore already exists here.
    platform::FixedMailStore mail{platform::canonicalPath(tree(QStringLiteral("Mail"))), QString()};
};

// ---- Other programs agree -------------------------------------------------------------------

class TrashInterop : public Trashing
{
public:
    /// The items every case trashes, in a folder "items", and a reference copy in "ref".
    void makeItems()
    {
        // Both folders get the same contents. The "items" copy makes the trip through the Trash
        // and the "ref" copy stays, to be compared with it afterwards.
        for (const QString &folder : {QStringLiteral("items"), QStringLiteral("ref")}) {
            tree.file(folder + QStringLiteral("/file.txt"), "plain");
            tree.file(folder + QStringLiteral("/folder/inner/deep.txt"), "deep");
            tree.file(folder + QStringLiteral("/.hidden"), "hidden");
            tree.file(folder + QStringLiteral("/a b%c.txt"), "odd");
            // The link points to an absolute path outside both folders, so the two copies have
            // equal targets, and a program that followed the link would touch a file that is not
            // among the items.
            tree.symlink(folder + QStringLiteral("/link"), at(QStringLiteral("outside.txt")));
        }
        tree.file(QStringLiteral("outside.txt"), "target");
    }
    // These five names must stay in step with the list and the count of 5 in the test below, which
    // spells them out again for its own trash call.
    static QStringList itemNames() { return {"file.txt", "folder", ".hidden", "a b%c.txt", "link"}; }
    QStringList itemPaths() const
    {
        QStringList paths;
        for (const QString &name : itemNames())
            paths.append(at(QStringLiteral("items/") + name));
        return paths;
    }
};

TEST_F(TrashInterop, whatOneProgramTrashesAnotherListsAndPutsBack)
{
    // The tools are checked in the test's own body because GTEST_SKIP works by returning from the
    // function it stands in.
    for (const char *tool : {"trash-put", "trash-list", "trash-restore", "gio"}) {
        if (!test::hasProgram(QLatin1String(tool)))
            GTEST_SKIP() << tool << " is not installed";
    }
    // trashRestore is only ever a restorer. The switch below still names it, so that every value
    // of the enum is handled.
    enum class Who { wrenfold, trashPut, gio, trashRestore };
    const struct Case {
        const char *name;
        Who trasher;
        Who restorer;
    } cases[] = {
        {"Wrenfold, then Wrenfold", Who::wrenfold, Who::wrenfold},
        {"Wrenfold, then trash-restore", Who::wrenfold, Who::trashRestore},
        {"trash-put, then Wrenfold", Who::trashPut, Who::wrenfold},
        {"gio trash, then Wrenfold", Who::gio, Who::wrenfold},
        {"gio trash, then trash-restore", Who::gio, Who::trashRestore},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The earlier case's leftovers go first, even after a failed one, so each pair of programs
        // starts from the same tree and an empty Trash.
        QDir(at(QStringLiteral("items"))).removeRecursively();
        QDir(at(QStringLiteral("ref"))).removeRecursively();
        QDir(trashRoot).removeRecursively();
        makeItems();
        const QStringList paths = itemPaths();
        switch (c.trasher) {
        case Who::wrenfold:
            EXPECT_EQ(trash(urls(QStringList{"items/file.txt", "items/folder", "items/.hidden", "items/a b%c.txt", "items/link"})), 5);
            break;
        case Who::trashPut: {
            const test::ProcessResult put = test::run(QStringLiteral("trash-put"), paths);
            ASSERT_EQ(put.exitCode, 0) << put.err.constData();
            break;
        }
        case Who::gio: {
            const test::ProcessResult put = test::run(QStringLiteral("gio"), QStringList{QStringLiteral("trash")} + paths);
            ASSERT_EQ(put.exitCode, 0) << put.err.constData();
            break;
        }
        case Who::trashRestore: break;
        }
        EXPECT_EQ(found(at(QStringLiteral("items"))), QStringList{});
        QStringList expected = paths;
        expected.sort();
        // trash-list prints decoded paths, so "a b%c.txt" must appear exactly as it was on disk. A
        // wrong or doubled percent-encoding in the info file would show here.
        EXPECT_EQ(trashList(), expected);
        QStringList mapped = putBackMap().values();
        mapped.sort();
        EXPECT_EQ(mapped, expected);
        const QHash<QString, QString> map = putBackMap();
        // The sorted comparison above would not notice two items with their origins swapped. No
        // two items here share a name, so each keeps its own in the Trash, and the last components
        // of both sides must match.
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
            EXPECT_EQ(platform::lastPathComponent(entry.key()), platform::lastPathComponent(entry.value()));

        if (c.restorer == Who::wrenfold) {
            EXPECT_EQ(putBackAll(trashedURLs()), 5);
        } else {
            for (const QString &path : paths) {
                // Given a path, trash-restore offers only what was trashed from there and asks for
                // a number. The "0" on its standard input picks the first and only offer.
                const test::ProcessResult restored = test::run(QStringLiteral("trash-restore"), {path}, 30000, "0\n");
                EXPECT_EQ(restored.exitCode, 0) << restored.err.constData();
            }
        }
        // diff ends with 0 only if both trees hold the same names, contents and link targets, so
        // this one check finds missing, extra and altered items. Without --no-dereference it would
        // compare what the links point to.
        const test::ProcessResult same = test::run(
            QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("--no-dereference"), at(QStringLiteral("ref")), at(QStringLiteral("items"))});
        EXPECT_EQ(same.exitCode, 0) << same.out.constData() << same.err.constData();
        EXPECT_TRUE(QFileInfo(at(QStringLiteral("items/link"))).isSymLink());
        // An info file left behind would keep the item in the lists of other programs after it has
        // gone home, so both folders must end up empty.
        EXPECT_EQ(inInfo(), QStringList{});
        EXPECT_EQ(inFiles(), QStringList{});
        EXPECT_EQ(trashList(), QStringList{});
    }
}

// Checks the text of the info file itself, using a name whose space and percent sign both have to
// be escaped.
TEST_F(Trashing, wroteTheInfoFileOtherProgramsRead)
{
    tree.file(QStringLiteral("docs/a b%c.txt"), "x");
    // DeletionDate holds whole seconds, so the written time can lie before the real one: a move at
    // 10.7 s is written as 10. Starting a second earlier, at 9.7, keeps the comparison true.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_EQ(trash({url(QStringLiteral("docs/a b%c.txt"))}), 1);
    QFile file(info() + QStringLiteral("/a b%c.txt.trashinfo"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "[Trash Info]");
    // The slash is excluded from the encoding, because the separators stay as they are in Path=.
    // The temporary folder's part goes through the same encoding, as its name may hold special
    // characters too.
    EXPECT_EQ(lines[1], "Path=" + QUrl::toPercentEncoding(at(QStringLiteral("docs")), "/") + "/a%20b%25c.txt");
    ASSERT_TRUE(lines[2].startsWith("DeletionDate="));
    // Skips the 13 characters of "DeletionDate=". The text has no time zone and is read as local
    // time, so a date written in UTC would miss the limits below on a machine in another zone.
    const QDateTime written = QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    EXPECT_TRUE(written.isValid()) << lines[2].constData();
    EXPECT_GE(written, before);
    EXPECT_LE(written, QDateTime::currentDateTime().addSecs(1));
}

// Both names look alike once they are decoded carelessly, since an invalid byte turns into U+FFFD.
// The test therefore compares raw bytes through shell tools wherever the difference matters.
TEST_F(Trashing, namesThatAreNotUtf8OrHoldAReplacementCharacterGoAndComeBack)
{
    // A lone 0xFF byte and a real U+FFFD (EF BF BD), each alone and inside a folder.
    const QByteArray names[] = {QByteArray("bad\xff.txt"), QByteArray("lit\xef\xbf\xbd.txt")};
    QList<QUrl> items;
    QStringList paths;
    tree.dir(QStringLiteral("docs/folder"));
    for (const QByteArray &name : names) {
        for (const QString &folder : {at(QStringLiteral("docs")), at(QStringLiteral("docs/folder"))}) {
            const QString path = platform::appendingPathComponent(folder, platform::pathFromNative(name));
            // Each file holds its own raw name as its contents, so the checksums below would show
            // two files that had swapped names.
            ASSERT_TRUE(platform::createFileExclusively(path, name));
            // Only the two files directly in "docs" are trashed by themselves; the two in
            // "docs/folder" travel inside their folder. That makes three items, while paths
            // collects all four files for the clean-up.
            if (folder.endsWith(QLatin1String("docs")))
                items.append(local(path));
            paths.append(path);
        }
    }
    items.append(local(at(QStringLiteral("docs/folder"))));
    // Takes the names and the checksums as raw bytes, to be compared with the same listing after
    // Put Back. The second "sh" fills $0, so the folder is $1.
    const QByteArray before = test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && find . | LC_ALL=C sort && find . -type f | LC_ALL=C sort | xargs sha256sum"),
                                                               QStringLiteral("sh"), at(QStringLiteral("docs"))}).out;
    ASSERT_EQ(trash(items), 3);
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    EXPECT_EQ(platform::beepCount(), 0);

    // Path= is percent-encoded byte for byte, as gio writes it. (Read with cat: QFile and QDir
    // would read other names.)
    const QByteArray infos = test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat \"$1\"/*"), QStringLiteral("sh"), info()}).out;
    const QByteArray docs = QUrl::toPercentEncoding(at(QStringLiteral("docs")), "/");
    // The lone byte must be written as %FF and the real character as %EF%BF%BD. A path that had
    // passed through a lossy conversion would give the second form for both.
    EXPECT_TRUE(infos.contains("Path=" + docs + "/bad%FF.txt\n")) << infos.constData();
    EXPECT_TRUE(infos.contains("Path=" + docs + "/lit%EF%BF%BD.txt\n")) << infos.constData();
    if (test::hasProgram(QStringLiteral("trash-list"))) {
        // Both names show U+FFFD in this decoded list, so it proves only that all three items are
        // listed. The Path= checks above are what tells the two apart.
        EXPECT_EQ(trashList(), (QStringList{at(QStringLiteral("docs/bad\uFFFD.txt")), at(QStringLiteral("docs/folder")),
                                            at(QStringLiteral("docs/lit\uFFFD.txt"))}));
    }
    const test::ProcessResult gio = test::run(QStringLiteral("gio"), {QStringLiteral("trash"), QStringLiteral("--list")});
    // Listing needs gio's trash backend, which a bare test machine may lack. That is printed and
    // does not fail the test.
    if (gio.exitCode == 0) {
        EXPECT_EQ(gio.out.count('\n'), 3) << gio.out.constData();
    } else {
        std::cout << "gio trash --list cannot list here (no trash:// backend): " << gio.err.constData() << std::endl;
    }

    // Put Back finds each by its own bytes.
    QList<QUrl> trashed;
    // ls gives the bytes unchanged when its output is a pipe. The last newline leaves an empty
    // piece at the end of the split, which is skipped.
    for (const QByteArray &name : test::run(QStringLiteral("ls"), {files()}).out.split('\n')) {
        if (!name.isEmpty())
            trashed.append(local(platform::appendingPathComponent(files(), platform::pathFromNative(name))));
    }
    ASSERT_EQ(trashed.size(), 3);
    EXPECT_EQ(putBackAll(trashed), 3);
    EXPECT_EQ(inInfo(), QStringList{});
    const QByteArray after = test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && find . | LC_ALL=C sort && find . -type f | LC_ALL=C sort | xargs sha256sum"),
                                                              QStringLiteral("sh"), at(QStringLiteral("docs"))}).out;
    EXPECT_EQ(after, before);
    for (const QString &path : paths)
        ::unlink(platform::nativePath(path)->constData()); // the temporary folder's own clean-up cannot name them
}

// ---- Names in the Trash and Put Back ----------------------------------------------------------

TEST_F(Trashing, sameNamesTakeNumbersAndEachComesBackHome)
{
    // Two files and two folders with equal names from different places. The folder name has a dot
    // in it, to show that a folder's name is not split at an extension.
    tree.file(QStringLiteral("one/a.txt"), "one");
    tree.file(QStringLiteral("two/a.txt"), "two");
    tree.file(QStringLiteral("one/Photos.2024/p.jpg"), "p");
    tree.file(QStringLiteral("two/Photos.2024/p.jpg"), "q");
    ASSERT_EQ(trash(urls({"one/a.txt", "two/a.txt", "one/Photos.2024", "two/Photos.2024"})), 4);
    // A file's number goes before its extension, giving "a 2.txt", while a folder's goes at the
    // very end, giving "Photos.2024 2". In this name order capitals precede small letters and a
    // space precedes a dot.
    EXPECT_EQ(inFiles(), (QStringList{"Photos.2024", "Photos.2024 2", "a 2.txt", "a.txt"}));
    EXPECT_EQ(entries(ActivityKind::trash),
              (QList<QStringList>{{"/one/a.txt>T/a.txt", "/two/a.txt>T/a 2.txt", "/one/Photos.2024>T/Photos.2024",
                                   "/two/Photos.2024>T/Photos.2024 2"}}));
    const QHash<QString, QString> map = putBackMap();
    // The key is the numbered name in the Trash and the value the original one, so the number is
    // dropped on the way home: "a 2.txt" returns to two/a.txt.
    EXPECT_EQ(map.value(files() + QStringLiteral("/a 2.txt")), at(QStringLiteral("two/a.txt")));
    EXPECT_EQ(map.value(files() + QStringLiteral("/a.txt")), at(QStringLiteral("one/a.txt")));

    // Putting back the first must not cost the second its way back.
    EXPECT_EQ(putBackAll({local(files() + QStringLiteral("/a.txt"))}), 1);
    EXPECT_EQ(putBackAll({local(files() + QStringLiteral("/a 2.txt")), local(files() + QStringLiteral("/Photos.2024 2"))}), 2);
    EXPECT_EQ(found(root), (QStringList{"./one", "./one/a.txt", "./two", "./two/Photos.2024", "./two/Photos.2024/p.jpg",
                                        "./two/a.txt"}));
    QFile second(at(QStringLiteral("two/a.txt")));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), "two");
    // one/Photos.2024 was never put back, so its info file must survive the two Put Backs around
    // it.
    EXPECT_EQ(inInfo(), QStringList{"Photos.2024.trashinfo"});
    // Each call logs an entry of its own, with the items in the order they were passed.
    EXPECT_EQ(entries(ActivityKind::putBack),
              (QList<QStringList>{{"T/a.txt>/one/a.txt"}, {"T/a 2.txt>/two/a.txt", "T/Photos.2024 2>/two/Photos.2024"}}));
}

// Put Back picks a free name beside whatever has taken the old place, and it must do so even when
// the place is taken after the name was picked. Each row sets up one such state and lists what the
// folder must hold afterwards.
TEST_F(Trashing, putBackNeverReplacesAndRecreatesWhatIsMissing)
{
    struct Case {
        const char *name;
        QStringList files;     // made
        QStringList trashed;   // then trashed
        QStringList after;     // made after trashing, at the old places ("-x" removes x)
        bool newcomer;         // the hook makes "Report.pdf" again just before the first move
        bool withoutInfo;      // the info files are removed before Put Back
        int count;
        QStringList found;     // find of "work" afterwards
        int entries;
    } cases[] = {
        {"the place taken", {"Report.pdf"}, {"Report.pdf"}, {"Report.pdf"}, false, false, 1,
         {"./Report 2.pdf", "./Report.pdf"}, 1},
        {"two places taken", {"Report.pdf"}, {"Report.pdf"}, {"Report.pdf", "Report 2.pdf"}, false, false, 1,
         {"./Report 2.pdf", "./Report 3.pdf", "./Report.pdf"}, 1},
        {"a folder", {"Photos/a.jpg"}, {"Photos"}, {"Photos/"}, false, false, 1,
         {"./Photos", "./Photos 2", "./Photos 2/a.jpg"}, 1},
        {"a deleted parent", {"deep/er/c.txt"}, {"deep/er/c.txt"}, {"-deep"}, false, false, 1,
         {"./deep", "./deep/er", "./deep/er/c.txt"}, 1},
        {"no info", {"Report.pdf"}, {"Report.pdf"}, {}, false, true, 0, {}, 0},
        {"a newcomer just before the move", {"Report.pdf"}, {"Report.pdf"}, {}, true, false, 1,
         {"./Report 2.pdf", "./Report.pdf"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(at(QStringLiteral("work"))).removeRecursively();
        QDir(trashRoot).removeRecursively();
        ActivityLog::clearEntries();
        for (const QString &file : c.files)
            tree.file(QStringLiteral("work/") + file, "trashed");
        QStringList trashed;
        for (const QString &item : c.trashed)
            trashed.append(QStringLiteral("work/") + item);
        // The changes in "after" come only once the items are in the Trash; made earlier, they
        // would simply be trashed with them or overwritten.
        ASSERT_EQ(trash(urls(trashed)), int(trashed.size()));
        for (const QString &after : c.after) {
            // "-deep" removes the folder "deep", a trailing slash makes an empty folder, and
            // anything else becomes a file that says "newer", in contrast to the "trashed" of the
            // original files.
            if (after.startsWith(u'-'))
                QDir(at(QStringLiteral("work/") + after.mid(1))).removeRecursively();
            else
                after.endsWith(u'/') ? tree.dir(QStringLiteral("work/") + after) : tree.file(QStringLiteral("work/") + after, "newer");
        }
        // The info file is the only record of where an item came from. Without it nothing is moved
        // or logged, the count is 0, and the item stays in the Trash.
        if (c.withoutInfo) {
            for (const QString &name : inInfo())
                QFile::remove(info() + u'/' + name);
        }
        if (c.newcomer) {
            // A shared flag, so that copies of the hook still agree on whether the newcomer has
            // been made. It must appear once only: the move to work/Report.pdf then finds the
            // place taken and Put Back has to go on to "Report 2.pdf".
            auto made = std::make_shared<bool>(false);
            setBeforePutBackMoveForTesting([this, made](const QString &, const QString &to) {
                if (!*made && to == at(QStringLiteral("work/Report.pdf"))) {
                    *made = true;
                    tree.file(QStringLiteral("work/Report.pdf"), "newer");
                }
            });
        }
        EXPECT_EQ(putBackAll(trashedURLs()), c.count);
        // Cleared within the loop, so that the hook cannot fire in a later case.
        setBeforePutBackMoveForTesting({});
        EXPECT_EQ(found(at(QStringLiteral("work"))), c.found);
        EXPECT_EQ(entries(ActivityKind::putBack).size(), c.entries);
        if (c.count > 0) {
            EXPECT_EQ(inInfo(), QStringList{});
            EXPECT_EQ(inFiles(), QStringList{});
        } else {
            EXPECT_EQ(inFiles(), QStringList{"Report.pdf"}) << "an item without its way back stays";
        }
        // Whatever was at the old place keeps its contents.
        if (QFileInfo(at(QStringLiteral("work/Report.pdf"))).isFile() && c.count > 0) {
            // The trashed file said "trashed" and the one made later says "newer", so reading
            // "newer" here proves that the returning item did not overwrite it.
            QFile kept(at(QStringLiteral("work/Report.pdf")));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), "newer");
        }
    }
}

TEST_F(Trashing, trashContentsListsTheTrashAndTheHiddenOnlyWhenAsked)
{
    tree.file(QStringLiteral("a.txt"));
    tree.file(QStringLiteral(".b"));
    ASSERT_EQ(trash(urls({"a.txt", ".b"})), 2);
    auto names = [](const QList<FileItem> &items) {
        QStringList list;
        for (const FileItem &item : items)
            list.append(platform::urlFileName(item.url));
        list.sort();
        return list;
    };
    EXPECT_EQ(names(finish(trashContents(true))), (QStringList{".b", "a.txt"}));
    // Asking without hidden items must leave out ".b", although it lies in the same Trash.
    EXPECT_EQ(names(finish(trashContents(false))), QStringList{"a.txt"});
    // A relative path that leaves its volume, or none at all, is no way back.
    EXPECT_FALSE(platform::Trash::parseOriginalPath("[Trash Info]\nPath=../../etc/x\n", QStringLiteral("/media/disk")).has_value());
    EXPECT_EQ(platform::Trash::parseOriginalPath("[Trash Info]\nPath=a/b%20c\n", QStringLiteral("/media/disk")),
              QStringLiteral("/media/disk/a/b c"));
    EXPECT_FALSE(platform::Trash::parseOriginalPath("[Trash Info]\nPath=a\n", std::nullopt).has_value());
    EXPECT_FALSE(platform::Trash::parseOriginalPath("[Other]\nPath=/a\n", std::nullopt).has_value());
}

// ---- Undo and redo ---------------------------------------------------------------------------

TEST_F(Trashing, undoAndRedoAlternateUnderTheCallersName)
{
    if (!test::hasProgram(QStringLiteral("trash-list")))
        GTEST_SKIP() << "trash-list is not installed";
    tree.file(QStringLiteral("docs/a.txt"), "a");
    tree.file(QStringLiteral("docs/b/c.txt"), "c");
    platform::UndoManager undo;
    ASSERT_EQ(trash(urls({"docs/a.txt", "docs/b"}), &undo), 2);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Move to Trash"));
    EXPECT_EQ(trashList(), (QStringList{at(QStringLiteral("docs/a.txt")), at(QStringLiteral("docs/b"))}));
    EXPECT_EQ(islandDeletes(), QStringList{"a.txt,b"});

    // Does for undo and redo what trash() does after a move: lets the pool work end, then lets the
    // event loop run so that the undo manager closes its group.
    auto turn = [](auto &&step) {
        step();
        test::drainPools();
        QCoreApplication::processEvents();
    };
    // Undo and redo end some time after the call returns, so the log serves as the signal. Each
    // operation adds one entry: 1 after the trash, 2 after the undo, 3 after the redo, 4 after the
    // last undo.
    const auto settled = [&](int entryCount) {
        return test::waitUntil([&] { return ActivityLog::entries().size() == entryCount; }, 20000);
    };
    turn([&] { undo.undo(); });
    ASSERT_TRUE(settled(2));
    // The opposite step is waited for on its own, as the log entry alone does not show that it has
    // been registered.
    EXPECT_TRUE(test::waitUntil([&] { return undo.canRedo(); }));
    EXPECT_EQ(found(at(QStringLiteral("docs"))), (QStringList{"./a.txt", "./b", "./b/c.txt"}));
    EXPECT_EQ(trashList(), QStringList{});
    EXPECT_EQ(inInfo(), QStringList{});
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Move to Trash"));

    turn([&] { undo.redo(); });
    ASSERT_TRUE(settled(3));
    EXPECT_TRUE(test::waitUntil([&] { return undo.canUndo(); }));
    EXPECT_EQ(found(at(QStringLiteral("docs"))), QStringList{});
    EXPECT_EQ(trashList(), (QStringList{at(QStringLiteral("docs/a.txt")), at(QStringLiteral("docs/b"))}));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Move to Trash"));

    // A new file took the old place meanwhile: the item comes back beside it.
    tree.file(QStringLiteral("docs/a.txt"), "new");
    turn([&] { undo.undo(); });
    ASSERT_TRUE(settled(4));
    // The undo names a displaced item "a copy.txt", unlike Put Back from the Trash, which would
    // number it as "a 2.txt".
    EXPECT_EQ(found(at(QStringLiteral("docs"))), (QStringList{"./a copy.txt", "./a.txt", "./b", "./b/c.txt"}));
    QFile newcomer(at(QStringLiteral("docs/a.txt")));
    ASSERT_TRUE(newcomer.open(QIODevice::ReadOnly));
    EXPECT_EQ(newcomer.readAll(), "new");
    EXPECT_EQ(inInfo(), QStringList{});
    EXPECT_EQ(entries(ActivityKind::trash),
              (QList<QStringList>{{"/docs/a.txt>T/a.txt", "/docs/b>T/b"}, {"/docs/a.txt>T/a.txt", "/docs/b>T/b"}}));
    // An undone trash is logged as a putBack, with the place each item really reached, so the
    // second entry shows "a copy.txt".
    EXPECT_EQ(entries(ActivityKind::putBack),
              (QList<QStringList>{{"T/a.txt>/docs/a.txt", "T/b>/docs/b"}, {"T/a.txt>/docs/a copy.txt", "T/b>/docs/b"}}));
    // Only the first trash and the redo count as deletions on the island; the two undos add none.
    EXPECT_EQ(islandDeletes().size(), 2);
}

// Put Back from the Trash takes the item out of its trash step: once nothing of a step is left
// in the Trash, its undo does nothing and the undo goes on to the step before it.
TEST_F(Trashing, putBackRetiresTheTrashStepItEmptied)
{
    tree.file(QStringLiteral("docs/a.txt"), "a");
    tree.file(QStringLiteral("docs/b.txt"), "b");
    tree.file(QStringLiteral("docs/c.txt"), "c");
    platform::UndoManager undo;
    QStringList undone;
    // A harmless step below the trash steps. It records when it runs, which shows whether an undo
    // went further down the stack than it should.
    undo.registerUndo(&UndoSentinel::shared(), [&undone] { undone << QStringLiteral("the step before"); });
    undo.setActionName(QStringLiteral("Earlier"));
    // Closes the group of this step. Otherwise it would share one with the first trash, and a
    // single undo would take back both.
    QCoreApplication::processEvents();
    ASSERT_EQ(trash(urls({"docs/a.txt", "docs/b.txt"}), &undo), 2);
    ASSERT_EQ(trash(urls({"docs/c.txt"}), &undo), 1);
    // One earlier step and two trash steps. Each trash() call ran the event loop and so closed its
    // own group.
    ASSERT_EQ(undo.undoCount(), 3);
    int alerts = 0;
    // Replaces the fixture's answerer by one that counts, since this test is about alerts that
    // must not appear. It refers to a local variable and is therefore taken out again at the end
    // of the test.
    platform::AlertService::shared().setTestAnswerer([&alerts](const platform::Alert &) {
        ++alerts;
        return 0;
    });

    // c.txt came back by Put Back: its step is spent, so the undo takes back a and b instead.
    ASSERT_EQ(putBackAll({local(files() + QStringLiteral("/c.txt"))}), 1);
    platform::resetBeepCount();
    // The topmost step is that of c.txt, which is already home. One call must pass over it and
    // bring back a.txt and b.txt from the step below.
    undo.undo();
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(at(QStringLiteral("docs/a.txt"))) && QFile::exists(at(QStringLiteral("docs/b.txt"))); }, 20000));
    test::drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(inFiles(), QStringList{});
    EXPECT_EQ(found(at(QStringLiteral("docs"))), (QStringList{"./a.txt", "./b.txt", "./c.txt"}));
    EXPECT_EQ(alerts, 0) << "nothing failed to come back";
    EXPECT_EQ(platform::beepCount(), 0);
    // Skipping the spent step must stop at the first one that still has work to do, not run on to
    // the earliest.
    EXPECT_TRUE(undone.isEmpty());

    // Both go again by the redo and a.txt alone comes back by Put Back: the step keeps b.txt,
    // which its undo brings back alone, with no alert about a.txt; the next undo is the one
    // before.
    ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }));
    // Taken before the redo, so that the wait below can look for exactly one step more, whatever
    // the count is by now.
    const int stepsBeforeRedo = undo.undoCount();
    undo.redo();
    // The files are in the Trash before the redo's step, with where they went, is registered.
    ASSERT_TRUE(test::waitUntil([&] { return inFiles().size() == 2 && undo.undoCount() == stepsBeforeRedo + 1; }, 20000));
    ASSERT_EQ(putBackAll({local(files() + QStringLiteral("/a.txt"))}), 1);
    undo.undo();
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(at(QStringLiteral("docs/b.txt"))); }, 20000));
    test::drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(found(at(QStringLiteral("docs"))), (QStringList{"./a.txt", "./b.txt", "./c.txt"}));
    EXPECT_EQ(alerts, 0);
    EXPECT_TRUE(undone.isEmpty());
    // Nothing of the trash steps is left to undo, so this call must reach the earlier one.
    undo.undo();
    ASSERT_TRUE(test::waitUntil([&] { return !undone.isEmpty(); }, 20000));
    EXPECT_EQ(undone, QStringList{QStringLiteral("the step before")});
    platform::AlertService::shared().setTestAnswerer({});
}

// ---- Context --------------------------------------------------------------------------------

TEST_F(Trashing, theContextDecidesWhoIsAskedAndWhatIsKept)
{
    // The items cover the ways a trash can go: two ordinary files, one file in the mail store, and
    // one for which the fault below reports that there is no Trash.
    tree.file(QStringLiteral("a.txt"));
    tree.file(QStringLiteral("b.txt"));
    tree.file(QStringLiteral("Mail/V10/m.eml"));
    tree.file(QStringLiteral("gone-soon.txt"));

    // A rules pass: no question, no alert; the journal holds the pairs in order. An item whose
    // volume has no Trash stays.
    TrashChooser::setFaultForTesting([this](const QString &path) -> std::optional<platform::PosixError> {
        // ENOTSUP for this one path stands for a volume without a Trash. It is a different result
        // from a failed move: it leads to the deletion question and not to the failure alert.
        if (path == at(QStringLiteral("gone-soon.txt")))
            return platform::PosixError::fromErrno(ENOTSUP);
        return std::nullopt;
    });
    ActivityContext rules = ActivityContext::current();
    rules.inRulesPass = true;
    // The test and the context share ownership of the journal, so it can be read here after the
    // pass, whatever copies of the context were made on the way.
    rules.currentTrashJournal = std::make_shared<TrashJournal>();
    // Two of the four count. The mail file and the item without a Trash are left where they are,
    // with no word to the user during a pass.
    EXPECT_EQ(trash(urls({"b.txt", "Mail/V10/m.eml", "gone-soon.txt", "a.txt"}), nullptr, rules), 2);
    // The pairs keep the order of the call, b.txt before a.txt. A journal sorted by name would
    // fail here.
    EXPECT_EQ(rules.currentTrashJournal->snapshot(),
              (QList<std::pair<QUrl, QUrl>>{{url(QStringLiteral("b.txt")), local(files() + QStringLiteral("/b.txt"))},
                                            {url(QStringLiteral("a.txt")), local(files() + QStringLiteral("/a.txt"))}}));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    EXPECT_EQ(platform::beepCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Mail/V10/m.eml"))));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("gone-soon.txt"))));
    EXPECT_EQ(entries(ActivityKind::trash), (QList<QStringList>{{"/b.txt>T/b.txt", "/a.txt>T/a.txt"}}));

    // Outside a pass the same item gets the deletion question: No keeps it, Yes counts it.
    EXPECT_EQ(trash({url(QStringLiteral("gone-soon.txt"))}), 0);
    EXPECT_EQ(asked, QList<QList<QUrl>>{{url(QStringLiteral("gone-soon.txt"))}});
    EXPECT_TRUE(deleted.isEmpty());
    confirmDeletion = true;
    // Confirmed items are counted as handled once they are passed on for deletion, so the result
    // is 1 although the file never went to the Trash.
    EXPECT_EQ(trash({url(QStringLiteral("gone-soon.txt"))}), 1);
    EXPECT_EQ(deleted, QList<QList<QUrl>>{{url(QStringLiteral("gone-soon.txt"))}});
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty()) << "no Trash is no failure to report";
    TrashChooser::setFaultForTesting({});

    // Nothing trashed: no entry, no island operation, no undo step.
    ActivityLog::clearEntries();
    platform::UndoManager undo;
    // The mail file is refused outside a rules pass as well. With nothing moved, the operation
    // must leave no trace that an undo or the log could pick up.
    EXPECT_EQ(trash({url(QStringLiteral("Mail/V10/m.eml"))}, &undo), 0);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(entries(ActivityKind::trash).isEmpty());
    EXPECT_EQ(islandDeletes().size(), 1) << "only the rules pass's";
}

// Replacing a folder during a move must not destroy the old one: it goes to the Trash as a whole,
// where it can be put back.
TEST_F(Trashing, aReplacedFolderGoesToTheTrash)
{
    if (!test::hasProgram(QStringLiteral("trash-list")))
        GTEST_SKIP() << "trash-list is not installed";
    tree.file(QStringLiteral("dest/Photos/old.jpg"), "old");
    tree.file(QStringLiteral("src/Photos/new.jpg"), "new");
    alertButton = 1; // Keep Both, Replace, …
    const int moved = finish(FileOperations::transfer({url(QStringLiteral("src/Photos"))}, url(QStringLiteral("dest")), nullptr,
                                                      FileTransferKind::move));
    EXPECT_EQ(moved, 1);
    // The folder is replaced and not merged, so old.jpg must not turn up next to new.jpg.
    EXPECT_EQ(found(at(QStringLiteral("dest"))), (QStringList{"./Photos", "./Photos/new.jpg"}));
    EXPECT_EQ(trashList(), QStringList{at(QStringLiteral("dest/Photos"))});
    EXPECT_EQ(found(files()), (QStringList{"./Photos", "./Photos/old.jpg"}));
}

// ---- The failure report ----------------------------------------------------------------------

TEST_F(Trashing, theReportNamesEachFailureWithItsReason)
{
    tree.file(QStringLiteral("plain.txt"));
    const QUrl plain = url(QStringLiteral("plain.txt"));
    struct Case {
        const char *name;
        QList<DeletionFailure> failures;
        QString title;
        QString message;
    } cases[] = {
        {"permission", {{plain, platform::PosixError::fromErrno(EACCES)}}, "Couldn’t move “plain.txt” to the Trash",
         "You don’t have permission."},
        {"not permitted", {{plain, platform::PosixError::fromErrno(EPERM)}}, "Couldn’t move “plain.txt” to the Trash",
         "You don’t have permission."},
        {"the error's own text", {{plain, platform::PosixError::fromErrno(ENOSPC)}}, "Couldn’t move “plain.txt” to the Trash",
         "No space left on device."},
        {"two", {{plain, platform::PosixError::fromErrno(EIO)}, {url(QStringLiteral("x.txt")), platform::PosixError::fromErrno(EACCES)}},
         "Couldn’t move 2 items to the Trash", "• plain.txt: Input/output error\n• x.txt: you don’t have permission"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Shown alerts and beeps add up over the process, so each case clears them before it
        // counts.
        platform::AlertService::shared().clearShown();
        platform::resetBeepCount();
        presentTrashFailures(c.failures);
        const QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].title, c.title);
        EXPECT_EQ(alerts[0].message, c.message);
        EXPECT_EQ(alerts[0].style, platform::Alert::Style::Warning);
        EXPECT_EQ(alerts[0].buttons, QStringList{"OK"});
        EXPECT_EQ(platform::beepCount(), 1);
    }
    platform::AlertService::shared().clearShown();
    platform::resetBeepCount();
    // With no failures the function must stay silent, so callers may pass an empty list.
    presentTrashFailures({});
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    EXPECT_EQ(platform::beepCount(), 0);
}

// Uses files that really are immutable, to see the kernel's own refusal and how the report
// shortens a long list.
TEST_F(Trashing, tenLockedItemsListEightLines)
{
    tree.file(QStringLiteral("probe"));
    // Setting the immutable flag needs both privilege and a file system that supports it. A
    // throwaway file finds that out before the ten real ones are made.
    if (test::run(QStringLiteral("chattr"), {QStringLiteral("+i"), at(QStringLiteral("probe"))}).exitCode != 0)
        GTEST_SKIP() << "chattr +i does not work on this file system";
    test::run(QStringLiteral("chattr"), {QStringLiteral("-i"), at(QStringLiteral("probe"))});
    QList<DeletionFailure> failures;
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths.append(tree.file(QStringLiteral("locked/f%1.txt").arg(i), "x"));
    ASSERT_EQ(test::run(QStringLiteral("chattr"), QStringList{QStringLiteral("+i")} + paths).exitCode, 0);
    // Works on the Trash directly instead of through trash(), so that the errors can be collected
    // here and reported in one call.
    const platform::Trash trash = homeTrash();
    ASSERT_TRUE(trash.prepare());
    for (const QString &path : paths) {
        // The real refusal of the kernel, and nothing left behind by it.
        const std::expected<QString, platform::PosixError> moved =
            trash.moveIn(platform::canonicalPath(path), [](const QString &name) { return FileOperations::splitExtension(name); });
        ASSERT_FALSE(moved);
        failures.append({local(platform::canonicalPath(path)), moved.error()});
    }
    // moveIn must take back the info file it made for each item once the move is refused;
    // otherwise the Trash would list ten files that never arrived.
    EXPECT_EQ(inInfo(), QStringList{});
    // The report is made while the files are still locked. EPERM on an ordinary file reads "You
    // don’t have permission.", as the test above shows, but here the reason must be the lock.
    presentTrashFailures(failures);
    // Unlocks the files before the checks that follow, because a failed ASSERT would leave the
    // test and the tree cannot be removed while its files are immutable.
    test::run(QStringLiteral("chattr"), QStringList{QStringLiteral("-i")} + paths);
    const QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Couldn’t move 10 items to the Trash"));
    QStringList lines;
    // Ten failures give eight lines, f0 to f7, and no line about the other two. The title is what
    // carries the full number.
    for (int i = 0; i < 8; ++i)
        lines.append(QStringLiteral("• f%1.txt: it’s locked").arg(i));
    EXPECT_EQ(alerts[0].message, lines.join(u'\n'));
    EXPECT_EQ(platform::beepCount(), 1);
}

// Plays two roles. Started normally, it prepares a folder and runs this same binary again as
// another user; with the variable set, it is that second run and does the actual trashing. Root
// could not stand in for that user, since permission bits do not stop root.
TEST(TrashAsNobody, aFolderNobodyMayWriteSaysPermission)
{
    if (qEnvironmentVariableIsSet("WF_TRASH_NOBODY_ITEM")) {
        // As uid 65534, in a folder of root's that this user may not write.
        const QString item = qEnvironmentVariable("WF_TRASH_NOBODY_ITEM");
        // There is no fixture here, so the process sets up its own defaults store in memory. The
        // shared pointer refers to this local and is reset before the branch returns.
        platform::MemoryDefaultsStore store;
        platform::DefaultsStore::setShared(&store);
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
        EXPECT_EQ(finish(trashCounting({local(item)}, nullptr, QStringLiteral("Move to Trash"))), 0);
        EXPECT_TRUE(QFileInfo::exists(item));
        const QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].title, QStringLiteral("Couldn’t move “f.txt” to the Trash"));
        EXPECT_EQ(alerts[0].message, QStringLiteral("You don’t have permission."));
        // The refused move must not leave an info file in the user's own Trash.
        EXPECT_EQ(QDir(homeTrash().infoFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        test::drainPools();
        platform::AlertService::shared().setTestAnswerer({});
        platform::DefaultsStore::setShared(nullptr);
        return;
    }
    test::NobodyRunner runner;
    if (!runner.skipReason().isEmpty())
        GTEST_SKIP() << runner.skipReason().toStdString();
    const QString folder = runner.folder() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Mode 0755: others may enter and read the folder but not write to it. Moving a file out of a
    // folder needs write permission on the folder, so the move is refused however the file's own
    // mode is set.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    QFile file(folder + QStringLiteral("/f.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The filter selects this same test, and the variable sends it down the first branch. Failed
    // expectations there come back as a non-zero exit code.
    const test::ProcessResult child = runner.runSelf({QStringLiteral("--gtest_filter=TrashAsNobody.*")},
                                                     {{QStringLiteral("WF_TRASH_NOBODY_ITEM"), folder + QStringLiteral("/f.txt")}});
    EXPECT_EQ(child.exitCode, 0) << child.out.constData() << child.err.constData();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/f.txt")));
}

// ---- A second file system --------------------------------------------------------------------

/// Runs in a child of this test binary started under `unshare -m`, where a tmpfs can be mounted
/// that no other process sees.
TEST(TrashOnAnotherVolume, topDirectoryTrashesAndTheirLimits)
{
    // Set only for the copy started at the end of this test, which has a mount namespace of its
    // own.
    if (qEnvironmentVariableIsSet("WF_TRASH_PRIVATE_MOUNTS")) {
        platform::MemoryDefaultsStore store;
        platform::DefaultsStore::setShared(&store);
        std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
        FileTransferService service{time};
        // Without a fixture the shared service and store have to be set by hand, and both point to
        // locals of this branch.
        FileTransferService::setShared(&service);
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 1; });
        QList<QList<QUrl>> asked;
        FileOperations::setConfirmDeletionForTesting([&asked](const QList<QUrl> &urls) {
            asked.append(urls);
            return false;
        });
        TempTree tree;
        const QString top = platform::canonicalPath(tree.dir(QStringLiteral("disk")));
        const auto sh = [](const QString &script, const QStringList &arguments = {}) {
            return test::run(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments);
        };
        // Named like a disk, so that the app counts it as a volume with a Trash of its own.
        const test::ProcessResult mounted = sh(QStringLiteral("mount -t tmpfs -o size=1m /dev/wf-trash-disk \"$1\""), {top});
        ASSERT_EQ(mounted.exitCode, 0) << mounted.err.constData();
        // Unmounts on every way out, including a failed ASSERT. It is declared after the tree and
        // so destroyed before it, which leaves an ordinary folder to remove. Files opened further
        // down close earlier still, so they do not keep the volume busy.
        struct Unmount {
            QString point;
            ~Unmount() { test::run(QStringLiteral("umount"), {point}); }
        } unmount{top};
        const QString uid = QString::number(::getuid());
        const auto make = [&](const QString &name) {
            QFile file(top + u'/' + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
            return local(top + u'/' + name);
        };
        const auto trashOne = [](const QUrl &url) {
            const int count = finish(trashCounting({url}, nullptr, QStringLiteral("Move to Trash")));
            QCoreApplication::processEvents();
            return count;
        };

        // The volume's own Trash, with a path relative to its top.
        EXPECT_EQ(trashOne(make(QStringLiteral("one.txt"))), 1);
        const QString own = top + QStringLiteral("/.Trash-") + uid;
        EXPECT_TRUE(QFileInfo::exists(own + QStringLiteral("/files/one.txt")));
        QFile info(own + QStringLiteral("/info/one.txt.trashinfo"));
        ASSERT_TRUE(info.open(QIODevice::ReadOnly));
        EXPECT_TRUE(info.readAll().contains("\nPath=one.txt\n"));
        struct stat ownStatus {};
        ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &ownStatus), 0);
        // The mask picks the bits of group and others: 0700 & 0077 is 0, while 0755 & 0077 would
        // leave 0055.
        EXPECT_EQ(ownStatus.st_mode & 0077, 0u) << "only its owner may look in";
        if (test::hasProgram(QStringLiteral("trash-list"))) {
            EXPECT_TRUE(trashList().contains(top + QStringLiteral("/one.txt"))) << trashList().join(u'\n').toStdString();
        }
        // The info file says only "one.txt", so the map has to join it to the top of the volume to
        // give a full path.
        EXPECT_EQ(putBackMap().value(own + QStringLiteral("/files/one.txt")), top + QStringLiteral("/one.txt"));

        // A shared sticky ".Trash" comes first; a link in its place is not trusted.
        ASSERT_EQ(sh(QStringLiteral("mkdir \"$1/.Trash\" && chmod 1777 \"$1/.Trash\""), {top}).exitCode, 0);
        EXPECT_EQ(trashOne(make(QStringLiteral("two.txt"))), 1);
        EXPECT_TRUE(QFileInfo::exists(top + QStringLiteral("/.Trash/") + uid + QStringLiteral("/files/two.txt")));
        // The link leads to a folder with the right mode, 1777, so the only thing wrong with
        // ".Trash" is that it is a link. The item must then go to the user's own .Trash folder,
        // and nothing may be created behind the link.
        ASSERT_EQ(sh(QStringLiteral("rm -r \"$1/.Trash\" && mkdir -m 1777 \"$1/elsewhere\" && ln -s elsewhere \"$1/.Trash\""), {top}).exitCode, 0);
        EXPECT_EQ(trashOne(make(QStringLiteral("three.txt"))), 1);
        EXPECT_TRUE(QFileInfo::exists(own + QStringLiteral("/files/three.txt")));
        EXPECT_FALSE(QFileInfo::exists(top + QStringLiteral("/elsewhere/") + uid));

        // Read-only: no Trash, so the deletion question.
        const QUrl stays = make(QStringLiteral("four.txt"));
        ASSERT_EQ(sh(QStringLiteral("mount -o remount,ro \"$1\""), {top}).exitCode, 0);
        EXPECT_EQ(trashOne(stays), 0);
        // The question is answered No by the hook above, so the count is 0 and the item stays.
        // This is the only question of the whole run.
        EXPECT_EQ(asked, QList<QList<QUrl>>{{stays}});
        EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
        ASSERT_EQ(sh(QStringLiteral("mount -o remount,rw \"$1\""), {top}).exitCode, 0);

        // Full to the last block: the item stays, with one report and no info file left.
        const QUrl last = make(QStringLiteral("five.txt"));
        // dd writes until the volume is full, and the small files then use up whatever is left.
        // Those writes are meant to fail, hence the closing "true". The item itself was made
        // beforehand, as there would be no room for it now.
        sh(QStringLiteral("dd if=/dev/zero of=\"$1/fill\" bs=4k 2>/dev/null; for i in 1 2 3 4 5 6 7 8; do echo x > \"$1/f$i\" 2>/dev/null; done; true"), {top});
        EXPECT_EQ(trashOne(last), 0);
        EXPECT_TRUE(QFileInfo::exists(top + QStringLiteral("/five.txt")));
        const QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
        // No alert was shown in any earlier part and none was cleared, so this one is the only one
        // of the run.
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].title, QStringLiteral("Couldn’t move “five.txt” to the Trash"));
        EXPECT_EQ(alerts[0].message, QStringLiteral("No space left on device."));
        EXPECT_FALSE(QFileInfo::exists(own + QStringLiteral("/info/five.txt.trashinfo")));

        // Late work must end before the hooks and the shared pointers are reset, since it may
        // still use the service and the store, which go away with this branch.
        test::drainPools();
        FileOperations::setConfirmDeletionForTesting({});
        platform::AlertService::shared().setTestAnswerer({});
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
        return;
    }
    // Being root is not enough inside some containers, so a trial run of unshare shows whether a
    // mount namespace can really be made.
    if (::geteuid() != 0 || !test::hasProgram(QStringLiteral("unshare"))
        || test::run(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}).exitCode != 0)
        GTEST_SKIP() << "no private mount namespace here (needs root or CAP_SYS_ADMIN)";
    // The child inherits the variable. It is removed right after the run, so that a repeat of this
    // test in the same process takes the parent's path again.
    qputenv("WF_TRASH_PRIVATE_MOUNTS", "1");
    const test::ProcessResult inner = test::run(
        QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                    QCoreApplication::applicationFilePath(),
                                    QStringLiteral("--gtest_filter=TrashOnAnotherVolume.topDirectoryTrashesAndTheirLimits")},
        120000);
    qunsetenv("WF_TRASH_PRIVATE_MOUNTS");
    EXPECT_EQ(inner.exitCode, 0) << inner.out.constData() << inner.err.constData();
}

} // namespace
