// A pane inside real archives: entering one, going up out of it (also out of a nested one),
// its breadcrumb, and backing out quietly when the person declines a password.

#include "LoadTestSupport.h"

#include "archives/ArchiveJobTracker.h"
#include "archives/ArchiveService.h"
#include "browser/LocationTrail.h"
#include "platform/AlertService.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

using namespace wf;
using namespace wf::test;

namespace {

// Builds real archives in a temporary tree, points a LoadingPane at them or at the folder beside
// them, and waits for the asynchronous work before checking location, items and selection.
// Browsing tests address the inside of an archive through root(), while compressing and extracting
// tests follow a job from its entry in ArchiveJobTracker to the file it leaves on disk. The
// archive browser, job tracker and alert service are shared by the process, so SetUp and TearDown
// clear browser state and hooks, and tests that count alerts clear them first.
class PaneArchive : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        // The real browser, not the fake every other load test uses.
        ArchiveBrowser::shared().setItemsSourceForTesting({});
        // The browser outlives a single test, so whatever an earlier one left in it is dropped
        // before the first listing.
        ArchiveBrowser::shared().clearForTesting();
    }
    void TearDown() override
    {
        LoadTest::TearDown();
        // The prompt hook captures a counter on the test body's stack, which is gone by now, so it
        // must not stay installed.
        ArchiveBrowser::setPasswordPromptForTesting({});
        ArchiveBrowser::shared().setIndexReadForTesting({});
        ArchiveBrowser::shared().clearForTesting();
        ArchiveBrowser::shared().clearNestedArchivesForTesting();
        platform::AlertService::shared().clearShown();
    }

    QString zipOf(const QString &relative, const QStringList &names)
    {
        // The script creates the zip but not the folder it goes in, so that folder has to exist
        // first.
        tree.dir(platform::deletingLastPathComponent(relative));
        const QString archive = tree(relative);
        // Python sees the archive path as argv[1] and the entry names from argv[2] on. A name
        // ending in a slash becomes an empty folder entry, and any other name a file holding the
        // single byte x. Parent folders get no entry of their own unless named.
        const ProcessResult made = run(QStringLiteral("python3"),
                                       QStringList{QStringLiteral("-c"),
                                                   QStringLiteral("import sys, zipfile\n"
                                                                  "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                                  "    for n in sys.argv[2:]:\n"
                                                                  "        z.writestr(n, b'' if n.endswith('/') else b'x')\n"),
                                                   archive}
                                           + names);
        // An ASSERT cannot be used in a helper that returns a value, so a failed script is
        // recorded here and the path is returned all the same.
        EXPECT_EQ(made.exitCode, 0) << made.err.constData();
        return archive;
    }

    // Leaving inner empty addresses the top level of the archive.
    static QUrl root(const QString &archive, const QString &inner = {})
    {
        return ArchiveBrowser::entryURL(local(archive), inner);
    }

    // The starting URL is noted before going up, because a pane that has not moved yet may also
    // report that it is not loading. The result is false when the pane is still in place or still
    // loading after 30 seconds.
    static bool upAndWait(BrowserState &pane)
    {
        const QUrl from = pane.currentURL();
        pane.goUp();
        return waitUntil([&] { return pane.currentURL() != from && !pane.isLoading(); }, 30000);
    }

    TempTree tree;
};

} // namespace

TEST_F(PaneArchive, EntersARealZipAndGoesUpBesideItWithTheZipSelected)
{
    // The space and the # matter: an unescaped # would begin a URL fragment and cut the path
    // short.
    const QString archive = zipOf(QStringLiteral("Downloads/photos #1.zip"),
                                  {QStringLiteral("2024/beach/a.jpg"), QStringLiteral("2024/b.jpg"), QStringLiteral("notes.txt")});
    LoadingPane pane(root(archive));
    ASSERT_TRUE(loadAndWait(pane));
    EXPECT_FALSE(pane.loadError().has_value());
    // The zip holds no entry for 2024 itself, so the folder has to be derived from the paths of
    // the files below it.
    EXPECT_EQ(namesOf(pane.items()), (QStringList{QStringLiteral("2024"), QStringLiteral("notes.txt")}));

    ASSERT_TRUE(navigateAndWait(pane, root(archive, QStringLiteral("2024"))));
    EXPECT_EQ(namesOf(pane.items()), (QStringList{QStringLiteral("b.jpg"), QStringLiteral("beach")}));

    ASSERT_TRUE(upAndWait(pane));
    EXPECT_EQ(pane.currentURL(), root(archive));
    ASSERT_TRUE(upAndWait(pane));
    EXPECT_EQ(pane.currentURL(), local(tree(QStringLiteral("Downloads"))));
    // Once outside, the selection is the zip's plain file URL, not an entry URL into it.
    EXPECT_EQ(pane.selection(), QSet<QUrl>{local(archive)});
}

