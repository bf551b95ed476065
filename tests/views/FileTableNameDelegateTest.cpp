/*
 * Checks name cells as a list view paints and edits them. A list of paths is shown through the
 * Name delegate, whose callback turns an index into a cell configuration, so a test steers the
 * cells by changing the fields that callback reads. Rename tests send key events to the real
 * editor field, and painting tests render into images and read the pixels back. Tests that depend
 * on colours run in a fixture that fixes the desktop scheme and the stored defaults. The text cell
 * and the Git status service are checked here as well.
 */
#include "views/widgets/FileTableNameDelegate.h"

#include "model/locations/FolderOpenTracker.h"
#include "support/TestSupport.h"
#include "terminal/GitStatusService.h"
#include "views/FileTableTextCell.h"

#include "operations/widgets/RenameTextField.h"
#include "platform/DefaultsStore.h"
#include "platform/DesktopColorScheme.h"
#include "ui/ThemeService.h"
#include "views/OutlineGuides.h"

#include <QtCore/QDir>
#include <QtCore/QStringListModel>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QListView>

#include <gtest/gtest.h>

using namespace wf;
using Guide = FileTableNameCell::Guide;
using Shape = Guide::Shape;

namespace {

FileItem itemAt(const QString &path)
{
    FileItem item;
    item.url = QUrl::fromLocalFile(path);
    item.name = path.section(u'/', -1);
    // A name without a dot counts as a folder: "Pictures" is one, "report.txt" is not. Pick test
    // paths with this in mind.
    item.isDirectory = !item.name.contains(u'.');
    item.utType = item.isDirectory ? QStringLiteral("inode/directory") : QStringLiteral("text/plain");
    return item;
}

/// A list of paths shown through the Name delegate, one of them perhaps being renamed.
struct NameList {
    // The model is declared before the view, so the view is destroyed first and never outlives its
    // model.
    QStringListModel model;
    QListView view;
    FileTableNameDelegate *delegate = nullptr;
    // The path being renamed; empty means no row is. Set it before opening an editor, as the
    // callback reads it then.
    std::optional<QString> renaming;
    QStringList committed;
    int cancelled = 0;
    // One depth for each row, in model order. Left empty, the list is flat and its cells get no
    // outline.
    QList<int> depths;
    std::optional<int> selectedRow;

