// The rules of the address bar's segment row: crumbs or scroller, what the scroller shows for
// each kind of location, the chips' texts, and where server chips go.
#include "window/SegmentRow.h"

#include "archives/ArchiveBrowser.h"
#include "model/MobileDeviceService.h"
#include "model/locations/LocationNames.h"
#include "platform/Paths.h"
#include "window/BreadcrumbModel.h"

#include "support/TestSupport.h"
#include "support/WindowStateTest.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class SegmentRowTest : public WindowStateTest
{
protected:
    // The device list is shared by the whole process. Without clearing it, the phones named in one
    // test would still be recognised in the next.
    void TearDown() override
    {
        MobileDeviceService::shared().setDevices({});
        WindowStateTest::TearDown();
    }
};

// A piece as one short text: the chip's text, "›" for a chevron, the badge in brackets, and
// "*" on the last chip.
QString describe(const RowPiece &piece)
{
    // A separator returns before any text, badge or star is looked at, so it reads the same
    // wherever it stands in the row.
    if (piece.kind == RowPiece::Kind::separator)
        return QStringLiteral("›");
    QString text = piece.text;
    if (!piece.badge.isEmpty())
        text += QStringLiteral(" [") + piece.badge + QLatin1Char(']');
    // The star comes after the badge, so a server's root, whose host chip is also the last one,
    // reads "h [FTP]*".
    if (piece.isLast)
        text += QLatin1Char('*');
    return text;
}

// Keeps the order of the row, so comparing two lists checks the texts, the separators and the
// place of the last chip together.
QStringList describe(const QList<RowPiece> &pieces)
{
    QStringList texts;
    for (const RowPiece &piece : pieces)
        texts << describe(piece);
    return texts;
}

// What the bar would hold for a location: its trail and the labels of the trail.
SegmentRow::Input inputFor(const QUrl &url, bool searching = false, bool largeFiles = false)
{
    SegmentRow::Input input;
    input.url = url;
    input.isSearching = searching;
    input.isLargeFiles = largeFiles;
    // The same name for every location, which is why each search title in the table ends in "in
    // c", even on the Recents page.
    input.scopeLabel = QStringLiteral("c");
    // A path inside an archive has a trail of its own, made by ArchiveBrowser; all other locations
    // use the common one.
    input.segments = url.scheme() == u"wrenfold-archive" ? ArchiveBrowser::breadcrumbTrail(url) : breadcrumbTrail(url);
    // One label for each segment at the same index. The index is handed over too, as a label may
    // depend on the segment's place in the trail.
    for (qsizetype i = 0; i < input.segments.size(); ++i)
        input.labels << BreadcrumbModel::segmentLabel(input.segments[i], i);
    return input;
}

// A location whose trail the bar has not read yet.
SegmentRow::Input untraced(const QUrl &url)
{
    // Segments and labels stay empty. For a plain folder the row then has no crumbs to show and
    // gives no pieces at all.
    SegmentRow::Input input;
    input.url = url;
    return input;
}

