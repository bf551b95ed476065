// The row of a Miller column as a person sees it: grabbed from a real table over a real folder
// (selection fills, the lock of a file made immutable, the chevron of a folder, the rename
// field), and the record's own rules (the icon of a reused record, the marked name, the
// git badge).

#include "ColumnListSupport.h"

#include "model/icons/FileIcons.h"
#include "terminal/GitStatusService.h"
#include "model/SystemColors.h"
#include "ui/ThemeService.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtWidgets/QLineEdit>

#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

// Resolves the colour for the scheme in force now, so expectations match whether the test runs in
// light or dark.
QColor systemColor(const SystemColor &color)
{
    return color.in(ThemeService::shared().colorScheme());
}

/// Whether any pixel of `area` differs from the colour at `reference`.
bool drawsIn(const QImage &image, const QRectF &area, QPoint reference)
{
    // `reference` must be a point inside the image that shows bare row background, or the
    // comparison means nothing.
    const QColor background = image.pixelColor(reference);
    // Rounding outwards keeps the antialiased pixels at the edges. Clipping to the image keeps
    // pixelColor in range, and an area wholly outside gives an empty box and the answer false.
    const QRect box = area.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (image.pixelColor(x, y) != background)
                return true;
        }
    }
    return false;
}

// The sum of the differences of the three channels, alpha left out. For example (255, 0, 0) and
// (250, 2, 0) are 5 + 2 = 7 apart, just over the tolerance of 6 used in these tests.
int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

/// `color` as it shows over the table's own background.
QColor over(const QColor &color, const QColor &background)
{
    // Plain alpha blending for each channel: a red of 1.0 at alpha 0.25 over 0.2 gives 0.25 + 0.15
    // = 0.4. System colours may be translucent, so a painted pixel can only be compared with the
    // blended value.
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
                            float(color.greenF() * a + background.greenF() * (1 - a)),
                            float(color.blueF() * a + background.blueF() * (1 - a)));
}

} // namespace

