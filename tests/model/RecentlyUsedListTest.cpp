/*
 * Checks RecentlyUsedList, which turns an XBEL file of recently used documents into a list of
 * bookmarks. read takes a path and keeps its result until the file changes, which the tests follow
 * through parseCount. parse takes an open device and is called directly for the XML cases.
 * Modification times are set by hand, so each test decides whether a rewrite looks like a change.
 */
#include "model/RecentlyUsedList.h"

#include "support/RecentlyUsedFiles.h"
#include "support/TestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace wf;

namespace {

QDateTime at(qint64 second) { return QDateTime::fromSecsSinceEpoch(1700000000 + second, Qt::UTC); }

// ReadWrite opens the file without truncating it, and setFileTime needs it open. A failed ASSERT
// leaves only this helper, so the calling test goes on, though it is marked as failed.
void setModified(const QString &path, const QDateTime &date)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
}

} // namespace

TEST(RecentlyUsedList, AnUnchangedFileIsParsedOnceAndAgainOnceRewritten)
{
    test::TempTree tree;
    const QString path = tree(QStringLiteral("recently-used.xbel"));
    QList<test::RecentBookmark> bookmarks;
    // Bookmark 7 has at(7) and at(8) as its own dates and at(2) and at(8) for its applications. It
    // is therefore expected with the later date, at(8), and with both application dates.
    for (int i = 0; i < 7500; ++i)
        bookmarks.append({QStringLiteral("/home/a/documents/file %1.txt").arg(i), at(i), at(i + 1), {at(i - 5), at(i + 1)}});
    const QByteArray bytes = test::recentlyUsedXbel(bookmarks);
    ASSERT_GT(bytes.size(), 5'000'000);
    ASSERT_TRUE(test::writeRecentlyUsed(path, bytes));
    setModified(path, at(0));

    // The counter is shared by the whole process and other tests also raise it, so only
    // differences from this value mean anything.
    const quint64 before = RecentlyUsedList::parseCount();
    RecentlyUsedList::Bookmarks first;
    for (int poll = 0; poll < 10; ++poll) {
        first = RecentlyUsedList::read(path);
        ASSERT_EQ(first->size(), 7500);
    }
    EXPECT_EQ(RecentlyUsedList::parseCount() - before, 1u) << "ten polls of an unchanged file parse it once";
    const RecentlyUsedList::Bookmark expected{platform::fileUrl(QStringLiteral("/home/a/documents/file 7.txt")),
                                              at(8), {at(2), at(8)}};
    EXPECT_EQ(first->at(7), expected) << "the later of visited and modified, and each application's date";

    // Both the size and the modification time change here. The first read after it parses the new
    // file and the second is answered without parsing, which gives a total of two.
    bookmarks.removeLast();
    ASSERT_TRUE(test::writeRecentlyUsed(path, test::recentlyUsedXbel(bookmarks)));
    setModified(path, at(60));
    EXPECT_EQ(RecentlyUsedList::read(path)->size(), 7499);
    EXPECT_EQ(RecentlyUsedList::read(path)->size(), 7499);
    EXPECT_EQ(RecentlyUsedList::parseCount() - before, 2u) << "a rewrite is parsed once more";
}

TEST(RecentlyUsedList, ARewriteOfTheSameSizeWithinOneClockTickIsSeen)
{
    // The file system's clock moves in ticks of several milliseconds: two writes inside one
    // leave the same modification time, and a file of the same size looks untouched.
    test::TempTree tree;
    const QString path = tree(QStringLiteral("recently-used.xbel"));
    // Both versions get this one time, and "one" and "two" are equally long, so neither the time
    // nor the size tells them apart. A cache that relied on these two alone would still return
    // one.txt.
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(test::writeRecentlyUsed(path, test::recentlyUsedXbel({{QStringLiteral("/home/a/one.txt"), at(1)}})));
    setModified(path, stamp);
    // This read is needed to put the first version in the cache; without it the later read would
    // have nothing stale to return.
    ASSERT_EQ(RecentlyUsedList::read(path)->size(), 1);
    ASSERT_TRUE(test::writeRecentlyUsed(path, test::recentlyUsedXbel({{QStringLiteral("/home/a/two.txt"), at(1)}})));
    setModified(path, stamp);
    const RecentlyUsedList::Bookmarks bookmarks = RecentlyUsedList::read(path);
    ASSERT_EQ(bookmarks->size(), 1);
    EXPECT_EQ(bookmarks->first().url, platform::fileUrl(QStringLiteral("/home/a/two.txt")));

    // A missing file gives an empty list that can still be dereferenced, not a null one.
    EXPECT_TRUE(RecentlyUsedList::read(tree(QStringLiteral("missing.xbel")))->isEmpty());
}

