// The files of an unfolded row: the header, each file's detail and outcome, the fold at five
// and fifty, and the icon warm-up of a page.

#include "ActivityTextSupport.h"

#include "activity/ActivityEntryTexts.h"
#include "activity/ActivityFileLines.h"
#include "activity/ActivityRowValues.h"
#include "activity/widgets/ActivityDetailViews.h"
#include "platform/ByteCountFormatter.h"

#include <QtCore/QDir>
#include <QtWidgets/QPushButton>

using namespace wf;
using namespace wf::test;

namespace {

// Item i goes from f<i>.pdf to f<i>.pdf, so a test can address a file by the number in its name:
// copies(4)[3] is f3.pdf. With the default folders, the files share one source and one target.
QList<ActivityItem> copies(int count, const QString &from = QStringLiteral("/srv/orig"), const QString &to = QStringLiteral("/srv/Invoices"))
{
    QList<ActivityItem> items;
    for (int i = 0; i < count; ++i)
        items.append(fileItem(from + QStringLiteral("/f%1.pdf").arg(i), to + QStringLiteral("/f%1.pdf").arg(i)));
    return items;
}

// Puts "-" where there is no detail, so a missing detail and an expected text go through the same
// string comparison. The index must lie within the entry's items, because at() does not accept one
// outside them.
QString detail(const ActivityEntry &entry, qsizetype index, const std::optional<QUrl> &now = std::nullopt)
{
    const std::optional<ActivityFileDetail> found = activityFileDetail(entry, entry.items.at(index), now);
    return found ? found->text() : QStringLiteral("-");
}

// Like detail(), with "-" for no status. The outcomes flag picks between the two ways a failure is
// told, which the outcome test sets side by side on the same entry.
QString status(const ActivityEntry &entry, qsizetype index, bool outcomes)
{
    const std::optional<ActivityFileStatus> found = activityFileStatus(entry, entry.items.at(index), outcomes);
    return found ? found->text : QStringLiteral("-");
}

// Writes a picture for viewing and asserts nothing. The height comes from sizeHint(), so call this
// after the table has reached the state to be shown. The file name has no test parameter in it, so
// a later run with the same name overwrites the picture.
void grabbed(ActivityFilesTable &table, const QString &name)
{
    table.resize(700, table.sizeHint().height());
    table.show();
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/activity");
    QDir().mkpath(folder);
    table.grab().save(folder + QStringLiteral("/files-") + name + QStringLiteral(".png"));
}

class ActivityFilesTableTest : public ActivityLocaleTest
{
};

// Checks both sides of the first limit: five files need no footer, six get the button text. Sixty
// files then cross the second limit.
TEST_P(ActivityFilesTableTest, TheFoldAtFiveAndFifty)
{
    ActivityFilesTable five(entryOf(ActivityKind::copy, copies(5), QStringLiteral("/srv/Invoices")), std::nullopt, false);
    EXPECT_EQ(five.lineTexts().size(), 5);
    EXPECT_EQ(five.footerText(), QString());
    ActivityFilesTable six(entryOf(ActivityKind::copy, copies(6), QStringLiteral("/srv/Invoices")), std::nullopt, false);
    EXPECT_EQ(six.footerText(), QStringLiteral("Show all 6 files"));
    grabbed(six, QStringLiteral("six"));
    ActivityFilesTable sixty(entryOf(ActivityKind::copy, copies(60), QStringLiteral("/srv/Invoices")), std::nullopt, false);
    sixty.show();
    // The button is looked up by its object name, so renaming it in the widget means changing this
    // line too.
    sixty.findChild<QPushButton *>(QStringLiteral("activity.showAll"))->click();
    EXPECT_TRUE(sixty.showsAll());
    // Unfolding still stops at fifty lines although showsAll() is true. The footer counts the
    // rest: 60 - 50 = 10.
    EXPECT_EQ(sixty.lineTexts().size(), 50);
    EXPECT_EQ(sixty.footerText(), QStringLiteral("10 more"));
    grabbed(sixty, QStringLiteral("sixty"));
}

TEST_P(ActivityFilesTableTest, DetailsAndOutcomes)
{
    const QString desktop = home("Desktop");
    ActivityEntry rename = entryOf(ActivityKind::rename, {fileItem(desktop + QStringLiteral("/old.txt"), desktop + QStringLiteral("/new.txt"))});
    ActivityItem tag = fileItem({}, desktop + QStringLiteral("/t.txt"));
    // The tag lists hold one tag per line; the detail joins them with commas, so "Red\nWork" reads
    // "Red, Work".
    tag.before = QStringLiteral("Red\nWork");
    tag.after = QStringLiteral("Red");
    const ActivityEntry tags = entryOf(ActivityKind::tags, {tag});
    const ActivityEntry single = entryOf(ActivityKind::copy, {fileItem(QStringLiteral("/srv/orig/a.pdf"), desktop + QStringLiteral("/a.pdf"))}, desktop);
    QList<ActivityItem> moved = copies(4, QStringLiteral("/srv/orig"), home("Invoices"));
    // Only f3 leaves the entry's target folder, so it alone should get a "to" detail while its
    // three neighbours stay silent.
    moved[3].to = home("Elsewhere/f3.pdf");
    const ActivityEntry spread = entryOf(ActivityKind::move, moved, home("Invoices"));
    QList<ActivityItem> trashed = copies(2);
    // This file also lies outside the entry's target, but a place in the Trash must not be
    // reported as "to files".
    trashed[1].to = home(".local/share/Trash/files/f1.pdf");
    const ActivityEntry intoTrash = entryOf(ActivityKind::move, trashed, QStringLiteral("/srv/Invoices"));
    ActivityEntry pasted = single;
    pasted.sourceApp = QStringLiteral("Writer");
    // The source folder is the root, which has no last path component to put after "from".
    const ActivityEntry fromRoot = entryOf(ActivityKind::move, {fileItem(QStringLiteral("/a.pdf"), desktop + QStringLiteral("/a.pdf"))}, desktop);
    struct Case {
        const char *name;
        ActivityEntry entry;
        qsizetype index;
        // Where the file is now, if known. It matters when its name differs from the recorded one:
        // b.pdf against a.pdf gives "now", while an unchanged a.pdf falls back to the source
        // folder.
        std::optional<QUrl> now;
        QString detail;
    };
    // The expected texts include U+2068 and U+2069, the invisible marks that isolate a file name's
    // writing direction from the sentence around it. Dropping them makes the comparison fail
    // though both texts look the same.
    const QList<Case> cases{
        {"a rename names the old name", rename, 0, std::nullopt, QStringLiteral("was “\u2068old.txt\u2069”")},
        {"tags before and after", tags, 0, std::nullopt, QStringLiteral("Red, Work \u2192 Red")},
        {"a single copy renamed since", single, 0, platform::fileUrl(desktop + QStringLiteral("/b.pdf")), QStringLiteral("now “\u2068b.pdf\u2069”")},
        {"a single copy under its own name", single, 0, platform::fileUrl(desktop + QStringLiteral("/a.pdf")), QStringLiteral("from orig")},
        {"the file that went elsewhere", spread, 3, std::nullopt, QStringLiteral("to Elsewhere")},
        {"the files that went with the others", spread, 0, std::nullopt, QStringLiteral("-")},
        {"a file that went to the Trash", intoTrash, 1, std::nullopt, QStringLiteral("-")},
        {"a paste from another application", pasted, 0, std::nullopt, QStringLiteral("-")},
        {"a single move from the root", fromRoot, 0, std::nullopt, QStringLiteral("-")},
    };
    for (const Case &c : cases) {
        // Adds the case's name to a failure message, since all cases fail at the same line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail(c.entry, c.index, c.now), c.detail);
    }
    // The source application takes the place of the source folder: the same copy without sourceApp
    // gives the detail "from orig".
    EXPECT_EQ(activityFilesHeader(pasted)->text(), QStringLiteral("From Writer"));
    EXPECT_EQ(activityFilesHeader(spread)->text(), QStringLiteral("From orig"));
    EXPECT_FALSE(activityFilesHeader(rename));
    ActivityFilesTable spreadTable(spread, std::nullopt, false);
    EXPECT_EQ(spreadTable.headerText(), QStringLiteral("From orig"));
    grabbed(spreadTable, QStringLiteral("spread"));
}

TEST_P(ActivityFilesTableTest, OutcomesInNeedsAttention)
{
    QList<ActivityItem> items = copies(5);
    // Two files fail for the same reason, two succeed without a size and the last has a size, so
    // one entry covers the plain outcomes.
    items[0].failed = QStringLiteral("No space");
    items[1].failed = QStringLiteral("No space");
    items[4].size = 4096;
    const ActivityEntry shared = entryOf(ActivityKind::copy, items, QStringLiteral("/srv/Invoices"));
    EXPECT_EQ(status(shared, 0, true), QStringLiteral("Not copied")) << "the shared reason is told elsewhere";
    EXPECT_EQ(status(shared, 2, true), QStringLiteral("Done"));
    EXPECT_EQ(status(shared, 0, false), QStringLiteral("No space"));
    // The expected text comes from the formatter itself, so this checks that the size is shown,
    // not how it is written.
    EXPECT_EQ(status(shared, 4, false), platform::formattedByteCount(4096));
    QList<ActivityItem> two = items;
    // Now the reasons differ, so with outcomes on each line has to give its own instead of the
    // general "Not copied".
    two[1].failed = QStringLiteral("Permission denied");
    two[3].failed = QStringLiteral("Cancelled");
    two[3].cancelled = true;
    const ActivityEntry reasons = entryOf(ActivityKind::copy, two, QStringLiteral("/srv/Invoices"));
    EXPECT_EQ(status(reasons, 0, true), QStringLiteral("No space"));
    EXPECT_EQ(status(reasons, 1, true), QStringLiteral("Permission denied"));
    EXPECT_EQ(status(reasons, 3, true), QStringLiteral("Cancelled"));
    // Left out because the app ended: the line gives the entry's reason, not "Cancelled".
    QList<ActivityItem> crashed = copies(3);
    crashed[2].cancelled = true;
    crashed[2].failed = activityCutShortText();
    EXPECT_EQ(status(entryOf(ActivityKind::copy, crashed, QStringLiteral("/srv/Invoices")), 2, true), activityCutShortText());
    QList<ActivityItem> trashed = copies(2);
    // Cancelled with no reason recorded: the status falls back to the cut-short text. In the entry
    // above, a cancelled file with its own text kept "Cancelled".
    trashed[1].cancelled = true;
    EXPECT_EQ(status(entryOf(ActivityKind::trash, trashed), 1, true), activityCutShortText());
    EXPECT_EQ(activityFailedFileLabel(ActivityKind::move), QStringLiteral("Not moved"));
    EXPECT_EQ(activityFailedFileLabel(ActivityKind::trash), QStringLiteral("Not moved to the Trash"));
    // Extracting has no wording of its own here and gets the general label.
    EXPECT_EQ(activityFailedFileLabel(ActivityKind::extract), QStringLiteral("Failed"));
    ActivityFilesTable table(reasons, std::nullopt, true);
    EXPECT_TRUE(table.lineTexts().first().endsWith(QStringLiteral("| No space")));
    grabbed(table, QStringLiteral("outcomes"));
}

TEST_P(ActivityFilesTableTest, ANameThatFillsTheLineLeavesTheOutcomeClear)
{
    // At 700 pixels wide, 4000 letters cannot fit, so the name has to give way to the outcome.
    const QString name(4000, QLatin1Char('n'));
    ActivityItem item = fileItem(QStringLiteral("/srv/orig/") + name, QStringLiteral("/srv/Invoices/") + name);
    item.failed = QStringLiteral("No space");
    ActivityFilesTable table(entryOf(ActivityKind::copy, {item}, QStringLiteral("/srv/Invoices")), std::nullopt, true);
    table.resize(700, table.sizeHint().height());
    table.show();
    QWidget *line = nullptr;
    for (QWidget *child : table.findChildren<QWidget *>()) {
        // The line is recognised by its accessible name, which begins with the full file name even
        // when the drawn one is shortened.
        if (child->accessibleName().startsWith(name))
            line = child;
    }
    ASSERT_NE(line, nullptr);
    // The outcome is the last part of the accessible name. Reading it from there keeps the
    // measured width in step with the wording actually shown.
    const QString status = line->accessibleName().section(QStringLiteral(" | "), -1);
    ASSERT_FALSE(status.isEmpty());
    const QImage image = line->grab().toImage();
    // The folder's icon is blue; nothing of it may reach the outcome at the trailing edge.
    const int outcome = line->fontMetrics().horizontalAdvance(status) + 16 + 8;
    const qreal ratio = image.devicePixelRatio();
    int blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = int((line->width() - outcome) * ratio); x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Grey, black and white have equal red and blue and never count. A pixel with red 40
            // and blue 200 differs by 160 and does.
            if (pixel.blue() - pixel.red() > 60)
                ++blue;
        }
    }
    EXPECT_EQ(blue, 0);
}

TEST_P(ActivityFilesTableTest, TheIconWarmUpMakesEachExtensionOnce)
{
    QStringList seen;
    // The observer holds a reference to the local list, so it must be removed before the test
    // returns.
    setIconWarmUpObserverForTesting([&seen](const QString &extension) { seen.append(extension); });
    QList<ActivityItem> items = copies(3);
    items.append(fileItem({}, QStringLiteral("/srv/x/photo.JPG")));
    items.append(fileItem({}, QStringLiteral("/srv/x/other.jpg")));
    items.append(fileItem({}, QStringLiteral("/srv/x/README")));
    // Eight files in two entries come down to three extensions, in order of first appearance. JPG
    // and jpg count as one, README gives the empty extension, and the second entry's pdf files add
    // nothing.
    prewarmActivityIcons({entryOf(ActivityKind::copy, items), entryOf(ActivityKind::copy, copies(2))});
    setIconWarmUpObserverForTesting({});
    EXPECT_EQ(seen, (QStringList{"pdf", "jpg", ""}));
}

// TEST_P only defines the tests; they need an instantiation with parameters to run.
WF_ACTIVITY_LOCALES(ActivityFilesTableTest);

} // namespace