TEST_F(PaneArchive, UpFromANestedArchiveLandsOnItsEntryInTheOuterOne)
{
    // The inner.zip entry here is just one byte and no archive. The separate copy made next is
    // what the pane lists.
    const QString outer = zipOf(QStringLiteral("outer.zip"), {QStringLiteral("in/inner.zip"), QStringLiteral("in/other.txt")});
    const QString copy = zipOf(QStringLiteral("copies/inner.zip"), {QStringLiteral("d/e.txt")});
    const QUrl origin = root(outer, QStringLiteral("in/inner.zip"));
    // This ties the copy on disk to the entry it stands for. Going up from the copy's root would
    // otherwise have no way to reach the outer archive.
    ArchiveBrowser::shared().addNestedArchive(local(copy), origin);

    LoadingPane pane(root(copy, QStringLiteral("d")));
    ASSERT_TRUE(loadAndWait(pane));
    EXPECT_EQ(namesOf(pane.items()), QStringList{QStringLiteral("e.txt")});
    // The trail is waited for separately, since a finished load does not by itself mean that the
    // trail is known.
    ASSERT_TRUE(waitUntil([&] { return ArchiveTrails::shared().trail(pane).has_value(); }, 30000));
    const QList<QUrl> trail = locationTrail(pane);
    // Just the last three parts are compared, as the leading ones depend on where the temporary
    // tree lies. The size check keeps the start index passed to mid() from going negative.
    ASSERT_GE(trail.size(), 3);
    EXPECT_EQ(trail.mid(trail.size() - 3), (QList<QUrl>{origin, root(copy), root(copy, QStringLiteral("d"))}))
        << "the outer entry, then the nested root";

    ASSERT_TRUE(upAndWait(pane));
    EXPECT_EQ(pane.currentURL(), root(copy));
    ASSERT_TRUE(upAndWait(pane));
    // The pane lands in the outer archive's folder "in", not in "copies", where the listed file
    // really lies.
    EXPECT_EQ(pane.currentURL(), root(outer, QStringLiteral("in")));
    EXPECT_EQ(pane.selection(), QSet<QUrl>{origin});
    EXPECT_EQ(namesOf(pane.items()), (QStringList{QStringLiteral("inner.zip"), QStringLiteral("other.txt")}));
}

TEST_F(PaneArchive, ADeclinedPasswordBacksOutQuietly)
{
    const QString archive = zipOf(QStringLiteral("Downloads/locked.zip"), {QStringLiteral("a.txt")});
    const QString start = tree.dir(QStringLiteral("start"));
    // The listing asks as a format whose headers are encrypted would.
    ArchiveBrowser::shared().setIndexReadForTesting([](const QUrl &url, const std::optional<QString> &password) -> ArchiveReader::Result {
        // An empty optional also compares unequal to "right", so one test covers both failures: no
        // password gives needsPassword, a different one gives wrongPassword.
        if (password != QStringLiteral("right"))
            return std::unexpected(ArchiveReaderError::of(password ? ArchiveReaderError::Case::wrongPassword : ArchiveReaderError::Case::needsPassword));
        // The zip on disk is not encrypted, so once the password has been accepted it is read
        // without one.
        return ArchiveReader::read(url, std::nullopt);
    });
    int asked = 0;
    ArchiveBrowser::setPasswordPromptForTesting([&asked](const QUrl &, bool) -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    });

    LoadingPane pane(local(start));
    ASSERT_TRUE(loadAndWait(pane));
    pane.navigate(root(archive));
    // The asked count keeps this wait from ending too early, since the pane may still be idle at
    // the start folder right after navigate().
    ASSERT_TRUE(waitUntil([&] { return asked == 1 && pane.currentURL() == local(start) && !pane.isLoading(); }, 30000));
    EXPECT_FALSE(pane.loadError().has_value());
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty()) << "nothing is shown";

    // The right password opens it.
    ArchiveBrowser::setPasswordPromptForTesting([&asked](const QUrl &, bool) -> std::optional<QString> {
        ++asked;
        return QStringLiteral("right");
    });
    ASSERT_TRUE(navigateAndWait(pane, root(archive)));
    EXPECT_EQ(namesOf(pane.items()), QStringList{QStringLiteral("a.txt")});
    ArchiveBrowser::shared().clearForTesting();
}

