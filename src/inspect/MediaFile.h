#pragma once

#include "platform/CancelToken.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>

struct AVFormatContext;

namespace wf {

/// A local media file opened with libavformat for reading its facts: the plain file protocol
/// only (a crafted name never reaches another protocol), probing at most 5 MB and 5 s, and
/// `token` ends a read early. Its tags and stream headers are read; the streams' details are
/// read by `readStreamInfo()`. Any thread; blocks on the disk.
class MediaFile
{
public:
    /// Nothing for a path that names no file or a file libavformat cannot open.
    static std::optional<MediaFile> open(const QString &path, const platform::CancelToken &token = {});

    AVFormatContext *context() const { return m_context.get(); }
    /// Reads the streams' codecs, sizes and rates. False when they cannot be read or the
    /// token was cancelled meanwhile.
    bool readStreamInfo() const;
    /// The title its tags give: the container's, else its first audio stream's (Ogg keeps its
    /// comments with the stream); nothing when neither names one.
    std::optional<QString> title() const;

    /// What the streams hold. A song's cover is a video stream to libavformat (an "attached
    /// picture": one still frame with no rate); only a video stream that is not one moves.
    struct Streams {
        bool sound = false;
        bool movingPicture = false;
        /// The bytes of the first attached picture, as stored (JPEG, PNG); empty without one.
        QByteArray attachedPicture;
    };
    /// Read from the headers; a file whose headers name no stream is read further first
    /// (a transport stream lists its streams as they come).
    Streams streams() const;

private:
    struct Close {
        void operator()(AVFormatContext *context) const;
    };
    /// The token lives with the file: libavformat's interrupt callback reads it.
    std::unique_ptr<platform::CancelToken> m_token;
    std::unique_ptr<AVFormatContext, Close> m_context;
};

} // namespace wf
