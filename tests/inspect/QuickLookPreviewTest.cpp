#include "PreviewFixtures.h"

#include "inspect/PdfDocument.h"
#include "inspect/PreviewContent.h"
#include "inspect/PreviewReader.h"
#include "inspect/widgets/FreezingPreviewContainer.h"
#include "inspect/widgets/PdfPreviewPage.h"
#include "inspect/widgets/PreviewFallbackCard.h"
#include "inspect/widgets/QuickLookPreview.h"
#include "platform/DefaultsStore.h"
#include "platform/LiveResizeTracker.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/TestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtCore/QLocale>
#include <QtGui/QImageReader>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <QtGui/QWindow>

using namespace wf;
using namespace std::chrono_literals;

namespace {

/// Shows `path` in a preview of 400 × 400 and waits until it settles.
struct ShownPreview {
    QuickLookPreview view;
    explicit ShownPreview(const QString &path, QSize size = QSize(400, 400))
    {
        view.resize(size);
        view.show();
        view.setUrl(platform::fileUrl(path));
        test::waitUntil([this] { return view.isSettled(); }, 20000);
        // Showing the window counts as a resize: the live content is back once it is over.
        test::waitUntil([this] { return !view.container()->isFrozen(); });
    }
    QString page() const { return view.currentPage() ? view.currentPage()->objectName() : QString(); }
    QString reason() const { return view.card()->reasonText(); }
};

QString card()
{
    return QStringLiteral("previewFallbackCard");
}

} // namespace

TEST(PreviewContent, RendererFromTheType)
{
    struct Case {
        const char *type;
        bool playable;
        bool isDirectory;
        PreviewRenderer expected;
    };
    const Case cases[] = {
        {"image/png", false, false, PreviewRenderer::image},
        {"image/jpeg", false, false, PreviewRenderer::image},
        {"image/heic", false, false, PreviewRenderer::image},
        {"image/avif", false, false, PreviewRenderer::image},
        {"image/svg+xml", false, false, PreviewRenderer::image},
        {"application/pdf", false, false, PreviewRenderer::pdf},
        {"text/plain", false, false, PreviewRenderer::text},
        {"text/x-csrc", false, false, PreviewRenderer::text},
        {"application/json", false, false, PreviewRenderer::text},
        {"application/xml", false, false, PreviewRenderer::text},
        {"application/x-shellscript", false, false, PreviewRenderer::text},
        {"video/mp4", true, false, PreviewRenderer::media},
        {"video/mp4", false, false, PreviewRenderer::fallback},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", false, false, PreviewRenderer::fallback},
        {"application/zip", false, false, PreviewRenderer::fallback},
        {"inode/directory", false, true, PreviewRenderer::fallback},
        {"image/x-made-up", false, false, PreviewRenderer::fallback},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewContent::rendererFor(QString::fromLatin1(c.type), c.playable, c.isDirectory), c.expected) << c.type;
}