// Paints a list of four items with row 0 selected, once as the active column and once not, and
// samples pixels on both sides of the fill's edges. The colours the cell reports for its name,
// chevron and lock are checked as well, since they must stay readable on that fill.
TEST(ColumnNameCellLook, SelectionFillsFollowTheActiveColumn)
{
    TempTree tree;
    fillFolder(tree, 4);
    struct Case {
        const char *name;
        bool active;
        QColor fill;
    };
    const Case cases[] = {
        {"the active column", true, systemColor(SystemColors::accent)},
        {"another column", false, systemColor(SystemColors::unemphasizedSelectedContentBackground)},
    };
    for (const Case &c : cases) {
        ColumnList column(listedItems(tree.path()), {300, 200});
        column.view.isActiveColumn = c.active;
        column.select({0});
        const QImage image = column.paint();
        const QString pictures = qEnvironmentVariable("WF_TEST_PICTURES", QDir::tempPath() + QStringLiteral("/wf-pictures"));
        QDir().mkpath(pictures);
        image.save(pictures + QStringLiteral("/column-selection-%1.png").arg(c.active ? "active" : "inactive"));
        const QRect row = column.table->visualRect(column.coordinator->index(0, 0));
        // x = 2 lies outside the fill's side inset of 6, so this is the row's own background even
        // though the row is selected.
        const QColor background = image.pixelColor(2, row.center().y());
        // x = 9 lies between the fill's edge at 6 and the icon, which starts at 12, so nothing but
        // the fill covers it. The small tolerance absorbs rounding in the blend.
        EXPECT_LE(distance(image.pixelColor(9, row.center().y()), over(c.fill, background)), 6) << c.name;
        // Row 2 has the same parity as row 0, so alternating row backgrounds could not account for
        // a difference between them.
        const QRect even = column.table->visualRect(column.coordinator->index(2, 0));
        EXPECT_EQ(image.pixelColor(3, row.center().y()), image.pixelColor(3, even.center().y()))
            << c.name << ": inset 6 from the side, and no fill of the table's own";
        // Sampled at the very top of the row, halfway across: a fill that reached the row's edge
        // would show here.
        EXPECT_EQ(image.pixelColor(row.width() / 2, row.top()), background) << c.name << ": inset 1 from the top";
        const QRect unselected = column.table->visualRect(column.coordinator->index(2, 0));
        EXPECT_EQ(image.pixelColor(9, unselected.center().y()), image.pixelColor(2, unselected.center().y()))
            << c.name << ": an unselected row has no fill";

        const ColumnNameCell *cell = column.coordinator->delegate()->cellFor(column.url(0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->nameColor(), c.active ? systemColor(SystemColors::alternateSelectedText)
                                               : systemColor(SystemColors::text))
            << c.name;
        // On the accent fill both symbols share the selected text's colour at 85 % opacity. On the
        // inactive fill they part: tertiary for the chevron, secondary for the lock.
        QColor emphasizedTint = systemColor(SystemColors::alternateSelectedText);
        emphasizedTint.setAlphaF(0.85f);
        EXPECT_EQ(cell->chevronTint(), c.active ? emphasizedTint : systemColor(SystemColors::textTertiary)) << c.name;
        EXPECT_EQ(cell->lockTint(), c.active ? emphasizedTint : systemColor(SystemColors::textSecondary)) << c.name;
    }
}

// The lock is checked twice, as a frame in the cell's layout and as pixels in the painted row,
// with an ordinary file as the counterpart.
TEST(ColumnNameCellLook, ALockFollowsTheNameOfAnImmutableFile)
{
    TempTree tree;
    const QString locked = tree.file(QStringLiteral("a-locked.txt"), "x");
    tree.file(QStringLiteral("b-open.txt"), "x");
    if (::geteuid() != 0 || !hasProgram(QStringLiteral("chattr")))
        GTEST_SKIP() << "setting the immutable attribute needs root and chattr";
    if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}).exitCode != 0)
        GTEST_SKIP() << "chattr +i is refused here (no attribute on this file system, or no CAP_LINUX_IMMUTABLE)";
    // The items keep the state that was read, so the attribute can be taken off at once. It has to
    // go before any assertion can leave the test, because an immutable file cannot be deleted and
    // the temporary tree could not be cleaned up.
    const QList<FileItem> items = listedItems(tree.path());
    run(QStringLiteral("chattr"), {QStringLiteral("-i"), locked});
    ASSERT_EQ(items.size(), 2);
    ASSERT_EQ(items[0].isLocked, std::optional(true)) << "the reader saw the attribute";

    ColumnList column(items, {300, 200});
    const QImage image = column.paint();
    for (int row = 0; row < 2; ++row) {
        const ColumnNameCell *cell = column.coordinator->delegate()->cellFor(column.url(row));
        ASSERT_TRUE(cell);
        const QRect rect = column.table->visualRect(column.coordinator->index(row, 0));
        // The frames are relative to the row's own origin; the pixel check has to move them by the
        // row's top left corner.
        const ColumnNameCell::Layout frames = cell->layout(rect.size());
        EXPECT_EQ(frames.lock.left(), frames.name.right() + 3) << row;
        // An open file's lock collapses to width 0 but still sits 3 after the name, so one rule
        // for its position covers both rows.
        EXPECT_EQ(frames.lock.width(), row == 0 ? 10 : 0) << row;
        // Where the lock would be, right after the name.
        const QRectF lockArea = QRectF(frames.name.right() + 3, frames.lock.top(), 10, 10).translated(rect.topLeft());
        // The area has a fixed size of 10 × 10 because the open file's own lock frame is empty and
        // would leave no pixel to examine. The reference point, 50 from the right edge, falls in
        // the gap between these short names and the chevron.
        EXPECT_EQ(drawsIn(image, lockArea, QPoint(rect.right() - 50, rect.center().y())), row == 0) << row;
    }
}

