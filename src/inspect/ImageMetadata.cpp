#include "inspect/ImageMetadata.h"

#include "inspect/Exiv2Library.h"
#include "inspect/HeifFile.h"
#include "inspect/PreviewContent.h"
#include "platform/ContentTypes.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "search/ImageMetadataTexts.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtGui/QImageReader>

#include <exiv2/exiv2.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace wf {

namespace {

QMutex readerLock;
ImageMetadata::Reader &testReader()
{
    static ImageMetadata::Reader reader;
    return reader;
}

/// Files up to this size are read into memory and parsed there: libexiv2 maps TIFF files,
/// and a file truncated by another program while mapped would end the process.
constexpr qint64 kInMemoryLimit = 256ll * 1024 * 1024;

quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

/// The colour model an ICC profile's header names.
std::optional<QString> iccColorSpace(const QByteArray &profile)
{
    if (profile.size() < 128)
        return std::nullopt;
    const QByteArray space = profile.mid(16, 4);
    if (space == "RGB ")
        return QStringLiteral("RGB");
    if (space == "GRAY")
        return QStringLiteral("Gray");
    if (space == "CMYK")
        return QStringLiteral("CMYK");
    if (space == "Lab ")
        return QStringLiteral("Lab");
    return std::nullopt;
}

/// The profile's 'desc' tag: a version 2 text record, or the first string of a version 4
/// multi-localized record (UTF-16BE).
std::optional<QString> iccDescription(const QByteArray &profile)
{
    const quint32 count = bigEndian32(profile, 128);
    if (profile.size() < 132 || count > 1000)
        return std::nullopt;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype entry = 132 + qsizetype(i) * 12;
        if (profile.mid(entry, 4) != "desc")
            continue;
        const qsizetype offset = bigEndian32(profile, entry + 4);
        const qsizetype size = bigEndian32(profile, entry + 8);
        if (offset <= 0 || size < 12 || offset + size > profile.size())
            return std::nullopt;
        const QByteArray tag = profile.mid(offset, size);
        if (tag.startsWith("desc")) {
            const qsizetype length = bigEndian32(tag, 8);
            if (length <= 0 || 12 + length > tag.size())
                return std::nullopt;
            QByteArray text = tag.mid(12, length);
            const qsizetype nul = text.indexOf('\0');
            if (nul >= 0)
                text.truncate(nul);
            const QString result = QString::fromLatin1(text).trimmed();
            return result.isEmpty() ? std::nullopt : std::optional<QString>(result);
        }
        if (tag.startsWith("mluc")) {
            const quint32 records = bigEndian32(tag, 8);
            const quint32 recordSize = bigEndian32(tag, 12);
            if (records == 0 || recordSize < 12)
                return std::nullopt;
            const qsizetype length = bigEndian32(tag, 16 + 4);
            const qsizetype at = bigEndian32(tag, 16 + 8);
            if (length <= 0 || at + length > tag.size() || length % 2)
                return std::nullopt;
            QString result;
            for (qsizetype c = 0; c < length; c += 2)
                result.append(QChar(char16_t((quint8(tag[at + c]) << 8) | quint8(tag[at + c + 1]))));
            const qsizetype nul = result.indexOf(QChar(0));
            if (nul >= 0)
                result.truncate(nul);
            return result.isEmpty() ? std::nullopt : std::optional<QString>(result);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

/// The number of colour components a JPEG's frame header declares; 0 when none is found.
int jpegComponents(const QByteArray &bytes)
{
    qsizetype at = 2;
    while (at + 9 < bytes.size()) {
        if (quint8(bytes[at]) != 0xFF)
            return 0;
        const quint8 marker = quint8(bytes[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const int length = (quint8(bytes[at + 2]) << 8) | quint8(bytes[at + 3]);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
            return quint8(bytes[at + 9]);
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return 0;
        at += 2 + length;
    }
    return 0;
}

/// The colour model from the pixel layout the header declares, for an image without a profile.
QString layoutColorSpace(const QByteArray &bytes, const Exiv2::ExifData &exif)
{
    if (bytes.startsWith("\xFF\xD8")) {
        const int components = jpegComponents(bytes);
        return components == 1 ? QStringLiteral("Gray") : components == 4 ? QStringLiteral("CMYK") : QStringLiteral("RGB");
    }
    if (bytes.startsWith("\x89PNG") && bytes.size() > 25) {
        const quint8 colorType = quint8(bytes[25]);
        return colorType == 0 || colorType == 4 ? QStringLiteral("Gray") : QStringLiteral("RGB");
    }
    if (bytes.startsWith("II*") || bytes.startsWith("MM\0*")) {
        const auto photometric = exif.findKey(Exiv2::ExifKey("Exif.Image.PhotometricInterpretation"));
        if (photometric != exif.end() && photometric->count() > 0) {
            const long value = photometric->toLong(0);
            if (value == 0 || value == 1)
                return QStringLiteral("Gray");
            if (value == 5)
                return QStringLiteral("CMYK");
        }
        return QStringLiteral("RGB");
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QImage::Format format = QImageReader(&buffer).imageFormat();
    const bool gray = format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16 || format == QImage::Format_Mono
                      || format == QImage::Format_MonoLSB;
    return gray ? QStringLiteral("Gray") : QStringLiteral("RGB");
}

const Exiv2::Exifdatum *findTag(const Exiv2::ExifData &exif, const char *key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? nullptr : &*found;
}

std::optional<QString> textTag(const Exiv2::ExifData &exif, const char *key)
{
    const Exiv2::Exifdatum *datum = findTag(exif, key);
    if (!datum || datum->typeId() != Exiv2::asciiString)
        return std::nullopt;
    const QString text = QString::fromUtf8(datum->toString().c_str()).remove(QChar(0));
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<double> rationalTag(const Exiv2::ExifData &exif, const char *key)
{
    const Exiv2::Exifdatum *datum = findTag(exif, key);
    if (!datum || datum->count() < 1 || (datum->typeId() != Exiv2::unsignedRational && datum->typeId() != Exiv2::signedRational))
        return std::nullopt;
    const Exiv2::Rational value = datum->toRational(0);
    if (value.second == 0)
        return std::nullopt;
    return double(value.first) / double(value.second);
}

/// Degrees from Exif's three rationals (degrees, minutes, seconds).
std::optional<double> degreesTag(const Exiv2::ExifData &exif, const char *key)
{
    const Exiv2::Exifdatum *datum = findTag(exif, key);
    if (!datum || datum->count() < 1 || (datum->typeId() != Exiv2::unsignedRational && datum->typeId() != Exiv2::signedRational))
        return std::nullopt;
    double degrees = 0;
    double unit = 1;
    for (long i = 0; i < std::min<long>(long(datum->count()), 3); ++i, unit *= 60) {
        const Exiv2::Rational part = datum->toRational(i);
        if (part.second == 0)
            return std::nullopt;
        degrees += double(part.first) / double(part.second) / unit;
    }
    return degrees;
}

/// "48.856600 N, 2.352200 E" from the GPS latitude and longitude with their references;
/// nothing when either is missing.
std::optional<QString> locationTag(const Exiv2::ExifData &exif)
{
    const std::optional<double> latitude = degreesTag(exif, "Exif.GPSInfo.GPSLatitude");
    const std::optional<double> longitude = degreesTag(exif, "Exif.GPSInfo.GPSLongitude");
    if (!latitude || !longitude)
        return std::nullopt;
    const QString north = textTag(exif, "Exif.GPSInfo.GPSLatitudeRef").value_or(QStringLiteral("N")).trimmed();
    const QString east = textTag(exif, "Exif.GPSInfo.GPSLongitudeRef").value_or(QStringLiteral("E")).trimmed();
    return QStringLiteral("%1 %2, %3 %4")
        .arg(QString::number(*latitude, 'f', 6), north.startsWith(u'S') ? QStringLiteral("S") : QStringLiteral("N"),
             QString::number(*longitude, 'f', 6), east.startsWith(u'W') ? QStringLiteral("W") : QStringLiteral("E"));
}

std::optional<int> isoTag(const Exiv2::ExifData &exif)
{
    const Exiv2::Exifdatum *datum = findTag(exif, "Exif.Photo.ISOSpeedRatings");
    if (!datum || datum->count() < 1)
        return std::nullopt;
    switch (datum->typeId()) {
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
        return int(datum->toLong(0));
    default:
        return std::nullopt;
    }
}

std::optional<QDateTime> captureDate(const Exiv2::ExifData &exif)
{
    const std::optional<QString> text = textTag(exif, "Exif.Photo.DateTimeOriginal");
    if (!text)
        return std::nullopt;
    // Exactly "yyyy:MM:dd HH:mm:ss", taken as wall-clock time of the system's zone.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}:\\d{2}:\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    if (!shape.match(*text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(*text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

/// The record from the properties libexiv2 or libheif found.
ImageMetadata fromProperties(int width, int height, const Exiv2::ExifData &exif, const QByteArray &icc, const QString &layout)
{
    ImageMetadata metadata;
    metadata.pixelWidth = std::max(0, width);
    metadata.pixelHeight = std::max(0, height);
    metadata.colorSpace = icc.isEmpty() ? std::optional<QString>(layout) : iccColorSpace(icc);
    if (!metadata.colorSpace)
        metadata.colorSpace = layout;
    metadata.colorProfile = iccDescription(icc);
    metadata.camera = cameraName(textTag(exif, "Exif.Image.Make"), textTag(exif, "Exif.Image.Model"));
    metadata.lens = textTag(exif, "Exif.Photo.LensModel");
    metadata.iso = isoTag(exif);
    metadata.focalLength = rationalTag(exif, "Exif.Photo.FocalLength");
    metadata.aperture = rationalTag(exif, "Exif.Photo.FNumber");
    metadata.shutter = rationalTag(exif, "Exif.Photo.ExposureTime");
    metadata.captureDate = captureDate(exif);
    metadata.locationText = locationTag(exif);
    return metadata;
}

std::optional<ImageMetadata> readHeif(int fd)
{
    const std::unique_ptr<HeifFile> file = HeifFile::open(fd);
    if (!file)
        return std::nullopt;
    Exiv2::ExifData exif;
    const QByteArray block = file->exif();
    if (!block.isEmpty()) {
        try {
            Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte *>(block.constData()), uint32_t(block.size()));
        } catch (...) {
            exif.clear();
        }
    }
    const QSize size = file->size();
    return fromProperties(size.width(), size.height(), exif, file->iccProfile(), QStringLiteral("RGB"));
}

} // namespace

std::optional<ImageMetadata> ImageMetadata::read(const QUrl &url)
{
    prepareExiv2();
    const std::optional<QString> local = platform::localPath(url);
    const std::optional<QByteArray> native = local ? platform::nativePath(*local) : std::nullopt;
    if (!native)
        return std::nullopt;
    const std::expected<int, int> fd = platform::openRegularFile(*native);
    if (!fd)
        return std::nullopt;
    QByteArray head(16, Qt::Uninitialized);
    const ssize_t got = ::pread(*fd, head.data(), size_t(head.size()), 0);
    head.truncate(std::max<ssize_t>(got, 0));
    const QString type = QMimeDatabase().mimeTypeForFileNameAndData(platform::lastPathComponent(*local), head).name();
    if (PreviewContent::isHeifType(type))
        return readHeif(*fd);

    struct stat status {};
    if (::fstat(*fd, &status) != 0 || status.st_size > kInMemoryLimit) {
        ::close(*fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()));
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        QByteArray icc;
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf *profile = image->iccProfile();
            icc = QByteArray(reinterpret_cast<const char *>(profile->pData_), qsizetype(profile->size_));
        }
        const Exiv2::ExifData &exif = image->exifData();
        ImageMetadata metadata = fromProperties(image->pixelWidth(), image->pixelHeight(), exif, icc, layoutColorSpace(bytes, exif));
        metadata.orientation = shownOrientation(bytes);
        return metadata;
    } catch (...) {
        // A file libexiv2 does not know, or damaged properties: no facts.
        return std::nullopt;
    }
}

QFuture<std::optional<ImageMetadata>> ImageMetadata::load(const FileItem &item)
{
    if (item.isDirectory || !item.utType || !platform::ContentTypes::isImage(*item.utType))
        return QtFuture::makeReadyFuture(std::optional<ImageMetadata>());
    Reader reader;
    {
        QMutexLocker locked(&readerLock);
        reader = testReader();
    }
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [url = item.url, reader = std::move(reader)] {
        return reader ? reader(url) : read(url);
    });
}

QFuture<std::optional<ImageMetadata>> ImageMetadata::load(const QUrl &url)
{
    Reader reader;
    {
        QMutexLocker locked(&readerLock);
        reader = testReader();
    }
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url, reader = std::move(reader)] {
        return reader ? reader(url) : read(url);
    });
}

void ImageMetadata::setReaderForTesting(Reader reader)
{
    QMutexLocker locked(&readerLock);
    testReader() = std::move(reader);
}

std::optional<QString> ImageMetadata::numberText(double value)
{
    return metadataNumberText(value);
}

int ImageMetadata::shownOrientation(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    switch (reader.transformation().toInt()) {
    case QImageIOHandler::TransformationMirror:
        return 2;
    case QImageIOHandler::TransformationRotate180:
        return 3;
    case QImageIOHandler::TransformationFlip:
        return 4;
    case QImageIOHandler::TransformationFlipAndRotate90:
        return 5;
    case QImageIOHandler::TransformationRotate90:
        return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
        return 7;
    case QImageIOHandler::TransformationRotate270:
        return 8;
    default:
        return 1;
    }
}

QSize ImageMetadata::shownSize() const
{
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return {};
    const QSize stored(pixelWidth, pixelHeight);
    return orientation >= 5 && orientation <= 8 ? stored.transposed() : stored;
}

std::optional<QString> ImageMetadata::shutterText() const
{
    if (!shutter || !std::isfinite(*shutter) || *shutter <= 0)
        return std::nullopt;
    constexpr double kBeyond64Bits = 9.2233720368547758e18;
    // Up to a quarter second the fraction's denominator names the exposure closely; above it
    // the nearest "1/n" can be far off (0.8 s is no "1/1 s"), so seconds are shown, as
    // exiftool prints them.
    if (*shutter < 0.25001) {
        const double reciprocal = std::floor(0.5 + 1.0 / *shutter);
        if (!std::isfinite(reciprocal) || reciprocal >= kBeyond64Bits)
            return std::nullopt;
        return QStringLiteral("1/%1 s").arg(qint64(reciprocal));
    }
    if (*shutter >= kBeyond64Bits)
        return std::nullopt;
    QString seconds = QString::asprintf("%.1f", *shutter);
    if (seconds.endsWith(QLatin1String(".0")))
        seconds.chop(2);
    return seconds + QStringLiteral(" s");
}

} // namespace wf
