#include "search/SearchOptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wf {

namespace {

constexpr qint64 kMebibyte = 1'048'576;

std::optional<qint64> bytesOfMB(const std::optional<double> &mb)
{
    if (!mb || std::isnan(*mb))
        return std::nullopt;
    // The values come from editors and stored JSON: clamp instead of overflowing.
    const double bytes = std::trunc(*mb * double(kMebibyte));
    if (bytes >= 0x1p63)
        return std::numeric_limits<qint64>::max();
    if (bytes < -0x1p63)
        return std::numeric_limits<qint64>::min();
    return qint64(bytes);
}

} // namespace

SearchOptions::SizeBounds SearchOptions::sizeBounds() const
{
    switch (size) {
    case SizeFilter::any: return {};
    case SizeFilter::small: return {std::nullopt, kMebibyte};
    case SizeFilter::medium: return {kMebibyte, 100 * kMebibyte};
    case SizeFilter::large: return {100 * kMebibyte, std::nullopt};
    case SizeFilter::custom: return {bytesOfMB(sizeMinMB), bytesOfMB(sizeMaxMB)};
    }
    return {};
}

bool SearchOptions::hasCriteria() const
{
    const SizeBounds bounds = sizeBounds();
    return !kinds.isEmpty() || !extensions.isEmpty() || !tags.isEmpty() || date != DateFilter::any || bounds.lower
        || bounds.upper;
}

int SearchOptions::activeFilterCount() const
{
    const SizeBounds bounds = sizeBounds();
    const bool groups[] = {!kinds.isEmpty(),   !extensions.isEmpty(),        !tags.isEmpty(), date != DateFilter::any,
                           bounds.lower || bounds.upper, matchContents, includeHidden};
    return int(std::count(std::begin(groups), std::end(groups), true));
}

} // namespace wf
