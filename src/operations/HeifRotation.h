#pragma once

#include <QtCore/QByteArray>

#include <optional>

namespace wf {

/// A quarter turn of a HEIF (HEIC) photo: by its rotation property where it has one, else by
/// turning its pixels through libheif with its Exif, XMP and colour profile kept. Any thread.
class HeifRotation
{
public:
    /// Whether `bytes` open a HEIF file of HEVC pictures (by the brand of its file-type box).
    static bool isHeif(const QByteArray &bytes);

    /// `heif` turned by the rotation property ("irot") of its primary picture and of that
    /// picture's thumbnails and auxiliary pictures, every other byte as it was. Nothing when one
    /// of them has no such property, one is shared with another picture, or the boxes do not
    /// read: then the pixels are turned. Pure.
    static std::optional<QByteArray> turnedByRotation(const QByteArray &heif, bool clockwise);

    enum class Outcome { turned, refused, severalPictures };
    struct Encoded {
        Outcome outcome = Outcome::refused;
        QByteArray bytes;
    };
    /// `heif`'s primary picture, as it is shown, turned a quarter turn and encoded again (HEVC,
    /// quality 92), with its Exif (orientation 1, the new size), its XMP and its colour profile
    /// (ICC or the colour description) carried over. Refused when libheif or its encoder is
    /// missing, when a step fails, or when the decoded picture would take more than
    /// `decodeLimitBytes`; a file of several top-level pictures is not turned.
    static Encoded reencoded(const QByteArray &heif, bool clockwise, qint64 decodeLimitBytes);
};

} // namespace wf
