// The kind chips a listing offers and the placeholders of running archive jobs.

#include "PaneTestSupport.h"

#include "archives/ArchiveJobTracker.h"

using namespace wf;
using namespace wf::test;

namespace {

FileItem entry(const QString &name, std::optional<QString> type, bool isDirectory = false)
{
    FileItem item;
    item.url = local(QStringLiteral("/data/") + name);
    item.name = name;
    item.isDirectory = isDirectory;
    item.utType = std::move(type);
    return item;
}

QStringList chipNames(const QList<KindFilter> &chips)
{
    QStringList names;
    for (KindFilter chip : chips)
        names << rawValue(chip);
    return names;
}

} // namespace

TEST(ListingKinds, ChipsFollowTheKindsOfTheListingInChipOrder)
{
    const FileItem folder = entry(QStringLiteral("dir"), QStringLiteral("inode/directory"), true);
    const FileItem untypedFolder = entry(QStringLiteral("dir2"), std::nullopt, true);
    const FileItem code = entry(QStringLiteral("main.cpp"), QStringLiteral("text/x-c++src"));
    const FileItem text = entry(QStringLiteral("notes.txt"), QStringLiteral("text/plain"));
    const FileItem pdf = entry(QStringLiteral("paper.pdf"), QStringLiteral("application/pdf"));
    const FileItem image = entry(QStringLiteral("a.png"), QStringLiteral("image/png"));
    const FileItem video = entry(QStringLiteral("a.mp4"), QStringLiteral("video/mp4"));
    const FileItem audio = entry(QStringLiteral("a.mp3"), QStringLiteral("audio/mpeg"));
    const FileItem zip = entry(QStringLiteral("a.zip"), QStringLiteral("application/zip"));
    const FileItem untyped = entry(QStringLiteral("README"), std::nullopt);
    const FileItem other = entry(QStringLiteral("a.bin"), QStringLiteral("application/x-sharedlib"));
    struct Case {
        const char *name;
        QList<FileItem> items;
        QStringList chips;
    };
    const Case cases[] = {
        {"empty listing", {}, {"all"}},
        {"folders only", {folder, untypedFolder}, {"all", "folders"}},
        {"source code and plain text", {code, text}, {"all", "documents", "code"}},
        {"a PDF alone", {pdf}, {"all", "documents"}},
        {"files with no kind", {untyped, other}, {"all"}},
        {"every kind, in reverse chip order", {zip, audio, video, code, pdf, image, folder},
         {"all", "folders", "images", "documents", "code", "videos", "audio", "archives"}},
        // Each content type is classified once: runs and repeats of a type must not hide a
        // kind that comes later, nor a folder or an untyped file in between.
        {"a run of one type broken by other kinds", {text, text, untyped, text, image, text, other, image, code},
         {"all", "images", "documents", "code"}},
        {"a folder carrying a file's type", {text, entry(QStringLiteral("d.txt"), QStringLiteral("text/plain"), true), text},
         {"all", "folders", "documents"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chipNames(BrowserState::availableKindFilters(c.items)), c.chips);
    }
}

TEST(ListingKinds, ArchiveJobsShowAsPlaceholdersOnlyInTheFolderTheyWriteInto)
{
    const QUrl folder = local(QStringLiteral("/data/out"));
    FileItem listed = FileItem::placeholderFor(local(QStringLiteral("/data/out/done.zip")));
    struct Case {
        const char *name;
        QList<QUrl> jobs;
        QStringList shown; ///< paths, in order
    };
    const Case cases[] = {
        {"no job", {}, {"/data/out/done.zip"}},
        {"a job here", {local(QStringLiteral("/data/out/new.zip"))}, {"/data/out/done.zip", "/data/out/new.zip"}},
        {"a job already listed", {local(QStringLiteral("/data/out/done.zip"))}, {"/data/out/done.zip"}},
        {"a job in a subfolder and one next door", {local(QStringLiteral("/data/out/sub/x.zip")), local(QStringLiteral("/data/other/y.zip"))},
         {"/data/out/done.zip"}},
        {"the folder itself being written", {folder}, {"/data/out/done.zip"}},
        {"two jobs here, in the order they began",
         {local(QStringLiteral("/data/out/b.zip")), local(QStringLiteral("/data/out/a.zip"))},
         {"/data/out/done.zip", "/data/out/b.zip", "/data/out/a.zip"}},
    };
    ArchiveJobTracker &tracker = ArchiveJobTracker::shared();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QUrl &job : c.jobs)
            tracker.begin(job);
        QStringList shown;
        for (const FileItem &item : BrowserState::withArchiveJobPlaceholders({listed}, folder))
            shown << item.url.toLocalFile();
        EXPECT_EQ(shown, c.shown);
        for (const QUrl &job : c.jobs)
            tracker.end(job);
    }
}

// Readers refresh on every announcement, so a repeated begin or an unknown end announces too.
TEST(ListingKinds, TheJobTrackerAnnouncesEveryCall)
{
    ArchiveJobTracker &tracker = ArchiveJobTracker::shared();
    int announced = 0;
    const QMetaObject::Connection connection = QObject::connect(&tracker, &ArchiveJobTracker::activeChanged, [&] { ++announced; });
    const QUrl a = local(QStringLiteral("/data/a.zip"));
    tracker.begin(a);
    tracker.begin(a);
    EXPECT_EQ(tracker.active(), QList<QUrl>{a});
    tracker.end(a);
    EXPECT_TRUE(tracker.active().isEmpty());
    EXPECT_EQ(announced, 3);
    tracker.end(local(QStringLiteral("/data/never-begun.zip")));
    EXPECT_TRUE(tracker.active().isEmpty());
    EXPECT_EQ(announced, 4);
    QObject::disconnect(connection);
}
