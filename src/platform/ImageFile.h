#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>

namespace wf::platform {

/// The most memory one decoded image from outside may take.
inline constexpr qint64 kImageAllocationLimitBytes = 64ll * 1024 * 1024;

/// Decodes an image file named by outside input (a folder's ".directory", a desktop entry's
/// "Icon="): only an absolute path to a regular file (never a FIFO or a device, which could
/// block or never end), whose format is told from its content, and whose declared size fits
/// `limitBytes` at its pixel depth (at least 4 bytes a pixel) before anything is decoded; a
/// format that declares no size is refused for the same reason. Nothing for anything else,
/// or when decoding fails. With `applyOrientation` an orientation tag (EXIF) is applied, so
/// that the picture comes upright as a viewer shows it. A `maxLongSide` above 0 decodes the
/// picture at most that many pixels on its long side, never enlarged, letting formats that can
/// (JPEG) decode only as much as that needs. Any thread; blocks on disk.
std::optional<QImage> readImageFile(const QString &path, qint64 limitBytes = kImageAllocationLimitBytes,
                                    bool applyOrientation = false, int maxLongSide = 0);
/// The same for an image's bytes taken from a file from outside (a song's cover picture): the
/// same limits, the format told from the content alone. Any thread.
std::optional<QImage> readImageData(const QByteArray &bytes, qint64 limitBytes = kImageAllocationLimitBytes,
                                    bool applyOrientation = false, int maxLongSide = 0);

} // namespace wf::platform