QUrl page(const char *path)
{
    // Takes a path and not URL text, so names with spaces such as "Free Up Space" can be written
    // as they are.
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

// Takes one location after another through showsCrumbs(), locationContent() and pieces(), which
// must agree on what the bar shows. The archive case follows separately, as it needs the zip
// program.
TEST_F(SegmentRowTest, CrumbsOrScrollerAndTheChipsOfEachLocation)
{
    // The iPhone is connected and the iPad is not. Their identifiers are in upper case here, while
    // QUrl lower-cases the host of a URL, so the lookup has to find 00008030-001A from
    // 00008030-001a.
    MobileDeviceService::shared().setDevices({
        {QStringLiteral("00008030-001A"), QStringLiteral("Ana's iPhone"), true, false, MobileDevice::Class::iPhone},
        {QStringLiteral("00008101-00FF"), QStringLiteral("Ana's iPad"), false, false, MobileDevice::Class::iPad},
    });
    const QString deep = platform::canonicalPath(tree.dir(QStringLiteral("a/b/c")));
    // Stays empty when zip isn't installed, and that is what the end of the test looks at to
    // decide whether to skip.
    QUrl inArchive;
    if (hasProgram(QStringLiteral("zip"))) {
        tree.file(QStringLiteral("staging/inner/note.txt"), "a note");
        const QString archive = platform::canonicalPath(tree.dir(QStringLiteral("z"))) + QStringLiteral("/box.zip");
        // After the script text, the next argument becomes $0 and the two after it $1 and $2.
        // Changing into the staging folder first makes the stored name "inner/note.txt", without
        // the path that leads there. The quotes keep paths with spaces in one piece.
        const ProcessResult zipped = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && zip -qr \"$2\" inner"),
                                                                QStringLiteral("sh"), tree(QStringLiteral("staging")), archive});
        ASSERT_EQ(zipped.exitCode, 0) << zipped.err.constData();
        inArchive = ArchiveBrowser::entryURL(platform::fileUrl(archive), QStringLiteral("inner"));
    }

    using C = LocationContent;
    struct Case {
        const char *name;
        SegmentRow::Input input;
        bool crumbs;
        LocationContent content;
        QStringList texts; // for crumbs, the last ones
    };
    // Searching wins over the kind of page, as the Recents case shows. A device that isn't in the
    // list is treated as a server: it shows its bare identifier and the raw folder name "photos",
    // where a known phone shows its own name and "Photos".
    const Case cases[] = {
        {"a folder", inputFor(platform::fileUrl(deep)), true, C::nothing,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c*")}},
        {"a folder before its trail is read", untraced(platform::fileUrl(deep)), false, C::nothing, {}},
        {"searching a folder", inputFor(platform::fileUrl(deep), true), false, C::search, {QStringLiteral("Search results in c")}},
        {"its Large files", inputFor(platform::fileUrl(deep), true, true), false, C::search, {QStringLiteral("Large files in c")}},
        {"searching the Recents page", inputFor(page("/__wrenfold__/Recents"), true), false, C::search,
         {QStringLiteral("Search results in c")}},
        {"Home", inputFor(page("/__wrenfold__/Home")), false, C::home, {QStringLiteral("Home")}},
        {"Network", inputFor(page("/__wrenfold__/Network")), false, C::network, {QStringLiteral("Network")}},
        {"a computer on the Network page", inputFor(page("/__wrenfold__/Network/ann-pc")), false, C::networkComputer,
         {QStringLiteral("Network"), QStringLiteral("›"), QStringLiteral("ann-pc*")}},
        {"Recents", inputFor(page("/__wrenfold__/Recents")), false, C::recents, {QStringLiteral("Recents")}},
        {"Activity", inputFor(page("/__wrenfold__/Activity")), false, C::activity, {QStringLiteral("Activity")}},
        {"below Activity", inputFor(page("/__wrenfold__/Activity/home/ann")), false, C::activity, {QStringLiteral("Activity")}},
        {"Shared", inputFor(page("/__wrenfold__/Shared")), false, C::shared, {QStringLiteral("Links You Sent")}},
        {"Free Up Space", inputFor(page("/__wrenfold__/Free Up Space")), false, C::freeUpSpace, {QStringLiteral("Free Up Space")}},
        {"Pinned", inputFor(page("/__wrenfold__/Pinned")), false, C::pinned, {QStringLiteral("All Favorites")}},
        {"Tags", inputFor(page("/__wrenfold__/Tags")), false, C::tags, {QStringLiteral("Tags")}},
        {"a tag page", inputFor(page("/__wrenfold__/Tags/Red")), false, C::tag, {QStringLiteral("Red")}},
        {"a tag page in lower case", inputFor(page("/__wrenfold__/Tags/red")), false, C::tag, {QStringLiteral("Red")}},
        {"a tag of one's own", inputFor(page("/__wrenfold__/Tags/Work")), false, C::tag, {QStringLiteral("Work")}},
        {"Mail Attachments", inputFor(page("/__wrenfold__/Mail Attachments")), false, C::mailAttachments,
         {QStringLiteral("Mail Attachments")}},
        {"a page written with a trailing slash", inputFor(page("/__wrenfold__/Recents/")), false, C::recents,
         {QStringLiteral("Recents")}},
        {"a folder that only looks like a page", inputFor(page("/__wrenfold__/Recentsx")), true, C::nothing,
         {QStringLiteral("Recentsx*")}},
        {"a connected phone", inputFor(QUrl(QStringLiteral("wrenfold-device://00008030-001a/photos"))), false, C::phone,
         {QStringLiteral("Ana's iPhone"), QStringLiteral("›"), QStringLiteral("Photos*")}},
        {"an unplugged phone keeps its name", inputFor(QUrl(QStringLiteral("wrenfold-device://00008101-00ff/photos"))), false,
         C::phone, {QStringLiteral("Ana's iPad"), QStringLiteral("›"), QStringLiteral("Photos*")}},
        {"a phone nobody knows", inputFor(QUrl(QStringLiteral("wrenfold-device://00008999-0001/photos"))), false, C::server,
         {QStringLiteral("00008999-0001"), QStringLiteral("›"), QStringLiteral("photos*")}},
        {"a server folder", inputFor(QUrl(QStringLiteral("sftp://ann@h:2222/home/ann/docs"))), false, C::server,
         {QStringLiteral("ann@h [SFTP]"), QStringLiteral("›"), QStringLiteral("home"), QStringLiteral("›"), QStringLiteral("ann"),
          QStringLiteral("›"), QStringLiteral("docs*")}},
        {"a server's root", inputFor(QUrl(QStringLiteral("ftp://h"))), false, C::server, {QStringLiteral("h [FTP]*")}},
        {"a secure FTP server", inputFor(QUrl(QStringLiteral("ftps://h/in"))), false, C::server,
         {QStringLiteral("h [FTPS]"), QStringLiteral("›"), QStringLiteral("in*")}},
        {"an IPv6 host", inputFor(QUrl(QStringLiteral("sftp://[fe80::1]:22/srv"))), false, C::server,
         {QStringLiteral("[fe80::1] [SFTP]"), QStringLiteral("›"), QStringLiteral("srv*")}},
        {"a scheme the app does not serve", inputFor(QUrl(QStringLiteral("gopher://h/x"))), false, C::nothing, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentRow::showsCrumbs(c.input), c.crumbs);
        // The content says what the scroller shows, so it is compared only where the scroller is
        // used.
        if (!c.crumbs) {
            EXPECT_EQ(SegmentRow::locationContent(c.input.url, c.input.isSearching), c.content);
        }
        const QStringList texts = describe(SegmentRow::pieces(c.input));
        if (c.crumbs) {
            // Crumbs have exactly one piece for each segment and no separators, unlike the
            // scroller, where a chevron piece stands between two chips.
            EXPECT_EQ(texts.size(), c.input.segments.size());
            // Only the end of the row is compared, because the temporary folder sits at a depth
            // that differs between machines. For three expected texts, mid() starts three before
            // the end: a, b, c*.
            EXPECT_EQ(texts.mid(texts.size() - c.texts.size()), c.texts) << texts.join(u'|').toStdString();
        } else {
            EXPECT_EQ(texts, c.texts) << texts.join(u'|').toStdString();
        }
    }

    // Comes after the loop, so the whole table has been checked by the time the test is reported
    // as skipped.
    if (inArchive.isEmpty()) {
        GTEST_SKIP() << "zip is not installed: the archive entry is left out";
    }
    const SegmentRow::Input archive = inputFor(inArchive);
    EXPECT_TRUE(SegmentRow::usesTrailingCrumbs(inArchive, false));
    EXPECT_FALSE(SegmentRow::usesTrailingCrumbs(inArchive, true)) << "a search in an archive shows its title";
    // With one piece for each segment, starting at the segment count minus three leaves the
    // archive's folder, the archive itself and the entry inside it.
    EXPECT_EQ(describe(SegmentRow::pieces(archive)).mid(archive.segments.size() - 3),
              (QStringList{QStringLiteral("z"), QStringLiteral("box.zip"), QStringLiteral("inner*")}));
}