    explicit NameList(const QStringList &paths)
    {
        model.setStringList(paths);
        view.setModel(&model);
        // Captures this and reads the fields anew at each call, so a change to renaming, depths or
        // selectedRow needs no new delegate.
        delegate = new FileTableNameDelegate(&view, [this](const QModelIndex &index) {
            const QString path = index.data().toString();
            FileTableNameCell::Configuration c{.item = itemAt(path), .iconSize = 16, .fontSize = 12};
            // An empty optional equals no path, so without a rename this is false for each row.
            c.renaming = renaming == path;
            c.onCommitRename = [this](const QString &name) { committed << name; };
            c.onCancelRename = [this] { ++cancelled; };
            if (!depths.isEmpty()) {
                const QList<QList<Guide>> guides = buildOutlineGuides(depths, selectedRow);
                const int row = index.row();
                // A row has children when the next one is deeper. With depths {0, 1, 2, 1, 0, 0},
                // row 0 is followed by 1 and has some, row 4 is followed by 0 and has none, and
                // the last row has no next row to look at. The result serves as the expanded flag,
                // which files leave empty.
                const bool hasChildren = row + 1 < depths.size() && depths[row + 1] > depths[row];
                c.outline = FileTableNameCell::Outline{depths[row], c.item.isDirectory ? std::optional(hasChildren) : std::nullopt,
                                                       guides[row]};
            }
            return c;
        });
        view.setItemDelegate(delegate);
        view.resize(260, 160);
    }
};

TEST(FileTableNameDelegate, TheRenameDraftSurvivesAModelReset)
{
    NameList list({QStringLiteral("/tmp/notes/report.txt"), QStringLiteral("/tmp/notes/Pictures")});
    list.view.show();
    list.renaming = QStringLiteral("/tmp/notes/report.txt");
    const QModelIndex first = list.model.index(0);
    list.view.openPersistentEditor(first);
    auto *field = qobject_cast<RenameTextField *>(list.view.indexWidget(first));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), u"report.txt");
    QCoreApplication::processEvents(); // the field selects at the next turn, once it is in its window
    EXPECT_EQ(field->selectedText(), u"report") << "a file's stem is selected";
    // The keys replace only the selected stem, so ".txt" stays and the text becomes "summary.txt".
    QTest::keyClicks(field, QStringLiteral("summary"));
    EXPECT_EQ(field->text(), u"summary.txt");

    list.model.setStringList(list.model.stringList()); // a reset: Qt destroys the editor
    EXPECT_EQ(list.view.indexWidget(list.model.index(0)), nullptr);
    // The reset made the index in first invalid and left field pointing at a destroyed widget, so
    // both are fetched again. The typed text survives because the draft is held by the cell
    // record, not by the widget.
    list.view.openPersistentEditor(list.model.index(0));
    field = qobject_cast<RenameTextField *>(list.view.indexWidget(list.model.index(0)));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), u"summary.txt") << "the typed text came back";
    EXPECT_TRUE(list.committed.isEmpty()) << "taking the field down is no commit";
    QCoreApplication::processEvents();

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(list.committed, QStringList{QStringLiteral("summary.txt")});
    EXPECT_EQ(list.cancelled, 0);

    // A folder selects its whole name; Escape hands nothing over.
    list.view.closePersistentEditor(list.model.index(0));
    // A persistent editor stays open until it is closed, so the first row's is closed before the
    // rename moves to the other path.
    list.renaming = QStringLiteral("/tmp/notes/Pictures");
    list.view.openPersistentEditor(list.model.index(1));
    field = qobject_cast<RenameTextField *>(list.view.indexWidget(list.model.index(1)));
    ASSERT_NE(field, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->selectedText(), u"Pictures");
    // With the whole name selected, typing replaces all of it.
    QTest::keyClicks(field, QStringLiteral("Photos"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(list.cancelled, 1);
    EXPECT_EQ(list.committed.size(), 1);

    // The record goes while a fresh field still lives: commit reaches nothing, and nothing breaks.
    list.view.closePersistentEditor(list.model.index(1));
    list.view.openPersistentEditor(list.model.index(1));
    field = qobject_cast<RenameTextField *>(list.view.indexWidget(list.model.index(1)));
    ASSERT_NE(field, nullptr);
    // Records are looked up by URL, not by row, which is why one can be found again after a model
    // reset.
    FileTableNameCell *record = list.delegate->cellFor(QUrl::fromLocalFile(QStringLiteral("/tmp/notes/Pictures")));
    ASSERT_NE(record, nullptr);
    delete record;
    // The field is still open but its record is gone. The count stays at the 1 left by the first
    // rename.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(list.committed.size(), 1);
}

/// The colour at (x, y) of an image drawn at a ratio, in device pixels.
QList<int> columnsOf(const QImage &image, int y, const QColor &color, int tolerance = 24)
{
    // Collects the device columns of row y whose colour is close to the wanted one. Only the first
    // 40 logical pixels are searched, which is 80 columns at ratio 2. The tolerance covers the
    // three channel differences added up: a pixel that is off by 8 in red, green and blue makes 24
    // and still counts.
    QList<int> columns;
    for (int x = 0; x < 40 * image.devicePixelRatio(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green())
                + std::abs(pixel.blue() - color.blue()) <= tolerance)
            columns << x;
    }
    return columns;
}

// Gives the colour seen when top is painted on an opaque bottom; the alpha of bottom is ignored.
// Black at alpha 0.25 over white gives 0 * 0.25 + 1 * 0.75 = 0.75 in each channel.
QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

