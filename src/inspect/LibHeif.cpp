#include "inspect/LibHeif.h"

#include "platform/SharedLibrary.h"

#include <optional>

namespace wf {

namespace {

static_assert(LIBHEIF_NUMERIC_VERSION >> 24 == 1, "the soname below is that of libheif 1");
constexpr const char *kLibHeif = "libheif.so.1";

std::optional<LibHeif> load()
{
    namespace SharedLibrary = platform::SharedLibrary;
    void *library = SharedLibrary::open(kLibHeif);
    if (!library)
        return std::nullopt;
    LibHeif heif;
    const auto find = [library](const char *name, auto &function) { return SharedLibrary::resolve(library, name, function); };
    const bool found = find("heif_context_alloc", heif.context_alloc) && find("heif_context_free", heif.context_free)
                    && find("heif_context_read_from_reader", heif.context_read_from_reader)
                    && find("heif_context_read_from_file", heif.context_read_from_file)
                    && find("heif_context_get_primary_image_handle", heif.context_get_primary_image_handle)
                    && find("heif_context_get_encoder_for_format", heif.context_get_encoder_for_format)
                    && find("heif_context_encode_image", heif.context_encode_image)
                    && find("heif_context_write_to_file", heif.context_write_to_file)
                    && find("heif_image_handle_release", heif.image_handle_release)
                    && find("heif_image_handle_get_width", heif.image_handle_get_width)
                    && find("heif_image_handle_get_height", heif.image_handle_get_height)
                    && find("heif_image_handle_get_list_of_metadata_block_IDs", heif.image_handle_get_list_of_metadata_block_IDs)
                    && find("heif_image_handle_get_metadata_size", heif.image_handle_get_metadata_size)
                    && find("heif_image_handle_get_metadata", heif.image_handle_get_metadata)
                    && find("heif_image_handle_get_raw_color_profile_size", heif.image_handle_get_raw_color_profile_size)
                    && find("heif_image_handle_get_raw_color_profile", heif.image_handle_get_raw_color_profile)
                    && find("heif_decode_image", heif.decode_image) && find("heif_image_create", heif.image_create)
                    && find("heif_image_add_plane", heif.image_add_plane) && find("heif_image_get_plane", heif.image_get_plane)
                    && find("heif_image_get_plane_readonly", heif.image_get_plane_readonly)
                    && find("heif_image_get_width", heif.image_get_width) && find("heif_image_get_height", heif.image_get_height)
                    && find("heif_image_set_raw_color_profile", heif.image_set_raw_color_profile)
                    && find("heif_image_release", heif.image_release)
                    && find("heif_encoder_set_lossy_quality", heif.encoder_set_lossy_quality)
                    && find("heif_encoder_release", heif.encoder_release)
                    && find("heif_context_read_from_memory_without_copy", heif.context_read_from_memory_without_copy)
                    && find("heif_context_get_number_of_top_level_images", heif.context_get_number_of_top_level_images)
                    && find("heif_context_add_exif_metadata", heif.context_add_exif_metadata)
                    && find("heif_context_add_XMP_metadata", heif.context_add_XMP_metadata)
                    && find("heif_context_write", heif.context_write)
                    && find("heif_image_handle_has_alpha_channel", heif.image_handle_has_alpha_channel)
                    && find("heif_image_handle_get_number_of_metadata_blocks", heif.image_handle_get_number_of_metadata_blocks)
                    && find("heif_image_handle_get_metadata_type", heif.image_handle_get_metadata_type)
                    && find("heif_image_handle_get_metadata_content_type", heif.image_handle_get_metadata_content_type)
                    && find("heif_image_handle_get_color_profile_type", heif.image_handle_get_color_profile_type)
                    && find("heif_image_handle_get_nclx_color_profile", heif.image_handle_get_nclx_color_profile)
                    && find("heif_image_set_nclx_color_profile", heif.image_set_nclx_color_profile)
                    && find("heif_nclx_color_profile_free", heif.nclx_color_profile_free)
                    && find("heif_encoding_options_alloc", heif.encoding_options_alloc)
                    && find("heif_encoding_options_free", heif.encoding_options_free);
    return found ? std::optional(heif) : std::nullopt;
}

} // namespace

bool LibHeif::writeTo(heif_context *context, QByteArray &bytes) const
{
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context *, const void *data, size_t size, void *into) {
        static_cast<QByteArray *>(into)->append(static_cast<const char *>(data), qsizetype(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
    };
    return context_write(context, &writer, &bytes).code == heif_error_Ok;
}

const LibHeif *LibHeif::get()
{
    static const std::optional<LibHeif> heif = load();
    return heif ? &*heif : nullptr;
}

} // namespace wf