TEST_F(SegmentRowTest, PiecesOfPhonesServersAndSearches)
{
    MobileDeviceService::shared().setDevices(
        {{QStringLiteral("00008101-00FF"), QStringLiteral("Ana's iPad"), true, false, MobileDevice::Class::iPad}});
    // The location is one level below the photos folder, yet there are still three pieces: the
    // device, a chevron and Photos. The year doesn't get a chip.
    const QList<RowPiece> phone = SegmentRow::pieces(inputFor(QUrl(QStringLiteral("wrenfold-device://00008101-00ff/photos/2024"))));
    ASSERT_EQ(phone.size(), 3);
    EXPECT_EQ(phone[0].kind, RowPiece::Kind::deviceChip);
    EXPECT_EQ(phone[0].symbol, QStringLiteral("ipad"));
    EXPECT_EQ(phone[1].symbol, QStringLiteral("chevron.compact.right"));
    EXPECT_EQ(phone[2].kind, RowPiece::Kind::nameChip);
    // The expected URL is written with 00FF and the location above with 00ff; they compare equal
    // because QUrl lower-cases host names.
    for (const RowPiece &chip : {phone[0], phone[2]})
        EXPECT_EQ(chip.url, QUrl(QStringLiteral("wrenfold-device://00008101-00FF/photos"))) << "both go to the camera roll";

    // Unplugged, the device keeps its name in the address bar, never its identifier.
    MobileDeviceService::shared().setDevices(
        {{QStringLiteral("00008101-00FF"), QStringLiteral("Ana's iPad"), false, false, MobileDevice::Class::iPad}});
    const QList<RowPiece> away = SegmentRow::pieces(inputFor(QUrl(QStringLiteral("wrenfold-device://00008101-00ff/photos"))));
    ASSERT_EQ(away.size(), 3);
    EXPECT_EQ(away[0].kind, RowPiece::Kind::deviceChip);
    EXPECT_EQ(away[0].text, QStringLiteral("Ana's iPad"));

    const QList<RowPiece> server = SegmentRow::pieces(inputFor(QUrl(QStringLiteral("sftp://ann:secret@h:2222/home/ann"))));
    // Host, chevron, home, chevron, ann: the chips are at the even indexes, which is why 2 and 4
    // are read below. The count is asserted first, as an index past the end of a QList is not
    // allowed.
    ASSERT_EQ(server.size(), 5);
    EXPECT_EQ(server[0].kind, RowPiece::Kind::hostChip);
    EXPECT_EQ(server[0].symbol, QStringLiteral("network"));
    // Each folder chip leads to the path up to its own name. The user and the port stay in the
    // URL, as the connection depends on them; the password is dropped.
    EXPECT_EQ(server[2].url, QUrl(QStringLiteral("sftp://ann@h:2222/home")));
    EXPECT_EQ(server[4].url, QUrl(QStringLiteral("sftp://ann@h:2222/home/ann")));
    for (const RowPiece &piece : server)
        EXPECT_FALSE(piece.url.toString().contains(QStringLiteral("secret")));

    const QList<RowPiece> computer = SegmentRow::pieces(inputFor(page("/__wrenfold__/Network/ann-pc")));
    ASSERT_EQ(computer.size(), 3);
    EXPECT_EQ(computer[0].kind, RowPiece::Kind::networkButton);
    // The first chip leads back to the Network page, while the computer's own name is a label that
    // can't be clicked.
    EXPECT_EQ(computer[0].url, virtualPageURL(QLatin1StringView("Network")));
    EXPECT_EQ(computer[1].symbol, QStringLiteral("chevron.right"));
    EXPECT_EQ(computer[2].kind, RowPiece::Kind::plainName);
    EXPECT_FALSE(computer[2].isClickable());

    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("f")));
    // Both rows are titles of a search in the same folder; the Large files flag alone changes the
    // symbol.
    EXPECT_EQ(SegmentRow::pieces(inputFor(platform::fileUrl(folder), true))[0].symbol, QStringLiteral("magnifyingglass"));
    EXPECT_EQ(SegmentRow::pieces(inputFor(platform::fileUrl(folder), true, true))[0].symbol, QStringLiteral("chart.bar.fill"));
    EXPECT_FALSE(SegmentRow::pieces(inputFor(page("/__wrenfold__/Activity")))[0].isClickable()) << "page chips only label";
}

