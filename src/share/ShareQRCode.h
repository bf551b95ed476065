#pragma once

#include <QtGui/QImage>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The QR code of a link's address (its full text, UTF-8, error correction H, which keeps it
/// readable under the badge), on a white square of `side` pixels. Every module is a whole
/// number of pixels, so scanners read it at any size; what the modules leave of the side is
/// white margin. In the centre, a white rounded square of 0.26 × side (corner radius 0.22 of
/// its own side) holds `icon`, scaled into a centred square of 0.82 of it. None when the
/// address is too long for a code, the side too small for one pixel a module, or libqrencode
/// cannot be loaded. GUI thread.
std::optional<QImage> shareQRImage(const QUrl &url, int side, const QImage &icon);

} // namespace wf
