// Archives written in the process: what bsdtar unpacks from them is the tree they were made of,
// names are chosen without taking a held one, and a job leaves nothing behind.

#include "archives/ArchiveService.h"

#include "archives/ArchiveFixtures.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

using Format = ArchiveService::Format;

// QDir leaves dot names out unless Hidden is asked for. The list comes sorted by name, which lets
// a test compare it with a fixed order, and it covers direct children only.
QStringList hiddenWorkFolders(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".wf-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

/// The items of the round trips, in `tree("src")`: a folder with a link inside, names with a
/// space, "[", "*", "?", a leading "-", a newline and a byte that is not UTF-8.
QList<QUrl> roundTripItems(const TempTree &tree)
{
    tree.file(QStringLiteral("src/folder/inside.txt"), "inside");
    tree.symlink(QStringLiteral("src/folder/link"), QStringLiteral("inside.txt"));
    tree.file(QStringLiteral("src/with space.txt"), "s");
    tree.file(QStringLiteral("src/[x].txt"), "b");
    tree.file(QStringLiteral("src/*star"), "st");
    tree.file(QStringLiteral("src/?q"), "q");
    tree.file(QStringLiteral("src/-dash"), "d");
    tree.file(QStringLiteral("src/new\nline"), "n");
    const QString source = tree(QStringLiteral("src"));
    // The inner printf turns the octal escape into the single byte 0xE9, which is not valid UTF-8
    // before ".txt". The folder's path arrives as $0, the argument after the script, so the shell
    // never parses it as code. The two chmod calls set modes that a common umask such as 022 would
    // not give to new files and folders.
    const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf c > \"$0/$(printf 'caf\\351.txt')\" && chmod 0750 \"$0/folder\" && chmod 0600 \"$0/-dash\""), source});
    EXPECT_EQ(made.exitCode, 0) << made.err.constData();
    // Called once the whole tree is there, because adding a name to a folder changes that folder's
    // modification time.
    dateEverything(source);
    // Listed as bytes: Qt cannot name the one that is not UTF-8.
    const ProcessResult listed = run(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import os, sys\nfor n in os.listdir(os.fsencode(sys.argv[1])): sys.stdout.buffer.write(n + b'\\0')"), source});
    QList<QUrl> items;
    // The names are split at NUL, the one byte besides "/" that a name cannot hold; splitting at
    // line ends would cut "new\nline" in two.
    for (const QByteArray &name : listed.out.split('\0')) {
        // The listing ends with a NUL, so the last part of the split is empty and names no file.
        if (!name.isEmpty())
            items.append(platform::fileUrl(platform::appendingPathComponent(source, platform::pathFromNative(name))));
    }
    return items;
}

