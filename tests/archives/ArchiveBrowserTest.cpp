// Which files the archive browser opens as folders, and the entry URLs it names.

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveTrail.h"
#include "browser/LocationRelations.h"
#include "support/BareItems.h"

#include <gtest/gtest.h>

using namespace wf;
using wf::test::fileAt;

namespace {

// QLatin1String turns each byte into one character, so paths given here must stay ASCII; a UTF-8
// name would come out as other characters.
QUrl file(const char *path)
{
    return QUrl::fromLocalFile(QLatin1String(path));
}

// Only the name is emptied and the URL stays, so canBrowse has nothing but the URL's last part to
// read the extension from.
FileItem nameless(const QUrl &url)
{
    FileItem item = fileAt(url);
    item.name.clear();
    return item;
}

} // namespace

TEST(ArchiveBrowserCanBrowse, ByExtensionAndTheTarRuleOfSingleFileCompressions)
{
    struct Case {
        const char *name;
        FileItem item;
        bool browsable;
    };
    // A compression suffix counts only after a whole ".tar" part: "x.tar.zst" opens, while "x.zst"
    // and "guitar.gz" do not, although the latter has "tar" right before its suffix. Short forms
    // such as "tgz" and "tzst" stand on their own.
    const Case cases[] = {
        {"zip", fileAt(file("/d/photos.zip")), true},
        {"upper-case extension", fileAt(file("/d/PHOTOS.ZIP")), true},
        {"7z", fileAt(file("/d/a.7z")), true},
        {"iso", fileAt(file("/d/disk.iso")), true},
        {"tgz", fileAt(file("/d/a.tgz")), true},
        {"tar.gz", fileAt(file("/d/backup.tar.gz")), true},
        {"TAR.BZ2", fileAt(file("/d/BACKUP.TAR.BZ2")), true},
        {"tar.xz", fileAt(file("/d/b.tar.xz")), true},
        {"tar.Z", fileAt(file("/d/b.tar.Z")), true},
        {"tar.zst", fileAt(file("/d/x.tar.zst")), true},
        {"tzst", fileAt(file("/d/x.tzst")), true},
        {"a lone zst", fileAt(file("/d/x.zst")), false},
        {"a lone gz", fileAt(file("/d/notes.gz")), false},
        {"a lone xz", fileAt(file("/d/notes.xz")), false},
        {"gz after a name ending in tar", fileAt(file("/d/guitar.gz")), false},
        {"a folder with an archive's name", fileAt(file("/d/photos.zip"), true), false},
        {"no extension", fileAt(file("/d/zip")), false},
        {"a dot-file", fileAt(file("/d/.zip")), false},
        {"a document", fileAt(file("/d/a.pdf")), false},
        {"an archive inside an archive", fileAt(QUrl(QStringLiteral("wrenfold-archive:///d/a.zip/inner.tar"))), true},
        {"an archive on a server", fileAt(QUrl(QStringLiteral("sftp://host/d/a.zip"))), false},
        {"an extension that only starts like one", fileAt(file("/d/a.zipx")), false},
        {"an extension longer than any", fileAt(file("/d/a.tar.gzipped")), false},
        {"a name ending in a dot", fileAt(file("/d/a.")), false},
        {"mixed case tbz2", fileAt(file("/d/a.TbZ2")), true},
        {"a record without its name: the URL says", nameless(file("/d/a.cbz")), true},
        {"a record without its name, no archive", nameless(file("/d/a.txt")), false},
    };
    // A failing row does not stop the loop, and its name is printed to tell which one it was.
    for (const Case &c : cases)
        EXPECT_EQ(ArchiveBrowser::canBrowse(c.item), c.browsable) << c.name;
}

TEST(ArchiveBrowserEntryURL, NamesTheRootAndPathsInsideAndComesBackToTheSamePath)
{
    // The space shows whether the path survives being put into a URL and read back without staying
    // percent-encoded.
    const QUrl archive = file("/data/my photos.zip");
    // An empty inner path means the archive itself, and it must not add a slash to the end of the
    // path.
    const QUrl root = ArchiveBrowser::entryURL(archive, QString());
    EXPECT_TRUE(ArchiveBrowser::isEntryURL(root));
    EXPECT_EQ(root.path(), QStringLiteral("/data/my photos.zip"));
    EXPECT_EQ(ArchiveBrowser::pathURL(root), archive);
    // The archive's file URL and the URL of its root must give one key, or the same place would
    // count as two folders.
    EXPECT_EQ(folderKey(root), folderKey(archive));

    const QUrl inner = ArchiveBrowser::entryURL(archive, QStringLiteral("2024/june"));
    EXPECT_EQ(inner.path(), QStringLiteral("/data/my photos.zip/2024/june"));
    EXPECT_TRUE(liesInside(inner, root));
    EXPECT_EQ(ArchiveBrowser::pathURL(inner), file("/data/my photos.zip/2024/june"));
}

TEST(ArchiveBrowserLikelyFolder, TheFirstArchiveNameOnThePath)
{
    // The archive passed is "/" and mid(1) drops the leading slash, so "/a/box.zip/x" goes in as
    // the inner path "a/box.zip/x". That way the caller is not told which part is the archive and
    // likelyArchiveFolder has to find it in the path.
    const auto entry = [](const char *path) { return ArchiveBrowser::entryURL(file("/"), QLatin1String(path).mid(1)); };
    struct Case {
        const char *name;
        QUrl url;
        std::optional<QUrl> folder;
    };
    // The outermost archive name decides: "/a/outer.zip/in/inner.7z/x" stops at "outer.zip" and
    // gives "/a". With no such name the last part alone is dropped, so "/a/plain/x" gives
    // "/a/plain".
    const Case cases[] = {
        {"an entry inside a zip", entry("/a/box.zip/inner/deep"), file("/a")},
        {"the archive's root", entry("/a/box.zip"), file("/a")},
        {"a compressed tar", entry("/a/b/backup.tar.gz/x"), file("/a/b")},
        {"an archive inside an archive: the outer one", entry("/a/outer.zip/in/inner.7z/x"), file("/a")},
        {"an archive at the root", entry("/top.zip/x"), file("/")},
        {"no name that reads as an archive: the parent", entry("/a/plain/x"), file("/a/plain")},
        {"another scheme", file("/a/box.zip/x"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(likelyArchiveFolder(c.url), c.folder) << c.name;
}
