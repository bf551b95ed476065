#include "inspect/MediaFile.h"

#include "inspect/LibAv.h"
#include "platform/Paths.h"

namespace wf {

namespace {

int interrupted(void *opaque)
{
    return static_cast<const platform::CancelToken *>(opaque)->isCancelled() ? 1 : 0;
}

} // namespace

void MediaFile::Close::operator()(AVFormatContext *context) const
{
    LibAv::get()->format_close_input(&context); // a context exists only where the libraries loaded
}

std::optional<MediaFile> MediaFile::open(const QString &path, const platform::CancelToken &token)
{
    const LibAv *av = LibAv::get();
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!av || !native)
        return std::nullopt;
    MediaFile file;
    file.m_token = std::make_unique<platform::CancelToken>(token);
    AVFormatContext *context = av->format_alloc_context();
    if (!context)
        return std::nullopt;
    context->interrupt_callback.callback = &interrupted;
    context->interrupt_callback.opaque = file.m_token.get();
    AVDictionary *options = nullptr;
    av->dict_set(&options, "probesize", "5000000", 0);
    av->dict_set(&options, "analyzeduration", "5000000", 0); // microseconds
    av->dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray target = "file:" + *native;
    const int opened = av->format_open_input(&context, target.constData(), nullptr, &options);
    av->dict_free(&options);
    if (opened < 0)
        return std::nullopt; // avformat_open_input frees the context on failure
    file.m_context.reset(context);
    return file;
}

bool MediaFile::readStreamInfo() const
{
    return LibAv::get()->format_find_stream_info(m_context.get(), nullptr) >= 0 && !m_token->isCancelled();
}

std::optional<QString> MediaFile::title() const
{
    const auto tagged = [](const AVDictionary *tags) -> std::optional<QString> {
        const AVDictionaryEntry *entry = LibAv::get()->dict_get(tags, "title", nullptr, 0);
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

MediaFile::Streams MediaFile::streams() const
{
    if (m_context->nb_streams == 0)
        readStreamInfo();
    Streams found;
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream *stream = m_context->streams[i];
        switch (stream->codecpar->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            found.sound = true;
            break;
        case AVMEDIA_TYPE_VIDEO:
            if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                found.movingPicture = true;
            else if (found.attachedPicture.isEmpty() && stream->attached_pic.data && stream->attached_pic.size > 0)
                found.attachedPicture = QByteArray(reinterpret_cast<const char *>(stream->attached_pic.data), stream->attached_pic.size);
            break;
        default:
            break;
        }
    }
    return found;
}

} // namespace wf