TEST(ArchiveCompress, RoundTripsThroughBsdtar)
{
    const struct {
        Format format;
        const char *name;
    } rows[] = {{Format::zip, "a.zip"}, {Format::sevenZip, "a.7z"}, {Format::tarGz, "a.tar.gz"}, {Format::tarXz, "a.tar.xz"}};
    const TempTree tree;
    // Qt cannot name the file that is not UTF-8 to remove it.
    struct Emptied {
        // Declared after the tree, so it is destroyed first and find still has a folder to empty.
        // With -mindepth 1 the top folder itself stays for TempTree.
        const TempTree &tree;
        ~Emptied() { run(QStringLiteral("find"), {tree.path(), QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-delete")}); }
    } emptied{tree};
    const QList<QUrl> items = roundTripItems(tree);
    // Seven names made through the tree and one by the shell. "inside.txt" and the link are not
    // items of their own; they have to travel along with "folder".
    ASSERT_EQ(items.size(), 8);
    // Taken once, before the first archive is written. Archives and unpacked trees go beside
    // "src", never into it, so the dump holds for each format.
    const QByteArray want = treeDump(tree(QStringLiteral("src")));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString outFolder = tree.dir(QStringLiteral("out-%1").arg(QLatin1String(row.name)));
        const QUrl destination = platform::fileUrl(tree(QLatin1String(row.name)));
        const std::expected<QUrl, ArchiveError> written = ArchiveService::writeArchive(items, row.format, destination);
        ASSERT_TRUE(written.has_value()) << written.error().localizedDescription().toStdString();
        // The name is free, so the archive must land exactly where it was asked for.
        EXPECT_EQ(*written, destination);
        EXPECT_EQ(hiddenWorkFolders(tree.path()), QStringList());
        // The p in -xpf restores the modes stored in the archive instead of cutting them down by
        // the umask, so a lost 0750 or 0600 is not mistaken for the umask's doing.
        const ProcessResult unpacked = run(QStringLiteral("bsdtar"), {QStringLiteral("-xpf"), platform::localPathOrEmpty(destination),
                                                                      QStringLiteral("-C"), outFolder});
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err.constData();
        // 7z keeps names in UTF-16 only: a byte that is no character comes back as U+FFFD, as
        // from bsdtar's own 7z writer.
        QByteArray expected = want;
        // Both texts are escaped spellings as the dump prints them: one byte e9 becomes the three
        // bytes ef bf bd, which is U+FFFD in UTF-8. The change is made to this row's copy, so the
        // tar.xz row still compares with the untouched dump.
        if (row.format == Format::sevenZip)
            expected.replace("caf\\xe9.txt", "caf\\xef\\xbf\\xbd.txt");
        EXPECT_EQ(treeDump(outFolder).toStdString(), expected.toStdString());
        if (row.format == Format::zip) {
            const ProcessResult names = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), platform::localPathOrEmpty(destination)});
            EXPECT_TRUE(names.out.contains("folder/inside.txt\n")) << names.out.constData();
            // The long listing starts each entry with its mode. An "l" there shows that the entry
            // is marked as a symbolic link, where a plain file would show "-".
            const ProcessResult details = run(QStringLiteral("unzip"), {QStringLiteral("-Z"), platform::localPathOrEmpty(destination)});
            bool linkMarked = false;
            for (const QByteArray &line : details.out.split('\n'))
                linkMarked = linkMarked || (line.startsWith('l') && line.endsWith("folder/link"));
            EXPECT_TRUE(linkMarked) << details.out.constData();
        }
    }
}

TEST(ArchiveCompress, ArchiveNamesAreFreeAndErrorsSayWhy)
{
    const TempTree tree;
    const QUrl report = platform::fileUrl(tree.file(QStringLiteral("Report.pdf")));
    tree.file(QStringLiteral("Report.pdf.zip"));
    tree.file(QStringLiteral("Report.pdf 2.zip"));
    // A single item keeps its whole name, extension included. "Report.pdf.zip" and "Report.pdf
    // 2.zip" are held, so the number, which goes before the archive's extension, moves on to 3.
    EXPECT_EQ(ArchiveService::archiveURL({report}, Format::zip), platform::fileUrl(tree(QStringLiteral("Report.pdf 3.zip"))));

    const QUrl b = platform::fileUrl(tree.file(QStringLiteral("pair/b.txt")));
    const QUrl a = platform::fileUrl(tree.file(QStringLiteral("pair/A.png")));
    // With several items the name comes from the one that sorts first, not the one given first,
    // and it loses its own extension: "A.png" gives "A.tar.gz".
    EXPECT_EQ(ArchiveService::archiveURL({b, a}, Format::tarGz), platform::fileUrl(tree(QStringLiteral("pair/A.tar.gz"))));
    const QUrl lower = platform::fileUrl(tree.file(QStringLiteral("same/a.txt")));
    const QUrl upper = platform::fileUrl(tree.file(QStringLiteral("same/A.txt")));
    // Names that differ only in case keep the order they were given in. A sort by bytes would put
    // "A.txt" first and give "A.zip".
    EXPECT_EQ(ArchiveService::archiveURL({lower, upper}, Format::zip), platform::fileUrl(tree(QStringLiteral("same/a.zip"))));

    const QUrl x = platform::fileUrl(tree.file(QStringLiteral("dangling/x")));
    // An existence check that follows links would call this name free, as the target is missing.
    // The link still holds the name, so the answer has to be "x 2.zip".
    tree.symlink(QStringLiteral("dangling/x.zip"), QStringLiteral("nowhere"));
    EXPECT_EQ(ArchiveService::archiveURL({x}, Format::zip), platform::fileUrl(tree(QStringLiteral("dangling/x 2.zip"))));

    // The second row also mixes folders, yet expects the message about servers: that check comes
    // before the one for a single folder.
    const struct {
        QList<QUrl> items;
        const char *text;
    } errors[] = {
        {{}, "There’s nothing selected to compress."},
        {{report, QUrl(QStringLiteral("sftp://host/home/me/f.txt")), a}, "Archiving works on local files only, not items on a server."},
        {{platform::fileUrl(tree(QStringLiteral("pair"))), platform::fileUrl(tree(QStringLiteral("same/a.txt")))},
         "Select items from a single folder to compress them together."},
    };
    for (const auto &row : errors) {
        const std::expected<QUrl, ArchiveError> named = ArchiveService::archiveURL(row.items, Format::zip);
        // Stops the test here, since reading error() from a result that holds a value is
        // undefined.
        ASSERT_FALSE(named.has_value());
        EXPECT_EQ(named.error().localizedDescription(), QString::fromUtf8(row.text));
    }
}