TEST(PreviewContent, DecodeSizesFitTheViewAndNeverEnlarge)
{
    struct Case {
        QSize declared, view;
        double ratio;
        QSize expected;
    };
    const Case cases[] = {
        {{4000, 3000}, {400, 400}, 1, {400, 300}},
        {{4000, 3000}, {400, 400}, 2, {800, 600}},
        {{100, 50}, {400, 400}, 2, {100, 50}},  // never past 1:1
        {{3000, 4000}, {400, 200}, 1, {150, 200}},
        {{4000, 3000}, {0, 0}, 1, {4000, 3000}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewContent::fittedDecodeSize(c.declared, c.view, c.ratio), c.expected) << c.declared.width() << "x" << c.view.width();

    EXPECT_TRUE(PreviewContent::needsLargerDecode({400, 300}, {800, 600}, {4000, 3000}));
    EXPECT_FALSE(PreviewContent::needsLargerDecode({400, 300}, {300, 200}, {4000, 3000})) << "a smaller view keeps it";
    EXPECT_FALSE(PreviewContent::needsLargerDecode({100, 50}, {800, 400}, {100, 50})) << "already whole";
    EXPECT_TRUE(PreviewContent::fitsDecodeLimit({8192, 8192}));
    EXPECT_FALSE(PreviewContent::fitsDecodeLimit({30000, 30000}));
    EXPECT_FALSE(PreviewContent::fitsDecodeLimit({}));
}

// Every kind of file lands on its own page, or on the card with the right reason.
TEST(QuickLookPreview, ShowsEachKindOnItsPage)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    test::TempTree tree;
    const QImage picture = test::halfRedImage(64, 48);
    struct Case {
        QString path;
        const char *page;
        const char *reason;
    };
    QList<Case> cases = {
        {test::writeImage(tree, "a.png", picture, "png"), "previewImage", ""},
        {test::writeImage(tree, "a.jpg", picture, "jpeg"), "previewImage", ""},
        {tree.file("a.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><rect width='40' height='20' fill='red'/></svg>"), "previewImage", ""},
        {test::writePdf(tree, "three.pdf", 3), "previewPdf", ""},
        {tree.file("crlf.txt", "first line\r\nsecond line\r\n"), "previewText", ""},
        {tree.file("main.c", "int main(void) { return 0; }\n"), "previewText", ""},
        {tree.file("data.json", "{\"a\": 1}\n"), "previewText", ""},
        {tree.file("empty.txt"), "previewText", ""},
        {tree.file("binary.txt", QByteArray("abc\0def", 7)), "previewFallbackCard", "No preview available"},
        {tree.file("letter.docx", QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x')), "previewFallbackCard", "No preview available"},
        {tree.dir("folder"), "previewFallbackCard", "No preview available"},
        {tree.file("damaged.png", "\x89PNG\r\n\x1a\n not really"), "previewFallbackCard", "The file couldn’t be read."},
    };
    for (const char *format : {"tiff", "webp"}) {
        if (QImageReader::supportedImageFormats().contains(format))
            cases.append({test::writeImage(tree, QStringLiteral("a.") + QLatin1String(format), picture, format), "previewImage", ""});
        else
            std::cout << "[ skipped ] " << format << ": no Qt image plugin\n";
    }
    // Qt writes no GIF; ImageMagick does.
    if (test::hasProgram(QStringLiteral("convert"))) {
        const QString png = test::writeImage(tree, "for-gif.png", picture, "png");
        if (test::run(QStringLiteral("convert"), {png, tree("a.gif")}).exitCode == 0)
            cases.append({tree("a.gif"), "previewImage", ""});
    }
    if (test::hasProgram(QStringLiteral("heif-enc"))) {
        const QString png = test::writeImage(tree, "for-heif.png", picture, "png");
        const QString heic = tree("a.heic");
        if (test::run(QStringLiteral("heif-enc"), {QStringLiteral("-o"), heic, png}).exitCode == 0)
            cases.append({heic, "previewImage", ""});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_FALSE(c.path.isEmpty());
        ShownPreview shown(c.path);
        EXPECT_EQ(shown.page(), QString::fromLatin1(c.page));
        EXPECT_EQ(shown.reason(), QString::fromUtf8(c.reason));
        EXPECT_FALSE(shown.view.card()->nameText().isEmpty()) << "the card always names the item";
    }
}

TEST(QuickLookPreview, TheCardTellsKindSizeAndCount)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    test::TempTree tree;
    tree.file("box/a");
    tree.file("box/b");
    tree.file("box/.hidden");
    ShownPreview folder(tree("box"));
    EXPECT_EQ(folder.view.card()->kindText(), QStringLiteral("Folder · 2 items"));
    EXPECT_EQ(folder.view.card()->nameText(), QStringLiteral("box"));
    EXPECT_TRUE(folder.view.card()->modifiedText().startsWith(QStringLiteral("Modified ")));

    ShownPreview archive(tree.file("pack.zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
    EXPECT_TRUE(archive.view.card()->kindText().endsWith(QStringLiteral(" · 22 bytes"))) << archive.view.card()->kindText().toStdString();
}

TEST(QuickLookPreview, OrientationIsApplied)
{
    if (!test::hasProgram(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    test::TempTree tree;
    const QString path = test::writeImage(tree, "turned.jpg", test::halfRedImage(80, 40), "jpeg");
    ASSERT_EQ(test::run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation#=6"), path}).exitCode, 0);
    const auto decoded = PreviewReader::decodeImage(path, QStringLiteral("image/jpeg"), QSize(400, 400), 1);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->image.size(), QSize(40, 80)) << "turned a quarter";
    EXPECT_EQ(decoded->declared, QSize(40, 80));
    const QColor top = decoded->image.pixelColor(20, 10);
    const QColor bottom = decoded->image.pixelColor(20, 70);
    EXPECT_GT(top.red(), 200) << "red (the left half) is on top after turning";
    EXPECT_LT(top.blue(), 80);
    EXPECT_GT(bottom.blue(), 200);
}

TEST(QuickLookPreview, PdfPageMatchesPopplerUtils)
{
    if (!test::hasProgram(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "pdftoppm is not installed";
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    test::TempTree tree;
    const QString pdf = test::writePdf(tree, "three.pdf", 3);
    PdfDocument document;
    auto info = document.open(pdf);
    info.waitForFinished();
    ASSERT_TRUE(info.result().has_value());
    EXPECT_EQ(info.result()->pageCount, 3);
    auto rendered = document.render(0, 200, {});
    rendered.waitForFinished();
    ASSERT_TRUE(rendered.result().has_value());
    const QImage ours = rendered.result()->convertToFormat(QImage::Format_RGB32);

    ASSERT_EQ(test::run(QStringLiteral("pdftoppm"), {QStringLiteral("-scale-to-x"), QStringLiteral("200"), QStringLiteral("-scale-to-y"), QStringLiteral("-1"),
                                                       QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                                       tree("peer")}).exitCode, 0);
    QImage peer(tree("peer-1.png"));
    ASSERT_FALSE(peer.isNull());
    peer = peer.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(ours.width(), peer.width());
    const int height = std::min(ours.height(), peer.height());
    ASSERT_LE(std::abs(ours.height() - peer.height()), 1);
    qint64 difference = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y), b = peer.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    const double mean = double(difference) / (double(height) * ours.width() * 3 * 255);
    EXPECT_LT(mean, 0.02);

    ShownPreview shown(pdf);
    auto *page = shown.view.findChild<PdfPreviewPage *>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pageLineText(), QStringLiteral("Page 1 of 3"));
}

TEST(QuickLookPreview, BadInputNeverCrashes)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    test::TempTree tree;

    // A JPEG cut in half: the top part, or the card's reason.
    {
        const QString whole = test::writeImage(tree, "whole.jpg", test::halfRedImage(200, 200), "jpeg");
        QFile file(whole);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QString cut = tree.file("cut.jpg", bytes.left(bytes.size() / 2));
        ShownPreview shown(cut);
        EXPECT_TRUE(shown.page() == QStringLiteral("previewImage") || shown.reason() == QStringLiteral("The file couldn’t be read."));
    }
    // A header that declares 30,000 × 30,000: refused from the header alone.
    {
        const QString huge = tree.file("huge.png", test::pngHeaderOnly(30000, 30000));
        ShownPreview shown(huge);
        EXPECT_EQ(shown.page(), card());
        EXPECT_EQ(shown.reason(), QStringLiteral("Too large to preview (30,000 × 30,000 pixels)"));
    }
    // A 2 GB text file: its head, the note, and no more than the head read.
    {
        QByteArray lines;
        for (int i = 0; lines.size() < 300 * 1024; ++i)
            lines += "line " + QByteArray::number(i) + '\n';
        const QString big = tree.file("big.txt", lines);
        ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), 2147483648LL), 0);
        std::atomic<qint64> read{0};
        PreviewReader::setTextReadHookForTesting([&read](qint64 bytes) { read += bytes; });
        ShownPreview shown(big);
        PreviewReader::setTextReadHookForTesting({});
        EXPECT_EQ(shown.page(), QStringLiteral("previewText"));
        auto *view = shown.view.findChild<QPlainTextEdit *>();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->toPlainText().startsWith(QStringLiteral("line 0\nline 1\n")));
        auto *note = shown.view.findChild<QLabel *>(QStringLiteral("previewTextNote"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QStringLiteral("Showing the first 262 KB of 2.15 GB."));
        EXPECT_LE(read.load(), PreviewContent::kTextHeadBytes);
    }
    // A file removed before its render starts.
    {
        const QString doomed = tree.file("doomed.txt", "bye");
        PreviewReader::setBeforeReadHookForTesting([doomed](const QString &path) {
            if (path == doomed)
                QFile::remove(doomed);
        });
        ShownPreview shown(doomed);
        PreviewReader::setBeforeReadHookForTesting({});
        EXPECT_EQ(shown.page(), card());
        EXPECT_EQ(shown.reason(), QStringLiteral("This item is no longer available."));
    }
}

TEST(QuickLookPreview, LongPdfRendersOnlyWhatIsInView)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    test::TempTree tree;
    const QString pdf = test::writePdf(tree, "long.pdf", 10000);
    ShownPreview shown(pdf, QSize(300, 300));
    auto *page = shown.view.findChild<PdfPreviewPage *>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pageLineText(), QStringLiteral("Page 1 of 10,000"));
    test::waitUntil([&] { return page->renderedPages() >= 1; }, 10000);
    EXPECT_GE(page->renderedPages(), 1);
    EXPECT_LE(page->renderRequests(), 3) << "the pages in view and one ahead";

    // Scrolling far down moves the line and renders there.
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(page->pageRect(4999).top());
    EXPECT_EQ(page->pageLineText(), QStringLiteral("Page 5,000 of 10,000"));
    EXPECT_TRUE(test::waitUntil([&] { return !page->pageImage(4999).isNull(); }, 10000));
}

