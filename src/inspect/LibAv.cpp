#include "inspect/LibAv.h"

#include "platform/SharedLibrary.h"

#include <optional>

namespace wf {

namespace {

#define WF_STRINGIFY2(x) #x
#define WF_STRINGIFY(x) WF_STRINGIFY2(x)

constexpr const char *kAvUtil = "libavutil.so." WF_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char *kAvCodec = "libavcodec.so." WF_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char *kAvFormat = "libavformat.so." WF_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

std::optional<LibAv> load()
{
    namespace SharedLibrary = platform::SharedLibrary;
    void *util = SharedLibrary::open(kAvUtil);
    void *codec = util ? SharedLibrary::open(kAvCodec) : nullptr;
    void *format = codec ? SharedLibrary::open(kAvFormat) : nullptr;
    if (!format)
        return std::nullopt;
    LibAv av;
    const bool found = SharedLibrary::resolve(util, "av_log_set_level", av.log_set_level)
                    && SharedLibrary::resolve(util, "av_dict_set", av.dict_set)
                    && SharedLibrary::resolve(util, "av_dict_get", av.dict_get)
                    && SharedLibrary::resolve(util, "av_dict_free", av.dict_free)
                    && SharedLibrary::resolve(format, "avformat_alloc_context", av.format_alloc_context)
                    && SharedLibrary::resolve(format, "avformat_open_input", av.format_open_input)
                    && SharedLibrary::resolve(format, "avformat_find_stream_info", av.format_find_stream_info)
                    && SharedLibrary::resolve(format, "avformat_close_input", av.format_close_input)
                    && SharedLibrary::resolve(format, "av_find_input_format", av.find_input_format)
                    && SharedLibrary::resolve(codec, "avcodec_find_decoder", av.codec_find_decoder)
                    && SharedLibrary::resolve(codec, "avcodec_get_name", av.codec_get_name);
    if (!found)
        return std::nullopt;
    // The readers open files the person never chose to play: libav's complaints about them
    // are noise on the terminal.
    av.log_set_level(AV_LOG_QUIET);
    return av;
}

} // namespace

const LibAv *LibAv::get()
{
    static const std::optional<LibAv> av = load();
    return av ? &*av : nullptr;
}

} // namespace wf