TEST(ArchiveCompress, CompressedMediaIsStored)
{
    const TempTree tree;
    // A run of 4096 equal bytes deflates very well, so "Stored" can only be a deliberate choice
    // and not deflate giving up. The bytes are no real picture or film either, which leaves the
    // name to decide, in upper case too.
    const QUrl photo = platform::fileUrl(tree.file(QStringLiteral("IMG_1.JPG"), QByteArray(4096, 'j')));
    const QUrl clip = platform::fileUrl(tree.file(QStringLiteral("clip.mov"), QByteArray(4096, 'm')));
    const QUrl notes = platform::fileUrl(tree.file(QStringLiteral("notes.txt"), QByteArray(4096, 'n')));
    const auto methods = [&](const QList<QUrl> &items, const QString &name) {
        const QUrl destination = platform::fileUrl(tree(name));
        EXPECT_TRUE(ArchiveService::writeArchive(items, Format::zip, destination).has_value());
        return run(QStringLiteral("unzip"), {QStringLiteral("-v"), platform::localPathOrEmpty(destination)}).out;
    };
    const QByteArray media = methods({photo, clip}, QStringLiteral("media.zip"));
    EXPECT_EQ(media.count("Stored"), 2) << media.constData();
    // The method is chosen for the archive as a whole: one text file among the media and all three
    // entries are deflated.
    const QByteArray mixed = methods({photo, clip, notes}, QStringLiteral("mixed.zip"));
    EXPECT_EQ(mixed.count("Stored"), 0) << mixed.constData();
    EXPECT_EQ(mixed.count("Defl"), 3) << mixed.constData();
}

TEST(ArchiveCompress, ATakenNameGoesToTheNextAndNothingIsLeftBehind)
{
    const TempTree tree;
    const QUrl item = platform::fileUrl(tree.file(QStringLiteral("notes.txt"), "n"));
    tree.file(QStringLiteral("notes.txt.zip"), "someone else's");
    // writeArchive steps past a held name by itself, without archiveURL being asked first. The
    // place to use afterwards is the returned URL, not the destination passed in.
    const std::expected<QUrl, ArchiveError> written =
        ArchiveService::writeArchive({item}, Format::zip, platform::fileUrl(tree(QStringLiteral("notes.txt.zip"))));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, platform::fileUrl(tree(QStringLiteral("notes.txt 2.zip"))));
    QFile kept(tree(QStringLiteral("notes.txt.zip")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "someone else's");

    ArchiveService::CompressHooks hooks;
    // Cancelled before the job starts, so the outcome does not depend on timing. It must end as an
    // error of its own kind, with neither an archive nor a work folder in place.
    hooks.cancel.cancel();
    const std::expected<QUrl, ArchiveError> cancelled =
        ArchiveService::writeArchive({item}, Format::tarGz, platform::fileUrl(tree(QStringLiteral("notes.txt.tar.gz"))), hooks);
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().kind, ArchiveError::Case::cancelled);
    EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("notes.txt.tar.gz"))));
    EXPECT_EQ(hiddenWorkFolders(tree.path()), QStringList());

    // The source was never created. The message gives the bare file name with the system's reason,
    // and the failed job must clear its work folder as well.
    const std::expected<QUrl, ArchiveError> unreadable = ArchiveService::writeArchive(
        {platform::fileUrl(tree(QStringLiteral("gone.txt")))}, Format::zip, platform::fileUrl(tree(QStringLiteral("gone.zip"))));
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_EQ(unreadable.error().localizedDescription(), QStringLiteral("Couldn’t read “gone.txt”: No such file or directory"));
    EXPECT_EQ(hiddenWorkFolders(tree.path()), QStringList());
}

