// The rows of the Activity list: assistant steps folded into sessions, the facts beside an
// entry, an entry's colour, folders and size, and the small icons and texts of rows and tables.

#include "ActivityTextSupport.h"

#include "activity/ActivityRowItem.h"
#include "activity/ActivityRowValues.h"
#include "model/icons/FileIcons.h"
#include "platform/ByteCountFormatter.h"
#include "ui/ControlColors.h"
#include "ui/SystemColorsExtra.h"
#include "ui/ThemeService.h"

using namespace wf;
using namespace wf::test;

namespace {

// Dates are built in this zone and rows() is told the same one, so day boundaries in these tests
// do not move with the time zone of the machine that runs them.
const QTimeZone kZone("Europe/Berlin");

/// An entry of the list at `id`, made `minutes` after 12:00 on 12 March 2026 in kZone.
ActivityEntry step(qint64 id, double minutes, ActivityActor actor = ActivityActor::claude(QStringLiteral("s1")),
                   std::optional<qint64> undoes = std::nullopt)
{
    // Every step moves the same file, so the folding cases can differ only in id, actor, date and
    // what they undo.
    ActivityEntry entry = entryOf(ActivityKind::move, {fileItem(QStringLiteral("/a/x"), QStringLiteral("/b/x"))});
    entry.id = id;
    entry.actor = std::move(actor);
    entry.undoes = undoes;
    // Fractions of a minute are kept to the millisecond: 899.0 / 60 minutes gives about 899'000
    // ms. The cast cuts off rather than rounds, which could cost a millisecond but never lift that
    // case to 900 s.
    entry.date = QDateTime(QDate(2026, 3, 12), QTime(12, 0), kZone).addMSecs(qint64(minutes * 60'000));
    return entry;
}

/// The rows as "e<id>" and "s<id>,<id>…".
QStringList shapes(const QList<ActivityRowItem> &rows)
{
    QStringList out;
    for (const ActivityRowItem &row : rows) {
        QStringList ids;
        // A plain row also answers entries(), with its one entry, so both kinds are written by the
        // same loop.
        for (const ActivityEntry &entry : row.entries())
            ids.append(QString::number(entry.id));
        // The letter tells a session from a plain entry even when the ids agree: a run of steps 2
        // and 1 gives "s2,1", while a step left on its own gives "e2".
        out.append((row.isSession() ? u's' : u'e') + ids.join(u','));
    }
    return out;
}

TEST(ActivityRowItems, TheFoldOfAssistantSteps)
{
    const ActivityActor you = ActivityActor::user();
    // This assistant has no session id, unlike the default actor of step(), which belongs to
    // session "s1".
    const ActivityActor noSession = ActivityActor::claude();
    // The two entries are 60 s apart and share a session, so nothing but the change of day in
    // kZone can keep them in separate rows.
    ActivityEntry beforeMidnight = step(2, 0);
    beforeMidnight.date = QDateTime(QDate(2026, 3, 11), QTime(23, 59, 30), kZone);
    ActivityEntry afterMidnight = step(3, 0);
    afterMidnight.date = QDateTime(QDate(2026, 3, 12), QTime(0, 0, 30), kZone);
    struct Case {
        const char *name;
        QList<ActivityEntry> entries; // newest first
        QStringList rows;
    };
    // The gap is measured between neighbours, not over the whole run: steps at 0, 10 and 20
    // minutes form one session although the ends are 1200 s apart. The limit itself is excluded,
    // so 899 s folds and 900 s does not. A run needs two steps to become a session. An assistant's
    // undo stands alone and also cuts the run, which is why step 4 above it stays a plain entry.
    const QList<Case> cases{
        {"nothing", {}, {}},
        {"no assistant at all", {step(3, 2, you), step(2, 1, you), step(1, 0, you)}, {"e3", "e2", "e1"}},
        {"899 s apart", {step(2, 899.0 / 60), step(1, 0)}, {"s2,1"}},
        {"900 s apart", {step(2, 15), step(1, 0)}, {"e2", "e1"}},
        {"three steps 10 min apart", {step(3, 20), step(2, 10), step(1, 0)}, {"s3,2,1"}},
        {"midnight between", {afterMidnight, beforeMidnight}, {"e3", "e2"}},
        {"a lone step between the person's actions", {step(3, 2, you), step(2, 1), step(1, 0, you)}, {"e3", "e2", "e1"}},
        {"the person between two steps", {step(3, 2), step(2, 1, you), step(1, 0)}, {"e3", "e2", "e1"}},
        {"the person between four steps", {step(5, 4), step(4, 3), step(3, 2, you), step(2, 1), step(1, 0)}, {"s5,4", "e3", "s2,1"}},
        {"an undo by the assistant ends the run", {step(4, 3), step(3, 2, ActivityActor::claude(QStringLiteral("s1")), 9), step(2, 1), step(1, 0)},
         {"e4", "e3", "s2,1"}},
        {"two steps without a session", {step(2, 1, noSession), step(1, 0, noSession)}, {"s2,1"}},
        {"one with a session and one without", {step(2, 1), step(1, 0, noSession)}, {"e2", "e1"}},
        {"two sessions", {step(2, 1, ActivityActor::claude(QStringLiteral("s2"))), step(1, 0)}, {"e2", "e1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapes(ActivityRowItem::rows(c.entries, kZone)), c.rows);
    }
}

TEST(ActivityRowItems, IdsNeverMeet)
{
    // Steps 30 and 20 are a minute apart and fold, while the person's entry 10 does not join them:
    // three entries, two rows.
    const QList<ActivityRowItem> rows = ActivityRowItem::rows({step(30, 2), step(20, 1), step(10, 0, ActivityActor::user())}, kZone);
    // The subscripts below need both rows to exist, so a wrong count has to stop the test here.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id(), -30) << "a session is its newest step, negated";
    EXPECT_EQ(rows[1].id(), 10);
    // A session without steps has no newest entry to take an id from and answers 0.
    EXPECT_EQ(ActivityRowItem::session({}).id(), 0);
    EXPECT_EQ((ActivityRowFacts{}), (ActivityRowFacts{std::nullopt, false, false, std::nullopt}));
    ActivityRowFacts moved;
    moved.availability = ActivityAvailability::moved;
    // A difference in availability alone must make two sets of facts unequal.
    EXPECT_NE(moved, ActivityRowFacts{});
}

// Adds nothing to the locale fixture; the separate type gives these tests a suite of their own,
// which is instantiated at the end of the file.
class ActivityRowValuesTest : public ActivityLocaleTest
{
};

TEST_P(ActivityRowValuesTest, TintsByKind)
{
    // The expected colours are looked up in the scheme in force, so the test holds in a light and
    // a dark one.
    const ColorScheme scheme = ControlColors::scheme();
    const QColor teal = SystemColors::teal.in(scheme);
    const QColor blue = SystemColors::blue.in(scheme);
    const QColor green = SystemColors::green.in(scheme);
    const QColor pink = SystemColors::pink.in(scheme);
    const QColor neutral = ControlColors::secondary();
    const QList<ActivityItem> twoFolders{fileItem(QStringLiteral("/a/x"), QStringLiteral("/b/x")), fileItem(QStringLiteral("/a/y"), QStringLiteral("/c/y"))};
    const QList<ActivityItem> oneFolder{fileItem(QStringLiteral("/a/x"), QStringLiteral("/b/x"))};
    ActivityEntry undo = entryOf(ActivityKind::move, oneFolder);
    // The entry is still a move into one folder, which would be blue; being an undo has to win
    // over its kind.
    undo.undoes = 3;
    struct Case {
        const char *name;
        ActivityEntry entry;
        QColor tint;
    };
    // The number of destination folders matters for a move: /b and /c give teal, /b alone gives
    // blue. The copy also goes to two folders and stays green.
    const QList<Case> cases{
        {"a move into two folders", entryOf(ActivityKind::move, twoFolders), teal},
        {"a move into one", entryOf(ActivityKind::move, oneFolder), blue},
        {"a new folder", entryOf(ActivityKind::newFolder, oneFolder), blue},
        {"a copy", entryOf(ActivityKind::copy, twoFolders), green},
        {"a device import", entryOf(ActivityKind::deviceImport, oneFolder), green},
        {"a rename", entryOf(ActivityKind::rename, oneFolder), pink},
        {"an undo", undo, neutral},
        {"a put back", entryOf(ActivityKind::putBack, oneFolder), neutral},
        {"a new file", entryOf(ActivityKind::newFile, oneFolder), neutral},
        {"a trash", entryOf(ActivityKind::trash, oneFolder), neutral},
        {"a share link", entryOf(ActivityKind::shareLink, oneFolder), neutral},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.entry.tint(), c.tint);
    }
}

TEST_P(ActivityRowValuesTest, FoldersAndSizes)
{
    // Builds an item that keeps its name on the way: the destination "/t/a" gets the source
    // "/src/a".
    const auto sized = [](const QString &to, qint64 size) {
        ActivityItem item = fileItem(QStringLiteral("/src/") + platform::lastPathComponent(to), to);
        item.size = size;
        return item;
    };
    // Desktop and Documents differ, so there is no one folder to name; the next check shares
    // Desktop and gets it.
    EXPECT_EQ(entryOf(ActivityKind::move, {fileItem(QStringLiteral("/Users/a/Desktop/x"), QStringLiteral("/t/x")),
                                           fileItem(QStringLiteral("/Users/a/Documents/y"), QStringLiteral("/t/y"))}).sourceFolder(),
              std::nullopt);
    EXPECT_EQ(entryOf(ActivityKind::move, {fileItem(QStringLiteral("/Users/a/Desktop/x"), QStringLiteral("/t/x")),
                                           fileItem(QStringLiteral("/Users/a/Desktop/y"), QStringLiteral("/t/y"))}).sourceFolder(),
              QStringLiteral("/Users/a/Desktop"));
    EXPECT_EQ(entryOf(ActivityKind::move, {fileItem(QStringLiteral("/x"), QStringLiteral("/t/x"))}).sourceFolder(), std::nullopt)
        << "items straight under the root have no source folder";
    EXPECT_EQ(entryOf(ActivityKind::move, {fileItem(QStringLiteral("sftp://h/a/x"), QStringLiteral("/t/x"))}).sourceFolder(), std::nullopt);

    // The recorded place wins over the item's destination, which lies in /t.
    EXPECT_EQ(entryOf(ActivityKind::move, {fileItem({}, QStringLiteral("/t/x"))}, QStringLiteral("/Users/a/Documents")).placeFolder(),
              QStringLiteral("/Users/a/Documents"));
    EXPECT_EQ(entryOf(ActivityKind::upload, {fileItem({}, QStringLiteral("/t/x"))}, QStringLiteral("sftp://h/")).placeFolder(),
              QStringLiteral("/t")) << "a server's place falls back to the destinations";
    // Without a place, the common parent of the destinations is used. Here the root is a valid
    // answer, although sourceFolder() gives none for items directly under it.
    EXPECT_EQ(entryOf(ActivityKind::move, {fileItem({}, QStringLiteral("/x"))}).placeFolder(), QStringLiteral("/"));
    EXPECT_EQ(entryOf(ActivityKind::move, {fileItem({}, QStringLiteral("/a/x")), fileItem({}, QStringLiteral("/b/x"))}).placeFolder(),
              std::nullopt);

    // 3000 + 1096 = 4096, and the entry's own byte count is still unset, so sizeText() falls back
    // to this sum.
    ActivityEntry copy = entryOf(ActivityKind::copy, {sized(QStringLiteral("/t/a"), 3000), sized(QStringLiteral("/t/b"), 1096)});
    EXPECT_EQ(copy.totalItemSize(), 4096);
    EXPECT_EQ(copy.sizeText(), platform::formattedByteCount(4096)) << "no bytes: the items' sizes";
    copy.bytes = 4096;
    EXPECT_EQ(copy.sizeText(), std::nullopt) << "its summary names the size already";
    ActivityEntry move = entryOf(ActivityKind::move, {sized(QStringLiteral("/t/a"), 3000)});
    // A recorded count of zero is not the same as none: it yields no text, and the item's 3000
    // bytes do not step in for it.
    move.bytes = 0;
    EXPECT_EQ(move.sizeText(), std::nullopt);
    move.bytes = 12'000'000;
    EXPECT_EQ(move.sizeText(), platform::formattedByteCount(12'000'000));
    // An item of unknown size gives no total at all instead of a total of 0.
    EXPECT_EQ(entryOf(ActivityKind::move, {fileItem({}, QStringLiteral("/t/a"))}).totalItemSize(), std::nullopt);
}

TEST_P(ActivityRowValuesTest, IconsOfPlacesAndItems)
{
    const IconImage folder = ThemeService::tintedFolderIcon();
    const std::optional<IconImage> drive = IconImage::fromTheme(QStringLiteral("drive-removable-media"));
    // The optional is dereferenced in the next check, so a missing theme icon must end the test
    // first.
    ASSERT_TRUE(drive) << "the icon themes are installed";
    // The volume's own folder gets the drive icon; one level deeper is an ordinary folder again.
    EXPECT_EQ(activityPlaceIcon(QStringLiteral("/media/ann/Backup")), *drive);
    EXPECT_EQ(activityPlaceIcon(QStringLiteral("/media/ann/Backup/Photos")), folder);
    EXPECT_EQ(activityPlaceIcon(QStringLiteral("/")), folder);
    EXPECT_EQ(activityPlaceIcon(home("Documents")), folder);

    // With the folder flag unknown, the name decides: no extension reads as a folder, ".pdf" as a
    // file. A known flag overrides the name both ways, as "Archive" with false and "Photos.d" with
    // true show.
    EXPECT_EQ(activityItemIcon(QStringLiteral("Archive"), std::nullopt), FileIcons::icon(std::nullopt, true));
    EXPECT_EQ(activityItemIcon(QStringLiteral("Archive"), false), FileIcons::icon(std::nullopt, false));
    EXPECT_EQ(activityItemIcon(QStringLiteral("Photos.d"), true), FileIcons::icon(std::nullopt, true));
    const IconImage pdf = activityItemIcon(QStringLiteral("report.pdf"), std::nullopt);
    EXPECT_EQ(pdf, FileIcons::icon(QStringLiteral("application/pdf"), false));
    // If both lookups fell back to the generic file icon, the equality above would hold without
    // proving anything.
    EXPECT_NE(pdf, FileIcons::icon(std::nullopt, false)) << "the PDF type has an icon of its own";
}

TEST_P(ActivityRowValuesTest, ChangeValuesAndTheTimeColumn)
{
    struct Case {
        const char *name;
        std::optional<QString> value;
        ActivityKind kind;
        QString expected;
    };
    // A missing value and an empty one are different: nullopt gives the dash, while a present but
    // empty tag list gives "No tags". Tags are stored one per line and joined with ", ". For a
    // lock, any value other than "locked" reads as unlocked.
    const QList<Case> cases{
        {"no value", std::nullopt, ActivityKind::tags, QStringLiteral("—")},
        {"locked", QStringLiteral("locked"), ActivityKind::lock, QStringLiteral("Locked")},
        {"unlocked", QStringLiteral("unlocked"), ActivityKind::lock, QStringLiteral("Unlocked")},
        {"anything else of a lock", QStringLiteral("odd"), ActivityKind::lock, QStringLiteral("Unlocked")},
        {"two tags", QStringLiteral("Red\nWork"), ActivityKind::tags, QStringLiteral("Red, Work")},
        {"no tags", QString(), ActivityKind::tags, QStringLiteral("No tags")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(activityChangeValueText(c.value, c.kind), c.expected);
    }
    // The width follows the locale the test runs under: 38 in German, 58 in every other one.
    EXPECT_EQ(activityTimeColumnWidth(), GetParam() == QLocale::German ? 38 : 58);
}

// TEST_P bodies do not run until their fixture is instantiated with parameters, so a new fixture
// in this file needs a line like this too.
WF_ACTIVITY_LOCALES(ActivityRowValuesTest);

} // namespace