TEST(SegmentRowRules, ServerChipURLsNeverCarryThePassword)
{
    const QUrl url(QStringLiteral("sftp://ann:secret@h:2222/home/ann/docs?x=1#y"));
    // The index is the depth: 0 is the server's root and each step adds one folder name, up to
    // docs at 3. The query and the fragment of the original URL appear in none of them.
    const QStringList expected{QStringLiteral("sftp://ann@h:2222/"), QStringLiteral("sftp://ann@h:2222/home"),
                               QStringLiteral("sftp://ann@h:2222/home/ann"), QStringLiteral("sftp://ann@h:2222/home/ann/docs")};
    for (int depth = 0; depth < expected.size(); ++depth) {
        const QUrl chip = SegmentRow::serverChipURL(url, depth);
        // toString() would include a password if the URL still had one, so this comparison catches
        // it as well as the check below.
        EXPECT_EQ(chip.toString(), expected[depth]) << depth;
        EXPECT_TRUE(chip.password().isEmpty()) << depth;
    }
    // The path has three names, so depth 9 gives the same URL as depth 3 instead of an empty or
    // broken one.
    EXPECT_EQ(SegmentRow::serverChipURL(url, 9).toString(), expected.last()) << "a depth past the path stops at its end";
    // A name with a space is one folder, and an IPv6 host keeps its brackets in the new URL.
    EXPECT_EQ(SegmentRow::serverChipURL(QUrl(QStringLiteral("sftp://[::1]/a b")), 1), QUrl(QStringLiteral("sftp://[::1]/a b")));

    // No chip URL without a host: the chip stays where the pane is.
    const QUrl hostless(QStringLiteral("sftp:/srv/x"));
    EXPECT_EQ(SegmentRow::serverChipURL(hostless, 1), hostless);
}