class ThemedViews : public ::testing::Test
{
protected:
    // Always answers light, so the expected colours do not depend on the desktop the tests run on.
    struct LightDesktop : platform::DesktopColorScheme {
        bool prefersDark() override { return false; }
    };
    void SetUp() override
    {
        // Both replacements are in place before the theme service is first called, and TearDown
        // removes them only after its last call.
        platform::DefaultsStore::setShared(&defaults);
        platform::DesktopColorScheme::setShared(&desktop);
        ThemeService::shared().apply(std::nullopt);
        ThemeService::shared().applyAppearance();
    }
    void TearDown() override
    {
        // The theme service outlives the test, so a theme applied by one test is cleared here
        // before the next one starts.
        ThemeService::shared().apply(std::nullopt);
        platform::DesktopColorScheme::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }
    // The shared pointers refer to these two members, so they must stay alive until TearDown has
    // reset them.
    platform::MemoryDefaultsStore defaults;
    LightDesktop desktop;
};

TEST_F(ThemedViews, AThroughGuideLitAboveSplitsAtTheMiddleAndLitLinesWidenOnDenseScreens)
{
    FileTableNameCell cell;
    // Depth 2 without a triangle, as the item is a file. Of its two guides the first runs through
    // the row and is lit in its upper half only; the second is the last of its branch.
    const FileTableNameCell::Outline outline{2, std::nullopt, {{Shape::through, true, false, false}, {Shape::last}}};
    cell.configure({.item = itemAt(QStringLiteral("/tmp/a/b/c.txt")), .iconSize = 16, .outline = outline});
    const QColor background = Qt::white;
    const QColor lit = cell.guideColors().lit;
    // The normal colour may be translucent, so the expected pixel is its mix with the white
    // background.
    const QColor normal = over(cell.guideColors().normal, background);

    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        // The image is sized in device pixels, while painting uses logical ones: the 60 x 20 cell
        // fills 120 x 40 at ratio 2.
        QImage image(60 * ratio, 20 * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(background);
        QPainter painter(&image);
        cell.paint(painter, QRectF(0, 0, 60, 20), {.devicePixelRatio = double(ratio)});
        painter.end();
        // The picture is only for looking at; the checks read the image in memory, so the result
        // of saving is not tested.
        image.save(QStringLiteral(WF_BINARY_DIR "/review/namecells/through-lit-above-x%1.png").arg(ratio));

        const int above = 3 * ratio;   // well above the middle (10)
        const int below = 16 * ratio;  // well below it
        const QList<int> litColumns = columnsOf(image, above, lit);
        const QList<int> normalColumns = columnsOf(image, below, normal, 12);
        ASSERT_FALSE(litColumns.isEmpty());
        EXPECT_EQ(litColumns.constFirst(), 11 * ratio);
        // At ratio 2 the lit line takes three device columns from 22 on and the normal line two,
        // also from 22. They share their left edge, so a lit line grows to the right.
        EXPECT_EQ(litColumns.size(), ratio == 1 ? 1 : 3) << "1 px at ratio 1, 1.5 px at ratio 2";
        EXPECT_TRUE(columnsOf(image, below, lit).isEmpty()) << "the lower half is not lit";
        ASSERT_FALSE(normalColumns.isEmpty());
        EXPECT_EQ(normalColumns.constFirst(), 11 * ratio);
        EXPECT_EQ(normalColumns.size(), ratio) << "normal lines are 1 px at both ratios";
        // The split is at the rounded middle: row 9 lit, row 10 normal.
        EXPECT_FALSE(columnsOf(image, int(9.5 * ratio), lit).isEmpty());
        // The check above reads row 9 at ratio 1 and row 19 at ratio 2, the last device row of the
        // upper half. This one reads row 10 or 20, the first of the lower half.
        EXPECT_FALSE(columnsOf(image, 10 * ratio, normal, 12).isEmpty());

        // Selected in a focused table the selected layers go over it: white, opaque when lit.
        const auto paintedAs = [&](bool selected, bool focused) {
            // Each call paints on a new blue image, so white columns can only come from the cell.
            QImage shot(60 * ratio, 20 * ratio, QImage::Format_ARGB32_Premultiplied);
            shot.setDevicePixelRatio(ratio);
            shot.fill(QColor(0x007aff));
            QPainter painter(&shot);
            cell.paint(painter, QRectF(0, 0, 60, 20),
                       {.selected = selected, .focused = focused, .devicePixelRatio = double(ratio)});
            return shot;
        };
        // The selected line must be as wide as the lit one: 1 column at ratio 1, 3 at ratio 2.
        EXPECT_EQ(columnsOf(paintedAs(true, true), above, Qt::white).size(), litColumns.size());
        EXPECT_TRUE(columnsOf(paintedAs(true, false), above, Qt::white).isEmpty()) << "a table without focus";
    }
}

