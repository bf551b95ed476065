#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QSize>

#include <optional>

namespace wf {

/// What a quarter turn does to a picture file's metadata: the people's data (Exif, XMP, IPTC,
/// the ICC profile, PNG text) is theirs and goes with the picture. Pure; any thread.
class RotationMetadata
{
public:
    /// The Exif orientation that shows what `orientation` (1 to 8) shows turned a quarter turn.
    static int turnedOrientation(int orientation, bool clockwise);

    /// The JPEG `jpeg` turned by its orientation tag alone (Exif, and XMP's where it has one):
    /// every byte of the picture stays as it was. A file without Exif gets a block holding the
    /// tag. Nothing when the tag cannot say it (a block that does not read, a tag of another
    /// shape, no room in the segment): then the pixels are turned.
    static std::optional<QByteArray> turnedByOrientation(const QByteArray &jpeg, bool clockwise);

    /// The picture `encoded` (the turned pixels, as Qt wrote them in `format`, of `size`) with
    /// every metadata block of `original` put back, its orientation set to 1 (upright) and its
    /// pixel dimensions to `size`. Formats that carry no such blocks give `encoded` as it is;
    /// nothing when `original`'s blocks do not read, so that none is lost without a word.
    static std::optional<QByteArray> carried(const QByteArray &format, const QByteArray &original, const QByteArray &encoded, QSize size);

    /// Whether the PNG `png` is an animation (Qt reads only its first frame).
    static bool isAnimatedPng(const QByteArray &png);

    /// The XMP packet `packet` with its orientation (when it names one) and, when `size` is
    /// given, the pixel dimensions it names, set.
    static QByteArray xmpWith(const QByteArray &packet, int orientation, std::optional<QSize> size);

private:
    static std::optional<QByteArray> carriedJpeg(const QByteArray &original, const QByteArray &encoded, QSize size);
    static std::optional<QByteArray> carriedPng(const QByteArray &original, const QByteArray &encoded, QSize size);
    static std::optional<QByteArray> carriedWebp(const QByteArray &original, const QByteArray &encoded, QSize size);
    static std::optional<QByteArray> carriedTiff(const QByteArray &original, const QByteArray &encoded, QSize size);
};

} // namespace wf
