#pragma once

#include "model/RawValue.h"

namespace wf {

/// The seven colour tags, in menu order. Stored by raw value (the lower-case word);
/// allCases<TagColor>() lists them in this order.
enum class TagColor { red, orange, yellow, green, blue, purple, gray };

template<>
inline constexpr auto rawValueTable<TagColor> = std::to_array<RawValueEntry<TagColor>>({
    {TagColor::red, "red"},
    {TagColor::orange, "orange"},
    {TagColor::yellow, "yellow"},
    {TagColor::green, "green"},
    {TagColor::blue, "blue"},
    {TagColor::purple, "purple"},
    {TagColor::gray, "gray"},
});

} // namespace wf
