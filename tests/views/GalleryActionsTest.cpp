// The info panel's action rules: which primary action an item gets, and which typed names
// rename it.

#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "views/GalleryActions.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using GalleryActions::Primary;

// Feeds tables of items and typed names to two GalleryActions functions and compares what they
// return. Most items are read from files made in a temporary tree; the exceptions are a server
// placeholder built from its URL alone and the home folder. The checks look at the returned
// decision, not at any change on disk.
TEST(GalleryActionsRules, ThePrimaryActionFollowsTheKind)
{
    TempTree tree;
    const struct {
        const char *name;
        // The files hold one or two bytes, so the expected answers cannot rest on real archive or
        // image data. The folder box.zip must still give open: being a folder outranks the suffix.
        FileItem item;
        Primary expected;
    } cases[] = {
        {"a zip", *FileItemReader::fromUrl(QUrl::fromLocalFile(tree.file(QStringLiteral("a.zip"), "PK"))), Primary::extract},
        {"notes.gz", *FileItemReader::fromUrl(QUrl::fromLocalFile(tree.file(QStringLiteral("notes.gz"), "x"))), Primary::extract},
        {"a zip in capitals", *FileItemReader::fromUrl(QUrl::fromLocalFile(tree.file(QStringLiteral("B.ZIP"), "PK"))), Primary::extract},
        {"a zip on a server", FileItem::placeholderFor(QUrl(QStringLiteral("sftp://host/srv/c.zip"))), Primary::extract},
        {"a JPEG", *FileItemReader::fromUrl(QUrl::fromLocalFile(tree.file(QStringLiteral("p.jpg"), "x"))), Primary::rotate},
        {"a text file", *FileItemReader::fromUrl(QUrl::fromLocalFile(tree.file(QStringLiteral("t.txt"), "x"))), Primary::open},
        {"a folder", *FileItemReader::fromUrl(QUrl::fromLocalFile(tree.dir(QStringLiteral("box.zip")))), Primary::open},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GalleryActions::primary(c.item), c.expected) << c.name;
}

TEST(GalleryActionsRules, OnlyARealChangeOfNameRenames)
{
    TempTree tree;
    const FileItem file = *FileItemReader::fromUrl(QUrl::fromLocalFile(tree.file(QStringLiteral("old.txt"), "x")));
    // The home folder must give no target even for a name that differs from its own.
    const FileItem home = *FileItemReader::fromUrl(platform::fileUrl(QDir::homePath()));
    const struct {
        const char *name;
        // A reference, so file and home have to outlive the table.
        const FileItem &item;
        QString typed;
        // Empty means no rename. Otherwise it is the typed text without surrounding white space: "
        // new.txt " gives "new.txt", while a text of spaces and a tab trims to nothing.
        std::optional<QString> expected;
    } cases[] = {
        {"the display name", file, file.displayName(), std::nullopt},
        {"the full name", file, QStringLiteral("old.txt"), std::nullopt},
        {"empty", file, QString(), std::nullopt},
        {"only spaces", file, QStringLiteral("   \t"), std::nullopt},
        {"the home folder", home, QStringLiteral("elsewhere"), std::nullopt},
        {"a new name", file, QStringLiteral("new.txt"), QStringLiteral("new.txt")},
        {"a new name with spaces around", file, QStringLiteral("  new.txt "), QStringLiteral("new.txt")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GalleryActions::renameTarget(c.item, c.typed), c.expected) << c.name;
}
