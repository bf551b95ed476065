/*
 * Checks the opening and edit dates gathered for one folder over a period. Openings come from a
 * recent-files list that RecentFiles and bookmark write as XML, while edits come from modification
 * times that touch puts on real files in a temporary tree. The list or the files must be in place
 * before a FolderUsage is constructed, because the tests read its results straight from the
 * constructed object. Periods and expected dates are in UTC, so the machine's own time zone does
 * not decide the day.
 */
#include "model/icons/FolderUsage.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

using wf::FolderUsage;
using wf::test::TempTree;

namespace {

// The trailing Z makes the result UTC, and fractions are kept to the millisecond.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

QString recentFilesPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/recently-used.xbel");
}

/// The desktop's recent-files list, as GLib writes it, for as long as it lives.
struct RecentFiles {
    // The QFile closes when the constructor returns, so the whole list is written out before the
    // test goes on. With closed false the root end tag is left off, giving a list cut short.
    explicit RecentFiles(const QByteArray &bookmarks, bool closed = true)
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<xbel version=\"1.0\"\n"
                         "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                         "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
                         + bookmarks;
        if (closed)
            xml += "</xbel>\n";
        QFile file(recentFilesPath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml);
    }
    ~RecentFiles() { QFile::remove(recentFilesPath()); }
};

/// One <bookmark>; an empty date is left out.
QByteArray bookmark(const QString &href, const char *visited, const char *modified,
                    std::initializer_list<const char *> applicationDates = {})
{
    // The href goes into the XML unescaped, so it must hold no quote or ampersand. The added date
    // is fixed in 2020, before the tested period, so it cannot account for an expected opening.
    QByteArray out = "  <bookmark href=\"" + href.toUtf8() + "\" added=\"2020-01-01T00:00:00.000000Z\"";
    if (*modified)
        out += QByteArray(" modified=\"") + modified + "\"";
    if (*visited)
        out += QByteArray(" visited=\"") + visited + "\"";
    out += ">\n    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
           "        <mime:mime-type type=\"text/plain\"/>\n        <bookmark:applications>\n";
    int i = 0;
    for (const char *date : applicationDates)
        out += QByteArray("          <bookmark:application name=\"app") + QByteArray::number(i++)
               + "\" exec=\"&apos;app %u&apos;\" modified=\"" + date + "\" count=\"1\"/>\n";
    out += "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n";
    return out;
}

// The -h option dates a symbolic link itself instead of its target, which the link out of the tree
// needs. A failed ASSERT_EQ returns from this helper only; the calling test goes on.
void touch(const QStringList &paths, const char *date)
{
    const auto result = wf::test::run(QStringLiteral("touch"), QStringList{QStringLiteral("-h"), QStringLiteral("-d"),
                                                                            QString::fromLatin1(date)} + paths);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
}

// For lists where the order of files within one folder is not part of what is checked.
QList<QDateTime> sorted(QList<QDateTime> dates)
{
    std::sort(dates.begin(), dates.end());
    return dates;
}

} // namespace

