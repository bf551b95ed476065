/*
 * Checks how a listing finds tags, which are kept in the extended attribute user.xdg.tags as a
 * comma-separated list. For each child the listing first asks for the attribute names, and it
 * reads the value only if the names show tags or do not fit the buffer. Single items and the batch
 * reader read the value directly, and on a network mount no attribute is touched.
 * CountingAttributes records the calls, so the tests can check the cost as well as the result.
 */
#include "ListingSupport.h"

#include "model/MountTable.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// Fills a folder with one file for each case the probe has to tell apart: tags, no attribute, a
// foreign attribute, a tag attribute without a tag in it, and too many attribute names.
class TaggedFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = platform::canonicalPath(tree.path());
        // Skipping in SetUp skips the test body too, so the tests can rely on every attribute
        // below being there.
        if (!userXattrsWork(dir))
            GTEST_SKIP() << "the test folder's file system has no user extended attributes";
        if (!hasProgram(QStringLiteral("setfattr")))
            GTEST_SKIP() << "setfattr (package attr) is not installed";
        tree.file(QStringLiteral("tagged.txt"), "t");
        tree.file(QStringLiteral("plain.txt"), "p");
        tree.file(QStringLiteral("other-attribute.txt"), "o");
        tree.file(QStringLiteral("only-commas.txt"), "c");
        tree.file(QStringLiteral("crowded.txt"), "m");
        tree.file(QStringLiteral("photo.jpg"), "j");
        tree.dir(QStringLiteral("tagged-folder"));
        tree.symlink(QStringLiteral("link"), QStringLiteral("tagged.txt"));
        setTags(QStringLiteral("tagged.txt"), "Work,Red");
        setTags(QStringLiteral("only-commas.txt"), ",,");
        setTags(QStringLiteral("photo.jpg"), "Blue");
        // Empty pieces are dropped: this value reads as two tags, "Green" and "Projekt ä". The
        // value ",," above has nothing but empty pieces and reads as no tags.
        setTags(QStringLiteral("tagged-folder"), ",Green,,Projekt ä,");
        ::setxattr(path("other-attribute.txt").constData(), "user.other", "1", 1, 0);
        // More attribute names than the 1024-byte probe buffer holds: the probe cannot tell,
        // so the tags are read (and there are none).
        for (int i = 0; i < 20; ++i) {
            // Each name takes 75 or 76 bytes with its closing NUL, so the twenty need 1510 bytes,
            // well past 1024.
            const QByteArray name = "user.padding-" + QByteArray(60, 'x') + QByteArray::number(i);
            ::setxattr(path("crowded.txt").constData(), name.constData(), "1", 1, 0);
        }
    }

    // Writes the tags with a separate program, so the reader is not checked against code of its
    // own. The ASSERT leaves only this helper: the caller goes on, though the test is marked as
    // failed.
    void setTags(const QString &name, const char *value)
    {
        const ProcessResult result = run(QStringLiteral("setfattr"),
            {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"), QString::fromUtf8(value), tree(name)});
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    }

    QByteArray path(const char *name) const { return (dir + u'/' + QLatin1String(name)).toUtf8(); }

    TempTree tree;
    QString dir;
};

} // namespace

