// The image and PDF quick actions: when the file menu offers them and with which items, the
// names of their results, and real conversions, resizes and combinations run for a pane, with
// their failures and their undo.

#include "window/FileContextMenuModel.h"
#include "window/QuickActionsService.h"

#include "archives/ArchiveJobTracker.h"
#include "model/locations/TrashLocations.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"

#include "browser/PaneTestSupport.h"
#include "support/BareItems.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Row = FileContextMenuRow;
using Format = QuickActionsService::ImageFormat;

// The type is set by hand, so a file that holds only "x" can stand for a PNG or a PDF. What such a
// test learns about the menu depends on this string, not on the file's bytes.
FileItem typed(const QUrl &url, const char *type)
{
    FileItem item = fileAt(url);
    item.utType = QString::fromLatin1(type);
    return item;
}

// Flattens a submenu into one line that a test can compare whole, so order and separators count
// too. Actions give their id and separators their id behind a bar, as in "qa-convert-jpeg
// |qa-div-resize qa-resize-640". The combine action also shows its title, because the number of
// PDFs appears only there.
QString itemsOf(const QList<Row::SubmenuItem> &items)
{
    QStringList out;
    for (const Row::SubmenuItem &item : items) {
        if (const auto *action = std::get_if<Row::Action>(&item))
            out << (action->id == u"qa-combine-pdf" ? action->id + u'=' + action->title : action->id);
        else
            out << u'|' + std::get<Row::Separator>(item).id;
    }
    return out.join(u' ');
}

/// A PDF of one page per word, drawn with Qt.
void writePdf(const QString &path, const QStringList &words)
{
    // The painter is declared after the writer and so is destroyed first. That ends the painting
    // while the writer still exists, and the PDF is complete on disk when the function returns.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    for (qsizetype i = 0; i < words.size(); ++i) {
        // The writer starts with its first page open, so a new page is asked for only from the
        // second word on. Three words give three pages, with no blank one in front.
        if (i > 0)
            writer.newPage();
        QFont font = painter.font();
        font.setPointSize(24);
        painter.setFont(font);
        painter.drawText(QPointF(200, 600), words[i]);
    }
}

// Writes a flat blue picture with a red corner. The format name decides the encoding, whatever the
// suffix of the path. The marker covers a quarter of each side: 50 by 25 pixels in a 200 by 100
// picture.
void writeImage(const QString &path, int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    // A marker in the top-left quarter, to tell which way is up.
    QPainter(&image).fillRect(0, 0, width / 4, height / 4, Qt::red);
    // The painter above was a temporary and has already let go of the image, so the save sees the
    // finished marker. A failed assertion returns from this helper only; the calling test is
    // marked as failed but runs on.
    ASSERT_TRUE(image.save(path, format)) << qPrintable(path);
}

// Fixture for all the tests here. Panes keep a plain pointer to the host, and the tests hold their
// panes in local variables, so the host, a member, outlives them.
class QuickActions : public PaneTest
{
protected:
    TempTree tree;
    RecordingHost host;

    void SetUp() override
    {
        PaneTest::SetUp();
        // The beep count is shared by the whole process. Without the reset, a beep from an earlier
        // test would be counted in this one.
        platform::resetBeepCount();
    }