TEST_F(ThemedViews, ATreeOfNameCellsForReview)
{
    // Saving an image does not create missing folders, and the save below is checked.
    QDir().mkpath(QStringLiteral(WF_BINARY_DIR "/review/namecells"));
    NameList list({QStringLiteral("/tmp/t/Documents"), QStringLiteral("/tmp/t/Documents/Letters"),
                   QStringLiteral("/tmp/t/Documents/Letters/to-ann.txt"), QStringLiteral("/tmp/t/Documents/budget.ods"),
                   QStringLiteral("/tmp/t/Music"), QStringLiteral("/tmp/t/notes.txt")});
    // Read with the paths above: Documents 0, Letters 1, to-ann.txt 2, budget.ods 1, Music and
    // notes.txt 0.
    list.depths = {0, 1, 2, 1, 0, 0};
    // This row decides which guides are lit, while setCurrentIndex() below decides what the view
    // shows as selected. Both must name the same row.
    list.selectedRow = 2;
    list.view.show();
    list.view.setCurrentIndex(list.model.index(2));
    for (const char *theme : {"system", "nightshade"}) {
        ThemeService::shared().apply(AppTheme::named(QLatin1String(theme)));
        const std::optional<ThemeColors> colors = ThemeService::shared().colors();
        QPalette palette = list.view.palette();
        // The list paints its background from the palette's Base colour, so it has to follow the
        // theme by hand here.
        palette.setColor(QPalette::Base, ThemeService::contentColor());
        list.view.setPalette(palette);
        const QImage shot = list.view.grab().toImage();
        EXPECT_TRUE(shot.save(QStringLiteral(WF_BINARY_DIR "/review/namecells/tree-%1.png").arg(QLatin1String(theme))));
        // Still six in the second round: a repaint in another theme reuses the records.
        EXPECT_EQ(list.delegate->cellCount(), 6);
        // The top-level folder has its triangle, and the deepest file its lit path.
        FileTableNameCell *documents = list.delegate->cellFor(QUrl::fromLocalFile(QStringLiteral("/tmp/t/Documents")));
        ASSERT_NE(documents, nullptr);
        EXPECT_EQ(documents->disclosureAccessibleText(), u"Collapse");
        FileTableNameCell *letter = list.delegate->cellFor(QUrl::fromLocalFile(QStringLiteral("/tmp/t/Documents/Letters/to-ann.txt")));
        ASSERT_NE(letter, nullptr);
        ASSERT_TRUE(letter->outline());
        // Depth 2 gives two guides, and index 1 is the one next to the item.
        EXPECT_TRUE(letter->outline()->guides[1].litStub);
        // Without theme colours the lit path takes the system accent, in its light form because of
        // the fixture.
        EXPECT_EQ(letter->guideColors().lit, colors ? colors->accent : SystemColors::accent.in(ColorScheme::light));
    }
}

} // namespace

