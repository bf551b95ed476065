#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The facts the app shows of a movie: the first video stream's stored frame size (its
/// rotation is not applied), codec, frame rate and the file's duration. Read with libavformat.
/// Compared field by field.
struct VideoMetadata {
    int width = 0;
    int height = 0;
    std::optional<QString> codec;
    std::optional<double> frameRate; ///< frames per second; 0 when the stream tells none
    std::optional<double> duration;  ///< seconds; none when unknown or not finite

    friend bool operator==(const VideoMetadata &, const VideoMetadata &) = default;

    /// The facts of a movie item on the utility pool. Nothing, without opening the file, for a
    /// folder, an item without a type or a type that is not video; nothing for a file without a
    /// video stream or one that cannot be opened. Cancelling `token` ends the read early.
    /// Continue the future on a context.
    static QFuture<std::optional<VideoMetadata>> load(const FileItem &item, platform::CancelToken token = {});
    /// The pool's work; any thread, blocks on the disk (probing reads at most 5 MB and 5 s).
    static std::optional<VideoMetadata> read(const QString &path, const platform::CancelToken &token = {});

    /// The codec's name by its four-character code (most significant character first, as the
    /// file stores it): "H.264", "HEVC", "ProRes", …; any other code as its four characters.
    static QString codecName(quint32 code);
    /// A four-character code as text, decoded from Mac OS Roman, trimmed; its unsigned decimal
    /// number when nothing remains.
    static QString fourCharCodeText(quint32 code);
    /// "29.97 fps", "24 fps"; nothing for none, 0 or less, or not finite.
    static std::optional<QString> frameRateText(std::optional<double> rate);
    /// "0:09", "1:15", "1:02:05"; nothing for none, 0 or less, or not finite.
    static std::optional<QString> durationText(std::optional<double> seconds);
};

} // namespace wf
