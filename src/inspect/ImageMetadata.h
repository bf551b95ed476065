#pragma once

#include <QtCore/QFuture>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// What the app knows of an image file beyond its listing: so far its size in pixels.
// TODO(stand-in): colour profile, camera settings, dates and the rest of an image's facts
struct ImageMetadata {
    int pixelWidth = 0;
    int pixelHeight = 0;

    friend bool operator==(const ImageMetadata &, const ImageMetadata &) = default;

    /// Reads the facts of `url` on the user-initiated pool: none for anything but a regular
    /// local file (a FIFO or a device would block the reader), and none for a file that is not
    /// an image. Only the header is read. The future can be continued on a context object.
    static QFuture<std::optional<ImageMetadata>> load(const QUrl &url);
    /// The pool's work of load(); any thread, blocks on the disk.
    static std::optional<ImageMetadata> read(const QUrl &url);

    using Reader = std::function<std::optional<ImageMetadata>(const QUrl &url)>;
    /// Replaces what the pool runs for load(); an empty function restores read().
    static void setReaderForTesting(Reader reader);
};

} // namespace wf
