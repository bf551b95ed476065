// Which file a listed name led to: the item reader keeps the (device, inode) of every status
// read it makes, so that what shows a file's content can tell two files of one size and date
// apart after they swapped names. `stat` is the oracle; real folders in a temp dir.

#include "model/ListedIdentities.h"

#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace wf;
using wf::test::run;

namespace wf {
// Shared with the other tests of the area, which define it.
void PrintTo(const FileIdentity &id, std::ostream *os);
} // namespace wf

namespace {

// What `stat` says of the entry itself (a link is a link).
std::optional<FileIdentity> statTool(const QString &path)
{
    const auto result = run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%d %i"), path});
    if (result.exitCode != 0)
        return std::nullopt;
    const QList<QByteArray> fields = result.out.trimmed().split(' ');
    return FileIdentity{fields.value(0).toULongLong(), fields.value(1).toULongLong()};
}

class ListedIdentities : public ::testing::Test
{
protected:
    void SetUp() override { listedIdentities::clear(); }
    void TearDown() override { listedIdentities::clear(); }

    QString path(const QString &relative) const { return platform::canonicalPath(tree.path()) + u'/' + relative; }
    QUrl url(const QString &relative) const { return platform::fileUrl(path(relative)); }
    void list(const QString &folder = QString())
    {
        const QUrl where = folder.isEmpty() ? platform::fileUrl(platform::canonicalPath(tree.path())) : url(folder);
        ASSERT_TRUE(FileItemReader::listFolderNow(where, true, false).has_value()) << where.toString().toStdString();
    }
    // Two files of one size, given one modification time, as a rename batch would find them.
    void twins(const QString &a, const QString &b)
    {
        tree.file(a, "first!");
        tree.file(b, "second");
        const struct timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
        for (const QString &name : {a, b})
            ASSERT_EQ(::utimensat(AT_FDCWD, platform::nativePath(path(name))->constData(), times, 0), 0);
    }
    void swapNames(const QString &a, const QString &b)
    {
        ASSERT_TRUE(QFile::rename(path(a), path(QStringLiteral("swap"))));
        ASSERT_TRUE(QFile::rename(path(b), path(a)));
        ASSERT_TRUE(QFile::rename(path(QStringLiteral("swap")), path(b)));
    }

    wf::test::TempTree tree;
};

} // namespace

TEST_F(ListedIdentities, AListingKeepsWhatStatSaysOfEachEntry)
{
    tree.file(QStringLiteral("file.txt"), "x");
    tree.file(QStringLiteral(".hidden"), "y");
    tree.dir(QStringLiteral("folder"));
    tree.symlink(QStringLiteral("link"), path(QStringLiteral("file.txt")));
    list();
    for (const char *entry : {"file.txt", ".hidden", "folder", "link"}) {
        const QString name = QString::fromLatin1(entry);
        SCOPED_TRACE(name.toStdString());
        const std::optional<FileIdentity> expected = statTool(path(name));
        ASSERT_TRUE(expected);
        EXPECT_EQ(listedIdentities::of(url(name)), expected);
        EXPECT_EQ(listedIdentities::keyPart(url(name)),
                  QStringLiteral("#%1:%2").arg(expected->device).arg(expected->inode));
    }
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral("never.txt"))), std::nullopt);
    EXPECT_EQ(listedIdentities::keyPart(url(QStringLiteral("never.txt"))), QString());
    EXPECT_EQ(listedIdentities::of(QUrl(QStringLiteral("sftp://host/file.txt"))), std::nullopt);
}

