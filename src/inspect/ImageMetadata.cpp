#include "inspect/ImageMetadata.h"

#include "inspect/HeifFile.h"
#include "inspect/PreviewContent.h"
#include "platform/ContentTypes.h"
#include "platform/Exiv2Module.h"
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

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>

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

using Exif = QList<platform::Exiv2Module::ExifValue>;

/// The Exif tags the record is made from: kExifFields holds how each is read, in this order.
enum ExifTag {
    make,
    model,
    lensModel,
    isoSpeed,
    focalLength,
    fNumber,
    exposureTime,
    originalDate,
    latitude,
    latitudeRef,
    longitude,
    longitudeRef,
    photometric,
    exifTagCount
};

constexpr platform::Exiv2Module::ExifField kExifFields[] = {
    {"Exif.Image.Make", platform::Exiv2Module::ExifRead::text},
    {"Exif.Image.Model", platform::Exiv2Module::ExifRead::text},
    {"Exif.Photo.LensModel", platform::Exiv2Module::ExifRead::text},
    {"Exif.Photo.ISOSpeedRatings", platform::Exiv2Module::ExifRead::integer},
    {"Exif.Photo.FocalLength", platform::Exiv2Module::ExifRead::rationals},
    {"Exif.Photo.FNumber", platform::Exiv2Module::ExifRead::rationals},
    {"Exif.Photo.ExposureTime", platform::Exiv2Module::ExifRead::rationals},
    {"Exif.Photo.DateTimeOriginal", platform::Exiv2Module::ExifRead::text},
    {"Exif.GPSInfo.GPSLatitude", platform::Exiv2Module::ExifRead::rationals},
    {"Exif.GPSInfo.GPSLatitudeRef", platform::Exiv2Module::ExifRead::text},
    {"Exif.GPSInfo.GPSLongitude", platform::Exiv2Module::ExifRead::rationals},
    {"Exif.GPSInfo.GPSLongitudeRef", platform::Exiv2Module::ExifRead::text},
    {"Exif.Image.PhotometricInterpretation", platform::Exiv2Module::ExifRead::number},
};
static_assert(std::size(kExifFields) == exifTagCount);

const platform::Exiv2Module::ExifValue *findTag(const Exif &exif, ExifTag tag)
{
    return tag < exif.size() && exif[tag].found ? &exif[tag] : nullptr;
}

/// The colour model from the pixel layout the header declares, for an image without a profile.
QString layoutColorSpace(const QByteArray &bytes, const Exif &exif)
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
        if (const platform::Exiv2Module::ExifValue *value = findTag(exif, photometric)) {
            if (value->number == 0 || value->number == 1)
                return QStringLiteral("Gray");
            if (value->number == 5)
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

std::optional<QString> textTag(const Exif &exif, ExifTag tag)
{
    const platform::Exiv2Module::ExifValue *value = findTag(exif, tag);
    if (!value)
        return std::nullopt;
    const QString text = QString(value->text).remove(QChar(0));
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<double> rationalTag(const Exif &exif, ExifTag tag)
{
    const platform::Exiv2Module::ExifValue *value = findTag(exif, tag);
    if (!value || value->rationals.isEmpty() || value->rationals[0].second == 0)
        return std::nullopt;
    return double(value->rationals[0].first) / double(value->rationals[0].second);
}

/// Degrees from Exif's three rationals (degrees, minutes, seconds).
std::optional<double> degreesTag(const Exif &exif, ExifTag tag)
{
    const platform::Exiv2Module::ExifValue *value = findTag(exif, tag);
    if (!value || value->rationals.isEmpty())
        return std::nullopt;
    double degrees = 0;
    double unit = 1;
    for (const auto &[numerator, denominator] : value->rationals) {
        if (denominator == 0)
            return std::nullopt;
        degrees += double(numerator) / double(denominator) / unit;
        unit *= 60;
    }
    return degrees;
}

/// "48.856600 N, 2.352200 E" from the GPS latitude and longitude with their references;
/// nothing when either is missing.
std::optional<QString> locationTag(const Exif &exif)
{
    const std::optional<double> north = degreesTag(exif, latitude);
    const std::optional<double> east = degreesTag(exif, longitude);
    if (!north || !east)
        return std::nullopt;
    const QString northRef = textTag(exif, latitudeRef).value_or(QStringLiteral("N")).trimmed();
    const QString eastRef = textTag(exif, longitudeRef).value_or(QStringLiteral("E")).trimmed();
    return QStringLiteral("%1 %2, %3 %4")
        .arg(QString::number(*north, 'f', 6), northRef.startsWith(u'S') ? QStringLiteral("S") : QStringLiteral("N"),
             QString::number(*east, 'f', 6), eastRef.startsWith(u'W') ? QStringLiteral("W") : QStringLiteral("E"));
}

std::optional<int> isoTag(const Exif &exif)
{
    const platform::Exiv2Module::ExifValue *value = findTag(exif, isoSpeed);
    return value ? std::optional<int>(int(value->number)) : std::nullopt;
}

std::optional<QDateTime> captureDate(const Exif &exif)
{
    const std::optional<QString> text = textTag(exif, originalDate);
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
ImageMetadata fromProperties(int width, int height, const Exif &exif, const QByteArray &icc, const QString &layout)
{
    ImageMetadata metadata;
    metadata.pixelWidth = std::max(0, width);
    metadata.pixelHeight = std::max(0, height);
    metadata.colorSpace = icc.isEmpty() ? std::optional<QString>(layout) : iccColorSpace(icc);
    if (!metadata.colorSpace)
        metadata.colorSpace = layout;
    metadata.colorProfile = iccDescription(icc);
    metadata.camera = cameraName(textTag(exif, make), textTag(exif, model));
    metadata.lens = textTag(exif, lensModel);
    metadata.iso = isoTag(exif);
    metadata.focalLength = rationalTag(exif, focalLength);
    metadata.aperture = rationalTag(exif, fNumber);
    metadata.shutter = rationalTag(exif, exposureTime);
    metadata.captureDate = captureDate(exif);
    metadata.locationText = locationTag(exif);
    return metadata;
}

std::optional<ImageMetadata> readHeif(const platform::Exiv2Module &exiv2, int fd)
{
    const std::unique_ptr<HeifFile> file = HeifFile::open(fd);
    if (!file)
        return std::nullopt;
    const QByteArray block = file->exif();
    const Exif exif = block.isEmpty() ? Exif() : exiv2.readExif(block, kExifFields, exifTagCount);
    const QSize size = file->size();
    return fromProperties(size.width(), size.height(), exif, file->iccProfile(), QStringLiteral("RGB"));
}

} // namespace

std::optional<ImageMetadata> ImageMetadata::read(const QUrl &url)
{
    // Without libexiv2 no property can be read: no facts, as for a file it does not know.
    const platform::Exiv2Module *exiv2 = platform::Exiv2Module::get();
    if (!exiv2)
        return std::nullopt;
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
        return readHeif(*exiv2, *fd);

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
    platform::Exiv2Module::Picture picture;
    // A file libexiv2 does not know, or damaged properties: no facts.
    if (!exiv2->readPicture(bytes, kExifFields, exifTagCount, &picture))
        return std::nullopt;
    ImageMetadata metadata =
        fromProperties(picture.pixelWidth, picture.pixelHeight, picture.exif, picture.iccProfile, layoutColorSpace(bytes, picture.exif));
    metadata.orientation = shownOrientation(bytes);
    return metadata;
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
