/*
 * Checks what a file's name cell shows and how its cloud badge reacts. Text cases build a
 * StyledText with cellNameString and inspect it as data, while a few cases paint into images and
 * look at single pixels. Badge cases create evicted files through the fixture, configure a
 * CloudBadgeControl from a FileItem, tap it, and read the effect from ActivityLog, the probe and
 * the cloud status service. Cases with a view send clicks and paints through
 * FileTableNameDelegate. Pinned paths, the shared status service and the log are process-wide, so
 * the fixtures and cases reset them.
 */
#include "model/CloudStateSupport.h"
#include "ui/ThemeTestSupport.h"

#include "activity/ActivityLog.h"
#include "model/FileItemReader.h"
#include "model/MailAttachmentInfo.h"
#include "sidebar/PinnedItemsService.h"
#include "ui/HighlightedText.h"
#include "model/SystemColors.h"
#include "views/CellDecorations.h"
#include "views/widgets/FileTableNameDelegate.h"

#include <QtCore/QStringListModel>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListView>
#include <QtWidgets/QTableView>

#include <QtGui/QPainter>

using namespace wf;
using namespace wf::test;

namespace {

using Kind = CloudBadgeState::Kind;

FileItem named(const QString &path)
{
    FileItem item;
    item.url = QUrl::fromLocalFile(path);
    item.name = path.section(u'/', -1);
    return item;
}

// Sized in pixels, not points, so the screen's resolution does not change the result and the sizes
// can be compared with what fontSizeAt returns.
QFont nameFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

/// What the name text reads as: glyphs as [image], other characters as they are.
QString spelled(const StyledText &text)
{
    QString out;
    for (int at = 0; at < text.text.size(); ++at) {
        // A glyph takes up one character of the text and its position is that character's index,
        // so exactly one character is swapped for the marker.
        const bool glyph = std::ranges::any_of(text.glyphs, [at](const StyledText::Glyph &g) { return g.position == at; });
        out += glyph ? QStringLiteral("[image]") : QString(text.text.at(at));
    }
    return out;
}

/// The pixel size of the font set on the range that starts at `start`, or 0.
int fontSizeAt(const StyledText &text, int start)
{
    // A range counts only if it starts exactly here and sets a pixel size. One that merely covers
    // the position, or sets only colours, is passed over.
    for (const QTextLayout::FormatRange &range : text.formats)
        if (range.start == start && range.format.hasProperty(QTextFormat::FontPixelSize))
            return range.format.font().pixelSize();
    return 0;
}

// Pinned paths live in a shared service, so one case's pins would give a star to a file of the
// same path in a later case.
class NameTexts : public ThemeServiceTest
{
protected:
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT has ended the body, so the pins are dropped in
        // that case too.
        PinnedItemsService::shared().setPinnedPathsForTesting({});
        ThemeServiceTest::TearDown();
    }
};

} // namespace

