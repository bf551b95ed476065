/*
 * Checks the path from clipboard data to a new file. canPaste() answers from the offered formats,
 * payload() picks either an image's bytes or the text, and write() puts that payload into a folder
 * and returns the new file's URL or an error text. isLinkOrBlank() settles the case in which an
 * image and text are offered together. The tests feed these steps with mime data built by hand and
 * with the application's clipboard, then compare the written files with what went in.
 */
#include "operations/PasteAsFile.h"

#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <gtest/gtest.h>

using namespace wf;
using Payload = PasteAsFile::Payload;
using wf::test::TempTree;

namespace wf {
// Found by gtest through the payload's own namespace, for readable failures.
void PrintTo(const PasteAsFile::Payload &payload, std::ostream *os)
{
    // Text is printed in quotes so that blanks at its ends can be seen; of an image only the type
    // and size are shown, since its bytes would be unreadable.
    if (payload.kind == PasteAsFile::Payload::Kind::text)
        *os << "text \"" << payload.text.toStdString() << '"';
    else
        *os << "image " << payload.type.toStdString() << ", " << payload.data.size() << " bytes";
}
} // namespace wf

namespace {

/// A small picture with distinct corners, so that a decoded copy can be told apart.
QImage picture()
{
    QImage image(5, 3, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before the two opposite corners, (0, 0)
    // and (4, 2), are coloured.
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(4, 2, qRgb(0, 0, 255));
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An EXPECT is used because an ASSERT returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

QImage decoded(const QByteArray &bytes)
{
    // The reader may choose another pixel format, so the result is brought to the format of
    // picture() before the two are compared.
    return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be read gives a text of its own, so that it is not mistaken for an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}


TEST(PasteAsFile, LinksAndBlanks)
{
    struct Case {
        const char *text;
        bool linkOrBlank;
    };
    const Case cases[] = {
        {"", true},
        {" \n\t ", true},
        {"https://example.com/a?b=c", true},
        {"  http://example.com\n", true},
        {"HTTPS://x", true},
        {"file:///tmp/a.png", true},
        {"data:image/png;base64,iVBORw0KGgo=", true},
        {"ftp://host/file", false},
        {"mailto:someone@example.com", false},
        {"example.com", false},
        {"two words", false},
        {"http://example.com and more", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PasteAsFile::isLinkOrBlank(QString::fromUtf8(c.text)), c.linkOrBlank) << '"' << c.text << '"';
}

// Text wins over an image only when isLinkOrBlank() is false for it, since a lone link beside a
// picture usually just says where the picture came from.
TEST(PasteAsFile, PayloadPrefersTheImageUnlessTheTextIsMoreThanALink)
{
    const QByteArray png = encoded(picture(), "PNG");
    const QByteArray jpeg = encoded(picture(), "JPEG");
    // These bytes are no real picture, which does no harm because the choice goes by the type and
    // whether there are bytes.
    const QByteArray gif("GIF89a not decoded here");
    // The length is given because the data holds a zero byte; without it the array would end after
    // the first three characters.
    const QByteArray tiff("II*\0not decoded here", 20); // never decoded: PNG comes first
    struct Case {
        const char *name;
        QList<std::pair<QString, QByteArray>> images;
        std::optional<QString> text;
        std::optional<Payload> expected;
    };
    const Case cases[] = {
        {"PNG and TIFF: the PNG bytes", {{"image/tiff", tiff}, {"image/png", png}}, {}, Payload::image(png, "image/png")},
        {"only JPEG", {{"image/jpeg", jpeg}}, {}, Payload::image(jpeg, "image/jpeg")},
        {"JPEG before GIF", {{"image/gif", gif}, {"image/jpeg", jpeg}}, {}, Payload::image(jpeg, "image/jpeg")},
        {"an image and one http link", {{"image/png", png}}, "http://example.com/picture", Payload::image(png, "image/png")},
        {"an image and a link in capitals", {{"image/png", png}}, "HTTPS://x", Payload::image(png, "image/png")},
        {"an image and two words", {{"image/png", png}}, "two words", Payload::fromText("two words")},
        {"an image and only spaces", {{"image/png", png}}, "   ", Payload::image(png, "image/png")},
        {"an image and an ftp link", {{"image/png", png}}, "ftp://host/a.png", Payload::fromText("ftp://host/a.png")},
        {"an image type without bytes", {{"image/png", {}}}, "caption", Payload::fromText("caption")},
        {"an image type without bytes nor text", {{"image/png", {}}}, {}, std::nullopt},
        {"only spaces", {}, " \n ", std::nullopt},
        {"text, untrimmed", {}, "  two lines\nof text\n", Payload::fromText("  two lines\nof text\n")},
        {"nothing", {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        QMimeData mime;
        for (const auto &[type, bytes] : c.images)
            mime.setData(type, bytes);
        // Text is set only when the row has some, which keeps "no text offered" apart from "blank
        // text offered".
        if (c.text)
            mime.setText(*c.text);
        EXPECT_EQ(PasteAsFile::payload(&mime), c.expected) << c.name;
    }
    EXPECT_EQ(PasteAsFile::payload(nullptr), std::nullopt);
}

TEST(PasteAsFile, WritesImagesAsPngAndTextAsUtf8UnderFreeNames)
{
    TempTree tree;
    const QUrl folder = platform::fileUrl(tree.path());
    const QByteArray png = encoded(picture(), "PNG");

    // PNG bytes are written as they came.
    std::expected<QUrl, QString> written = PasteAsFile::write(Payload::image(png, "image/png"), folder);
    // Reading the value of a result that holds an error is undefined, so each write is asserted
    // before its URL is looked at.
    ASSERT_TRUE(written) << qPrintable(written.error());
    EXPECT_EQ(*written, platform::fileUrl(tree("Pasted Image.png")));
    EXPECT_EQ(contents(tree("Pasted Image.png")), png);

    // Any other type is converted, under the next free name.
    written = PasteAsFile::write(Payload::image(encoded(picture(), "JPEG"), "image/jpeg"), folder);
    ASSERT_TRUE(written) << qPrintable(written.error());
    EXPECT_EQ(*written, platform::fileUrl(tree("Pasted Image 2.png")));
    const QByteArray converted = contents(tree("Pasted Image 2.png"));
    // The signature that begins a PNG file shows that the JPEG bytes were converted and not just
    // stored under a .png name.
    EXPECT_TRUE(converted.startsWith("\x89PNG\r\n\x1a\n"));
    // JPEG is lossy and may change the pixels, so only the size is compared.
    EXPECT_EQ(decoded(converted).size(), picture().size());

    // Text: UTF-8 without a byte-order mark, untrimmed; twice gives a second name.
    const QString text = QStringLiteral("  Grüße ✓\n\tindented\n");
    // Names are counted separately for each base name: the folder already holds two images, yet
    // the first text still gets the name without a number.
    for (const char *expected : {"Pasted Text.txt", "Pasted Text 2.txt"}) {
        written = PasteAsFile::write(Payload::fromText(text), folder);
        ASSERT_TRUE(written) << qPrintable(written.error());
        EXPECT_EQ(*written, platform::fileUrl(tree(expected)));
        EXPECT_EQ(contents(tree(expected)), text.toUtf8()) << expected;
    }
}

TEST(PasteAsFile, ADanglingLinkKeepsItsNameAndItsTargetIsNeverMade)
{
    TempTree tree;
    // The link's target does not exist. A plain test for existence follows the link and would call
    // the name free, and writing to it would then create elsewhere.txt.
    tree.symlink("Pasted Text.txt", tree("elsewhere.txt"));
    const std::expected<QUrl, QString> written =
        PasteAsFile::write(Payload::fromText("hello"), platform::fileUrl(tree.path()));
    ASSERT_TRUE(written) << qPrintable(written.error());
    EXPECT_EQ(*written, platform::fileUrl(tree("Pasted Text 2.txt")));
    EXPECT_FALSE(QFileInfo::exists(tree("elsewhere.txt")));
}

TEST(PasteAsFile, FailuresLeaveNoFile)
{
    TempTree tree;
    // Serves twice: as the "folder" that is really a file, and as the one entry the tree must
    // still hold after each failure.
    const QString file = tree.file("a file");
    struct Case {
        const char *name;
        Payload payload;
        QUrl folder;
    };
    // The four rows fail for different reasons: two in the conversion to PNG, two because the
    // target is not a local folder. The HEIC bytes start with zeros, so their length is given;
    // otherwise the array would be empty.
    const Case cases[] = {
        {"undecodable image bytes", Payload::image("not a picture", "image/jpeg"), platform::fileUrl(tree.path())},
        // Debian's Qt has no HEIC reader: the conversion fails and no file is made.
        {"a HEIC picture", Payload::image(QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24), "image/heic"),
         platform::fileUrl(tree.path())},
        {"a folder on a server", Payload::fromText("hello"), QUrl("sftp://host/home/me")},
        {"a folder that is a file", Payload::fromText("hello"), platform::fileUrl(file)},
    };
    for (const Case &c : cases) {
        const std::expected<QUrl, QString> written = PasteAsFile::write(c.payload, c.folder);
        // The error may be read only when there is one, so a write that succeeds has to end the
        // test here.
        ASSERT_FALSE(written) << c.name;
        EXPECT_FALSE(written.error().isEmpty()) << c.name;
        // Hidden and system entries are listed too, so that a leftover temporary file or a broken
        // link would also be noticed.
        EXPECT_EQ(QDir(tree.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList{"a file"})
            << c.name;
    }
}

// The clipboard of the desktop: Qt keeps a copied picture as an image object, not as bytes.
TEST(PasteAsFile, FromTheClipboard)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    TempTree tree;

    clipboard->setImage(picture());
    std::optional<Payload> payload = PasteAsFile::payload(clipboard->mimeData());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->kind, Payload::Kind::image);
    // No PNG bytes were put on the clipboard, so payload() has to encode the image object itself,
    // and it reports the type it encoded to.
    EXPECT_EQ(payload->type, QStringLiteral("image/png"));
    std::expected<QUrl, QString> written = PasteAsFile::write(*payload, platform::fileUrl(tree.path()));
    ASSERT_TRUE(written) << qPrintable(written.error());
    // PNG loses nothing, so here the whole picture can be compared, not just its size.
    EXPECT_EQ(decoded(contents(tree("Pasted Image.png"))), picture());

    // Setting the text replaces the picture on the clipboard, so the next payload is text and
    // keeps its blanks and line break.
    clipboard->setText(QStringLiteral(" copied words \n"));
    payload = PasteAsFile::payload(clipboard->mimeData());
    EXPECT_EQ(payload, Payload::fromText(" copied words \n"));
    written = PasteAsFile::write(*payload, platform::fileUrl(tree.path()));
    ASSERT_TRUE(written) << qPrintable(written.error());
    EXPECT_EQ(contents(tree("Pasted Text.txt")), QByteArray(" copied words \n"));

    clipboard->clear();
    EXPECT_EQ(PasteAsFile::payload(clipboard->mimeData()), std::nullopt);
}

} // namespace

TEST(PasteAsFile, CanPasteGoesByTheOfferedFormats)
{
    struct Case {
        const char *name;
        std::function<void(QMimeData &)> fill;
        bool expected;
    };
    // The data is a single "x", which is valid as neither a picture nor a PDF, so the expected
    // answers can rest only on the format's name.
    const auto raw = [](const char *format) {
        return [format](QMimeData &data) { data.setData(QString::fromLatin1(format), "x"); };
    };
    // Plain text, with or without a charset, and images can be pasted; rich text, a PDF or file
    // URLs alone cannot. QMimeData::hasText() also answers true for URLs alone, so it cannot be
    // the test for the second row. The last row adds real text to the same URL, and that makes the
    // difference.
    const Case cases[] = {
        {"nothing", [](QMimeData &) {}, false},
        {"file URLs alone", [](QMimeData &data) { data.setUrls({QUrl(QStringLiteral("file:///tmp/a.txt"))}); }, false},
        {"plain text", raw("text/plain"), true},
        {"plain text with a charset alone", raw("text/plain;charset=utf-8"), true},
        {"rich text alone", raw("text/html"), false},
        {"a PDF alone", raw("application/pdf"), false},
        {"a TIFF", raw("image/tiff"), true},
        {"a Qt image", [](QMimeData &data) { data.setImageData(QImage(2, 2, QImage::Format_RGB32)); }, true},
        {"text with URLs",
         [](QMimeData &data) {
             data.setUrls({QUrl(QStringLiteral("file:///tmp/a.txt"))});
             data.setText(QStringLiteral("a.txt"));
         },
         true},
    };
    for (const Case &c : cases) {
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(PasteAsFile::canPaste(&data), c.expected) << c.name;
    }
    EXPECT_FALSE(PasteAsFile::canPaste(nullptr));
}
