#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace wf {

/// The libavformat, libavcodec and libavutil functions the media readers call, found in those
/// libraries when first asked for rather than linked: they bring about ninety more libraries
/// (codecs, network protocols) whose loading and relocation would cost every launch some 50 ms
/// of CPU before main(), for files most launches never read. The sonames are those of the
/// headers built against. Any thread.
struct LibAv {
    /// The functions, the libraries loaded on the first call (once; later calls are O(1));
    /// nothing when a library or one of the functions cannot be found.
    static const LibAv *get();

    decltype(&::av_log_set_level) log_set_level = nullptr;
    decltype(&::av_dict_set) dict_set = nullptr;
    decltype(&::av_dict_get) dict_get = nullptr;
    decltype(&::av_dict_free) dict_free = nullptr;
    decltype(&::avformat_alloc_context) format_alloc_context = nullptr;
    decltype(&::avformat_open_input) format_open_input = nullptr;
    decltype(&::avformat_find_stream_info) format_find_stream_info = nullptr;
    decltype(&::avformat_close_input) format_close_input = nullptr;
    decltype(&::av_find_input_format) find_input_format = nullptr;
    decltype(&::avcodec_find_decoder) codec_find_decoder = nullptr;
    decltype(&::avcodec_get_name) codec_get_name = nullptr;
};

} // namespace wf