TEST(FolderUsage, OpeningsFromTheRecentFilesList)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("proj"));
    // Encoded as a URL and without a trailing slash, so that appending 2 gives a sibling folder
    // whose URL starts with the same text.
    const QString in = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    const QDateTime since = utc("2024-03-01T00:00:00Z");
    const QDateTime until = utc("2024-04-01T00:00:00Z");

    struct Case {
        const char *name;
        QByteArray bookmarks;
        // Compared in order: a bookmark's own date comes first, then those of its applications.
        QList<QDateTime> openDates;
        std::optional<QDateTime> lastOpened;
        std::optional<QString> lastOpenedName;
        bool closed = true;
    };
    // The old.txt visit is 1 ms before the start, so the bookmark is dropped even though an
    // application date of 2 March lies inside the period. For a.txt the visit loses its digits
    // past the millisecond, 4 March comes from an application, and the application date of 1
    // February is too early. The escape href resolves to a path beside the folder, which a plain
    // prefix match would let in. Of the two bookmarks dated 7 March, the earlier in the list gives
    // the name, with %20 decoded.
    const Case cases[] = {
        {"no bookmarks", {}, {}, {}, {}},
        {"last used before the start",
         bookmark(in + "/old.txt", "2024-02-28T23:59:59.999000Z", "2024-02-28T00:00:00Z", {"2024-03-02T00:00:00Z"}),
         {}, {}, {}},
        {"one opening gives two entries",
         bookmark(in + "/a.txt", "2024-03-05T10:00:00.123456Z", "2024-03-05T10:00:00Z",
                  {"2024-02-01T00:00:00Z", "2024-03-04T09:00:00Z"}),
         {utc("2024-03-05T10:00:00.123Z"), utc("2024-03-04T09:00:00Z")}, utc("2024-03-05T10:00:00.123Z"),
         QStringLiteral("a.txt")},
        {"outside the folder",
         bookmark(in + "2/sibling.txt", "2024-03-05T00:00:00Z", "")
             + bookmark(in + "/sub/../../escape.txt", "2024-03-05T00:00:00Z", "")
             + bookmark(QStringLiteral("https://example.com") + folder + "/web.txt", "2024-03-05T00:00:00Z", ""),
         {}, {}, {}},
        {"the folder itself, dated by its modification when never visited",
         bookmark(in, "", "2024-03-06T00:00:00Z"), {utc("2024-03-06T00:00:00Z")}, utc("2024-03-06T00:00:00Z"),
         QStringLiteral("proj")},
        {"equal latest dates: the first names it",
         bookmark(in + "/early.txt", "2024-03-02T00:00:00Z", "")
             + bookmark(in + "/sub/first%20name.txt", "2024-03-07T00:00:00Z", "")
             + bookmark(in + "/second.txt", "2024-03-07T00:00:00Z", ""),
         {utc("2024-03-02T00:00:00Z"), utc("2024-03-07T00:00:00Z"), utc("2024-03-07T00:00:00Z")},
         utc("2024-03-07T00:00:00Z"), QStringLiteral("first name.txt")},
        {"after the end date still counts",
         bookmark(in + "/future.txt", "2030-01-01T00:00:00Z", ""), {utc("2030-01-01T00:00:00Z")},
         utc("2030-01-01T00:00:00Z"), QStringLiteral("future.txt")},
        {"a list cut short keeps the bookmarks before the cut",
         bookmark(in + "/whole.txt", "2024-03-03T00:00:00Z", "") + "  <bookmark href=\"" + in.toUtf8()
             + "/cut.txt\" visited=\"2024-03-04T00:00:00Z\">\n    <info>",
         {utc("2024-03-03T00:00:00Z")}, utc("2024-03-03T00:00:00Z"), QStringLiteral("whole.txt"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecentFiles recent(c.bookmarks, c.closed);
        const FolderUsage usage(QUrl::fromLocalFile(folder), since, until, QTimeZone::utc());
        EXPECT_EQ(usage.openDates, c.openDates);
        EXPECT_EQ(usage.lastOpened, c.lastOpened);
        EXPECT_EQ(usage.lastOpenedName, c.lastOpenedName);
        // The folder is empty on disk, so openings alone must produce no edits.
        EXPECT_TRUE(usage.editDates.isEmpty());
        EXPECT_EQ(usage.lastChanged, std::nullopt);
    }
}

TEST(FolderUsage, EditsFromAWalkOfTheFolder)
{
    TempTree tree;
    const QString a = tree.file(QStringLiteral("a.txt"), "a");
    const QString c = tree.file(QStringLiteral("sub/c.txt"), "c");
    const QString future = tree.file(QStringLiteral("future.txt"), "f");
    const QString old = tree.file(QStringLiteral("old.txt"), "o");
    const QString hidden = tree.file(QStringLiteral(".hidden.txt"), "h");
    const QString inHidden = tree.file(QStringLiteral(".git/objects.txt"), "g");
    TempTree outside;
    const QString elsewhere = outside.file(QStringLiteral("elsewhere.txt"), "e");
    const QString link = tree.symlink(QStringLiteral("out"), outside.path());
    touch({a}, "2024-03-02 10:00:00 UTC");
    touch({c}, "2024-03-04 12:00:00.25 UTC");
    touch({future}, "2030-01-01 00:00:00 UTC");
    touch({old}, "2024-02-01 00:00:00 UTC");
    // These dates lie inside the period, so only being hidden, or being or lying behind the link,
    // can keep them out of the result.
    touch({hidden, inHidden, elsewhere, link}, "2024-03-05 00:00:00 UTC");

    const FolderUsage usage(QUrl::fromLocalFile(tree.path()), utc("2024-03-01T00:00:00Z"), utc("2024-04-01T00:00:00Z"),
                            QTimeZone::utc());
    EXPECT_EQ(sorted(usage.editDates), (QList<QDateTime>{utc("2024-03-02T10:00:00Z"), utc("2024-03-04T12:00:00.250Z"),
                                                         utc("2030-01-01T00:00:00Z")}));
    EXPECT_EQ(usage.editDates.last(), utc("2024-03-04T12:00:00.250Z")); // a sub-folder comes after its parent's files
    EXPECT_EQ(usage.lastChanged, utc("2030-01-01T00:00:00Z"));

    EXPECT_EQ(FolderUsage(QUrl::fromLocalFile(tree(QStringLiteral("missing"))), utc("2024-03-01T00:00:00Z"),
                          utc("2024-04-01T00:00:00Z")),
              FolderUsage{});
}

TEST(FolderUsage, PastTheCapEachEditedDayIsFilledOnce)
{
    TempTree tree;
    // The folder's own files come first in the walk: exactly the cap of them, one after the end.
    QStringList early;
    for (int i = 0; i < FolderUsage::kMaxResults - 1; ++i)
        early << tree.file(QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0')));
    touch(early, "2024-03-02 12:00:00 UTC");
    touch({tree.file(QStringLiteral("late"))}, "2024-03-20 12:00:00 UTC");
    // Then the sub-folder's, past the cap.
    struct Later {
        const char *name;
        const char *date;
    };
    const Later later[] = {
        {"x1", "2024-03-04 10:00:00 UTC"}, {"x2", "2024-03-04 15:00:00 UTC"}, // one entry for the day
        {"x3", "2024-03-06 08:00:00 UTC"},
        {"x4", "2024-03-02 09:00:00 UTC"}, // its day is listed already
        {"x5", "2024-03-25 10:00:00 UTC"}, // after the end: no day, but the latest edit
        {"x6", "2024-02-20 00:00:00 UTC"}, // before the start
        {"x7", "2024-03-01 02:00:00 UTC"}, // on the first day, before the start
        {"x8", "2024-03-11 18:00:00 UTC"}, // on the day the period ends
    };
    for (const Later &l : later)
        touch({tree.file(QStringLiteral("later/") + QLatin1String(l.name))}, l.date);

    QList<QDateTime> listed(FolderUsage::kMaxResults - 1, utc("2024-03-02T12:00:00Z"));
    listed << utc("2024-03-20T12:00:00Z");

    struct Case {
        const char *name;
        QDateTime since;
        QDateTime until;
        QList<QDateTime> filled;
    };
    // With the start at 06:00 on 1 March and the end at midnight on 11 March, x1 and x2 fill 4
    // March once, x3 fills 6 March, and x8 fills 11 March although its time is after the end. x7
    // is four hours before the start, so 1 March stays out. With the start after the end no day is
    // filled, yet the capped part of the list is the same.
    const Case cases[] = {
        {"days with further edits", utc("2024-03-01T06:00:00Z"), utc("2024-03-11T00:00:00Z"),
         {utc("2024-03-04T00:00:00Z"), utc("2024-03-06T00:00:00Z"), utc("2024-03-11T00:00:00Z")}},
        {"a start after the end", utc("2024-03-02T00:00:00Z"), utc("2024-03-01T00:00:00Z"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FolderUsage usage(QUrl::fromLocalFile(tree.path()), c.since, c.until, QTimeZone::utc());
        // Stops the test on a short list, since first() below needs at least that many elements.
        ASSERT_EQ(usage.editDates.size(), FolderUsage::kMaxResults + c.filled.size());
        EXPECT_EQ(sorted(usage.editDates.first(FolderUsage::kMaxResults)), listed);
        EXPECT_EQ(usage.editDates.mid(FolderUsage::kMaxResults), c.filled);
        // x5 lies past the cap and after the end, and still beats the file of 20 March.
        EXPECT_EQ(usage.lastChanged, utc("2024-03-25T10:00:00Z"));
    }
}
