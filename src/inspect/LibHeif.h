#pragma once

#include <QtCore/QByteArray>

#include <libheif/heif.h>

namespace wf {

/// The libheif functions the HEIF readers and the HEIC quick actions call, found in the library
/// when first asked for rather than linked: libheif's own start (its decoders and encoders
/// registered as it loads, the codec libraries it brings) would cost every launch some 15 ms of
/// CPU for pictures most launches never open. Each member is the libheif function of the same
/// name with "heif_" in front. Any thread, as libheif itself.
struct LibHeif {
    /// The functions, the library loaded on the first call (once; later calls are O(1));
    /// nothing when it or one of the functions cannot be found.
    static const LibHeif *get();

    /// Writes `context`'s file into `bytes` (appended) through context_write.
    bool writeTo(heif_context *context, QByteArray &bytes) const;

    decltype(&::heif_context_alloc) context_alloc = nullptr;
    decltype(&::heif_context_free) context_free = nullptr;
    decltype(&::heif_context_read_from_reader) context_read_from_reader = nullptr;
    decltype(&::heif_context_read_from_file) context_read_from_file = nullptr;
    decltype(&::heif_context_get_primary_image_handle) context_get_primary_image_handle = nullptr;
    decltype(&::heif_context_get_encoder_for_format) context_get_encoder_for_format = nullptr;
    decltype(&::heif_context_encode_image) context_encode_image = nullptr;
    decltype(&::heif_context_write_to_file) context_write_to_file = nullptr;
    decltype(&::heif_image_handle_release) image_handle_release = nullptr;
    decltype(&::heif_image_handle_get_width) image_handle_get_width = nullptr;
    decltype(&::heif_image_handle_get_height) image_handle_get_height = nullptr;
    decltype(&::heif_image_handle_get_list_of_metadata_block_IDs) image_handle_get_list_of_metadata_block_IDs = nullptr;
    decltype(&::heif_image_handle_get_metadata_size) image_handle_get_metadata_size = nullptr;
    decltype(&::heif_image_handle_get_metadata) image_handle_get_metadata = nullptr;
    decltype(&::heif_image_handle_get_raw_color_profile_size) image_handle_get_raw_color_profile_size = nullptr;
    decltype(&::heif_image_handle_get_raw_color_profile) image_handle_get_raw_color_profile = nullptr;
    decltype(&::heif_decode_image) decode_image = nullptr;
    decltype(&::heif_image_create) image_create = nullptr;
    decltype(&::heif_image_add_plane) image_add_plane = nullptr;
    decltype(&::heif_image_get_plane) image_get_plane = nullptr;
    decltype(&::heif_image_get_plane_readonly) image_get_plane_readonly = nullptr;
    decltype(&::heif_image_get_width) image_get_width = nullptr;
    decltype(&::heif_image_get_height) image_get_height = nullptr;
    decltype(&::heif_image_set_raw_color_profile) image_set_raw_color_profile = nullptr;
    decltype(&::heif_image_release) image_release = nullptr;
    decltype(&::heif_encoder_set_lossy_quality) encoder_set_lossy_quality = nullptr;
    decltype(&::heif_encoder_release) encoder_release = nullptr;
    decltype(&::heif_context_read_from_memory_without_copy) context_read_from_memory_without_copy = nullptr;
    decltype(&::heif_context_get_number_of_top_level_images) context_get_number_of_top_level_images = nullptr;
    decltype(&::heif_context_add_exif_metadata) context_add_exif_metadata = nullptr;
    decltype(&::heif_context_add_XMP_metadata) context_add_XMP_metadata = nullptr;
    decltype(&::heif_context_write) context_write = nullptr;
    decltype(&::heif_image_handle_has_alpha_channel) image_handle_has_alpha_channel = nullptr;
    decltype(&::heif_image_handle_get_number_of_metadata_blocks) image_handle_get_number_of_metadata_blocks = nullptr;
    decltype(&::heif_image_handle_get_metadata_type) image_handle_get_metadata_type = nullptr;
    decltype(&::heif_image_handle_get_metadata_content_type) image_handle_get_metadata_content_type = nullptr;
    decltype(&::heif_image_handle_get_color_profile_type) image_handle_get_color_profile_type = nullptr;
    decltype(&::heif_image_handle_get_nclx_color_profile) image_handle_get_nclx_color_profile = nullptr;
    decltype(&::heif_image_set_nclx_color_profile) image_set_nclx_color_profile = nullptr;
    decltype(&::heif_nclx_color_profile_free) nclx_color_profile_free = nullptr;
    decltype(&::heif_encoding_options_alloc) encoding_options_alloc = nullptr;
    decltype(&::heif_encoding_options_free) encoding_options_free = nullptr;
};

} // namespace wf
