#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

namespace wf {

/// A measured number of an image's metadata as the preview writes it: a whole number as plain
/// digits ("50", "-2"), anything else with one decimal ("2.8", "0.0" for 0.04). Numbers no
/// 64-bit integer holds (NaN, infinities, 2^63 and beyond) take the decimal form too. Pure.
QString metadataNumberText(double value);

/// The EXIF keys cameraName() reads.
inline constexpr char kExifMake[] = "Make";   // tag 0x010F
inline constexpr char kExifModel[] = "Model"; // tag 0x0110

/// A photo's camera from its EXIF "Make" and "Model" strings, trimmed of spaces and tabs: the
/// model alone when it names the make already (ignoring case), else "make model", else
/// whichever there is. A value that is no string counts as absent. Pure.
std::optional<QString> cameraName(const QVariantMap &exif);

} // namespace wf