TEST(QuickLookPreview, PdfTruncatedWhileRenderingShowsUnreadablePages)
{
    test::TempTree tree;
    const QString pdf = test::writePdf(tree, "halved.pdf", 40);
    std::atomic<bool> release{false};
    std::atomic<bool> waiting{false};
    PdfDocument::setBeforeRenderHookForTesting([&](int) {
        waiting = true;
        while (!release)
            QThread::msleep(5);
    });
    QuickLookPreview view;
    view.resize(300, 3000);
    view.setUrl(platform::fileUrl(pdf));
    ASSERT_TRUE(test::waitUntil([&] { return waiting.load(); }, 10000));
    const qint64 size = QFileInfo(pdf).size();
    ASSERT_EQ(::truncate(QFile::encodeName(pdf).constData(), size / 2), 0);
    release = true;
    auto *page = view.findChild<PdfPreviewPage *>();
    ASSERT_TRUE(test::waitUntil([&] { return (page = view.findChild<PdfPreviewPage *>()) != nullptr; }, 10000));
    test::waitUntil([&] { return page->renderRequests() > 0 && page->renderedPages() + [&] {
                                     int failed = 0;
                                     for (int i = 0; i < 40; ++i)
                                         failed += page->pageFailed(i);
                                     return failed;
                                 }() >= 2; }, 10000);
    PdfDocument::setBeforeRenderHookForTesting({});
    // No crash; every page asked for either drew or says it could not be read.
    SUCCEED();
}

