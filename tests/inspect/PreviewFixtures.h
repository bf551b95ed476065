#pragma once

// Files the preview tests look at, made by the test itself (Qt's writers, ffmpeg, heif-enc).

#include "support/TestSupport.h"

#include <QtCore/QString>
#include <QtGui/QImage>

namespace wf::test {

/// Writes `image` in `format` ("png", "jpeg", "tiff", "webp", "gif"); the path.
QString writeImage(const TempTree &tree, const QString &name, const QImage &image, const char *format);
/// A PDF of `pages` pages, each with one large word ("one", "two", … then numbers).
QString writePdf(const TempTree &tree, const QString &name, int pages);
/// A PNG whose header declares `width` × `height` over a 1-pixel picture: nothing decodes it
/// whole, and its size is read from the header alone.
QByteArray pngHeaderOnly(quint32 width, quint32 height);
/// A picture half red (left) and half blue (right).
QImage halfRedImage(int width, int height);
/// Runs ffmpeg with `arguments` (after "-y -loglevel error"); the output path, or empty when
/// ffmpeg is missing or failed.
QString ffmpegFixture(const TempTree &tree, const QString &name, const QStringList &arguments);
/// A 2 s 320×240 H.264 clip in MP4.
QString h264Clip(const TempTree &tree, const QString &name = QStringLiteral("clip.mp4"));
/// The same clip with a 440 Hz AAC sound track.
QString h264ClipWithSound(const TempTree &tree, const QString &name = QStringLiteral("sound.mp4"));
/// A 2 s 440 Hz tone made with the audio `encoder` ("libmp3lame", "flac", …) into `name`, whose
/// extension picks the container, tagged with `title`.
QString toneFile(const TempTree &tree, const QString &name, const QString &encoder, const QString &title);
/// A 2 s tone made with the audio `encoder` into `name` carrying `cover` (a JPEG) as its
/// attached picture, the way its container keeps one: ID3 APIC (MP3), `covr` (M4A), a picture
/// block (FLAC); an Ogg gets it as a METADATA_BLOCK_PICTURE comment.
QString toneWithCover(const TempTree &tree, const QString &name, const QString &encoder, const QString &cover);
/// Whether the ffmpeg here has the encoder named `encoder`.
bool ffmpegHasEncoder(const QString &encoder);

} // namespace wf::test