// Fixes the order of the parts around the name. The spelled form does not tell one glyph from
// another, so these cases prove where a glyph stands, not which symbol it is.
TEST_F(NameTexts, PartsComeInOrder)
{
    FileItem pinnedLocked = named(QStringLiteral("/tmp/Plans.key"));
    pinnedLocked.isLocked = true;
    // Pinning goes by path and is not a field of the item, so the star depends on this call, while
    // the lock comes from isLocked.
    PinnedItemsService::shared().setPinnedPathsForTesting({QStringLiteral("/tmp/Plans.key")});

    FileItem mail = named(QStringLiteral("/tmp/mail/Invoice.pdf"));
    mail.mail = MailAttachmentInfo{};
    mail.mail->timesReceived = 3;
    mail.mail->isDownloaded = false;
    // Copied from the item above, so the receive count and the downloaded flag are the only
    // differences. With both changed, the name must stand alone.
    FileItem once = mail;
    once.mail->timesReceived = 1;
    once.mail->isDownloaded = true;

    struct Case {
        const char *name;
        FileItem item;
        QString highlight;
        int fontSize;
        QString reads;
        int countFont; ///< 0: no count
    };
    // The receive count is set smaller than the name: a name at 10 has its count at 9, and one at
    // 13 has it at 11.
    const Case cases[] = {
        {"pinned and locked", pinnedLocked, QString(), 12, QStringLiteral("[image] Plans.key [image]"), 0},
        {"mail received three times, font 10", mail, QString(), 10, QStringLiteral("Invoice.pdf  \u00D73 [image]"), 9},
        {"mail received three times, font 13", mail, QString(), 13, QStringLiteral("Invoice.pdf  \u00D73 [image]"), 11},
        {"mail received once and here", once, QString(), 13, QStringLiteral("Invoice.pdf"), 0},
        {"an empty highlight", named(QStringLiteral("/tmp/Banana")), QString(), 12, QStringLiteral("Banana"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StyledText text = cellNameString(c.item, c.highlight, nameFont(c.fontSize), Qt::AlignLeft);
        EXPECT_EQ(spelled(text), c.reads);
        EXPECT_TRUE(text.backgroundRanges().isEmpty());
        // The count's font range begins at the two spaces before the sign, hence the step back. In
        // "Invoice.pdf  ×3" the sign is at 13 and the range at 11. With no sign indexOf gives -1,
        // this becomes -3, and the check below uses 0 instead.
        const int count = int(text.text.indexOf(u'\u00D7')) - 2;
        EXPECT_EQ(count >= 0 ? fontSizeAt(text, count) : 0, c.countFont);
    }
}

TEST_F(NameTexts, SymbolsComeFromTheSymbolTable)
{
    EXPECT_TRUE(paletteSymbol(QStringLiteral("no.such.symbol"), Qt::black, 9).isNull()) << "an unknown name draws nothing";
    for (const char *name : {"star.fill", "lock.fill", "icloud.and.arrow.down"}) {
        SCOPED_TRACE(name);
        const QImage glyph = paletteSymbol(QLatin1StringView(name), Qt::red, 9);
        ASSERT_FALSE(glyph.isNull());
        // This size is already divided by the device pixel ratio, so it stays 9 × 9 however many
        // real pixels the image has. The loops below run over the real ones.
        EXPECT_EQ(glyph.deviceIndependentSize(), QSizeF(9, 9));
        // Every pixel that shows is the colour asked for, at some coverage.
        int shown = 0;
        int other = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) {
                const QColor pixel = glyph.pixelColor(x, y);
                // Pixels below about a quarter opacity are left out, since the colour of a nearly
                // clear pixel can round far from the one asked for.
                if (pixel.alpha() < 64)
                    continue;
                ++shown;
                if (pixel.red() < 240 || pixel.green() > 16 || pixel.blue() > 16)
                    ++other;
            }
        // A fully clear image has no pixel of a wrong colour either, so at least one visible pixel
        // is required as well.
        const bool tinted = shown > 0 && other == 0;
        EXPECT_TRUE(tinted) << "drawn in the one colour asked for";
    }
}

TEST_F(NameTexts, HighlightsMarkTheMatchedCharactersOfTheName)
{
    struct Case {
        const char *name;
        QString file;
        QString highlight;
        QList<std::pair<int, int>> marks;
    };
    // Marks are pairs of start and length, counted in the name as shown. In Banana, "an" is found
    // at 1 and at 3. U+0130 becomes two code units in lower case, which would move "report" from 4
    // to 7, so positions found in a lower-cased copy would mark the wrong characters.
    const Case cases[] = {
        {"two matches", QStringLiteral("Banana"), QStringLiteral("an"), {{1, 2}, {3, 2}}},
        {"upper-case highlight", QStringLiteral("Banana"), QStringLiteral("AN"), {{1, 2}, {3, 2}}},
        {"a name longer when lower-cased", QStringLiteral("\u0130\u0130\u0130 report.pdf"), QStringLiteral("report"),
         {{4, 6}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StyledText text = cellNameString(named(QStringLiteral("/tmp/") + c.file), c.highlight, nameFont(12),
                                               Qt::AlignLeft);
        EXPECT_EQ(text.backgroundRanges(), c.marks);
        // Compared without regard to case, because a mark covers the name's own spelling: the
        // highlight AN marks "an".
        for (const auto &[start, length] : c.marks)
            EXPECT_EQ(text.text.mid(start, length).compare(c.highlight, Qt::CaseInsensitive), 0);
        // The expected colour gets its opacity through the same setAlphaF call and rounding, which
        // allows an exact comparison.
        QColor yellow = SystemColors::yellow.in(ColorScheme::light);
        yellow.setAlphaF(0.4f);
        EXPECT_EQ(text.formats.first().format.background().color(), yellow);
    }

    // A pinned item's marks move with the star before the name.
    PinnedItemsService::shared().setPinnedPathsForTesting({QStringLiteral("/tmp/Banana")});
    // The star and the space after it take two characters, so the marks at 1 and 3 are expected at
    // 3 and 5.
    const StyledText pinned = cellNameString(named(QStringLiteral("/tmp/Banana")), QStringLiteral("an"), nameFont(12),
                                             Qt::AlignLeft);
    EXPECT_EQ(pinned.backgroundRanges(), (QList<std::pair<int, int>>{{3, 2}, {5, 2}}));
}

// Paints one text twice, with room to spare and in 80 pixels, and compares both the returned
// widths and the pixels. The first 20 columns must be identical, which shows that the narrow line
// is cut and not squeezed.
TEST_F(NameTexts, NarrowCellsCutTheTail)
{
    FileItem item = named(QStringLiteral("/tmp/A rather long file name for a narrow cell.txt"));
    item.isLocked = true;
    const StyledText text = cellNameString(item, QString(), nameFont(13), Qt::AlignLeft);
    ASSERT_EQ(text.glyphs.size(), 1);

    // Ten extra pixels make up for the fraction that int() drops and leave the full line uncut.
    // Both images start out white, so they differ only where the text does.
    QImage wide(int(styledTextWidth(text)) + 10, 24, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::white);
    QPainter widePainter(&wide);
    const double full = paintStyledText(widePainter, QRectF(0, 0, wide.width(), 24), text);
    // Painting has to end before the image is copied and compared below.
    widePainter.end();

    QImage narrow(80, 24, QImage::Format_ARGB32_Premultiplied);
    narrow.fill(Qt::white);
    QPainter narrowPainter(&narrow);
    const double drawn = paintStyledText(narrowPainter, QRectF(0, 0, 80, 24), text);
    narrowPainter.end();
    EXPECT_GT(full, 80);
    EXPECT_LE(drawn, 80);
    // The start of both lines is the same; the narrow one ends in an ellipsis where the wide
    // one still has letters.
    EXPECT_EQ(narrow.copy(0, 0, 20, 24), wide.copy(0, 0, 20, 24));
    EXPECT_NE(narrow.copy(60, 0, 20, 24), wide.copy(60, 0, 20, 24));
}

class TagDots : public ThemeServiceTest
{
};

TEST_F(TagDots, ColoursFollowTheColourOrder)
{
    using TagColor = wf::TagColor;
    const QColor red = ThemeService::tagColor(TagColor::red);
    const QColor blue = ThemeService::tagColor(TagColor::blue);
    struct Case {
        const char *name;
        QStringList tags;
        QList<QColor> colours;
    };
    // Blue comes first both in the input and in the alphabet, so only a fixed order of colours
    // gives red before blue. Three spellings of one colour fold into a single dot, and a tag that
    // is no colour word gives none, leaving an empty list.
    const Case cases[] = {
        {"one red in three spellings", {QStringLiteral("red"), QStringLiteral("RED"), QStringLiteral("Red")}, {red}},
        {"colour order, not name order", {QStringLiteral("Blue"), QStringLiteral("Red")}, {red, blue}},
        {"Grey is not a colour word", {QStringLiteral("Grey")}, {}},
        {"other languages and custom tags", {QStringLiteral("Rot"), QStringLiteral("Projects")}, {}},
        {"no tags", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tagDotColors(c.tags), c.colours);
    }
}

// Takes tags the whole way from disk to dots. The attribute is one string, "Blue,Red", which the
// folder listing has to split into two tags before tagDotColors puts them in colour order.
TEST_F(TagDots, TagsReadFromARealFile)
{
    TempTree tree;
    const QString path = tree.file(QStringLiteral("tagged.txt"), "x");
    const ProcessResult set =
        run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"),
                                         QStringLiteral("Blue,Red"), path});
    // Some file systems do not accept user attributes. That says nothing about the reader, so the
    // case is skipped and does not fail.
    if (set.exitCode != 0)
        GTEST_SKIP() << "no user extended attributes in " << tree.path().toStdString() << ": " << set.err.toStdString();
    const FileItemReader::Listing listing = FileItemReader::listFolderNow(QUrl::fromLocalFile(tree.path()), true, false);
    ASSERT_TRUE(listing.has_value());
    // The folder holds just the one file, so first() below is the tagged one.
    ASSERT_EQ(listing->size(), 1);
    using TagColor = wf::TagColor;
    // The tag names are optional. If none were read, the empty list makes this an ordinary
    // mismatch and not an access to a missing value.
    EXPECT_EQ(tagDotColors(listing->first().tagNames.value_or(QStringList())),
              (QList<QColor>{ThemeService::tagColor(TagColor::red), ThemeService::tagColor(TagColor::blue)}));
}

TEST_F(TagDots, FiveDotsOverlapWithRimsInTheListBackground)
{
    TagDotsLayerView dots;
    dots.colors = QList<QColor>(5, QColor(Qt::red));
    // Each dot is 9 wide and starts 4.95 after the one before, so the fifth starts at 4 × 4.95 =
    // 19.8 and ends at 28.8. The tolerance is there because these fractions have no exact binary
    // form.
    EXPECT_NEAR(dots.size().width(), 28.8, 1e-9);
    EXPECT_EQ(dots.size().height(), 9);

    // Drawn ten times larger, the fifth dot's left edge is at 198 and the last dot ends at 288.
    const auto draw = [&dots] {
        QImage image(300, 90, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(10, 10);
        // The target is 30 wide, more than the dots need, so pixel 292 lies inside it and would
        // show colour if the dots were stretched to fill it.
        dots.paint(painter, QRectF(0, 0, 30, 9));
        painter.end();
        return image;
    };
    const QImage image = draw();
    // Row 45 is half the height, where the dots are widest. Pixel 180 is in the fourth dot, which
    // runs from 148.5 to 238.5, and before the fifth begins at 198. Pixel 260 is in the fifth
    // alone.
    EXPECT_EQ(image.pixelColor(180, 45), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(260, 45), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(292, 45).alpha(), 0) << "nothing beyond 28.8";
    // The rim of the fifth dot, 0.25 inside its left edge at 19.8, crosses the fourth dot.
    EXPECT_EQ(image.pixelColor(201, 45), SystemColors::textBackground.in(ColorScheme::light));

    // The same view is drawn again without being rebuilt, so the rim colour has to be looked up
    // while painting and not kept from an earlier time.
    ThemeService::shared().apply(theme("nightshade"));
    EXPECT_EQ(draw().pixelColor(201, 45), ThemeService::shared().colors()->content);
}

// Starts each case with no cached badge images and an empty log, because the cases compare exact
// numbers of log entries.
class Badges : public CloudStateTest
{
protected:
    Badges()
    {
        CloudBadgeState::clearImageCache();
        ActivityLog::clearEntries();
    }
    ~Badges() override { ActivityLog::clearEntries(); }

    // The evicted flag has three values: nullopt is an item without any cloud state, false one
    // whose contents are here, and true one whose contents are only in the cloud.
    static FileItem record(const QString &path, std::optional<bool> evicted, bool folder = false)
    {
        FileItem item = named(path);
        item.isDirectory = folder;
        item.isCloudEvicted = evicted;
        return item;
    }
};

TEST_F(Badges, StatesShowTheirPartAndClicksDoWhatTheStateAllows)
{
    const QString file = evictedFile(QStringLiteral("a.txt"));
    const QString key = ICloudStatusService::pathKey(url(file));
    using Setup = std::function<void(ICloudStatusService &)>;
    struct Case {
        const char *name;
        FileItem item;
        Setup setup;
        const char *shown; ///< "hidden", "spinner" or "button"
        bool downloads;
        bool cancels;
    };
    // A setup receives the service as a parameter because it runs later, against the service made
    // for its own case and not the fixture's.
    const Case cases[] = {
        {"no cloud state", record(file, std::nullopt), {}, "hidden", false, false},
        {"cloud-only", record(file, true), {}, "button", true, false},
        {"synced", record(file, false), [&](ICloudStatusService &s) { s.markLocal(url(file)); }, "button", false, false},
        {"an own download", record(file, true), [&](ICloudStatusService &s) { s.download(url(file), false); }, "button",
         false, true},
        {"a removal", record(file, false), [&](ICloudStatusService &s) { s.removeDownload(url(file), false); },
         "spinner", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a service of its own.
        ICloudStatusService fresh(clock);
        // The badge is given no service and works with the shared one, so the new service has to
        // be in place before the setup and the badge run.
        ICloudStatusService::setShared(&fresh);
        // Cleared before the setup, so the count below also shows that a download or removal asked
        // of the service directly leaves no entry. Only the tap's own download is recorded.
        ActivityLog::clearEntries();
        // A case without a setup holds an empty std::function, and calling that would throw.
        if (c.setup)
            c.setup(fresh);
        ICloudStatusService &s = fresh;

        CloudBadgeControl badge;
        const std::optional<CloudBadgeState> state = badge.configure(c.item, 17);
        EXPECT_EQ(state, CloudBadgeState::forItem(c.item));
        const std::string shown = badge.isHidden() ? "hidden" : badge.showsSpinner() ? "spinner" : "button";
        EXPECT_EQ(shown, c.shown);
        if (badge.showsButton()) {
            EXPECT_FALSE(badge.image().isNull());
            EXPECT_EQ(badge.toolTip(), state->tooltip());
        }
        // The probe is shared by all the cases, so a download counts as new only when the list
        // grows beyond this length.
        const QList<QByteArray> before = probe.downloads();
        badge.tapped();
        EXPECT_EQ(ActivityLog::entries().size(), c.downloads ? 1 : 0);
        if (c.downloads) {
            // The request reaches the probe some time after the tap returns, so this waits for it
            // and does not check at once.
            EXPECT_TRUE(waitUntil([&] { return probe.downloads().size() > before.size(); }));
        }
        EXPECT_EQ(s.cancelled().contains(key), c.cancels);
        EXPECT_EQ(badge.state(), state) << "a click does not change the look";
        // Done while the case's own service still exists, since that is destroyed at the end of
        // each pass.
        drainPools();
    }
    // The last service of the loop is gone by now, so the shared pointer goes back to the
    // fixture's before anything uses it again.
    ICloudStatusService::setShared(&service);
}

TEST_F(Badges, ACloudOnlyFolderDownloadsEverythingBelowAndIsRecordedOnce)
{
    const QString inner = evictedFile(QStringLiteral("Folder/inner.txt"));
    // The scan tells the service about the evicted file below the folder. Without it nothing would
    // connect the folder to a file that is only in the cloud.
    scan();
    const QString folder = drive() + QStringLiteral("/Folder");
    CloudBadgeControl badge;
    // The folder's own record says it is not evicted. The badge is cloud-only all the same,
    // because of what the scan found inside.
    ASSERT_EQ(badge.configure(record(folder, false, true), 17), CloudBadgeState(Kind::cloudOnly));
    badge.tapped();
    // One tap makes one entry that names the folder, however many files below it are fetched.
    ASSERT_EQ(ActivityLog::entries().size(), 1);
    const ActivityEntry entry = ActivityLog::entries().first();
    EXPECT_EQ(entry.kind, ActivityKind::cloudDownload);
    ASSERT_EQ(entry.items.size(), 1);
    EXPECT_EQ(entry.items.first().to, folder);
    EXPECT_FALSE(entry.items.first().from.has_value());
    EXPECT_TRUE(waitUntil([&] { return probe.downloads().contains(inner.toUtf8()); }))
        << "the file below the folder was downloaded too";
}

TEST_F(Badges, AnotherProgramsDownloadIsNotCancelled)
{
    const QString file = evictedFile(QStringLiteral("movie.mov"));
    const QString key = ICloudStatusService::pathKey(url(file));
    auto progress = std::make_shared<platform::PublishedProgress>(platform::PublishedProgress::Values{0.5, 100, {}, {}});
    // Watching starts before the progress is published, and the wait below lets the news arrive.
    // Configured sooner, the badge could still show the state from before the download.
    service.watch(url(file));
    probe.publish(file, progress);
    ASSERT_TRUE(waitUntil([&] { return service.externalDownloads().contains(key); }));
    CloudBadgeControl badge;
    // The false says that this download is not one the service started. The badge still shows
    // half-done progress as a button, but a tap neither cancels nor logs anything.
    ASSERT_EQ(badge.configure(record(file, true), 17), CloudBadgeState::downloading(0.5, false));
    EXPECT_TRUE(badge.showsButton());
    badge.tapped();
    EXPECT_FALSE(service.cancelled().contains(key));
    EXPECT_TRUE(ActivityLog::entries().isEmpty());
}

TEST_F(Badges, AClickBeforeAnyConfigurationDoesNothing)
{
    // With no configuration there is no item and no state to act on, so the tap must have no
    // effect and the badge stays hidden.
    CloudBadgeControl badge;
    badge.tapped();
    EXPECT_TRUE(badge.isHidden());
    EXPECT_FALSE(badge.showsSpinner());
    EXPECT_TRUE(ActivityLog::entries().isEmpty());
}

TEST_F(Badges, AClickReachesTheBadgeThroughTheFrameItsRowReports)
{
    const QString file = evictedFile(QStringLiteral("click.txt"));
    QStringListModel model({file});
    QListView view;
    view.setModel(&model);
    // The view is the delegate's parent and deletes it. That matters because setItemDelegate does
    // not take ownership.
    auto *delegate = new FileTableNameDelegate(&view, [](const QModelIndex &index) {
        return FileTableNameCell::Configuration{.item = record(index.data().toString(), true), .iconSize = 16,
                                                .fontSize = 12};
    });
    view.setItemDelegate(delegate);
    view.resize(420, 120);
    view.show();
    const QModelIndex index = model.index(0, 0);
    const QRect row = view.visualRect(index);
    FileTableNameCell *cell = delegate->cell(index);
    ASSERT_TRUE(cell->showsCloudBadge());
    // The layout gets only the row's size, so its frames count from the row's own corner. The
    // click below adds the row's top left to reach viewport coordinates.
    const std::optional<QRectF> badge = cell->layout(row.size()).cloudBadge;
    ASSERT_TRUE(badge.has_value());

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(30, row.height() / 2));
    EXPECT_TRUE(ActivityLog::entries().isEmpty()) << "a click on the name is the row's";
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, (badge->center() + row.topLeft()).toPoint());
    ASSERT_EQ(ActivityLog::entries().size(), 1);
    EXPECT_EQ(ActivityLog::entries().first().kind, ActivityKind::cloudDownload);
    drainPools();
}

TEST_F(NameTexts, ANarrowRowCutsItsNameBeforeItsTagDots)
{
    const QString path = QStringLiteral("/tmp/A rather long file name that will not fit in a narrow Name column.txt");
    QStringListModel model({path});
    QTableView view;
    view.setModel(&model);
    // The single column takes the whole width of the view, so resizing the view to 240 is what
    // makes the name too long for its cell.
    view.horizontalHeader()->setStretchLastSection(true);
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    // Grid lines would count as ink in the pixel checks below, which take any colour other than
    // the background for something drawn.
    view.setShowGrid(false);
    auto *delegate = new FileTableNameDelegate(&view, [](const QModelIndex &index) {
        FileItem item = named(index.data().toString());
        item.utType = QStringLiteral("text/plain");
        item.tagNames = QStringList{QStringLiteral("Blue"), QStringLiteral("Red")};
        return FileTableNameCell::Configuration{.item = item, .iconSize = 16, .fontSize = 13};
    });
    view.setItemDelegate(delegate);
    view.resize(240, 80);
    view.show();
    const QModelIndex index = model.index(0, 0);
    const QRect row = view.visualRect(index);
    const NameCellLayout frames = delegate->cell(index)->layout(row.size());
    ASSERT_TRUE(frames.tagDots.has_value());
    // Guards the rest of the case: if the name fitted, nothing would be cut and the pixel checks
    // would prove nothing.
    ASSERT_GT(styledTextWidth(delegate->cell(index)->name()), frames.name.width()) << "the name does not fit";

    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Frames are in device-independent pixels, while the image is read in real ones. At a ratio of
    // 2, x 100 is column 200, so each coordinate is multiplied before use.
    const double ratio = shot.devicePixelRatio();
    const auto ink = [&](double x) {
        // Any pixel of the column that differs from the row's background.
        const QColor background = shot.pixelColor(int(2 * ratio), int((row.top() + 1) * ratio));
        // QRect::bottom() is top + height - 1, so the row's last line is not looked at.
        for (int y = int(row.top() * ratio); y < int(row.bottom() * ratio); ++y)
            if (shot.pixelColor(int(x * ratio), y) != background)
                return true;
        return false;
    };
    const double nameEnd = row.left() + frames.name.right();
    EXPECT_TRUE(ink(row.left() + frames.tagDots->left() + 2)) << "the red dot";
    EXPECT_TRUE(ink(row.left() + frames.tagDots->right() - 2)) << "the blue dot";
    // Begins one pixel after the name and stops one before the dots, which leaves out the soft
    // edges of both.
    for (double x = nameEnd + 1; x < row.left() + frames.tagDots->left() - 1; x += 1)
        EXPECT_FALSE(ink(x)) << "text in the gap at " << x;
    bool inkNearEnd = false;
    // The cut falls between letters, so the ellipsis need not touch the very end of the frame. Ink
    // in any of the last 12 columns is enough.
    for (double x = nameEnd - 12; x < nameEnd; x += 1)
        inkNearEnd = inkNearEnd || ink(x);
    EXPECT_TRUE(inkNearEnd) << "the ellipsis ends the cut name";
}

TEST_F(Badges, ADownloadOfUnknownProgressSpinsUntilItsProgressIsKnown)
{
    const QString file = evictedFile(QStringLiteral("movie.mov"));
    const QString key = ICloudStatusService::pathKey(url(file));
    // The second value is 0, which makes the progress unknown, so the 0.6 beside it must not be
    // shown.
    auto progress = std::make_shared<platform::PublishedProgress>(platform::PublishedProgress::Values{0.6, 0, {}, {}});
    service.watch(url(file));
    probe.publish(file, progress);
    ASSERT_TRUE(waitUntil([&] { return service.externalDownloads().contains(key); }));
    // The service reports unknown progress as -1.0, and the badge's state turns that into nullopt.
    // Waiting for the download alone would not be enough, since its progress may arrive later.
    ASSERT_TRUE(waitUntil([&] { return service.downloadProgress(url(file)) == -1.0; }));
    CloudBadgeControl badge;
    ASSERT_EQ(badge.configure(record(file, true), 17), CloudBadgeState::downloading(std::nullopt, false));
    EXPECT_TRUE(badge.showsSpinner());
    EXPECT_TRUE(badge.image().isNull());

    progress->setValues({0.5, 100, {}, {}});
    ASSERT_TRUE(waitUntil([&] { return service.downloadProgress(url(file)) == 0.5; }));
    EXPECT_TRUE(badge.showsSpinner()) << "the look changes only at the next configuration";
    badge.configure(record(file, true), 17);
    EXPECT_TRUE(badge.showsButton());
    EXPECT_FALSE(badge.image().isNull());
}

TEST_F(Badges, ASpinningBadgeTurnsOnTheCellsSharedTimer)
{
    const QString file = evictedFile(QStringLiteral("leaving.txt"));
    // A removal under way is the state that shows a spinner, and here it needs no progress from
    // outside.
    service.removeDownload(url(file), false);
    QStringListModel model({file});
    QListView view;
    view.setModel(&model);
    auto *delegate = new FileTableNameDelegate(&view, [](const QModelIndex &index) {
        return FileTableNameCell::Configuration{.item = record(index.data().toString(), false), .iconSize = 16,
                                                .fontSize = 12};
    });
    view.setItemDelegate(delegate);
    view.resize(420, 120);
    view.show();
    ASSERT_TRUE(delegate->cell(model.index(0, 0))->cloudBadge().showsSpinner());
    // Asking for the cell configures the badge but paints nothing, and that alone must not start
    // the timer.
    EXPECT_FALSE(delegate->isAnimating());
    // Grabbing paints right away, without waiting for the event loop.
    view.viewport()->grab();
    EXPECT_TRUE(delegate->isAnimating()) << "painting a spinning badge starts the timer";
    drainPools();
}