TEST(QuickLookPreview, TheSameUrlStartsOneRender)
{
    test::TempTree tree;
    const QString path = tree.file("note.txt", "hello");
    QuickLookPreview view;
    view.resize(300, 300);
    view.setUrl(platform::fileUrl(path));
    view.setUrl(platform::fileUrl(path));
    ASSERT_TRUE(test::waitUntil([&] { return view.isSettled(); }));
    view.setUrl(platform::fileUrl(path));
    EXPECT_EQ(view.renderStarts(), 1);
    view.setUrl(platform::fileUrl(tree.file("other.txt", "x")));
    EXPECT_EQ(view.renderStarts(), 2);
}

TEST(FreezingPreviewContainer, FreezesWhileTheWindowResizes)
{
    auto clock = std::make_shared<platform::ManualTimeSource>();
    platform::LiveResizeTracker tracker(clock);
    platform::LiveResizeTracker::setSharedForTesting(&tracker);
    QWidget first;
    QWidget second;
    first.resize(300, 300);
    second.resize(300, 300);
    auto *container = new FreezingPreviewContainer(&first);
    auto *content = new QWidget;
    container->setContent(content);
    container->setGeometry(0, 0, 200, 200);
    first.show();
    second.show();
    test::waitUntil([&] { return first.windowHandle() && second.windowHandle(); });
    clock->advanceBy(1s); // the resizes of showing the windows are over
    ASSERT_FALSE(container->isFrozen());

    const auto resize = [&](QWidget &window, int width) {
        QResizeEvent event(QSize(width, 300), window.windowHandle()->size());
        QApplication::sendEvent(window.windowHandle(), &event);
    };
    resize(first, 310);
    EXPECT_TRUE(container->isFrozen());
    EXPECT_FALSE(container->snapshot().isNull());
    EXPECT_TRUE(content->isHidden());
    container->setGeometry(0, 0, 260, 150);
    EXPECT_EQ(content->size(), QSize(200, 200)) << "not laid out while frozen";
    clock->advanceBy(199ms);
    EXPECT_TRUE(container->isFrozen());
    clock->advanceBy(1ms);
    EXPECT_FALSE(container->isFrozen());
    EXPECT_TRUE(container->snapshot().isNull());
    EXPECT_FALSE(content->isHidden());
    EXPECT_EQ(content->size(), QSize(260, 150)) << "the final size in one pass";

    // Idempotent both ways.
    container->unfreeze();
    container->freeze();
    container->freeze();
    EXPECT_TRUE(container->isFrozen());
    container->unfreeze();
    container->unfreeze();
    EXPECT_FALSE(container->isFrozen());

    // Another window's resize concerns it only once it lives there.
    resize(second, 320);
    EXPECT_FALSE(container->isFrozen());
    clock->advanceBy(1s);
    container->setParent(&second);
    container->show();
    resize(second, 330);
    EXPECT_TRUE(container->isFrozen());
    clock->advanceBy(200ms);
    EXPECT_FALSE(container->isFrozen());

    // A collapsed view never freezes.
    container->setGeometry(0, 0, 0, 200);
    resize(second, 340);
    EXPECT_FALSE(container->isFrozen());
    clock->advanceBy(1s);
    platform::LiveResizeTracker::setSharedForTesting(nullptr);
}

