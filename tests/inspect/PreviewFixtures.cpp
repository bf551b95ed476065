#include "PreviewFixtures.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

namespace wf::test {

QString writeImage(const TempTree &tree, const QString &name, const QImage &image, const char *format)
{
    const QString path = tree(name);
    QImageWriter writer(path, format);
    if (!writer.write(image))
        return {};
    return path;
}

QString writePdf(const TempTree &tree, const QString &name, int pages)
{
    static const char *const words[] = {"one", "two", "three", "four", "five"};
    const QString path = tree(name);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        const QString word = page < 5 ? QString::fromLatin1(words[page]) : QString::number(page + 1);
        painter.drawText(QRect(0, 0, 290, 400), Qt::AlignCenter, word);
    }
    painter.end();
    return path;
}

QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        tiny.save(&buffer, "PNG");
    }
    // IHDR's data starts at byte 16: width and height big-endian. Its CRC must follow suit.
    const auto put = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xff);
    };
    put(16, width);
    put(20, height);
    quint32 crc = 0xffffffff;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    put(29, crc ^ 0xffffffff);
    return png;
}

QImage halfRedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    return image;
}

QString ffmpegFixture(const TempTree &tree, const QString &name, const QStringList &arguments)
{
    if (!hasProgram(QStringLiteral("ffmpeg")))
        return {};
    const QString path = tree(name);
    const ProcessResult result =
        run(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error")} + arguments + QStringList{path}, 120000);
    return result.exitCode == 0 && QFile::exists(path) ? path : QString();
}

QString h264Clip(const TempTree &tree, const QString &name)
{
    return ffmpegFixture(tree, name,
                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=duration=2:size=320x240:rate=25"),
                          QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
}

QString h264ClipWithSound(const TempTree &tree, const QString &name)
{
    return ffmpegFixture(tree, name,
                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=duration=2:size=320x240:rate=25"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"),
                          QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                          QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")});
}

QString toneFile(const TempTree &tree, const QString &name, const QString &encoder, const QString &title)
{
    return ffmpegFixture(tree, name,
                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"),
                          QStringLiteral("-c:a"), encoder, QStringLiteral("-metadata"), QStringLiteral("title=") + title});
}

namespace {

void appendBigEndian(QByteArray &bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

} // namespace

QString toneWithCover(const TempTree &tree, const QString &name, const QString &encoder, const QString &cover)
{
    const QStringList tone{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2")};
    if (name.endsWith(QLatin1String(".ogg"))) {
        QFile file(cover);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray jpeg = file.readAll();
        const QImage picture = QImage::fromData(jpeg);
        const QByteArray mime = "image/jpeg";
        QByteArray block;
        appendBigEndian(block, 3); // the front cover
        appendBigEndian(block, quint32(mime.size()));
        block += mime;
        appendBigEndian(block, 0); // no description
        appendBigEndian(block, quint32(picture.width()));
        appendBigEndian(block, quint32(picture.height()));
        appendBigEndian(block, 24);
        appendBigEndian(block, 0);
        appendBigEndian(block, quint32(jpeg.size()));
        block += jpeg;
        return ffmpegFixture(tree, name, tone + QStringList{QStringLiteral("-c:a"), encoder, QStringLiteral("-metadata:s:a:0"),
                                                             QStringLiteral("METADATA_BLOCK_PICTURE=") + QString::fromLatin1(block.toBase64())});
    }
    if (name.endsWith(QLatin1String(".mka"))) {
        // Matroska keeps a cover as an attachment, which its reader hands on as the attached picture.
        return ffmpegFixture(tree, name, tone + QStringList{QStringLiteral("-c:a"), encoder, QStringLiteral("-attach"), cover,
                                                             QStringLiteral("-metadata:s:t"), QStringLiteral("mimetype=image/jpeg"),
                                                             QStringLiteral("-metadata:s:t"), QStringLiteral("filename=cover.jpg")});
    }
    return ffmpegFixture(tree, name,
                         tone + QStringList{QStringLiteral("-i"), cover, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
                                            QStringLiteral("1"), QStringLiteral("-c:a"), encoder, QStringLiteral("-c:v"), QStringLiteral("copy"),
                                            QStringLiteral("-id3v2_version"), QStringLiteral("3"), QStringLiteral("-disposition:v"),
                                            QStringLiteral("attached_pic")});
}

bool ffmpegHasEncoder(const QString &encoder)
{
    if (!hasProgram(QStringLiteral("ffmpeg")))
        return false;
    const ProcessResult result = run(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")}, 60000);
    for (const QString &line : QString::fromUtf8(result.out).split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() >= 2 && words.at(1) == encoder)
            return true;
    }
    return false;
}

} // namespace wf::test
