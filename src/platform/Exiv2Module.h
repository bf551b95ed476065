#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <utility>

namespace wf::platform {

/// The libexiv2 calls of the photo metadata readers and of turning TIFF pictures, in a module
/// of ours (libwrenfold-exiv2.so) loaded with the first picture read: linked, libexiv2 set up
/// its tables and its XMP toolkit before main() at every launch, and brought its own libraries.
/// The module readies libexiv2 once for use from any thread (its XMP toolkit behind a lock, its
/// warnings quiet); its exceptions stay in the module. Any thread.
struct Exiv2Module {
    /// How an Exif tag is read, as libexiv2 converts its value.
    enum class ExifRead {
        text,      ///< an ASCII tag's text (up to its first NUL)
        integer,   ///< the first number of an integer tag (short or long, signed or not)
        number,    ///< the first value of a tag of any type, as a number
        rationals, ///< up to the first three values of a rational tag (signed or not)
    };
    /// One Exif tag asked for, by libexiv2's key ("Exif.Image.Make").
    struct ExifField {
        const char *key = nullptr;
        ExifRead read = ExifRead::text;
    };
    /// The value of an Exif tag as its field asked; not found when the tag is missing, holds no
    /// value or is of another type.
    struct ExifValue {
        bool found = false;
        QString text;
        qint64 number = 0;
        QList<std::pair<qint64, qint64>> rationals; ///< numerator, denominator
    };
    /// What a picture file's properties say.
    struct Picture {
        int pixelWidth = 0;
        int pixelHeight = 0;
        QByteArray iccProfile;  ///< empty when it has none
        QList<ExifValue> exif;  ///< one per field asked, in order
    };

    /// The functions, the module loaded on the first call (once); nothing when it cannot be
    /// loaded. Any thread.
    static const Exiv2Module *get();

    /// The properties of the picture file held in `bytes`, its Exif tags read as the `count`
    /// `fields` ask; false when libexiv2 does not know the format or the properties are damaged.
    bool (*readPicture)(const QByteArray &bytes, const ExifField *fields, int count, Picture *picture) = nullptr;
    /// The tags of a bare Exif block (as HEIF keeps it) read as `fields` ask, one value each;
    /// none found when the block does not read.
    QList<ExifValue> (*readExif)(const QByteArray &block, const ExifField *fields, int count) = nullptr;
    /// The TIFF picture `encoded` (turned pixels of `size`) with `original`'s Exif (its
    /// orientation upright, its pixel dimensions `size`), IPTC, ICC profile and XMP packet, the
    /// packet as `uprightXmp` makes it from the original's; false when either picture does not
    /// read or the blocks cannot be written.
    bool (*carryTiffMetadata)(const QByteArray &original, const QByteArray &encoded, QSize size,
                              QByteArray (*uprightXmp)(const QByteArray &packet, QSize size), QByteArray *written) = nullptr;
};

} // namespace wf::platform