TEST(ColumnNameCellLook, FoldersCarryAChevron)
{
    TempTree tree;
    tree.dir(QStringLiteral("a-folder"));
    tree.file(QStringLiteral("b-file.txt"), "x");
    ColumnList column(listedItems(tree.path()), {300, 200});
    const QImage image = column.paint();
    for (int row = 0; row < 2; ++row) {
        const QRect rect = column.table->visualRect(column.coordinator->index(row, 0));
        const ColumnNameCell *cell = column.coordinator->delegate()->cellFor(column.url(row));
        ASSERT_TRUE(cell);
        const QRectF chevron = cell->layout(rect.size()).chevron;
        // The frame is the same for files and folders, only the drawing differs. In a row 300 wide
        // it runs from 280 to 288.
        EXPECT_EQ(chevron.right(), rect.width() - 12);
        EXPECT_EQ(chevron.size(), QSizeF(8, 8));
        // Searching the file's empty chevron frame as well shows that nothing is painted there,
        // not merely that the folder has something.
        EXPECT_EQ(drawsIn(image, chevron.translated(rect.topLeft()), QPoint(rect.right() - 50, rect.center().y())),
                  row == 0)
            << (row == 0 ? "the folder" : "the file");
    }
}

// The stem ends at the last dot, so “notes.final.pdf” selects “notes.final”. A folder has no
// extension to spare: “photos.2024” is selected whole.
TEST(ColumnNameCellRename, TheFieldStartsWithTheFullNameAndSelectsTheStemOfAFile)
{
    TempTree tree;
    tree.file(QStringLiteral("notes.final.pdf"), "x");
    tree.dir(QStringLiteral("photos.2024"));
    struct Case {
        QString name;
        QString selected;
    };
    const Case cases[] = {{QStringLiteral("notes.final.pdf"), QStringLiteral("notes.final")},
                          {QStringLiteral("photos.2024"), QStringLiteral("photos.2024")}};
    for (const Case &c : cases) {
        ColumnList column(listedItems(tree.path()), {300, 200});
        // The row is found by name, so the test does not depend on whether the listing puts
        // folders or files first.
        const int row = column.view.items[0].name == c.name ? 0 : 1;
        column.view.renamingURL = column.url(row);
        // The rename state is only data until the list is applied; that step is what puts a field
        // into the row. Pending events run next, before the field and its selection are read.
        column.apply();
        QCoreApplication::processEvents();
        auto *field = qobject_cast<QLineEdit *>(column.table->indexWidget(column.coordinator->index(row, 0)));
        ASSERT_TRUE(field) << qPrintable(c.name);
        EXPECT_EQ(field->text(), c.name);
        EXPECT_EQ(field->selectedText(), c.selected);
        const QRect rect = column.table->visualRect(column.coordinator->index(row, 0));
        EXPECT_EQ(field->height(), 18);
        // The field starts 34 from the row's left edge: the margin of 12, the icon of 16 and a gap
        // of 6.
        EXPECT_EQ(field->geometry().left(), rect.left() + 12 + 16 + 6) << "the icon + 6";
        // The right edge is written as left plus width because QRect::right() is one less. It
        // stays 26 short of the row's end, so a row 300 wide leaves a field of 300 − 34 − 26 =
        // 240.
        EXPECT_EQ(field->geometry().left() + field->width(), rect.left() + rect.width() - 12 - 8 - 6)
            << "the chevron − 6";
    }
}

