#pragma once

#include <QtCore/QString>

#include <optional>

namespace wf {

/// A measured number as shown beside a photo: a whole number in plain digits ("35", "-2"),
/// anything else with one decimal ("2.8", "0.0" for 0.04). Nothing for a value that is not
/// finite or whose whole value does not fit 64 bits. Pure; any thread.
std::optional<QString> metadataNumberText(double value);

/// A photo's camera from its TIFF make and model (each absent when not stored as text): both
/// trimmed of spaces and tabs at the ends (not line breaks); the model alone when it contains
/// the make, compared without regard to case; else "make model"; else whichever is there.
/// Pure; any thread.
std::optional<QString> cameraName(const std::optional<QString> &make, const std::optional<QString> &model);

} // namespace wf