TEST_F(TaggedFolder, TagsAreReadOnlyWhereTheAttributeNamesShowThem)
{
    // Has to exist before the listing, since it counts the calls made while it lives.
    CountingAttributes counting;
    const FileItemReader::Listing listing = listNow(dir);
    ASSERT_TRUE(listing.has_value());
    const QMap<QString, FileItem> items = byName(*listing);

    EXPECT_EQ(items[QStringLiteral("tagged.txt")].tagNames, (QStringList{QStringLiteral("Work"), QStringLiteral("Red")}));
    EXPECT_EQ(items[QStringLiteral("tagged-folder")].tagNames, (QStringList{QStringLiteral("Green"), QStringLiteral("Projekt ä")}));
    EXPECT_EQ(items[QStringLiteral("photo.jpg")].tagNames, QStringList{QStringLiteral("Blue")});
    // only-commas.txt has the attribute but no tag in it and gives nullopt, not an empty list. The
    // link gives nullopt too, though it leads to a tagged file.
    for (const char *name : {"plain.txt", "other-attribute.txt", "only-commas.txt", "crowded.txt", "link"})
        EXPECT_EQ(items[QString::fromUtf8(name)].tagNames, std::nullopt) << name;

    // One list call per child; a value read only where the names show tags or do not fit.
    const QHash<QByteArray, int> lists = counting.nameCalls();
    EXPECT_EQ(lists.size(), listing->size());
    for (auto it = lists.begin(); it != lists.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().constData();
    QStringList read;
    const QHash<QByteArray, int> values = counting.valueCalls();
    for (auto it = values.begin(); it != values.end(); ++it) {
        EXPECT_EQ(it.value(), 1) << it.key().constData();
        // The keys are paths; the part after the last slash is the file name.
        read.append(QString::fromUtf8(it.key()).section(u'/', -1));
    }
    // A QHash has no fixed order, so the names are sorted before they are compared.
    read.sort();
    // The names of plain.txt, other-attribute.txt and link settle the matter, so no value is read
    // for them. crowded.txt is read because its names did not fit.
    EXPECT_EQ(read, (QStringList{QStringLiteral("crowded.txt"), QStringLiteral("only-commas.txt"), QStringLiteral("photo.jpg"),
                                 QStringLiteral("tagged-folder"), QStringLiteral("tagged.txt")}));
}

TEST_F(TaggedFolder, SingleItemsAndTheBatchReaderReadTagsDirectly)
{
    const std::optional<FileItem> item = FileItemReader::fromUrl(QUrl::fromLocalFile(tree(QStringLiteral("tagged.txt"))));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->tagNames, (QStringList{QStringLiteral("Work"), QStringLiteral("Red")}));

    const QList<QUrl> urls = {
        QUrl::fromLocalFile(tree(QStringLiteral("tagged.txt"))), QUrl::fromLocalFile(tree(QStringLiteral("plain.txt"))),
        QUrl::fromLocalFile(tree(QStringLiteral("only-commas.txt"))), QUrl::fromLocalFile(tree(QStringLiteral("missing.txt"))),
        QUrl::fromLocalFile(tree(QStringLiteral("tagged-folder"))), QUrl(QStringLiteral("sftp://h/x")),
    };
    QFuture<QHash<QUrl, QStringList>> future = FileItemReader::tagNames(urls);
    future.waitForFinished();
    const QHash<QUrl, QStringList> tags = future.result();
    // Only files with at least one tag get an entry. Of the six URLs, the plain file, the one with
    // only commas, the missing one and the sftp one are left out.
    EXPECT_EQ(tags.size(), 2);
    EXPECT_EQ(tags.value(urls[0]), (QStringList{QStringLiteral("Work"), QStringLiteral("Red")}));
    EXPECT_EQ(tags.value(urls[4]), (QStringList{QStringLiteral("Green"), QStringLiteral("Projekt ä")}));

    platform::CancelToken token;
    token.cancel();
    QFuture<QHash<QUrl, QStringList>> cancelled = FileItemReader::tagNames(urls, token);
    cancelled.waitForFinished();
    EXPECT_TRUE(cancelled.result().isEmpty());
}

// An answer of true means "read the value", not "there are tags". Where the probe cannot ask, as
// with no path or with a lone surrogate that has no UTF-8 form, it answers true so that tags are
// not lost; a missing file gives false.
TEST_F(TaggedFolder, TheProbeFollowsNoLinkAndAnswersTrueWithoutAPath)
{
    EXPECT_TRUE(hasTagAttributes(tree(QStringLiteral("tagged.txt"))));
    EXPECT_FALSE(hasTagAttributes(tree(QStringLiteral("link"))));
    EXPECT_FALSE(hasTagAttributes(tree(QStringLiteral("plain.txt"))));
    EXPECT_TRUE(hasTagAttributes(tree(QStringLiteral("crowded.txt"))));
    EXPECT_FALSE(hasTagAttributes(tree(QStringLiteral("missing.txt"))));
    EXPECT_TRUE(hasTagAttributes(std::nullopt));
    EXPECT_TRUE(hasTagAttributes(tree(QStringLiteral("bad")) + QChar(0xD800)));
}

TEST_F(TaggedFolder, OnANetworkMountNeitherTypesNorTagsAreRead)
{
    // The temp folder declared a cifs share (a space in the path would be written \040).
    QByteArray mountPoint = dir.toUtf8();
    mountPoint.replace(" ", "\\040");
    // The second line mounts a cifs share exactly at the test folder, below the ext4 root, so the
    // folder counts as being on a network. The file itself lies in the folder and is listed too.
    MountTable table(tree.file(QStringLiteral("mountinfo"),
                               "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                               "40 28 0:40 / " + mountPoint + " rw,relatime - cifs //nas/share rw\n"));
    MountTable::setShared(&table);
    CountingAttributes counting;
    const FileItemReader::Listing listing = listNow(dir);
    // The table is a local object, so it is taken out before the first ASSERT, which could leave
    // the test early.
    MountTable::setShared(nullptr);

    ASSERT_TRUE(listing.has_value());
    const QMap<QString, FileItem> items = byName(*listing);
    // Here the type is guessed from the name, so the .jpg gets one without being opened.
    EXPECT_EQ(items[QStringLiteral("photo.jpg")].utType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(items[QStringLiteral("photo.jpg")].tagNames, std::nullopt) << "even though the attribute is set";
    EXPECT_EQ(items[QStringLiteral("tagged.txt")].tagNames, std::nullopt);
    EXPECT_EQ(items[QStringLiteral("tagged-folder")].utType, QStringLiteral("inode/directory"));
    // On a local disk a link gets the type inode/symlink; here it goes by its name like any other
    // file.
    EXPECT_EQ(items[QStringLiteral("link")].utType, std::nullopt) << "guessed from the name, which has no extension";
    EXPECT_TRUE(items[QStringLiteral("link")].isSymlink);
    EXPECT_TRUE(counting.nameCalls().isEmpty());
    EXPECT_TRUE(counting.valueCalls().isEmpty());
}
