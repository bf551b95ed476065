#include "inspect/MediaFile.h"

#include "platform/Paths.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace wf {

namespace {

int interrupted(void *opaque)
{
    return static_cast<const platform::CancelToken *>(opaque)->isCancelled() ? 1 : 0;
}

bool quietLibav()
{
    av_log_set_level(AV_LOG_QUIET);
    return true;
}

} // namespace

void MediaFile::Close::operator()(AVFormatContext *context) const
{
    avformat_close_input(&context);
}

std::optional<MediaFile> MediaFile::open(const QString &path, const platform::CancelToken &token)
{
    static const bool quiet = quietLibav();
    Q_UNUSED(quiet);
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    MediaFile file;
    file.m_token = std::make_unique<platform::CancelToken>(token);
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return std::nullopt;
    context->interrupt_callback.callback = &interrupted;
    context->interrupt_callback.opaque = file.m_token.get();
    AVDictionary *options = nullptr;
    av_dict_set(&options, "probesize", "5000000", 0);
    av_dict_set(&options, "analyzeduration", "5000000", 0); // microseconds
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray target = "file:" + *native;
    const int opened = avformat_open_input(&context, target.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return std::nullopt; // avformat_open_input frees the context on failure
    file.m_context.reset(context);
    return file;
}

bool MediaFile::readStreamInfo() const
{
    return avformat_find_stream_info(m_context.get(), nullptr) >= 0 && !m_token->isCancelled();
}

std::optional<QString> MediaFile::title() const
{
    const auto tagged = [](const AVDictionary *tags) -> std::optional<QString> {
        const AVDictionaryEntry *entry = av_dict_get(tags, "title", nullptr, 0);
        const QString text = entry ? QString::fromUtf8(entry->value).trimmed() : QString();
        return text.isEmpty() ? std::nullopt : std::optional(text);
    };
    if (std::optional<QString> title = tagged(m_context->metadata))
        return title;
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream *stream = m_context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return tagged(stream->metadata);
    }
    return std::nullopt;
}

} // namespace wf
