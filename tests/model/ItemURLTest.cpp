#include "model/ItemURL.h"

#include "platform/Paths.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

using namespace wf;

namespace {

using Folder = QExplicitlySharedDataPointer<const ItemURL::Folder>;

Folder folderAt(const QString &path)
{
    return Folder(new ItemURL::Folder(path));
}

// A name that is not UTF-8, as the disk gives it: its bytes kept as pathFromNative() keeps them.
QString notUtf8Name()
{
    return platform::pathFromNative(QByteArrayLiteral("bad\xff\xfename.txt"));
}

} // namespace

// A record kept by its folder and name is the URL the folder and the name make, whatever the
// name holds, and is equal to, hashes as and orders as that URL kept whole.
TEST(ItemURL, KeptByFolderAndNameIsTheURLOfThePath)
{
    struct Case {
        const char *what;
        QString folder;
        QString name;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("/home/me/Documents"), QStringLiteral("notes.txt")},
        {"under the root", QStringLiteral("/"), QStringLiteral("etc")},
        {"URL delimiters", QStringLiteral("/home/me/100% #1 [x]"), QStringLiteral("a?b#c%25d e.txt")},
        {"decomposed accent", QStringLiteral("/srv"), QStringLiteral("Cafe\u0301.txt")},
        {"not UTF-8", QStringLiteral("/tmp/x"), notUtf8Name()},
        {"dot-file", QStringLiteral("/home/me"), QStringLiteral(".profile")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QUrl whole = platform::fileUrl(platform::appendingPathComponent(c.folder, c.name));
        ASSERT_TRUE(whole.isValid());
        const ItemURL kept(folderAt(c.folder), c.name);
        EXPECT_TRUE(kept.isInFolder());
        EXPECT_EQ(kept.toUrl(), whole);
        EXPECT_EQ(kept.toUrl().toEncoded(), whole.toEncoded());
        EXPECT_TRUE(kept == whole);
        EXPECT_TRUE(whole == kept);
        EXPECT_TRUE(kept == ItemURL(whole));
        EXPECT_TRUE(ItemURL(whole) == kept);
        EXPECT_EQ(qHash(kept, 3), qHash(whole, 3));
        EXPECT_EQ(qHash(kept, 3), qHash(ItemURL(whole), 3));
        EXPECT_FALSE(kept < whole);
        EXPECT_FALSE(whole < kept);
        EXPECT_TRUE(kept.isLocalFile());
        EXPECT_TRUE(kept.isValid());
        EXPECT_FALSE(kept.isEmpty());
        EXPECT_EQ(kept.scheme(), whole.scheme());
        EXPECT_EQ(kept.toLocalFile(), whole.toLocalFile());
        EXPECT_EQ(kept.fileName(), whole.fileName());
        EXPECT_TRUE(QSet<QUrl>{whole}.contains(kept));
    }
}

