// What a sidebar row takes from a drag, decided from the drag's data, the row's kind and where
// the pointer is; which folders take files at all.

#include "sidebar/SidebarRowDrop.h"

#include "archives/ArchiveEntryPromise.h"
#include "model/MountTable.h"
#include "model/locations/TrashLocations.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"

#include "support/SidebarRecords.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace wf::test {
namespace {

using SidebarRowDrop::DragKind;
using SidebarRowDrop::Edge;

TEST(SidebarRowDrop, PinEdgeBandsOfAFolderAndHalvesOfAFile)
{
    // The y and height are in pixels from the row's top. An edge is where the pin line goes; an
    // empty one means the pointer asks for no pin, because it is over a folder's middle or the row
    // takes none.
    struct Case {
        double y, height;
        bool folder, favorites;
        std::optional<Edge> edge;
    };
    const auto T = Edge::top;
    const auto B = Edge::bottom;
    const std::nullopt_t none = std::nullopt;
    // The bands exclude their inner limit on both sides. In the 28 px folder y = 6 is top but 7 is
    // not, and y = 21 (28 - 7) is still middle while 21.5 is bottom. In the 16 px folder the same
    // limits are 5 and 11. A file has no middle to drop into, so each y gives an edge, and 14 of
    // 28 falls to the bottom.
    const Case cases[] = {
        // A 28 px folder: 7 px bands.
        {0, 28, true, true, T}, {6, 28, true, true, T}, {7, 28, true, true, none}, {14, 28, true, true, none},
        {21, 28, true, true, none}, {21.5, 28, true, true, B}, {28, 28, true, true, B},
        // A 16 px folder: the bands are at least 5 px.
        {0, 16, true, true, T}, {4, 16, true, true, T}, {5, 16, true, true, none}, {8, 16, true, true, none},
        {11, 16, true, true, none}, {11.5, 16, true, true, B}, {16, 16, true, true, B},
        // No folder: halves, the middle counting as bottom.
        {0, 28, false, true, T}, {13.9, 28, false, true, T}, {14, 28, false, true, B}, {28, 28, false, true, B},
        {7.9, 16, false, true, T}, {8, 16, false, true, B},
        // Outside Favorites, or before the row was measured: nowhere.
        {0, 28, true, false, none}, {27, 28, false, false, none}, {1, 0, true, true, none}, {1, -3, false, true, none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SidebarRowDrop::pinEdge(c.y, c.height, c.folder, c.favorites), c.edge)
            << "y " << c.y << " of " << c.height << (c.folder ? " folder" : " file") << (c.favorites ? " in Favorites" : "");
}

// Builds the data of one drag. A format is set only when the caller asks for it, so a text-only
// drag carries no URL list at all and its kind rests on the text alone.
std::unique_ptr<QMimeData> mime(const QList<QUrl> &urls, const QString &text = {}, bool archiveEntries = false)
{
    auto data = std::make_unique<QMimeData>();
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!text.isEmpty())
        data->setText(text);
    // Entries go through the archive code's own writer instead of setUrls, so they carry no
    // ordinary URL list. The archive path is only a name here; this file never creates it.
    if (archiveEntries)
        ArchiveEntryPromise::writeEntryURLs(*data, {QUrl(QStringLiteral("wrenfold-archive:///tmp/a.zip#x.txt"))});
    return data;
}

TEST(SidebarRowDrop, KindsAndWhichRowsTakeThem)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    // A pinned item travels as a special URL wrapped around its file URL. That wrapping is what
    // sets it apart from a plain file, which would be read as the files kind.
    const QUrl favorite = PinnedItemsService::favoriteURL(QUrl::fromLocalFile(QStringLiteral("/tmp/fav")));
    const QUrl web(QStringLiteral("https://example.com/page"));
    struct Drag {
        const char *name;
        std::unique_ptr<QMimeData> data;
        DragKind kind;
    };
    // The table fixes the precedence: one file URL makes the drag files, even after a web URL or
    // beside text. URLs without a file among them count as reorder, and text counts as a section
    // only when nothing else is there.
    Drag drags[] = {
        {"a file URL", mime({file}), DragKind::files},
        {"a file URL and text", mime({file}, QStringLiteral("places")), DragKind::files},
        {"a web URL and a file URL", mime({web, file}), DragKind::files},
        {"a favourite URL", mime({favorite}), DragKind::reorder},
        {"a web URL", mime({web}), DragKind::reorder},
        {"archive entries", mime({}, {}, true), DragKind::files},
        {"text only", mime({}, QStringLiteral("tags")), DragKind::section},
    };
    // The delegates keep a pointer to this object, so it is declared before them and outlives
    // them.
    SidebarRowDrop::Targets targets;
    const auto row = [&targets](bool folder, bool favorites, bool pinned, bool sectionHooks) {
        SidebarRowDrop::Delegate d;
        d.isFolder = folder;
        d.inFavorites = favorites;
        d.canReorder = pinned;
        // Whether a row takes sections depends on sectionDrop being present. Its callbacks stay
        // unset, as this test only asks validate and never drops.
        if (sectionHooks)
            d.sectionDrop = SidebarRowDrop::SectionDrop{};
        d.targets = &targets;
        return d;
    };
    struct Row {
        const char *name;
        SidebarRowDrop::Delegate delegate;
        bool files, reorder, section;
    };
    // The three flags at the end are the expected answers. Files need a folder or a Favorites row,
    // reorder needs canReorder, and a section needs the section hooks. The second row takes files
    // without being a folder, since they can be pinned beside it.
    const Row rows[] = {
        {"a folder row with section hooks", row(true, false, false, true), true, false, true},
        {"a Favorites row that is a file", row(false, true, true, true), true, true, true},
        {"a pinned folder", row(true, true, true, true), true, true, true},
        {"a row without section hooks, no folder", row(false, false, false, false), false, false, false},
    };
    for (const Drag &drag : drags) {
        SCOPED_TRACE(drag.name);
        EXPECT_EQ(SidebarRowDrop::dragKind(*drag.data), drag.kind);
        for (const Row &r : rows) {
            // Picks the row's expected answer for the kind of the current drag, so each drag is
            // checked against each row.
            const bool expected = drag.kind == DragKind::files ? r.files : drag.kind == DragKind::reorder ? r.reorder : r.section;
            EXPECT_EQ(r.delegate.validate(*drag.data), expected) << r.name;
        }
    }
}