TEST_F(ListedIdentities, TwoFilesOfOneSizeAndDateThatSwappedNamesAreToldApart)
{
    twins(QStringLiteral("a.txt"), QStringLiteral("b.txt"));
    list();
    const std::optional<FileIdentity> a = listedIdentities::of(url(QStringLiteral("a.txt")));
    const std::optional<FileIdentity> b = listedIdentities::of(url(QStringLiteral("b.txt")));
    ASSERT_TRUE(a && b);
    ASSERT_NE(*a, *b);
    const auto before = FileItemReader::listFolderNow(platform::fileUrl(platform::canonicalPath(tree.path())), true, false);

    swapNames(QStringLiteral("a.txt"), QStringLiteral("b.txt"));
    // Both ways of reading: the one item read again, and a whole listing.
    const std::optional<FileItem> one = FileItemReader::fromUrl(url(QStringLiteral("a.txt")));
    ASSERT_TRUE(one);
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral("a.txt"))), b) << "the item read again";
    list();
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral("a.txt"))), b);
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral("b.txt"))), a);

    // What the records say is alike: only the identity tells the two apart.
    const auto after = FileItemReader::listFolderNow(platform::fileUrl(platform::canonicalPath(tree.path())), true, false);
    ASSERT_TRUE(before && after);
    for (const FileItem &item : *after) {
        const auto old = std::ranges::find_if(*before, [&](const FileItem &was) { return was.url == item.url; });
        ASSERT_NE(old, before->end());
        EXPECT_EQ(old->size, item.size);
        EXPECT_EQ(old->modifiedDate, item.modifiedDate);
    }
}

TEST_F(ListedIdentities, AGoneNameIsForgottenByTheListingAndByTheItemRead)
{
    tree.file(QStringLiteral("kept.txt"), "k");
    tree.file(QStringLiteral("listed.txt"), "l");
    tree.file(QStringLiteral("read.txt"), "r");
    list();
    ASSERT_TRUE(listedIdentities::of(url(QStringLiteral("listed.txt"))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("listed.txt"))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("read.txt"))));

    EXPECT_FALSE(FileItemReader::fromUrl(url(QStringLiteral("read.txt"))));
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral("read.txt"))), std::nullopt) << "a failed read forgets";
    EXPECT_TRUE(listedIdentities::of(url(QStringLiteral("listed.txt")))) << "not read again yet";
    list();
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral("listed.txt"))), std::nullopt);
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral("kept.txt"))), statTool(path(QStringLiteral("kept.txt"))));
}

// A pane that shows hidden files and another that does not list one folder: the second's
// listing leaves what the first learnt of the hidden names as it was.
TEST_F(ListedIdentities, AListingWithoutHiddenNamesKeepsWhatWasKnownOfThem)
{
    tree.file(QStringLiteral(".hidden"), "h");
    tree.file(QStringLiteral("shown"), "s");
    const QUrl folder = platform::fileUrl(platform::canonicalPath(tree.path()));
    ASSERT_TRUE(FileItemReader::listFolderNow(folder, true, false));
    const std::optional<FileIdentity> hidden = statTool(path(QStringLiteral(".hidden")));
    ASSERT_EQ(listedIdentities::of(url(QStringLiteral(".hidden"))), hidden);
    ASSERT_TRUE(FileItemReader::listFolderNow(folder, false, false));
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral(".hidden"))), hidden);
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral("shown"))), statTool(path(QStringLiteral("shown"))));

    ASSERT_TRUE(QFile::remove(path(QStringLiteral(".hidden"))));
    ASSERT_TRUE(FileItemReader::listFolderNow(folder, true, false));
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral(".hidden"))), std::nullopt) << "a listing that read hidden names";
}

TEST_F(ListedIdentities, OnlyTheMostRecentlyReadFoldersAreKept)
{
    for (int i = 0; i <= listedIdentities::kFolders; ++i)
        tree.file(QStringLiteral("f%1/item").arg(i), "x");
    for (int i = 0; i <= listedIdentities::kFolders; ++i)
        list(QStringLiteral("f%1").arg(i));
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral("f0/item"))), std::nullopt) << "the least recently read";
    EXPECT_TRUE(listedIdentities::of(url(QStringLiteral("f1/item"))));
    EXPECT_TRUE(listedIdentities::of(url(QStringLiteral("f%1/item").arg(listedIdentities::kFolders))));

    // Reading f1 again makes it the newest: the next folder in pushes out f2 instead.
    list(QStringLiteral("f1"));
    tree.file(QStringLiteral("late/item"), "x");
    list(QStringLiteral("late"));
    EXPECT_TRUE(listedIdentities::of(url(QStringLiteral("f1/item"))));
    EXPECT_EQ(listedIdentities::of(url(QStringLiteral("f2/item"))), std::nullopt);
}