TEST_F(PaneArchive, CompressingShowsThePlaceholderThenSelectsTheArchiveAlone)
{
    platform::AlertService::shared().clearShown();
    tree.file(QStringLiteral("photos/a.jpg"), QByteArray(2048, 'a'));
    tree.file(QStringLiteral("photos/trip/b.jpg"), QByteArray(2048, 'b'));
    LoadingPane pane(local(tree(QStringLiteral("photos"))));
    ASSERT_TRUE(loadAndWait(pane));
    const QList<QUrl> items{local(tree(QStringLiteral("photos/a.jpg"))), local(tree(QStringLiteral("photos/trip")))};
    // Two items give a.zip, a.jpg without its extension, whereas a lone a.jpg gives a.jpg.zip in
    // the next test.
    const QUrl archive = local(tree(QStringLiteral("photos/a.zip")));
    ArchiveService::startCompressing(items, ArchiveService::Format::zip, &pane);
    // The placeholder is there at once, before anything is written.
    EXPECT_TRUE(ArchiveJobTracker::shared().active().contains(archive));
    // No wait comes between the start and this check, so the placeholder must be in the pane's
    // items by the time startCompressing returns.
    EXPECT_TRUE(std::ranges::any_of(pane.items(), [&](const FileItem &item) { return item.url == archive; }));
    ASSERT_TRUE(waitUntil([&] { return ArchiveJobTracker::shared().active().isEmpty() && !pane.isLoading(); }, 60000));
    // The selection gets a wait of its own because it may be set after the job has left the
    // tracker.
    ASSERT_TRUE(waitUntil([&] { return pane.selection() == QSet<QUrl>{archive}; }, 30000));
    EXPECT_TRUE(QFileInfo(tree(QStringLiteral("photos/a.zip"))).size() > 0);
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());

    // A selection of two folders' items fails in the alert, with no placeholder.
    ArchiveService::startCompressing({items.first(), local(tree(QStringLiteral("photos/trip/b.jpg")))}, ArchiveService::Format::zip, &pane);
    // The refusal is expected before startCompressing returns, so nothing is waited for. The
    // ASSERT also guards the first() calls below against an empty list.
    ASSERT_EQ(platform::AlertService::shared().shownAlerts().size(), 1);
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().first().title, QStringLiteral("Couldn’t compress the archive"));
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().first().message,
              QStringLiteral("Select items from a single folder to compress them together."));
    EXPECT_TRUE(ArchiveJobTracker::shared().active().isEmpty());
}

TEST_F(PaneArchive, APaneClosedWhileItsArchiveIsMadeIsLeftAloneAndTheArchiveStillLands)
{
    platform::AlertService::shared().clearShown();
    tree.file(QStringLiteral("photos/a.jpg"), QByteArray(2048, 'a'));
    const QString packed = zipOf(QStringLiteral("box/Photos.zip"), {QStringLiteral("holiday/a.jpg")});
    for (const bool compressing : {true, false}) {
        SCOPED_TRACE(compressing ? "compressing" : "extracting");
        // The pane lives on the heap so that it can be destroyed in the middle of the job.
        auto pane = std::make_unique<LoadingPane>(local(tree(compressing ? QStringLiteral("photos") : QStringLiteral("box"))));
        ASSERT_TRUE(loadAndWait(*pane));
        if (compressing)
            ArchiveService::startCompressing({local(tree(QStringLiteral("photos/a.jpg")))}, ArchiveService::Format::zip, pane.get());
        else
            ArchiveService::startExtracting(local(packed), pane.get());
        // A job still listed here shows that the pane is closed while the work is under way.
        // Without this check a finished job would let the test pass without trying anything.
        ASSERT_FALSE(ArchiveJobTracker::shared().active().isEmpty());
        // Closed before the work ends: what it made is there, and nothing reaches the pane.
        pane.reset();
        // The service was handed a raw pointer to the pane that is now gone, so the job has to
        // finish and leave the tracker without using it.
        ASSERT_TRUE(waitUntil([&] { return ArchiveJobTracker::shared().active().isEmpty(); }, 60000));
        for (const auto &alert : platform::AlertService::shared().shownAlerts())
            ADD_FAILURE() << alert.title.toStdString() << ": " << alert.message.toStdString();
    }
    // With no pane left to ask, the results are checked on disk. The extracted folder lies
    // directly in box, with no Photos folder around it.
    EXPECT_GT(QFileInfo(tree(QStringLiteral("photos/a.jpg.zip"))).size(), 0);
    EXPECT_TRUE(QFileInfo(tree(QStringLiteral("box/holiday/a.jpg"))).isFile());
}

