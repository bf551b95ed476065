#pragma once

#include "ui/StyledText.h"

namespace wf {

/// Every occurrence of `needle` in `text` as it is (not trimmed), compared case-insensitively
/// one UTF-16 unit at a time, left to right, never overlapping, so that each range marks the
/// characters of `text` it matched. None for an empty needle. Pure.
QList<std::pair<int, int>> highlightRanges(const QString &text, const QString &needle);

/// Every occurrence of `term` in `text`, as (start, length) in UTF-16 units: the term trimmed,
/// compared case-insensitively one unit at a time, left to right, never overlapping. None for
/// a blank term. Pure.
QList<std::pair<int, int>> highlightMatches(const QString &text, const QString &term);

/// The text with each occurrence of the term tinted with the system accent at 0.35 and
/// recoloured in the theme's text colour; the rest keeps the painter's colour. GUI thread.
StyledText highlightedText(const QString &text, const QString &term);

/// The text in `foreground` with each occurrence of the term tinted with the theme's accent
/// (the system accent under the system look) at 0.35. GUI thread.
StyledText highlightedText(const QString &text, const QString &term, const QColor &foreground);

} // namespace wf