TEST(SidebarRowDrop, ReadersSkipWhatCannotBeRead)
{
    QMimeData data;
    // The list is written as raw bytes to get a malformed entry into it. The unclosed bracket
    // makes the host invalid, and the reader must drop that entry alone and still return the one
    // after it.
    data.setData(QStringLiteral("text/uri-list"), "file:///tmp/one\r\nhttp://[broken\r\nfile:///tmp/three\r\n");
    EXPECT_EQ(SidebarRowDrop::urls(data),
              (QList<QUrl>{QUrl(QStringLiteral("file:///tmp/one")), QUrl(QStringLiteral("file:///tmp/three"))}));
    EXPECT_TRUE(SidebarRowDrop::urls(QMimeData()).isEmpty());
    QMimeData text;
    text.setText(QStringLiteral("smart"));
    EXPECT_EQ(SidebarRowDrop::sectionID(text), QStringLiteral("smart"));
    // Data without text gives no ID at all, which is different from an empty ID.
    EXPECT_EQ(SidebarRowDrop::sectionID(QMimeData()), std::nullopt);
}

/// A delegate whose actions record what they were given.
struct RecordedDrop {
    // The delegate points at this member and its callbacks capture this, so a record must stay in
    // place and outlive the delegates made from it.
    SidebarRowDrop::Targets targets;
    QList<QList<QUrl>> files;
    QList<std::pair<QList<QUrl>, Edge>> pins;
    QList<QUrl> reorders;
    // Each change of the section line is kept in order; an empty entry means the line was taken
    // away.
    QList<std::optional<Edge>> sectionLines;
    // The ID of the dropped section, and whether it goes after the section of this row.
    QList<std::pair<QString, bool>> sections;

    // The height of 28 gives a folder 7 px bands, so in the tests below y = 2 is the top band and
    // y = 14 the middle. A row in Favorites can also be reordered, and section hooks exist only
    // when an edge is passed.
    SidebarRowDrop::Delegate delegate(bool folder, bool favorites, std::optional<Edge> sectionEdge = std::nullopt)
    {
        SidebarRowDrop::Delegate d;
        d.isFolder = folder;
        d.inFavorites = favorites;
        d.canReorder = favorites;
        d.rowHeight = 28;
        d.targets = &targets;
        if (sectionEdge) {
            d.sectionDrop = SidebarRowDrop::SectionDrop{
                *sectionEdge, [this](std::optional<Edge> e) { sectionLines << e; },
                [this](const QString &id, bool after) { sections << std::pair(id, after); }};
        }
        d.performFiles = [this](const QList<QUrl> &urls) { files << urls; };
        d.performPin = [this](const QList<QUrl> &urls, Edge e) { pins << std::pair(urls, e); };
        d.performReorder = [this](const QUrl &url) { reorders << url; };
        return d;
    }
};

