#include "inspect/MediaFormats.h"

#include "inspect/LibAv.h"
#include "model/locations/LocationPredicates.h"
#include "platform/MediaModule.h"

#include <QtCore/QMimeDatabase>

#include <initializer_list>

namespace wf::MediaFormats {

namespace {

/// How a playable type is stored: the libavformat demuxer that reads its container and the
/// codecs such files usually hold (one decoder of them is enough).
struct Storage {
    const char *type;
    const char *demuxer;
    std::initializer_list<AVCodecID> codecs;
};

const Storage kStorage[] = {
    {"video/mp4", "mp4", {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_MPEG4, AV_CODEC_ID_AV1}},
    {"video/quicktime", "mov", {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_PRORES, AV_CODEC_ID_MJPEG}},
    {"video/x-m4v", "mp4", {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4}},
    {"video/webm", "webm", {AV_CODEC_ID_VP8, AV_CODEC_ID_VP9, AV_CODEC_ID_AV1}},
    {"video/x-matroska", "matroska", {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_VP9, AV_CODEC_ID_AV1}},
    {"video/ogg", "ogg", {AV_CODEC_ID_THEORA}},
    {"audio/ogg", "ogg", {AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS, AV_CODEC_ID_FLAC}},
    {"audio/x-matroska", "matroska", {AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS, AV_CODEC_ID_FLAC, AV_CODEC_ID_AAC}},
    {"audio/x-opus+ogg", "ogg", {AV_CODEC_ID_OPUS}},
    {"audio/mpeg", "mp3", {AV_CODEC_ID_MP3}},
    {"audio/aac", "aac", {AV_CODEC_ID_AAC}},
    {"audio/mp4", "mp4", {AV_CODEC_ID_AAC, AV_CODEC_ID_ALAC}},
    {"audio/flac", "flac", {AV_CODEC_ID_FLAC}},
    {"audio/x-wav", "wav", {AV_CODEC_ID_PCM_S16LE}},
    {"audio/x-aiff", "aiff", {AV_CODEC_ID_PCM_S16BE}},
};

bool libavDecodes(const LibAv &av, const Storage &storage)
{
    if (!av.find_input_format(storage.demuxer))
        return false;
    for (const AVCodecID codec : storage.codecs) {
        if (av.codec_find_decoder(codec))
            return true;
    }
    return false;
}

} // namespace

void chooseBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

const QStringList &decodableTypes()
{
    static const QStringList types = [] {
        chooseBackend();
        QStringList found;
        const platform::MediaModule *media = platform::MediaModule::get();
        const QList<QMimeType> listed = media ? media->decodableFormats() : QList<QMimeType>();
        // An empty table: no backend (or no media module) could be loaded, and the player plays
        // nothing.
        if (listed.isEmpty())
            return found;
        if (qgetenv("QT_MEDIA_BACKEND") == "ffmpeg") {
            const LibAv *av = LibAv::get();
            for (const Storage &storage : kStorage) {
                if (av && libavDecodes(*av, storage))
                    found.append(QString::fromLatin1(storage.type));
            }
            return found;
        }
        for (const QMimeType &mime : listed) {
            if (mime.isValid() && !found.contains(mime.name()))
                found.append(mime.name());
        }
        return found;
    }();
    return types;
}

bool backendDecodes(const QString &type)
{
    const QMimeDatabase database;
    const QMimeType mime = database.mimeTypeForName(type);
    for (const QString &decodable : decodableTypes()) {
        if (decodable == type || (mime.isValid() && (mime.inherits(decodable) || mime.aliases().contains(decodable))))
            return true;
        const QMimeType other = database.mimeTypeForName(decodable);
        if (other.isValid() && mime.isValid() && other.name() == mime.name())
            return true;
    }
    return false;
}

void installPlayableTypesFilter()
{
    // Without the media module the list stays whole: a media file still reaches the player's
    // view, whose card says it cannot be played, rather than a card that gives no reason.
    setPlayableTypesFilter([](const QString &type) { return !platform::MediaModule::get() || backendDecodes(type); });
}

} // namespace wf::MediaFormats