// A list may configure and begin again on any refresh while someone is typing. The URL decides
// whether that continues the same rename or starts a new one.
TEST(ColumnNameCellRename, BeginningAgainForTheSameItemKeepsTheDraft)
{
    FileItem item;
    item.url = QUrl(QStringLiteral("file:///tmp/report.txt"));
    item.name = QStringLiteral("report.txt");
    FileItem other = item;
    other.url = QUrl(QStringLiteral("file:///tmp/other.txt"));
    other.name = QStringLiteral("other.txt");
    ColumnNameCell cell;
    cell.configure(item, false, true, {});
    cell.beginRename();
    EXPECT_EQ(cell.renameBinding(), QStringLiteral("report.txt"));
    cell.setRenameBinding(QStringLiteral("typed"));
    // The same item arrives with a different second argument, as when only its state in the list
    // has changed; the draft must survive that.
    cell.configure(item, true, true, {});
    cell.beginRename();
    EXPECT_EQ(cell.renameBinding(), QStringLiteral("typed")) << "the same URL keeps the field and its text";
    // The record now passes to another item, and the text typed for the first one must not follow
    // it there.
    cell.configure(other, false, true, {});
    cell.beginRename();
    EXPECT_EQ(cell.renameHostURL(), other.url);
    EXPECT_EQ(cell.renameBinding(), QStringLiteral("other.txt")) << "another item starts from its own name";

    QList<std::pair<QUrl, QString>> commits;
    cell.onCommitRename = [&](const QUrl &url, const QString &name) { commits.append({url, name}); };
    // Commits the new item's rename: the callback gets the URL of the item the field belongs to
    // now.
    cell.commitRename();
    ASSERT_EQ(commits.size(), 1);
    EXPECT_EQ(commits[0].first, other.url);
    EXPECT_TRUE(cell.isRenaming()) << "the column ends the rename, not the cell";
}