TEST(SidebarRowDrop, HoverAndDropRouteEachKind)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    const QUrl pinned = QUrl::fromLocalFile(QStringLiteral("/tmp/fav"));

    {
        SCOPED_TRACE("files over a Favorites folder: the line in a band, the highlight in the middle");
        RecordedDrop r;
        SidebarRowDrop::Delegate d = r.delegate(true, true);
        const auto data = mime({file, QUrl(QStringLiteral("https://example.com"))});
        d.entered(*data, 2);
        EXPECT_EQ(r.targets, (SidebarRowDrop::Targets{false, false, Edge::top}));
        // Moving from the band to the middle replaces the state as a whole: the line goes away as
        // the highlight comes on, so the two never show together here.
        EXPECT_EQ(d.updated(*data, 14), Qt::CopyAction);
        EXPECT_EQ(r.targets, (SidebarRowDrop::Targets{true, false, std::nullopt}));
        d.exited();
        EXPECT_EQ(r.targets, SidebarRowDrop::Targets{});
        // The drop follows the position it is given, not the last hover: y = 2 pins at the top
        // edge and y = 14 puts the files into the folder, though the pointer has already left.
        EXPECT_TRUE(d.perform(*data, 2));
        EXPECT_TRUE(d.perform(*data, 14));
        EXPECT_EQ(r.pins, (QList<std::pair<QList<QUrl>, Edge>>{{QList<QUrl>{file}, Edge::top}})) << "web links are dropped";
        EXPECT_EQ(r.files, QList<QList<QUrl>>{QList<QUrl>{file}});
        EXPECT_EQ(r.targets, SidebarRowDrop::Targets{}) << "a drop clears the targets";
    }
    {
        SCOPED_TRACE("a favourite moves before the row; a web link shows the line and does nothing");
        RecordedDrop r;
        SidebarRowDrop::Delegate d = r.delegate(true, true);
        const auto moved = mime({PinnedItemsService::favoriteURL(pinned)});
        d.entered(*moved, 14);
        EXPECT_TRUE(r.targets.reorderTargeted);
        EXPECT_EQ(d.updated(*moved, 14), Qt::MoveAction);
        EXPECT_TRUE(d.perform(*moved, 14));
        // The callback gets the plain file URL back, without the favourite wrapping that the drag
        // carried.
        EXPECT_EQ(r.reorders, QList<QUrl>{pinned});
        const auto web = mime({QUrl(QStringLiteral("https://example.com"))});
        d.entered(*web, 14);
        EXPECT_TRUE(r.targets.reorderTargeted);
        // A web link is of the reorder kind too, so the drop reports success, but no favourite can
        // be read from it and no callback runs. The counts below stay as they were.
        EXPECT_TRUE(d.perform(*web, 14));
        EXPECT_EQ(r.reorders.size(), 1);
        EXPECT_TRUE(r.files.isEmpty());
        EXPECT_TRUE(r.pins.isEmpty());
    }
    {
        SCOPED_TRACE("a section over a row in the section's lower half");
        RecordedDrop r;
        SidebarRowDrop::Delegate d = r.delegate(false, false, Edge::bottom);
        const auto section = mime({}, QStringLiteral("tags"));
        // The pointer is near the row's top, yet the line belongs at the bottom: for a section the
        // edge comes from the hooks and y plays no part.
        d.entered(*section, 3);
        EXPECT_EQ(r.targets, SidebarRowDrop::Targets{}) << "the row itself shows nothing";
        EXPECT_TRUE(d.perform(*section, 3));
        // Entering draws the line and the drop removes it, hence two entries. The bottom edge then
        // becomes true, meaning after, in the recorded section.
        EXPECT_EQ(r.sectionLines, (QList<std::optional<Edge>>{Edge::bottom, std::nullopt}));
        EXPECT_EQ(r.sections, (QList<std::pair<QString, bool>>{{QStringLiteral("tags"), true}}));
    }
    {
        SCOPED_TRACE("archive entries: into a folder's middle, refused with one beep over a band or a file");
        // This flag is shared by the whole process, so it is set back at the end of the block. The
        // EXPECT checks between do not return early, so the reset is reached.
        ArchiveEntryPromise::setDragInProgress(true);
        RecordedDrop r;
        const auto entries = mime({}, {}, true);
        // The beep counter is shared as well, so the checks compare with its value at this point.
        const int beeps = platform::beepCount();
        EXPECT_TRUE(r.delegate(true, true).perform(*entries, 14));
        EXPECT_EQ(r.files.size(), 1);
        EXPECT_FALSE(r.delegate(true, true).perform(*entries, 1));
        EXPECT_EQ(platform::beepCount(), beeps + 1);
        EXPECT_FALSE(r.delegate(false, false).perform(*entries, 14));
        EXPECT_EQ(platform::beepCount(), beeps + 2);
        EXPECT_EQ(r.files.size(), 1);
        EXPECT_TRUE(r.pins.isEmpty());
        ArchiveEntryPromise::setDragInProgress(false);
    }
}

