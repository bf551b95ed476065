// libwrenfold-exiv2.so: libexiv2 behind the plain functions of platform/Exiv2Module.h.

#include "platform/Exiv2Module.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <mutex>
#include <string>

namespace wf::platform {

namespace {

std::mutex xmpToolkitLock;

void lockXmpToolkit(void *, bool lock)
{
    if (lock)
        xmpToolkitLock.lock();
    else
        xmpToolkitLock.unlock();
}

/// Readies libexiv2 once, before any other call to it: its XMP toolkit is set up with a lock
/// (it is not thread-safe on its own, and every read of a file with XMP reaches it) and its
/// warnings go quiet.
void prepare()
{
    [[maybe_unused]] static const bool ready = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return Exiv2::XmpParser::initialize(lockXmpToolkit, nullptr);
    }();
}

bool isRational(const Exiv2::Exifdatum &datum)
{
    return datum.typeId() == Exiv2::unsignedRational || datum.typeId() == Exiv2::signedRational;
}

bool isInteger(const Exiv2::Exifdatum &datum)
{
    switch (datum.typeId()) {
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
        return true;
    default:
        return false;
    }
}

Exiv2Module::ExifValue valueOf(const Exiv2::ExifData &exif, const Exiv2Module::ExifField &field)
{
    Exiv2Module::ExifValue value;
    const auto found = exif.findKey(Exiv2::ExifKey(field.key));
    if (found == exif.end())
        return value;
    const Exiv2::Exifdatum &datum = *found;
    switch (field.read) {
    case Exiv2Module::ExifRead::text:
        if (datum.typeId() != Exiv2::asciiString)
            return value;
        value.text = QString::fromUtf8(datum.toString().c_str());
        break;
    case Exiv2Module::ExifRead::integer:
        if (datum.count() < 1 || !isInteger(datum))
            return value;
        value.number = datum.toLong(0);
        break;
    case Exiv2Module::ExifRead::number:
        if (datum.count() < 1)
            return value;
        value.number = datum.toLong(0);
        break;
    case Exiv2Module::ExifRead::rationals:
        if (datum.count() < 1 || !isRational(datum))
            return value;
        for (long i = 0; i < std::min<long>(long(datum.count()), 3); ++i) {
            const Exiv2::Rational part = datum.toRational(i);
            value.rationals.append({part.first, part.second});
        }
        break;
    }
    value.found = true;
    return value;
}

QList<Exiv2Module::ExifValue> valuesOf(const Exiv2::ExifData &exif, const Exiv2Module::ExifField *fields, int count)
{
    QList<Exiv2Module::ExifValue> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(valueOf(exif, fields[i]));
    return values;
}

Exiv2::Image::AutoPtr openImage(const QByteArray &bytes)
{
    return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()));
}

bool readPicture(const QByteArray &bytes, const Exiv2Module::ExifField *fields, int count, Exiv2Module::Picture *picture)
{
    prepare();
    try {
        Exiv2::Image::AutoPtr image = openImage(bytes);
        if (!image.get())
            return false;
        image->readMetadata();
        Exiv2Module::Picture read;
        read.pixelWidth = image->pixelWidth();
        read.pixelHeight = image->pixelHeight();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf *profile = image->iccProfile();
            read.iccProfile = QByteArray(reinterpret_cast<const char *>(profile->pData_), qsizetype(profile->size_));
        }
        read.exif = valuesOf(image->exifData(), fields, count);
        *picture = std::move(read);
        return true;
    } catch (...) {
        // A file libexiv2 does not know, or damaged properties.
        return false;
    }
}

QList<Exiv2Module::ExifValue> readExif(const QByteArray &block, const Exiv2Module::ExifField *fields, int count)
{
    prepare();
    Exiv2::ExifData exif;
    try {
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte *>(block.constData()), uint32_t(block.size()));
        return valuesOf(exif, fields, count);
    } catch (...) {
        return QList<Exiv2Module::ExifValue>(count);
    }
}

void setIfPresent(Exiv2::ExifData &exif, const char *key, long value)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found != exif.end())
        found->setValue(std::to_string(value));
}

bool carryTiffMetadata(const QByteArray &original, const QByteArray &encoded, QSize size,
                       QByteArray (*uprightXmp)(const QByteArray &packet, QSize size), QByteArray *written)
{
    prepare();
    try {
        Exiv2::Image::AutoPtr from = openImage(original);
        Exiv2::Image::AutoPtr to = openImage(encoded);
        if (!from.get() || !to.get())
            return false;
        from->readMetadata();
        to->readMetadata();
        Exiv2::ExifData exif = from->exifData();
        setIfPresent(exif, "Exif.Image.Orientation", 1);
        setIfPresent(exif, "Exif.Photo.PixelXDimension", size.width());
        setIfPresent(exif, "Exif.Photo.PixelYDimension", size.height());
        to->setExifData(exif);
        to->setIptcData(from->iptcData());
        const std::string &packet = from->xmpPacket();
        if (!packet.empty()) {
            // libexiv2 0.27 writes a TIFF's packet anew from what it read: every property is
            // kept, and the toolkit's name becomes its own.
            to->setXmpPacket(uprightXmp(QByteArray::fromStdString(packet), size).toStdString());
        }
        if (from->iccProfileDefined()) {
            Exiv2::DataBuf profile(from->iccProfile()->pData_, from->iccProfile()->size_);
            to->setIccProfile(profile);
        }
        to->writeMetadata();
        Exiv2::BasicIo &io = to->io();
        if (io.open() != 0)
            return false;
        const Exiv2::DataBuf bytes = io.read(long(io.size()));
        io.close();
        *written = QByteArray(reinterpret_cast<const char *>(bytes.pData_), qsizetype(bytes.size_));
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

} // namespace wf::platform

extern "C" Q_DECL_EXPORT const wf::platform::Exiv2Module *wf_exiv2_module()
{
    using namespace wf::platform;
    static const Exiv2Module functions{.readPicture = &readPicture, .readExif = &readExif, .carryTiffMetadata = &carryTiffMetadata};
    return &functions;
}