TEST(ArchiveCompress, StaleWorkFoldersAreSweptButLiveOnesStay)
{
    const TempTree tree;
    // A work folder is swept when it holds a ".wf-job" mark and nobody has it locked. That fits
    // the first two folders, the extraction one included, although the job that sweeps here
    // compresses.
    tree.file(QStringLiteral(".wf-compress-dead01/.wf-job"));
    tree.file(QStringLiteral(".wf-compress-dead01/half.zip"), "half");
    tree.file(QStringLiteral(".wf-extract-photos/.wf-job"));
    // Without the mark nothing shows that a job made this folder, so it stays along with its
    // content.
    tree.file(QStringLiteral(".wf-compress-nomark/keep.txt"), "k");
    tree.file(QStringLiteral(".wf-compress-live01/.wf-job"));
    // A live job: another process holds the folder's lock.
    QProcess holder;
    // flock runs the command only once it has the lock, so the word "locked" on its output proves
    // that the folder is held. Waiting for it keeps the sweep below from running too early.
    holder.start(QStringLiteral("flock"), {tree(QStringLiteral(".wf-compress-live01")), QStringLiteral("sh"), QStringLiteral("-c"),
                                           QStringLiteral("echo locked; exec sleep 60")});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    const QUrl item = platform::fileUrl(tree.file(QStringLiteral("a.txt"), "a"));
    // The sweep is a side effect of writing an archive into the same folder; there is no separate
    // call for it.
    ASSERT_TRUE(ArchiveService::writeArchive({item}, Format::zip, platform::fileUrl(tree(QStringLiteral("a.txt.zip")))).has_value());
    EXPECT_EQ(hiddenWorkFolders(tree.path()), (QStringList{QStringLiteral(".wf-compress-live01"), QStringLiteral(".wf-compress-nomark")}));
    signalChild(holder, SIGKILL);
    // Waited for, because QProcess warns when it is destroyed while its process still runs.
    holder.waitForFinished(30000);
}

// The parameters are taken by value because the coroutine can outlive the call that started it.
// The shared slot stays valid even if the waiting side has given up; the manager is a plain
// pointer and has to live until the job ends.
QCoro::Task<> compressInto(std::shared_ptr<std::optional<std::expected<QUrl, ArchiveError>>> result, QUrl item, QUrl into,
                           platform::UndoManager *manager)
{
    QCoro::Task<std::expected<QUrl, ArchiveError>> compressing = ArchiveService::compress({item}, Format::zip, into, manager);
    *result = co_await std::move(compressing);
}

TEST(ArchiveCompress, UndoTrashesTheArchiveOnlyWithAnUndoManager)
{
    const TempTree tree;
    const QUrl item = platform::fileUrl(tree.file(QStringLiteral("report.txt"), "r"));
    QObject target;
    QList<QList<QUrl>> trashed;
    QString trashedAs;
    // The hook only records what it is asked to trash, so the archive stays on disk and the test
    // sees the exact URLs and action name.
    ArchiveService::setTrashHook(&target, [&](const QList<QUrl> &urls, platform::UndoManager *, const QString &actionName) {
        trashed.append(urls);
        trashedAs = actionName;
    });
    platform::UndoManager undo;
    const auto compressed = [&](const QString &name, platform::UndoManager *manager) {
        auto result = std::make_shared<std::optional<std::expected<QUrl, ArchiveError>>>();
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle. The result arrives through the shared slot while waitUntil waits, and an
        // empty slot after 30 seconds becomes an error.
        compressInto(result, item, platform::fileUrl(tree(name)), manager);
        EXPECT_TRUE(waitUntil([&] { return result->has_value(); }, 30000));
        return result->value_or(std::unexpected(ArchiveError::failed(QStringLiteral("never finished"))));
    };
    ASSERT_TRUE(compressed(QStringLiteral("plain.zip"), nullptr).has_value());
    EXPECT_FALSE(undo.canUndo());
    const std::expected<QUrl, ArchiveError> landed = compressed(QStringLiteral("report.txt.zip"), &undo);
    ASSERT_TRUE(landed.has_value());
    ASSERT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Compress"));
    undo.undo();
    // One undo makes exactly one call, with the URL where the archive really landed.
    EXPECT_EQ(trashed, QList<QList<QUrl>>{{*landed}});
    EXPECT_EQ(trashedAs, QStringLiteral("Compress"));
    // The hook is set through a static call and refers to locals of this test, so it must be gone
    // before they are.
    ArchiveService::setTrashHook(nullptr, {});
}

} // namespace