TEST_F(PaneArchive, ExtractingShowsThePlaceholderThenSelectsWhatCameOut)
{
    platform::AlertService::shared().clearShown();
    // One lone item whose name is not the archive's: the placeholder "Photos" still goes.
    const QString archive = zipOf(QStringLiteral("box/Photos.zip"), {QStringLiteral("holiday/a.jpg")});
    LoadingPane pane(local(tree(QStringLiteral("box"))));
    ASSERT_TRUE(loadAndWait(pane));
    // The placeholder takes the archive's name without its extension, so Photos.zip gives Photos,
    // while the item that comes out is holiday.
    const QUrl expected = local(tree(QStringLiteral("box/Photos")));
    ArchiveService::startExtracting(local(archive), &pane);
    EXPECT_TRUE(ArchiveJobTracker::shared().active().contains(expected));
    EXPECT_TRUE(std::ranges::any_of(pane.items(), [&](const FileItem &item) { return item.url == expected; }));
    ASSERT_TRUE(waitUntil([&] { return ArchiveJobTracker::shared().active().isEmpty() && !pane.isLoading(); }, 60000));
    const QUrl holiday = local(tree(QStringLiteral("box/holiday")));
    ASSERT_TRUE(waitUntil([&] { return pane.selection() == QSet<QUrl>{holiday}; }, 30000));
    // The placeholder has to leave the list even though nothing named Photos was ever put in its
    // place.
    EXPECT_FALSE(std::ranges::any_of(pane.items(), [&](const FileItem &item) { return item.url == expected; }));
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());

    // A damaged archive: one alert, and only the archive is left beside it.
    const QString damaged = tree(QStringLiteral("box/damaged.zip"));
    {
        // The inner block destroys the QFile, which flushes and closes it, so the bytes are on
        // disk before extraction starts.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first four bytes are the signature of a zip's local file header, so the file starts
        // like a zip but has no valid structure after it. The space after \x04 also ends the hex
        // escape.
        file.write("PK\x03\x04 this is no zip at all");
    }
    ArchiveService::startExtracting(local(damaged), &pane);
    // Both conditions are awaited because the alert and the end of the job may come in either
    // order.
    ASSERT_TRUE(waitUntil([&] { return ArchiveJobTracker::shared().active().isEmpty() && !platform::AlertService::shared().shownAlerts().isEmpty(); }, 60000));
    ASSERT_EQ(platform::AlertService::shared().shownAlerts().size(), 1);
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().first().title, QStringLiteral("Couldn’t extract the archive"));
    // Hidden entries are listed too, so a leftover working folder with a dot name would show up.
    // The sort is case-sensitive, which puts Photos.zip before damaged.zip.
    EXPECT_EQ(QDir(tree(QStringLiteral("box"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Photos.zip"), QStringLiteral("damaged.zip"), QStringLiteral("holiday")}));
}

TEST_F(PaneArchive, OpeningALoneCompressedFileExtractsItSelected)
{
    tree.dir(QStringLiteral("box"));
    // With sh -c, the first argument after the script becomes $0, so the path needs no escaping
    // inside the script. Because gzip reads from a pipe it stores no file name, and the name
    // "notes" has to come from notes.gz itself.
    const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf notes | gzip -c > \"$0\""), tree(QStringLiteral("box/notes.gz"))});
    ASSERT_EQ(made.exitCode, 0);
    LoadingPane pane(local(tree(QStringLiteral("box"))));
    ASSERT_TRUE(loadAndWait(pane));
    const auto gz = std::ranges::find_if(pane.items(), [](const FileItem &item) { return item.name == QStringLiteral("notes.gz"); });
    ASSERT_NE(gz, pane.items().end());
    pane.open(*gz);
    // Both sides are compared in canonical form, so two spellings of the same temporary path do
    // not fail the test.
    const QUrl notes = platform::canonicalUrl(local(tree(QStringLiteral("box/notes"))));
    // Waiting for exactly one selected item also makes it valid to dereference begin() on the next
    // line.
    ASSERT_TRUE(waitUntil([&] { return ArchiveJobTracker::shared().active().isEmpty() && pane.selection().size() == 1; }, 60000));
    EXPECT_EQ(platform::canonicalUrl(*pane.selection().begin()), notes);
    QFile file(tree(QStringLiteral("box/notes")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "notes");
}