TEST(SegmentRowRules, BadgesAndHostLabels)
{
    // QUrl lower-cases schemes, so FTPS in capitals is recognised too. The device scheme and an
    // unknown one give an empty badge, and the row then shows the host without one.
    const std::pair<const char *, const char *> badges[] = {
        {"smb://h/s", "SMB"},   {"webdav://h/", "WEBDAV"}, {"davs://h/", "WEBDAV (HTTPS)"}, {"sftp://h/", "SFTP"},
        {"ftp://h/", "FTP"},    {"FTPS://h/", "FTPS"},     {"wrenfold-device://x/", ""},    {"gopher://h/", ""},
    };
    for (const auto &[url, badge] : badges)
        EXPECT_EQ(SegmentRow::schemeBadge(QUrl(QString::fromUtf8(url))), QString::fromUtf8(badge)) << url;

    // A label keeps the user but leaves out the port. QUrl::host() returns an IPv6 address without
    // its brackets, so the label has to put them back, as the third check expects.
    EXPECT_EQ(SegmentRow::hostLabel(QUrl(QStringLiteral("sftp://ann@h/x"))), QStringLiteral("ann@h"));
    EXPECT_EQ(SegmentRow::hostLabel(QUrl(QStringLiteral("sftp://h:22/x"))), QStringLiteral("h"));
    EXPECT_EQ(SegmentRow::hostLabel(QUrl(QStringLiteral("sftp://ann@[2001:db8::1]:22/x"))), QStringLiteral("ann@[2001:db8::1]"));
    EXPECT_EQ(SegmentRow::hostLabel(QUrl(QStringLiteral("sftp:/x"))), QString());
    // The empty parts from doubled and trailing slashes are skipped, so "//a///b/" has two names.
    // Otherwise the row would show chips without text, and the depths of the chips would no longer
    // match the folders.
    EXPECT_EQ(SegmentRow::serverFolderNames(QUrl(QStringLiteral("sftp://h//a///b/"))), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

} // namespace
} // namespace wf::test
