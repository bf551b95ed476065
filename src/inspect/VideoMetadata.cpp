/*
 * Reads a movie's facts with libavformat and turns them into the text shown. load() filters the
 * item on the calling thread and sends read() to the pool; read() fills one struct from the first
 * video stream that is not cover art. A stream's codec is named by its four-character code when it
 * has one, else by its codec id. The frame rate and duration stay plain numbers until
 * frameRateText() and durationText() format them.
 */
#include "inspect/VideoMetadata.h"

#include "inspect/MediaFile.h"
#include "platform/ContentTypes.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <unicode/ucnv.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>

namespace wf {

namespace {

// Packs the first character into the top byte, so "avc1" becomes 0x61766331, and is constexpr so
// that it can serve as a case label. The quint8 casts keep a character above 0x7f from being
// sign-extended over the other bytes.
constexpr quint32 fourCC(const char (&code)[5])
{
    return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) | (quint32(quint8(code[2])) << 8) | quint8(code[3]);
}

/// A stream without a four-character code (Matroska, WebM) is named by its codec.
QString nameOfCodec(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_H264: return QStringLiteral("H.264");
    case AV_CODEC_ID_HEVC: return QStringLiteral("HEVC");
    case AV_CODEC_ID_MJPEG: return QStringLiteral("Motion JPEG");
    case AV_CODEC_ID_MPEG2VIDEO: return QStringLiteral("MPEG-2");
    case AV_CODEC_ID_MPEG4: return QStringLiteral("MPEG-4");
    case AV_CODEC_ID_PRORES: return QStringLiteral("ProRes");
    default: return QString::fromLatin1(avcodec_get_name(id)).toUpper();
    }
}

} // namespace

QString VideoMetadata::fourCharCodeText(quint32 code)
{
    const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    QString text;
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open("macintosh", &status);
    if (U_SUCCESS(status) && converter) {
        UChar out[16];
        // Mac Roman has one byte per character, so four bytes fill four of the 16 units. A failed
        // conversion leaves the text empty, and the number is returned below.
        const int32_t length = ucnv_toUChars(converter, out, 16, bytes, 4, &status);
        if (U_SUCCESS(status))
            text = QString(reinterpret_cast<const QChar *>(out), length);
        ucnv_close(converter);
    }
    // Codes can be padded with spaces: "raw " reads "raw", while four spaces leave nothing and
    // give "538976288".
    text = text.trimmed();
    return text.isEmpty() ? QString::number(code) : text;
}

QString VideoMetadata::codecName(quint32 code)
{
    switch (code) {
    case fourCC("avc1"): return QStringLiteral("H.264");
    case fourCC("hvc1"): return QStringLiteral("HEVC");
    case fourCC("muxa"): return QStringLiteral("HEVC with Alpha");
    case fourCC("jpeg"): return QStringLiteral("Motion JPEG");
    case fourCC("mp2v"): return QStringLiteral("MPEG-2");
    case fourCC("mp4v"): return QStringLiteral("MPEG-4");
    case fourCC("apch"):
    case fourCC("apcn"):
    case fourCC("apco"):
    case fourCC("apcs"):
    case fourCC("ap4h"):
    case fourCC("ap4x"): return QStringLiteral("ProRes");
    default: return fourCharCodeText(code);
    }
}

std::optional<QString> VideoMetadata::frameRateText(std::optional<double> rate)
{
    // The upper bound keeps the conversion to qint64 below within range, since converting a larger
    // double is undefined.
    if (!rate || !std::isfinite(*rate) || *rate <= 0 || *rate > 1e15)
        return std::nullopt;
    // Rounding to hundredths comes before the whole-number test: 30000/1001 gives "29.97 fps", and
    // 23.999 becomes 24 and reads "24 fps".
    const double rounded = std::round(*rate * 100) / 100;
    if (rounded == std::round(rounded))
        return QStringLiteral("%1 fps").arg(qint64(rounded));
    return QString::asprintf("%.2f fps", rounded);
}

std::optional<QString> VideoMetadata::durationText(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0 || *seconds > 9.2e18)
        return std::nullopt;
    // Rounds once, before splitting into fields, so that 59.6 reads "1:00" and not "0:60"; 3599.5
    // becomes 3600 and takes the hour form, "1:00:00".
    const qint64 s = qint64(std::round(*seconds));
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

std::optional<VideoMetadata> VideoMetadata::read(const QString &path, const platform::CancelToken &token)
{
    const std::optional<MediaFile> file = MediaFile::open(path, token);
    if (!file)
        return std::nullopt;
    const AVFormatContext *context = file->context();
    std::optional<VideoMetadata> result;
    // When the stream information cannot be read, or no stream passes the test below, the result
    // stays empty, as it does for a file that does not open.
    if (file->readStreamInfo()) {
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVStream *stream = context->streams[i];
            const AVCodecParameters *parameters = stream->codecpar;
            // Cover art is an attached picture, not a video stream.
            if (parameters->codec_type != AVMEDIA_TYPE_VIDEO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                continue;
            VideoMetadata metadata;
            metadata.width = std::abs(parameters->width);
            metadata.height = std::abs(parameters->height);
            // For "avc1" the tag is 0x31637661, which the swap below turns into 0x61766331, the
            // value fourCC() gives.
            const quint32 tag = parameters->codec_tag;
            if (tag != 0) {
                // libavformat keeps the first character in the low byte; the file's order is the reverse.
                const quint32 code = ((tag & 0xff) << 24) | (((tag >> 8) & 0xff) << 16) | (((tag >> 16) & 0xff) << 8) | (tag >> 24);
                metadata.codec = codecName(code);
            } else {
                metadata.codec = nameOfCodec(parameters->codec_id);
            }
            const AVRational average = stream->avg_frame_rate;
            const AVRational base = stream->r_frame_rate;
            // The average rate wins over the base rate. Both parts of a fraction must be positive,
            // because av_q2d() divides by the denominator; the 0 left otherwise is shown as
            // nothing by frameRateText().
            if (average.num > 0 && average.den > 0)
                metadata.frameRate = av_q2d(average);
            else if (base.num > 0 && base.den > 0)
                metadata.frameRate = av_q2d(base);
            else
                metadata.frameRate = 0;
            // The duration is the whole file's, in units of AV_TIME_BASE per second: 75,500,000 is
            // 75.5 s, which durationText() shows as "1:16".
            if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
                const double seconds = double(context->duration) / AV_TIME_BASE;
                if (std::isfinite(seconds))
                    metadata.duration = seconds;
            }
            result = metadata;
            break;
        }
    }
    return result;
}

QFuture<std::optional<VideoMetadata>> VideoMetadata::load(const FileItem &item, platform::CancelToken token)
{
    if (item.isDirectory || !item.utType || !platform::ContentTypes::isMovie(*item.utType))
        return QtFuture::makeReadyFuture(std::optional<VideoMetadata>());
    const std::optional<QString> path = platform::localPath(item.url);
    if (!path)
        return QtFuture::makeReadyFuture(std::optional<VideoMetadata>());
    // The path and token are captured by value, because the task can outlive the caller's item.
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [path = *path, token] { return read(path, token); });
}

} // namespace wf