// Records of two listings of one folder are the same items; a name or a folder that differs
// makes another URL, even when the other's path begins with this one's.
TEST(ItemURL, EqualityAcrossListingsAndFolders)
{
    struct Case {
        const char *what;
        QString folderA, nameA, folderB, nameB;
        bool sameFolderObject;
        bool equal;
    };
    const QString docs = QStringLiteral("/home/me/Documents");
    const Case cases[] = {
        {"one listing", docs, QStringLiteral("a.txt"), docs, QStringLiteral("a.txt"), true, true},
        {"two listings of one folder", docs, QStringLiteral("a.txt"), docs, QStringLiteral("a.txt"), false, true},
        {"other name", docs, QStringLiteral("a.txt"), docs, QStringLiteral("b.txt"), true, false},
        {"other case", docs, QStringLiteral("a.txt"), docs, QStringLiteral("A.txt"), true, false},
        {"other folder", docs, QStringLiteral("a.txt"), QStringLiteral("/home/me/Desktop"), QStringLiteral("a.txt"), false, false},
        {"a folder and its prefix", QStringLiteral("/home/me/Doc"), QStringLiteral("a.txt"), docs, QStringLiteral("a.txt"), false,
         false},
        {"composed and decomposed", docs, QStringLiteral("Caf\u00e9"), docs, QStringLiteral("Cafe\u0301"), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Folder a = folderAt(c.folderA);
        const Folder b = c.sameFolderObject ? a : folderAt(c.folderB);
        const ItemURL x(a, c.nameA);
        const ItemURL y(b, c.nameB);
        EXPECT_EQ(x == y, c.equal);
        EXPECT_EQ(x == y, x.toUrl() == y.toUrl()) << "as the URLs themselves";
        if (c.equal) {
            EXPECT_EQ(qHash(x), qHash(y));
        }
    }
}

// A URL kept whole stays exactly what was given, a server's or an empty one included.
TEST(ItemURL, KeptWholeIsTheURLGiven)
{
    const QUrl urls[] = {QUrl(), QUrl(QStringLiteral("sftp://me@host:2222/srv/a b")), QUrl::fromLocalFile(QStringLiteral("/x/y")),
                         QUrl(QStringLiteral("wrenfold-page:recents"))};
    for (const QUrl &url : urls) {
        SCOPED_TRACE(qPrintable(url.toString()));
        const ItemURL whole(url);
        EXPECT_FALSE(whole.isInFolder());
        EXPECT_EQ(whole.toUrl(), url);
        EXPECT_EQ(whole.isEmpty(), url.isEmpty());
        EXPECT_EQ(whole.isValid(), url.isValid());
        EXPECT_EQ(whole.isLocalFile(), url.isLocalFile());
        EXPECT_EQ(whole.scheme(), url.scheme());
        EXPECT_EQ(qHash(whole, 9), qHash(url, 9));
    }
    EXPECT_FALSE(ItemURL(QUrl::fromLocalFile(QStringLiteral("/x/y"))) == ItemURL(folderAt(QStringLiteral("/x")), QStringLiteral("z")));
    EXPECT_TRUE(ItemURL(QUrl::fromLocalFile(QStringLiteral("/x/y"))) == ItemURL(folderAt(QStringLiteral("/x")), QStringLiteral("y")));
}

// A scan against a selection asks about the records whose name a selected URL ends in, the
// name that is not UTF-8 included, and about every record kept whole; the answer is the set's.
TEST(ItemURLSet, AsksTheSetOnlyAboutRecordsOfMatchingNames)
{
    const Folder docs = folderAt(QStringLiteral("/home/me/Documents"));
    const QString odd = notUtf8Name();
    const QSet<QUrl> selected{platform::fileUrl(QStringLiteral("/home/me/Documents/a.txt")),
                              platform::fileUrl(QStringLiteral("/home/me/Documents/") + odd),
                              QUrl(QStringLiteral("sftp://host/srv/b.txt")), QUrl(QStringLiteral("file://localhost/home/me/Documents/c.txt"))};
    const ItemURLFilter names(selected);
    const ItemURLSet set(selected);
    struct Case {
        const char *what;
        ItemURL url;
        bool passes;
        bool contained;
    };
    const Case cases[] = {
        {"selected", ItemURL(docs, QStringLiteral("a.txt")), true, true},
        {"selected, not UTF-8", ItemURL(docs, odd), true, true},
        {"same name elsewhere", ItemURL(folderAt(QStringLiteral("/tmp")), QStringLiteral("a.txt")), true, false},
        {"other name", ItemURL(docs, QStringLiteral("z.txt")), false, false},
        {"the host spelled out is another URL", ItemURL(docs, QStringLiteral("c.txt")), true, false},
        {"a server's name is no local record's", ItemURL(docs, QStringLiteral("b.txt")), false, false},
        {"kept whole, selected", ItemURL(QUrl(QStringLiteral("sftp://host/srv/b.txt"))), true, true},
        {"kept whole, not selected", ItemURL(QUrl(QStringLiteral("sftp://host/srv/z.txt"))), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names.mayBeAmong(c.url), c.passes);
        EXPECT_EQ(set.contains(c.url), c.contained);
        EXPECT_EQ(set.contains(c.url), selected.contains(c.url.toUrl())) << "as the set itself";
    }
}