    /// A pane that lists items it is given and never reads the disk.
    std::unique_ptr<RecordingPane> paneOn(const QString &folder, const QList<FileItem> &items = {})
    {
        auto pane = std::make_unique<RecordingPane>(local(folder));
        pane->setHost(&host);
        pane->setItems(items);
        pane->bumpItemsRevision();
        return pane;
    }
    /// A pane that really lists its folder.
    std::unique_ptr<BrowserState> listingPane(const QString &folder)
    {
        auto pane = std::make_unique<BrowserState>(local(folder));
        pane->setHost(&host);
        pane->load();
        // Loading goes on after load() returns, so the pane is handed out only once its list has
        // settled. A timeout is recorded as a failure, but the pane is still returned.
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading(); }, 20000));
        return pane;
    }
    /// Whether the pane lists `url` as the placeholder of a job (no size, as no file has).
    static bool listsPlaceholder(const BrowserState &pane, const QUrl &url)
    {
        // A finished result has a size, so finding it in the list under the same URL does not
        // count as a placeholder. The tracker is asked as well: the answer is false only when both
        // the pane and the tracker have let the job go.
        return std::ranges::any_of(pane.items(), [&](const FileItem &item) { return item.url == url && !item.size; })
            || ArchiveJobTracker::shared().active().contains(url);
    }
    /// Runs a job to its end and answers whether the pane saw its placeholder meanwhile.
    bool runToEnd(const QUrl &output, BrowserState *pane, QuickActionsService::Job job)
    {
        // Drives the service as the menu would and blocks until the job and what follows it are
        // over. The job writes to the destination path it is handed, which is not the output URL;
        // putting the result at its final name is the work of run(). Success or failure is not
        // returned, so callers look at the files, the selection and the beeps.
        bool placeholder = false;
        if (pane) {
            QObject::connect(pane, &BrowserState::itemsChanged, pane, [&] {
                // The answer latches: once the output's URL has been seen in the list, a later
                // list without it does not clear the flag.
                placeholder = placeholder || std::ranges::any_of(pane->items(), [&](const FileItem &item) { return item.url == output; });
            });
        }
        bool done = false;
        // The closure is a temporary that is gone after this statement, while the coroutine may
        // still be suspended, so the lambda captures nothing. The task is moved into a parameter,
        // which lives in the coroutine's own frame, and the flag is passed by reference for the
        // wait below to poll.
        [](QCoro::Task<> task, bool &finished) -> QCoro::Task<> {
            co_await std::move(task);
            finished = true;
        }(QuickActionsService::run(output, pane, std::move(job)), done);
        EXPECT_TRUE(waitUntil([&] { return done; }, 60000));
        drainPools();
        runQueuedCalls();
        // A pane that really lists its folder has its reload to finish.
        if (pane && !dynamic_cast<RecordingPane *>(pane)) {
            // Callers read the pane's items and selection as soon as this returns, so a reload
            // still under way would make their checks depend on timing.
            EXPECT_TRUE(waitUntil([&] { return !pane->isLoading(); }, 20000));
        }
        return placeholder;
    }
    // Asks the "file" program, which judges by content, so a JPEG saved under a .png name would be
    // found out. The -b option leaves the file name out of the answer, and trimming removes the
    // line end. A test that calls this first checks that the program is installed.
    static QString mimeOf(const QString &path)
    {
        return QString::fromUtf8(run(QStringLiteral("file"), {QStringLiteral("-b"), QStringLiteral("--mime-type"), path}).out.trimmed());
    }
    QStringList scratchFolders(const QString &folder) const
    {
        // The names start with a dot, so without the Hidden filter the list would come back empty
        // even when a folder had been left behind.
        return QDir(folder).entryList({QStringLiteral(".wrenfold-qa-*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// An image is not offered a conversion to its own type: the PNG lacks qa-convert-png and the JPEG
// lacks qa-convert-jpeg. Combining needs at least two PDFs among the targets, and the image's
// items and the combine item can share one menu.
TEST_F(QuickActions, TheRowAndItsItemsFollowTheImageAndThePdfsListed)
{
    const FileItem png = typed(local(tree.file(QStringLiteral("a.png"), "x")), "image/png");
    const FileItem jpeg = typed(local(tree.file(QStringLiteral("b.jpg"), "x")), "image/jpeg");
    const FileItem pdf1 = typed(local(tree.file(QStringLiteral("1.pdf"), "x")), "application/pdf");
    const FileItem pdf2 = typed(local(tree.file(QStringLiteral("2.pdf"), "x")), "application/pdf");
    const FileItem pdf3 = typed(local(tree.file(QStringLiteral("3.pdf"), "x")), "application/pdf");
    // This PDF exists on disk but is kept out of the pane's list below. Selected together with
    // 1.pdf it does not count, which leaves one PDF and therefore no row.
    const FileItem hidden = typed(local(tree.file(QStringLiteral("elsewhere/4.pdf"), "x")), "application/pdf");
    // Same URL and type as the PNG that does get a row, so the cloud flag alone makes the
    // difference.
    FileItem evicted = png;
    evicted.isCloudEvicted = true;
    // All four sizes are expected because these files hold only "x", and no picture size can be
    // read from them to rule any out.
    const QString resizes = QStringLiteral("|qa-div-resize qa-resize-640 qa-resize-1280 qa-resize-1920 qa-resize-2560");
    const struct {
        const char *name;
        FileItem clicked;
        QList<QUrl> targets;
        std::optional<QString> expected; ///< none: no row
    } cases[] = {
        {"a PNG alone", png, {png.url}, QStringLiteral("qa-convert-jpeg qa-convert-heic qa-convert-tiff ") + resizes},
        {"a JPEG", jpeg, {jpeg.url}, QStringLiteral("qa-convert-png qa-convert-heic qa-convert-tiff ") + resizes},
        {"an image with two PDFs", png, {png.url, pdf1.url, pdf2.url},
         QStringLiteral("qa-convert-jpeg qa-convert-heic qa-convert-tiff ") + resizes + QStringLiteral(" |qa-div-pdf qa-combine-pdf=Combine 2 PDFs")},
        {"three PDFs and no image", pdf1, {pdf1.url, pdf2.url, pdf3.url}, QStringLiteral("qa-combine-pdf=Combine 3 PDFs")},
        {"one PDF", pdf1, {pdf1.url}, std::nullopt},
        {"an image only in the cloud", evicted, {evicted.url}, std::nullopt},
        {"a selected PDF the pane does not list", pdf1, {pdf1.url, hidden.url}, std::nullopt},
    };
    auto pane = paneOn(tree.path(), {png, jpeg, pdf1, pdf2, pdf3});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Row::Submenu> row = FileContextMenuModel::quickActionsSubmenu(c.clicked, c.targets, pane.get(), [] {});
        // Both sides must agree before either is used. Past this check, a missing row means none
        // was expected, and a present row means the expected text may be dereferenced.
        ASSERT_EQ(row.has_value(), c.expected.has_value());
        if (!row)
            continue;
        EXPECT_EQ(row->id, QStringLiteral("quick-actions"));
        EXPECT_EQ(row->title, QStringLiteral("Quick Actions"));
        EXPECT_EQ(row->symbol, QStringLiteral("wand.and.stars"));
        EXPECT_EQ(itemsOf(row->buildItems()), *c.expected);
    }
    // An image of no known type gets all four conversions.
    FileItem untyped = fileAt(local(tree.file(QStringLiteral("c.img"), "x")));
    EXPECT_EQ(itemsOf(FileContextMenuModel::quickActionItems(true, untyped, pane.get(), false, {}, [] {})),
              QStringLiteral("qa-convert-png qa-convert-jpeg qa-convert-heic qa-convert-tiff ") + resizes);
}

// A resize only makes a picture smaller: sizes at or above its long edge are not offered.
TEST_F(QuickActions, OnlyResizesThatShrinkThePictureAreOffered)
{
    // The long edge is the larger of width and height. At 600 by 1300 it is 1300, so 640 and 1280
    // stay and 1920 goes. At 1920 by 1080 the 1920 item goes too, as it would change nothing. At
    // 640 by 480 no size is left, and the separator disappears with them.
    const struct {
        const char *name;
        QSize size;
        QString resizes; ///< after the conversions
    } cases[] = {
        {"800 by 600", {800, 600}, QStringLiteral(" |qa-div-resize qa-resize-640")},
        {"600 by 1300, upright", {600, 1300}, QStringLiteral(" |qa-div-resize qa-resize-640 qa-resize-1280")},
        {"exactly 1920 wide", {1920, 1080}, QStringLiteral(" |qa-div-resize qa-resize-640 qa-resize-1280")},
        {"3000 by 2000", {3000, 2000}, QStringLiteral(" |qa-div-resize qa-resize-640 qa-resize-1280 qa-resize-1920 qa-resize-2560")},
        {"640 by 480", {640, 480}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tree(QStringLiteral("%1.png").arg(QString::fromLatin1(c.name)));
        QImage picture(c.size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // A real picture has to be on disk here, since the item built from it carries a URL and a
        // type but not the picture's width and height.
        ASSERT_TRUE(picture.save(path, "PNG"));
        const FileItem image = typed(local(path), "image/png");
        auto pane = paneOn(tree.path(), {image});
        const std::optional<Row::Submenu> row = FileContextMenuModel::quickActionsSubmenu(image, {image.url}, pane.get(), [] {});
        ASSERT_TRUE(row);
        EXPECT_EQ(itemsOf(row->buildItems()), QStringLiteral("qa-convert-jpeg qa-convert-heic qa-convert-tiff") + c.resizes);
    }
}

TEST_F(QuickActions, ResultsTakeTheFirstFreeName)
{
    const QUrl image = local(tree.file(QStringLiteral("image.png"), "x"));
    const QUrl photo = local(tree.file(QStringLiteral("photo"), "x"));
    // These files must exist before the table below is built, because the names are computed while
    // it is initialised. With both Combined files present, the next free name is "Combined 3.pdf".
    tree.file(QStringLiteral("Combined.pdf"), "x");
    tree.file(QStringLiteral("Combined 2.pdf"), "x");
    tree.file(QStringLiteral("image (640px).png"), "x");
    const struct {
        const char *name;
        QUrl got;
        QString expected;
    } cases[] = {
        {"image.png to PNG", QuickActionsService::convertedImageURL(image, Format::png), QStringLiteral("image 2.png")},
        {"image.png to JPEG", QuickActionsService::convertedImageURL(image, Format::jpeg), QStringLiteral("image.jpg")},
        {"photo resized to 800", QuickActionsService::resizedImageURL(photo, 800), QStringLiteral("photo (800px).png")},
        {"image.png resized to 640, taken", QuickActionsService::resizedImageURL(image, 640), QStringLiteral("image (640px) 2.png")},
        {"Combined and Combined 2 present", QuickActionsService::combinedPDFURL(local(tree.path())), QStringLiteral("Combined 3.pdf")},
    };
    // The number goes before the suffix and starts at 2. The source itself counts as taken, so
    // image.png converted to PNG becomes "image 2.png", while its JPEG can be plain "image.jpg". A
    // source without a suffix, like "photo", gets .png when resized.
    for (const auto &c : cases) {
        EXPECT_EQ(c.got, local(tree(c.expected))) << c.name;
    }
}

TEST_F(QuickActions, ConversionsWriteEachFormatUprightAndSelectTheResult)
{
    if (!hasProgram(QStringLiteral("file")))
        GTEST_SKIP() << "file is missing";
    const QString folder = tree.dir(QStringLiteral("pictures"));
    writeImage(folder + QStringLiteral("/source.png"), 120, 80, "PNG");
    const QUrl source = local(folder + QStringLiteral("/source.png"));
    // Read before the first conversion and compared after the loop, so a change made by any of the
    // three formats would show.
    const QByteArray sourceBytes = [&] {
        QFile file(platform::localPathOrEmpty(source));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    const struct {
        Format format;
        const char *mime;
    } cases[] = {
        {Format::jpeg, "image/jpeg"},
        {Format::tiff, "image/tiff"},
        {Format::heic, "image/heic"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mime);
        // Each format gets a new pane, so the selection checked below can only come from this run.
        auto pane = listingPane(folder);
        const QUrl output = QuickActionsService::convertedImageURL(source, c.format);
        const Format format = c.format;
        EXPECT_TRUE(runToEnd(output, pane.get(), [source, format](const QString &destination) {
            return QuickActionsService::convertImage(source, platform::fileUrl(destination), format);
        })) << "a placeholder while it ran";
        const QString path = platform::localPathOrEmpty(output);
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_EQ(mimeOf(path), QString::fromLatin1(c.mime));
        EXPECT_EQ(pane->selection(), QSet<QUrl>{output}) << "the result is selected";
        EXPECT_FALSE(listsPlaceholder(*pane, output)) << "the placeholder is gone";
        EXPECT_TRUE(std::ranges::any_of(pane->items(), [&](const FileItem &item) { return item.url == output; })) << "listed";
        EXPECT_TRUE(scratchFolders(folder).isEmpty());
        // Qt cannot be counted on to read HEIC, so the size is checked with heif-info where that
        // is installed. Without it, the type reported by "file" still covers this case.
        if (c.format == Format::heic) {
            if (hasProgram(QStringLiteral("heif-info"))) {
                const QByteArray info = run(QStringLiteral("heif-info"), {path}).out;
                EXPECT_TRUE(info.contains("120x80")) << info.constData();
            }
        } else {
            EXPECT_EQ(QImageReader(path).size(), QSize(120, 80));
        }
    }
    QFile file(platform::localPathOrEmpty(source));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), sourceBytes) << "the source is never touched";
    // A failed run beeps, so silence after three runs says that none of them took the failure
    // path.
    EXPECT_EQ(platform::beepCount(), 0);

    // A HEIC read back, and a photo whose orientation tag turns it: the PNG comes upright.
    auto pane = paneOn(folder);
    // This file is the result of the HEIC case in the loop above, so that case has to run first.
    // Since source.png is still there, the PNG made from it takes the next free name.
    const QUrl heic = local(folder + QStringLiteral("/source.heic"));
    const QUrl fromHeic = QuickActionsService::convertedImageURL(heic, Format::png);
    runToEnd(fromHeic, pane.get(), [heic](const QString &destination) {
        return QuickActionsService::convertImage(heic, platform::fileUrl(destination), Format::png);
    });
    EXPECT_EQ(QImageReader(platform::localPathOrEmpty(fromHeic)).size(), QSize(120, 80));
    if (hasProgram(QStringLiteral("heif-enc"))) {
        // One another encoder made.
        writeImage(folder + QStringLiteral("/made.png"), 64, 48, "PNG");
        ASSERT_EQ(run(QStringLiteral("heif-enc"), {folder + QStringLiteral("/made.png"), QStringLiteral("-o"),
                                                   folder + QStringLiteral("/made.heic")}).exitCode, 0);
        const QUrl made = local(folder + QStringLiteral("/made.heic"));
        const QUrl decoded = QuickActionsService::convertedImageURL(made, Format::tiff);
        runToEnd(decoded, pane.get(), [made](const QString &destination) {
            return QuickActionsService::convertImage(made, platform::fileUrl(destination), Format::tiff);
        });
        EXPECT_EQ(QImageReader(platform::localPathOrEmpty(decoded)).size(), QSize(64, 48));
    }
    {
        // The pixels as they are, with an EXIF orientation tag of 6: "turn a quarter to the
        // right to view".
        const QString plain = folder + QStringLiteral("/plain.jpg");
        // The picture is stored lying down, 200 by 100, with its marker at the top left. Only the
        // tag added below says that it should be shown upright.
        writeImage(plain, 200, 100, "JPEG");
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        // The lengths are spelled out because the pieces contain zero bytes. Built from the bare
        // literals, each array would end at its first zero.
        const QByteArray tiff = QByteArray("II*\0", 4) + QByteArray("\x08\0\0\0", 4) + QByteArray("\x01\0", 2)
            + QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12) + QByteArray("\0\0\0\0", 4);
        const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
        QByteArray segment("\xFF\xE1", 2);
        // A JPEG segment states its length in two bytes, high byte first, counting those two bytes
        // but not the marker before them. Here the content is 6 + 26 = 32 bytes, so the length is
        // 34, written as 0x00 0x22.
        segment += char((exif.size() + 2) >> 8);
        segment += char((exif.size() + 2) & 0xFF);
        segment += exif;
        const QString rotated = folder + QStringLiteral("/turned.jpg");
        QFile out(rotated);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // A JPEG opens with a two-byte start marker. The new segment goes straight after it, and
        // the rest of the file follows unchanged.
        out.write(bytes.left(2) + segment + bytes.mid(2));
        out.close();
        QImageReader probe(rotated);
        // The reader ignores orientation unless told otherwise. Reading 100 by 200 here shows that
        // the tag is well formed, so a failure further down points at the conversion and not at
        // the fixture.
        probe.setAutoTransform(true);
        ASSERT_EQ(probe.read().size(), QSize(100, 200)) << "the fixture carries its tag";
        const QUrl upright = QuickActionsService::convertedImageURL(local(rotated), Format::png);
        runToEnd(upright, pane.get(), [rotated](const QString &destination) {
            return QuickActionsService::convertImage(local(rotated), platform::fileUrl(destination), Format::png);
        });
        QImage image(platform::localPathOrEmpty(upright));
        ASSERT_EQ(image.size(), QSize(100, 200)) << "turned as a viewer shows it";
        // Size alone cannot tell a right turn from a left one, but the marker can. Turned right,
        // its 50 by 25 pixels become 25 by 50 in the top right corner, and the point (95, 5) lies
        // inside. The background's red is only 40, so the limit of 200 leaves room for JPEG
        // losses.
        EXPECT_GT(image.pixelColor(image.width() - 5, 5).red(), 200) << "the marker moved to the top right";
    }
}

TEST_F(QuickActions, AResizeScalesTheLongEdgeAndNeverEnlarges)
{
    const QString folder = tree.dir(QStringLiteral("sizes"));
    writeImage(folder + QStringLiteral("/big.jpg"), 4000, 3000, "JPEG");
    writeImage(folder + QStringLiteral("/small.png"), 600, 400, "PNG");
    auto pane = paneOn(folder);
    // The large picture shrinks by 1280 / 4000 = 0.32, so its 3000 rows become 960. The small one
    // has a long edge of 600, already below 1280, and keeps its size, yet a result is still
    // written with the requested size in its name.
    for (const auto &[name, expected] : {std::pair{"big.jpg", QSize(1280, 960)}, std::pair{"small.png", QSize(600, 400)}}) {
        SCOPED_TRACE(name);
        const QUrl source = local(folder + u'/' + QLatin1String(name));
        const QUrl output = QuickActionsService::resizedImageURL(source, 1280);
        runToEnd(output, pane.get(), [source](const QString &destination) {
            return QuickActionsService::resizeImage(source, platform::fileUrl(destination), 1280);
        });
        EXPECT_TRUE(platform::lastPathComponent(output.path()).contains(QStringLiteral("(1280px)")));
        EXPECT_EQ(QImageReader(platform::localPathOrEmpty(output)).size(), expected);
    }
}

TEST_F(QuickActions, CombiningCopiesEveryPageInListOrder)
{
    if (!hasProgram(QStringLiteral("qpdf")) || !hasProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "qpdf or pdftotext is missing";
    const QString folder = tree.dir(QStringLiteral("docs"));
    writePdf(folder + QStringLiteral("/three.pdf"), {QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie")});
    writePdf(folder + QStringLiteral("/two.pdf"), {QStringLiteral("delta"), QStringLiteral("echo")});
    const QList<QUrl> pdfs{local(folder + QStringLiteral("/three.pdf")), local(folder + QStringLiteral("/two.pdf"))};
    auto pane = paneOn(folder);
    const QUrl output = QuickActionsService::combinedPDFURL(local(folder));
    runToEnd(output, pane.get(), [pdfs](const QString &destination) { return QuickActionsService::combinePDFs(pdfs, platform::fileUrl(destination)); });
    const QString path = platform::localPathOrEmpty(output);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(run(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path}).out.trimmed(), QByteArray("5"));
    // The text comes with line ends and page breaks. simplified() turns each run of white space
    // into one space, so the five words can be compared as one line and their order proves the
    // order of the pages.
    const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out).simplified();
    EXPECT_EQ(text, QStringLiteral("alpha bravo charlie delta echo"));
}

TEST_F(QuickActions, AFailedRunLeavesNothingBehindAndBeeps)
{
    const QString folder = tree.dir(QStringLiteral("failing"));
    writePdf(folder + QStringLiteral("/good.pdf"), {QStringLiteral("one")});
    tree.file(QStringLiteral("failing/x.pdf"), "just text");
    const QList<QUrl> pdfs{local(folder + QStringLiteral("/good.pdf")), local(folder + QStringLiteral("/x.pdf"))};
    // Called directly, because a run through the service shows the test only a beep and not the
    // message. The readable PDF comes first in the list, so the failure arises after a good file
    // has been given, and still no output may appear.
    EXPECT_EQ(QuickActionsService::combinePDFs(pdfs, local(folder + QStringLiteral("/never.pdf"))).error().description(),
              QStringLiteral("\u201Cx.pdf\u201D couldn\u2019t be read."));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/never.pdf"))) << "nothing is written";

    const struct {
        const char *name;
        QUrl output;
        std::function<QuickActionsService::Result(const QString &)> job;
        // What must be found at the output's name afterwards. Empty means that no file may be
        // there at all.
        QString intruder = {};
    } cases[] = {
        {"a text file among the PDFs", local(folder + QStringLiteral("/Combined.pdf")),
         [pdfs](const QString &destination) { return QuickActionsService::combinePDFs(pdfs, platform::fileUrl(destination)); }},
        {"a truncated JPEG", local(folder + QStringLiteral("/broken.png")),
         [folder](const QString &destination) {
             // The broken.jpg named here is written only after this table. That is early enough,
             // because the jobs are not called before the loop.
             return QuickActionsService::convertImage(local(folder + QStringLiteral("/broken.jpg")), platform::fileUrl(destination), Format::png);
         }},
        {"the name taken while the job ran", local(folder + QStringLiteral("/taken.png")),
         [folder](const QString &destination) {
             // Someone else's file lands at the chosen name meanwhile.
             QFile intruder(folder + QStringLiteral("/taken.png"));
             intruder.open(QIODevice::WriteOnly);
             intruder.write("someone else's");
             intruder.close();
             // The job itself succeeds: it writes a valid picture to its destination and returns a
             // default result. The failure can therefore only come from the step that moves the
             // result to a name now in use.
             QImage(4, 4, QImage::Format_RGB32).save(destination, "PNG");
             return QuickActionsService::Result{};
         },
         QStringLiteral("someone else's")},
    };
    QByteArray jpeg;
    {
        writeImage(folder + QStringLiteral("/whole.jpg"), 300, 200, "JPEG");
        QFile whole(folder + QStringLiteral("/whole.jpg"));
        whole.open(QIODevice::ReadOnly);
        // Keeps the first 600 bytes, so the file begins as a JPEG and then breaks off. The bytes
        // are held outside this block for the comparison at the end, and leaving the block closes
        // both files, so the cut file is fully written before a job opens it.
        jpeg = whole.readAll().left(600);
        QFile broken(folder + QStringLiteral("/broken.jpg"));
        broken.open(QIODevice::WriteOnly);
        broken.write(jpeg);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so the check for exactly one beep concerns this run alone.
        platform::resetBeepCount();
        auto pane = listingPane(folder);
        runToEnd(c.output, pane.get(), c.job);
        const QString path = platform::localPathOrEmpty(c.output);
        if (c.intruder.isEmpty()) {
            EXPECT_FALSE(QFile::exists(path));
        } else {
            QFile kept(path);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.intruder.toUtf8()) << "nothing is replaced";
        }
        EXPECT_TRUE(scratchFolders(folder).isEmpty()) << "no temporary folder left";
        EXPECT_FALSE(listsPlaceholder(*pane, c.output)) << "the placeholder is gone";
        EXPECT_EQ(platform::beepCount(), 1);
    }
    QFile broken(folder + QStringLiteral("/broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
    EXPECT_EQ(broken.readAll(), jpeg) << "the source is unchanged";
}

TEST_F(QuickActions, UndoTrashesTheResultAndARunWithoutAWindowRegistersNothing)
{
    const QString folder = tree.dir(QStringLiteral("undo"));
    writeImage(folder + QStringLiteral("/pic.png"), 40, 30, "PNG");
    const QUrl source = local(folder + QStringLiteral("/pic.png"));
    auto pane = paneOn(folder);
    const QUrl output = QuickActionsService::convertedImageURL(source, Format::jpeg);
    runToEnd(output, pane.get(), [source](const QString &destination) {
        return QuickActionsService::convertImage(source, platform::fileUrl(destination), Format::jpeg);
    });
    ASSERT_TRUE(QFile::exists(platform::localPathOrEmpty(output)));
    ASSERT_TRUE(host.undo().canUndo());
    EXPECT_EQ(host.undo().undoActionName(), QStringLiteral("Quick Action"));
    host.undo().undo();
    // The result is expected directly in the home Trash under its own name, pic.jpg.
    const QString trashed = platform::localPathOrEmpty(homeTrashURL()) + QStringLiteral("/pic.jpg");
    // Undo hands the move over and returns before it is done, so the test waits for the file to
    // turn up in the Trash. Only then does it make sense to check that the original place is
    // empty.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(trashed); }, 20000)) << "the result went to the Trash";
    EXPECT_FALSE(QFile::exists(platform::localPathOrEmpty(output)));
    EXPECT_TRUE(QFile::exists(platform::localPathOrEmpty(source))) << "the source stays";

    // Without a window: the result, and no step.
    host.hasKeyWindow = false;
    // The stack is emptied first, so canUndo() at the end tells only whether the second run
    // registered a step.
    host.undo().removeAllActions();
    const QUrl second = QuickActionsService::convertedImageURL(source, Format::tiff);
    runToEnd(second, pane.get(), [source](const QString &destination) {
        return QuickActionsService::convertImage(source, platform::fileUrl(destination), Format::tiff);
    });
    EXPECT_TRUE(QFile::exists(platform::localPathOrEmpty(second)));
    EXPECT_FALSE(host.undo().canUndo());
}

} // namespace
} // namespace wf::test
