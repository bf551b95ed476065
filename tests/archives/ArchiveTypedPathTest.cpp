// Where a path typed into the address bar leads inside archives, on a real folder tree.

#include "archives/ArchiveBrowser.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

TEST(ArchiveTypedPath, ArchivesAndPlacesInsideThemOnly)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.path());
    tree.file(QStringLiteral("box.zip"), "PK");
    tree.file(QStringLiteral("backup.tar.gz"), "x");
    tree.file(QStringLiteral("notes.gz"), "x");
    tree.file(QStringLiteral("notes.txt"), "x");
    tree.dir(QStringLiteral("photos.zip/2024"));
    const auto at = [&](const char *relative) { return root + QLatin1Char('/') + QLatin1String(relative); };
    const auto entry = [&](const char *archive, const char *inner) {
        return ArchiveBrowser::entryURL(platform::fileUrl(at(archive)), QLatin1String(inner));
    };

    struct Case {
        const char *name;
        QString typed;
        std::optional<QUrl> location;
    };
    const Case cases[] = {
        {"an archive file gives its root", at("box.zip"), entry("box.zip", "")},
        {"a compressed tar", at("backup.tar.gz"), entry("backup.tar.gz", "")},
        {"a compressed file that is no tar", at("notes.gz"), std::nullopt},
        {"a plain file", at("notes.txt"), std::nullopt},
        {"a folder with an archive's name", at("photos.zip"), std::nullopt},
        {"a path inside a folder with an archive's name", at("photos.zip/2024/june"), std::nullopt},
        {"a place inside an archive, listed or not", at("box.zip/docs/a.txt"), entry("box.zip", "docs/a.txt")},
        {"a written-out path is made canonical", at("box.zip/docs/../b/"), entry("box.zip", "b")},
        // Whether it holds a tar is the listing's to find out.
        {"inside a compressed file, by extension alone", at("notes.gz/inner"), entry("notes.gz", "inner")},
        {"inside a plain file", at("notes.txt/inner"), std::nullopt},
        {"inside an archive that is not there", at("gone.zip/inner"), std::nullopt},
        {"a folder", root, std::nullopt},
        {"nothing there", at("missing"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ArchiveBrowser::location(c.typed), c.location) << c.name;

    // A relative path would name something in the working directory: it names nothing.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    EXPECT_EQ(ArchiveBrowser::location(QStringLiteral("box.zip")), std::nullopt);
    EXPECT_EQ(ArchiveBrowser::location(QString()), std::nullopt);
    QDir::setCurrent(cwd);
}

} // namespace
} // namespace wf::test