// ---- Folders that take files ----------------------------------------------------------------

// Run as another user by the test below: prints whether the folder takes files.
TEST(SidebarDroppableHelper, DISABLED_PrintWhetherDroppable)
{
    // The marker lets the parent process find the answer among the other output of the test
    // runner.
    printf("WFRESULT %d\n", int(isDroppableFolder(QUrl::fromLocalFile(qEnvironmentVariable("WF_FOLDER")))));
}

TEST(SidebarDroppableFolder, OnlyWritableFoldersThatAreNoPageTrashOrApplications)
{
    TempTree tree;
    const QString home = platform::homeFolderPath();
    // The folders are created first, so that a refusal comes from what the folder is and not from
    // its absence.
    QDir().mkpath(home + QStringLiteral("/.local/share/applications"));
    const QString documents = home + QStringLiteral("/Documents");
    QDir().mkpath(documents);
    QDir().mkpath(platform::localPathOrEmpty(homeTrashURL()));
    // A volume under a media root, with this user's Trash on it.
    const QString media = tree.dir(QStringLiteral("media"));
    // The Trash folder on a volume carries the user's ID in its name, for example .Trash-1000 for
    // user 1000, so the path is built from the ID of the running user.
    const QString inVolumeTrash = tree.dir(QStringLiteral("media/stick/.Trash-%1/files/old").arg(::getuid()));
    setMediaRoots(QStringList{media});
    struct Case {
        const char *name;
        QUrl url;
        bool droppable;
    };
    const Case cases[] = {
        {"/usr/share/applications", QUrl::fromLocalFile(QStringLiteral("/usr/share/applications")), false},
        {"~/.local/share/applications", QUrl::fromLocalFile(home + QStringLiteral("/.local/share/applications")), false},
        {"a file", QUrl::fromLocalFile(tree.file(QStringLiteral("file.txt"))), false},
        {"a missing path", QUrl::fromLocalFile(tree(QStringLiteral("missing"))), false},
        {"the Network page", networkPageURL(), false},
        {"the Recents page", RecentsCache::pageURL(), false},
        {"a web URL", QUrl(QStringLiteral("https://example.com/")), false},
        {"the home Trash", homeTrashURL(), false},
        {"a folder inside a volume Trash", QUrl::fromLocalFile(inVolumeTrash), false},
        {"a link to a writable folder", QUrl::fromLocalFile(tree.symlink(QStringLiteral("docs"), documents)), true},
        {"the Documents folder", QUrl::fromLocalFile(documents), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isDroppableFolder(c.url), c.droppable) << c.name;
    // Takes the media roots override off again. It has to happen before the possible skip below,
    // which returns from the test at once.
    setMediaRoots(std::nullopt);

    // Read-only for another user: root may write anywhere, so the check runs as nobody.
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString readOnly = nobody.folder() + QStringLiteral("/read-only");
    QDir().mkpath(readOnly);
    // Starts this same test program as nobody and reads the helper's answer. Both arguments are
    // needed: the filter picks the helper, and without the other one it would stay disabled. The
    // folder is passed in the environment.
    const auto asNobody = [&](const QString &folder) {
        const ProcessResult helper = nobody.runSelf({QStringLiteral("--gtest_also_run_disabled_tests"),
                                                     QStringLiteral("--gtest_filter=SidebarDroppableHelper.*")},
                                                    {{QStringLiteral("WF_FOLDER"), folder}});
        for (const QByteArray &line : helper.out.split('\n')) {
            // The prefix is nine characters long, so for "WFRESULT 1" the rest is "1" and the
            // folder counts as droppable.
            if (line.startsWith("WFRESULT "))
                return line.mid(9).trimmed() == "1";
        }
        // Without this failure a helper that never ran would look like a refusal, and the first
        // check below would pass for the wrong reason.
        ADD_FAILURE() << "the helper gave no answer: " << helper.err.constData();
        return false;
    };
    EXPECT_FALSE(asNobody(readOnly)) << "a folder nobody may not write to";
    ::chmod(QFile::encodeName(readOnly).constData(), 0777);
    // The same folder is accepted once its mode changes, which shows that the refusal above came
    // from the permissions and not from a path nobody cannot reach.
    EXPECT_TRUE(asNobody(readOnly)) << "the same folder once anyone may write to it";
}

} // namespace
} // namespace wf::test