// Takes over the icon loader and holds its callbacks, so the answers can be delivered after the
// record has moved on to another item.
TEST(ColumnNameCellRecord, AReusedRecordNeverShowsTheEarlierItemsLateIcon)
{
    TempTree tree;
    const QString first = tree.file(QStringLiteral("first.txt"), "x");
    const QString second = tree.file(QStringLiteral("second.png"), "x");
    QList<std::pair<QUrl, std::function<void(const IconImage &)>>> pending;
    ColumnNameCell::setIconLoaderForTesting([&](const QUrl &url, std::function<void(const IconImage &)> done) {
        pending.append({url, std::move(done)});
    });
    // Starts from an empty icon cache, so that an icon kept from earlier cannot replace one of the
    // two requests counted below.
    FileIcons::clearAll();
    const QList<FileItem> items = listedItems(tree.path());
    ASSERT_EQ(items.size(), 2);

    ColumnNameCell cell;
    int changes = 0;
    // Counts repaint notices: a dropped icon must cause none, an accepted one exactly one.
    QObject::connect(&cell, &ColumnNameCell::changed, [&] { ++changes; });
    cell.configure(items[0], false, true, {});
    cell.configure(items[1], false, true, {}); // reused while the first icon loads
    EXPECT_TRUE(cell.icon().isNull()) << "no icon while the new one loads";
    ASSERT_EQ(pending.size(), 2);
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QImage blue(8, 8, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    // The first request is answered only now, after the reuse. Accepting it would put first.txt's
    // icon beside second.png's name.
    pending[0].second(IconImage(red));
    EXPECT_TRUE(cell.icon().isNull()) << "the first item's late icon is dropped";
    EXPECT_EQ(changes, 0);
    pending[1].second(IconImage(blue));
    EXPECT_EQ(cell.icon(), IconImage(blue));
    EXPECT_EQ(changes, 1);

    // Only the second argument differs, so the icon on show stays without a gap in which the row
    // would have none.
    cell.configure(items[1], true, true, {});
    EXPECT_EQ(pending.size(), 2) << "the same item configured again asks for nothing";
    EXPECT_EQ(cell.icon(), IconImage(blue));
    // The loader is static and its lambda refers to the local `pending`, so it has to be removed
    // before this test's variables go.
    ColumnNameCell::setIconLoaderForTesting({});
}

TEST(ColumnNameCellRecord, TheNameIsMarkedAndCutInTheMiddle)
{
    FileItem item;
    item.name = QStringLiteral("alpha-quarterly-report-final-draft.txt");
    item.url = QUrl(QStringLiteral("file:///tmp/") + item.name);
    ColumnNameCell cell;
    struct Case {
        const char *name;
        QString term;
        double width;
        bool marked;
    };
    // A width of 1000 holds the whole name, while 120 forces a cut that leaves the head and the
    // tail. “final” stands near the middle, at index 23 of 38, so it is marked at full width and
    // gone at 120. A term of spaces counts as no term.
    const Case cases[] = {
        {"no term", {}, 1000, false},
        {"only spaces", QStringLiteral("   "), 1000, false},
        {"a term", QStringLiteral("final"), 1000, true},
        {"a term in the cut head", QStringLiteral("alpha"), 120, true},
        {"a term in the cut tail", QStringLiteral("txt"), 120, true},
        {"a term cut away", QStringLiteral("final"), 120, false},
    };
    for (const Case &c : cases) {
        cell.configure(item, false, true, c.term);
        const StyledText shown = cell.shownName(c.width);
        EXPECT_EQ(shown.formats.isEmpty(), !c.marked) << c.name;
        // U+2026 is the ellipsis that takes the place of the removed middle.
        if (c.width < 1000) {
            EXPECT_TRUE(shown.text.contains(QChar(0x2026))) << c.name;
            EXPECT_TRUE(shown.text.startsWith(QStringLiteral("alpha"))) << c.name << ": cut in the middle";
            EXPECT_TRUE(shown.text.endsWith(QStringLiteral(".txt"))) << c.name;
        } else {
            EXPECT_EQ(shown.text, item.name) << c.name;
        }
        // The ranges index the shortened text, not the full name. “txt” starts at 35 in the full
        // name but three characters from the end of the cut one, so ranges left unshifted would
        // mark the wrong letters or none.
        for (const QTextLayout::FormatRange &range : shown.formats)
            EXPECT_EQ(shown.text.mid(range.start, range.length).toLower(), c.term.trimmed()) << c.name;
    }

    // A camera's name keeps its number, its mark on the digits that remain.
    item.name = QStringLiteral("IMG_20240312_104512.jpg");
    item.url = QUrl(QStringLiteral("file:///tmp/") + item.name);
    cell.configure(item, false, true, QStringLiteral("104512"));
    // At this width the tail keeps more than the extension: the last digits, which tell one
    // picture from the next, stay whole. The term starts at index 13 of the full name, and its
    // single mark must land on the digits after the ellipsis.
    const StyledText shown = cell.shownName(90);
    EXPECT_TRUE(shown.text.contains(QChar(0x2026))) << qPrintable(shown.text);
    EXPECT_TRUE(shown.text.endsWith(QStringLiteral("104512.jpg"))) << qPrintable(shown.text);
    ASSERT_EQ(shown.formats.size(), 1);
    EXPECT_EQ(shown.text.mid(shown.formats[0].start, shown.formats[0].length), QStringLiteral("104512"));
}

TEST(ColumnNameCellRecord, TheGitBadgeIsADotInTheBottomRightCorner)
{
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::white);
    const QImage badged = GitStatusService::badgedIcon(icon, GitStatusService::Status::modified);
    ASSERT_EQ(badged.size(), icon.size());
    // The dot is 46 % of the icon's side but at least 5 across. For 32 that gives 14.72.
    const double diameter = std::max(0.46 * 32, 5.0);
    // The dot touches the bottom and right edges, so its centre lies half a diameter inside: 32 −
    // 7.36 = 24.64, cut to pixel 24. It begins near 17.3, which leaves (2, 2) well clear of it.
    const QPoint centre(int(32 - diameter / 2), int(32 - diameter / 2));
    EXPECT_LE(distance(badged.pixelColor(centre), systemColor(SystemColors::orange)), 6);
    EXPECT_EQ(badged.pixelColor(2, 2), QColor(Qt::white)) << "the rest of the icon is untouched";
    QImage tiny(1, 1, QImage::Format_ARGB32);
    tiny.fill(Qt::white);
    EXPECT_EQ(GitStatusService::badgedIcon(tiny, GitStatusService::Status::ignored), tiny);
}
