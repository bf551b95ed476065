#pragma once

#include "model/FileItem.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// The facts the app shows of a photo or other image: pixel size, colour model and profile,
/// and the camera settings its Exif records. Read from the file's properties only (libexiv2,
/// libheif for HEIC, HEIF and AVIF), never its pixels. Compared field by field.
struct ImageMetadata {
    int pixelWidth = 0;  ///< as the container declares it; 0 when absent
    int pixelHeight = 0;
    /// The Exif orientation (1 to 8) the picture is shown with: 1 when it has none, or when
    /// its format's reader does not apply one (PNG, WebP). HEIF's own turns are in its size.
    int orientation = 1;
    std::optional<QString> colorSpace{};   ///< "RGB", "Gray", "CMYK" or "Lab"
    std::optional<QString> colorProfile{}; ///< the embedded ICC profile's description
    std::optional<QString> camera{};       ///< cameraName() of the Exif make and model
    std::optional<QString> lens{};
    std::optional<int> iso{};
    std::optional<double> focalLength{}; ///< millimetres, as recorded
    std::optional<double> aperture{};    ///< the f-number
    std::optional<double> shutter{};     ///< seconds
    std::optional<QDateTime> captureDate{}; ///< the original date as local wall-clock time
    /// Where it was taken, from the Exif GPS position: "<lat> <N|S>, <lon> <E|W>" in degrees.
    std::optional<QString> locationText{};

    friend bool operator==(const ImageMetadata &, const ImageMetadata &) = default;

    /// The facts of an image item on the utility pool. Nothing, without opening the file, for a
    /// folder, an item without a type or a type that is not an image. The read is not cancelled
    /// with its caller; the caller drops a late answer. Continue the future on a context.
    static QFuture<std::optional<ImageMetadata>> load(const FileItem &item);
    /// The facts of `url` on the user-initiated pool, whatever its listed type (callers that
    /// hold only a URL).
    static QFuture<std::optional<ImageMetadata>> load(const QUrl &url);
    /// The pool's work: nothing when the file cannot be opened or is not an image the readers
    /// know (a FIFO or a device is never opened). Any thread; blocks on the disk.
    static std::optional<ImageMetadata> read(const QUrl &url);

    /// The orientation Qt's reader, which every view uses, shows the picture in `bytes` with;
    /// 1 for none. Reads the header only. Any thread.
    static int shownOrientation(const QByteArray &bytes);
    /// The pixel size as the picture is shown, the one every dimension text gives: width and
    /// height change places for the orientations that turn it a quarter (5 to 8). Empty when
    /// a side is unknown.
    QSize shownSize() const;

    /// The exposure as shown, as exiftool prints it: "1/250 s" up to a quarter second, then
    /// seconds to a tenth ("0.8 s", "1 s", "2.5 s"); nothing for none, 0 or less, or a value
    /// whose rounded reciprocal or seconds do not fit 64 bits.
    std::optional<QString> shutterText() const;
    /// metadataNumberText(): "50", "2.8".
    static std::optional<QString> numberText(double value);

    using Reader = std::function<std::optional<ImageMetadata>(const QUrl &url)>;
    /// Replaces what the pool runs for load(); an empty function restores read().
    static void setReaderForTesting(Reader reader);
};

} // namespace wf