namespace {

TEST_F(ThemedViews, OneTimerRunsOnlyWhileASpinnerIsShown)
{
    NameList list({QStringLiteral("/tmp/spin/Opening"), QStringLiteral("/tmp/spin/other.txt")});
    list.view.show();
    const QUrl opening = QUrl::fromLocalFile(QStringLiteral("/tmp/spin/Opening"));
    FolderOpenTracker::shared().setVisible({opening});
    // Grabbing paints the rows at once, and painting a row that is being opened is what gets the
    // animation going.
    list.view.grab();
    EXPECT_TRUE(list.delegate->isAnimating());
    FolderOpenTracker::shared().setVisible({});
    list.view.viewport()->update();
    list.view.grab();
    // The timer need not stop within the repaint itself, so the test waits for it, for at most two
    // seconds.
    EXPECT_TRUE(test::waitUntil([&] { return !list.delegate->isAnimating(); }, 2000)) << "no spinner left to drive";
}

TEST_F(ThemedViews, TheTextCellIsSecondaryTextAndOnAccentWhenSelectedInAFocusedList)
{
    FileTableTextCell cell;
    cell.configure(QStringLiteral("12 KB"), false, 12);
    EXPECT_EQ(cell.font.pixelSize(), 12);
    EXPECT_DOUBLE_EQ(cell.alpha, 1.0);
    cell.configure(QStringLiteral("12 KB"), true, 13);
    EXPECT_EQ(cell.font.pixelSize(), 13);
    EXPECT_DOUBLE_EQ(cell.alpha, 0.45);
    // Full blocks have a solid inside, so some pixels are covered completely and show the text
    // colour unmixed. Passing false also brings alpha back to 1.0 from the dimmed 0.45.
    cell.configure(QStringLiteral("████████"), false, 13);

    const auto inkOf = [&](bool selected, bool focused) {
        QImage image(80, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        cell.paint(painter, QRectF(0, 0, 80, 20), selected, focused);
        painter.end();
        // The most opaque pixel is the text colour itself.
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
        // rgb() leaves alpha out, so only red, green and blue are compared.
        return best.rgb();
    };
    EXPECT_EQ(inkOf(false, false), SystemColors::textSecondary.in(ColorScheme::light).rgb());
    EXPECT_EQ(inkOf(true, false), SystemColors::textSecondary.in(ColorScheme::light).rgb()) << "selected, no focus";
    EXPECT_EQ(inkOf(true, true), SystemColors::alternateSelectedText.in(ColorScheme::light).rgb())
        << "no theme: the selection's text colour on the accent fill";
    ThemeService::shared().apply(AppTheme::named(QStringLiteral("nightshade")));
    // With a theme applied the text colour comes from the theme and no longer from SystemColors;
    // inkOf() paints afresh, so the cell needs no new configure().
    EXPECT_EQ(inkOf(false, false), QColor(0x6e7daa).rgb());
    EXPECT_EQ(inkOf(true, false), QColor(0x6e7daa).rgb()) << "selected in a table without focus";
    EXPECT_EQ(inkOf(true, true), QColor(0x21222c).rgb());
}

TEST(GitStatusService, StatusesAndTheirVersion)
{
    GitStatusService &git = GitStatusService::shared();
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/repo/file.c"));
    QSignalSpy changed(&git, &GitStatusService::versionChanged);
    // The service is shared and earlier tests may have moved its version, so the test counts from
    // here.
    const int before = git.version();
    EXPECT_EQ(git.status(url), std::nullopt);
    git.setStatusForTesting(url, GitStatusService::Status::untracked);
    EXPECT_EQ(git.status(url), GitStatusService::Status::untracked);
    // The path is the same as above; only the scheme differs, and that is enough to find no
    // status.
    EXPECT_EQ(git.status(QUrl(QStringLiteral("sftp://host/tmp/repo/file.c"))), std::nullopt) << "file URLs only";
    git.setStatusForTesting(url, std::nullopt);
    EXPECT_EQ(git.status(url), std::nullopt);
    // Setting and removing the status each add one, and reading adds nothing.
    EXPECT_EQ(git.version(), before + 2);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
