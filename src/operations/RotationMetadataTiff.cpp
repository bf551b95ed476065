// TIFF: the metadata are tags of the picture's own directory, beside those that lay out its
// pixels, so libexiv2 writes them into Qt's encoding (it leaves the layout tags of the new
// file as they are).

#include "inspect/Exiv2Library.h"
#include "operations/RotationMetadata.h"

#include <exiv2/exiv2.hpp>

#include <string>

namespace wf {

namespace {

void setIfPresent(Exiv2::ExifData &exif, const char *key, long value)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found != exif.end())
        found->setValue(std::to_string(value));
}

} // namespace

std::optional<QByteArray> RotationMetadata::carriedTiff(const QByteArray &original, const QByteArray &encoded, QSize size)
{
    prepareExiv2();
    try {
        Exiv2::Image::AutoPtr from = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(original.constData()), long(original.size()));
        Exiv2::Image::AutoPtr to = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(encoded.constData()), long(encoded.size()));
        if (!from.get() || !to.get())
            return std::nullopt;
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
            const QByteArray upright = xmpWith(QByteArray::fromStdString(packet), 1, size);
            // libexiv2 0.27 writes a TIFF's packet anew from what it read: every property is
            // kept, and the toolkit's name becomes its own.
            to->setXmpPacket(upright.toStdString());
        }
        if (from->iccProfileDefined()) {
            Exiv2::DataBuf profile(from->iccProfile()->pData_, from->iccProfile()->size_);
            to->setIccProfile(profile);
        }
        to->writeMetadata();
        Exiv2::BasicIo &io = to->io();
        if (io.open() != 0)
            return std::nullopt;
        const Exiv2::DataBuf written = io.read(long(io.size()));
        io.close();
        return QByteArray(reinterpret_cast<const char *>(written.pData_), qsizetype(written.size_));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace wf