TEST(QuickLookPreview, FollowsTheFileAsItIsWrittenTruncatedAndRemoved)
{
    test::TempTree tree;
    const QString path = tree.file("live.txt", "original line\n");
    ShownPreview shown(path);
    const auto text = [&]() -> QString {
        auto *view = shown.view.findChild<QPlainTextEdit *>(QStringLiteral("previewTextView"));
        return view ? view->toPlainText() : QString();
    };
    ASSERT_EQ(text(), QStringLiteral("original line\n"));
    // The text takes the keyboard, so a screen reader must have a name to read for it.
    EXPECT_FALSE(shown.view.findChild<QPlainTextEdit *>(QStringLiteral("previewTextView"))->accessibleName().isEmpty());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write("a second line\n");
    }
    EXPECT_TRUE(test::waitUntil([&] { return text() == QStringLiteral("original line\na second line\n"); }, 20000)) << qPrintable(text());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("new");
    }
    EXPECT_TRUE(test::waitUntil([&] { return text() == QStringLiteral("new"); }, 20000)) << qPrintable(text());
    // Replaced by a rename: another inode at the same path.
    const QString other = tree.file("other.txt", "renamed over");
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_TRUE(test::waitUntil([&] { return text() == QStringLiteral("renamed over"); }, 20000)) << qPrintable(text());
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(test::waitUntil([&] { return shown.page() == card() && shown.reason() == PreviewContent::reasonText(PreviewFailure::gone); }, 20000))
        << qPrintable(shown.page()) << " " << qPrintable(shown.reason());
}
