#include "inspect/LibAv.h"

#include "platform/Log.h"

#include <optional>

#include <dlfcn.h>

namespace wf {

WF_DEFINE_LOG(lcLibAv, "libav")

namespace {

#define WF_STRINGIFY2(x) #x
#define WF_STRINGIFY(x) WF_STRINGIFY2(x)

constexpr const char *kAvUtil = "libavutil.so." WF_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char *kAvCodec = "libavcodec.so." WF_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char *kAvFormat = "libavformat.so." WF_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

/// The library, kept loaded for the life of the process; none when it cannot be loaded.
void *open(const char *soname)
{
    void *library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        qCWarning(lcLibAv) << "cannot load" << soname << ::dlerror();
    return library;
}

template<typename Function>
bool find(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        qCWarning(lcLibAv) << "no" << name << "in libav";
    return function != nullptr;
}

std::optional<LibAv> load()
{
    void *util = open(kAvUtil);
    void *codec = util ? open(kAvCodec) : nullptr;
    void *format = codec ? open(kAvFormat) : nullptr;
    if (!format)
        return std::nullopt;
    LibAv av;
    const bool found = find(util, "av_log_set_level", av.log_set_level) && find(util, "av_dict_set", av.dict_set)
                    && find(util, "av_dict_get", av.dict_get) && find(util, "av_dict_free", av.dict_free)
                    && find(format, "avformat_alloc_context", av.format_alloc_context)
                    && find(format, "avformat_open_input", av.format_open_input)
                    && find(format, "avformat_find_stream_info", av.format_find_stream_info)
                    && find(format, "avformat_close_input", av.format_close_input)
                    && find(format, "av_find_input_format", av.find_input_format)
                    && find(codec, "avcodec_find_decoder", av.codec_find_decoder)
                    && find(codec, "avcodec_get_name", av.codec_get_name);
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
