/*
 * Opens a HEIF image from a descriptor through libheif and offers its size, Exif data, colour
 * profile and decoded pixels. libheif reads through a table of callbacks that get the HeifFile as
 * their data pointer and keep the read position in it. open() yields an object only once the
 * context and the primary image's handle exist, so the other methods use the handle unchecked.
 */
#include "inspect/HeifFile.h"

#include "inspect/LibHeif.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wf {

struct HeifReaderCallbacks {
    static int64_t position(void *data) { return static_cast<HeifFile *>(data)->m_position; }
    static int read(void *buffer, size_t size, void *data)
    {
        auto *file = static_cast<HeifFile *>(data);
        auto *out = static_cast<char *>(buffer);
        size_t done = 0;
        while (done < size) {
            // pread() leaves the descriptor's own offset alone; the place comes from m_position. A
            // short read goes on from `done`, and m_position moves only after the full size, so a
            // failed read leaves it as it was.
            const ssize_t got = ::pread(file->m_fd, out + done, size - done, file->m_position + qint64(done));
            if (got < 0 && errno == EINTR)
                continue;
            // An end of file before the full size is a failure as well.
            if (got <= 0)
                return 1;
            done += size_t(got);
        }
        file->m_position += qint64(size);
        return 0;
    }
    static int seek(int64_t position, void *data)
    {
        auto *file = static_cast<HeifFile *>(data);
        if (position < 0 || position > file->m_size)
            return 1;
        file->m_position = position;
        return 0;
    }
    static heif_reader_grow_status waitForSize(int64_t target, void *data)
    {
        // The size is the one noted at open, so a target past it is beyond the end rather than
        // something to wait for.
        return target <= static_cast<HeifFile *>(data)->m_size ? heif_reader_grow_status_size_reached
                                                                 : heif_reader_grow_status_size_beyond_eof;
    }
};

namespace {
const heif_reader kReader = {1, &HeifReaderCallbacks::position, &HeifReaderCallbacks::read, &HeifReaderCallbacks::seek,
                             &HeifReaderCallbacks::waitForSize};
} // namespace

std::unique_ptr<HeifFile> HeifFile::open(int fd)
{
    std::unique_ptr<HeifFile> file(new HeifFile);
    // Ownership of `fd` passes here, before the first return: on each failure below the destructor
    // closes it.
    file->m_fd = fd;
    const LibHeif *heif = LibHeif::get();
    struct stat status {};
    if (!heif || ::fstat(fd, &status) != 0)
        return nullptr;
    file->m_size = status.st_size;
    file->m_context = heif->context_alloc();
    if (!file->m_context)
        return nullptr;
    // The callbacks keep using this pointer. It stays valid because the object lives on the heap,
    // and moving the unique_ptr leaves its address unchanged.
    if (heif->context_read_from_reader(file->m_context, &kReader, file.get(), nullptr).code != heif_error_Ok)
        return nullptr;
    if (heif->context_get_primary_image_handle(file->m_context, &file->m_handle).code != heif_error_Ok)
        return nullptr;
    return file;
}

// A file exists only where libheif was loaded: the members below find it there.

HeifFile::~HeifFile()
{
    const LibHeif *heif = LibHeif::get();
    // Released in reverse order: the handle, its context, then the descriptor the callbacks read
    // from. After a failed open() the handle or the context may be null and is skipped.
    if (m_handle)
        heif->image_handle_release(m_handle);
    if (m_context)
        heif->context_free(m_context);
    if (m_fd >= 0)
        ::close(m_fd);
}

QSize HeifFile::size() const
{
    const LibHeif *heif = LibHeif::get();
    return {heif->image_handle_get_width(m_handle), heif->image_handle_get_height(m_handle)};
}

QByteArray HeifFile::exif() const
{
    const LibHeif *heif = LibHeif::get();
    heif_item_id id = 0;
    if (heif->image_handle_get_list_of_metadata_block_IDs(m_handle, "Exif", &id, 1) < 1)
        return {};
    const size_t size = heif->image_handle_get_metadata_size(m_handle, id);
    if (size <= 4)
        return {};
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif->image_handle_get_metadata(m_handle, id, block.data()).code != heif_error_Ok)
        return {};
    // The block opens with the big-endian offset of the TIFF header after these four bytes.
    const auto *bytes = reinterpret_cast<const unsigned char *>(block.constData());
    const quint32 offset = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
    // Compared with size - 4, which can't underflow after the check above, while adding 4 to a
    // 32-bit offset could wrap. A block of 100 bytes with offset 6 passes and yields the 90 bytes
    // from index 10.
    if (offset > size - 4)
        return {};
    return block.mid(qsizetype(4 + offset));
}

QByteArray HeifFile::iccProfile() const
{
    const LibHeif *heif = LibHeif::get();
    const size_t size = heif->image_handle_get_raw_color_profile_size(m_handle);
    if (size == 0)
        return {};
    QByteArray profile(qsizetype(size), Qt::Uninitialized);
    if (heif->image_handle_get_raw_color_profile(m_handle, profile.data()).code != heif_error_Ok)
        return {};
    return profile;
}

QImage HeifFile::decode() const
{
    const LibHeif *heif = LibHeif::get();
    heif_image *image = nullptr;
    if (heif->decode_image(m_handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code != heif_error_Ok)
        return {};
    int stride = 0;
    const uint8_t *pixels = heif->image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif->image_get_width(image, heif_channel_interleaved);
    const int height = heif->image_get_height(image, heif_channel_interleaved);
    QImage result;
    if (pixels && width > 0 && height > 0) {
        result = QImage(width, height, QImage::Format_RGBA8888);
        // A null QImage means its memory could not be had; the libheif image is still released
        // below.
        if (!result.isNull()) {
            // Copied row by row because `stride` may exceed the width * 4 bytes of pixels in a
            // row.
            for (int y = 0; y < height; ++y)
                std::memcpy(result.scanLine(y), pixels + qsizetype(y) * stride, size_t(width) * 4);
        }
    }
    heif->image_release(image);
    return result;
}

} // namespace wf
