#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <memory>
#include <optional>

struct heif_context;
struct heif_image_handle;

namespace wf {

/// One HEIC, HEIF or AVIF file through libheif, read from a descriptor with read() (never
/// mapped). Qt's image plugins have no reader for these. Not thread-safe; use one object on
/// one thread at a time.
class HeifFile
{
public:
    /// Takes ownership of `fd`. Nothing when libheif cannot read the container or it has no
    /// primary image.
    static std::unique_ptr<HeifFile> open(int fd);
    ~HeifFile();
    HeifFile(const HeifFile &) = delete;
    HeifFile &operator=(const HeifFile &) = delete;

    /// The primary image's size with its rotation and mirroring applied.
    QSize size() const;
    /// The primary image's "Exif" block without its 4-byte offset header, empty when none.
    QByteArray exif() const;
    /// The primary image's raw ICC profile, empty when none.
    QByteArray iccProfile() const;
    /// Decodes the primary image whole (rotation applied) as RGBA; null on failure. The caller
    /// checks the size against its decoding limit first.
    QImage decode() const;

private:
    HeifFile() = default;
    int m_fd = -1;
    qint64 m_position = 0;
    qint64 m_size = 0;
    heif_context *m_context = nullptr;
    heif_image_handle *m_handle = nullptr;
    friend struct HeifReaderCallbacks;
};

} // namespace wf