TEST(RecentlyUsedList, ReadsTheXmlRulesOtherWritersUse)
{
    // Binds the desktop-bookmarks namespace to the prefix "b" and the familiar prefix "bookmark"
    // to another namespace. Elements therefore have to be matched by namespace, not by the prefix
    // as written.
    const QByteArray head = "<?xml version=\"1.0\"?>\n<!DOCTYPE xbel [ <!ELEMENT xbel ANY> ]>\n"
                            "<xbel xmlns:b=\"http://www.freedesktop.org/standards/desktop-bookmarks\""
                            " xmlns:bookmark=\"urn:other\">\n";
    // In the first case only the date ending in :05 counts, as the one ending in :09 is in the
    // other namespace and the one in CDATA is mere text. In the second, "two" is lost with its
    // wrong end tag and "three" is never reached, while "one" was complete.
    const struct {
        const char *name;
        QByteArray body;
        QList<RecentlyUsedList::Bookmark> expected;
    } cases[] = {
        {"entities, single quotes, a comment and CDATA",
         "<!-- a <bookmark href=\"file:///not/this\"/> in a comment -->\n"
         "<bookmark href='file:///home/a/R&amp;D/x&#x20;y.txt' visited=\"2024-01-01T00:00:00Z\">"
         "<![CDATA[ <b:application modified=\"2030-01-01T00:00:00Z\"/> ]]>"
         "<info><metadata><b:applications><b:application name=\"a\" modified='2024-01-01T00:00:05Z'/>"
         "<bookmark:application modified=\"2024-01-01T00:00:09Z\"/></b:applications></metadata></info></bookmark>\n</xbel>",
         {{QUrl::fromEncoded("file:///home/a/R&D/x y.txt"), QDateTime::fromSecsSinceEpoch(1704067200, Qt::UTC),
           {QDateTime::fromSecsSinceEpoch(1704067205, Qt::UTC)}}}},
        {"a broken end tag ends the read; what came before stands",
         "<bookmark href=\"file:///home/a/one\" visited=\"2024-01-01T00:00:00Z\"/>\n"
         "<bookmark href=\"file:///home/a/two\" visited=\"2024-01-01T00:00:00Z\"></bookmarks>\n"
         "<bookmark href=\"file:///home/a/three\" visited=\"2024-01-01T00:00:00Z\"/>\n</xbel>",
         {{QUrl::fromEncoded("file:///home/a/one"), QDateTime::fromSecsSinceEpoch(1704067200, Qt::UTC), {}}}},
        {"an unknown entity ends the read",
         "<bookmark href=\"file:///home/a/&nbsp;\" visited=\"2024-01-01T00:00:00Z\"/>\n</xbel>", {}},
        {"bookmarks nested below another element are not the list's",
         "<folder><bookmark href=\"file:///home/a/deep\" visited=\"2024-01-01T00:00:00Z\"/></folder>\n</xbel>", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = head + c.body;
        // QBuffer works on the array it is given without copying it, so the bytes need a variable
        // that outlives it.
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(RecentlyUsedList::parse(buffer), c.expected);
    }

    QByteArray otherRoot = "<bookmarks><bookmark href=\"file:///home/a/x\" visited=\"2024-01-01T00:00:00Z\"/></bookmarks>";
    QBuffer buffer(&otherRoot);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(RecentlyUsedList::parse(buffer).isEmpty()) << "only an <xbel> document holds the list";
}
