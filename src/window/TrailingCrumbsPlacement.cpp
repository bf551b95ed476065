#include "window/TrailingCrumbsPlacement.h"

#include <algorithm>

namespace wf::TrailingCrumbsPlacement {

using Kind = CrumbRole::Kind;

QSize sizeHint(const std::vector<Crumb> &crumbs)
{
    int width = kTrailingRoom;
    int height = kMinimumHeight;
    for (const Crumb &crumb : crumbs) {
        width += crumb.ideal.width() + kSpacing;
        height = std::max(height, crumb.ideal.height());
    }
    return {width, height};
}

std::vector<std::optional<QRect>> place(const std::vector<Crumb> &crumbs, const QRect &bounds)
{
    const int count = int(crumbs.size());
    std::vector<std::optional<QRect>> placed(crumbs.size());

    std::vector<int> chips;
    std::optional<int> ellipsis;
    std::optional<int> filler;
    for (int i = 0; i < count; ++i) {
        switch (crumbs[i].role) {
        case Kind::chip: chips.push_back(i); break;
        case Kind::ellipsis: if (!ellipsis) ellipsis = i; break;
        case Kind::filler: if (!filler) filler = i; break;
        case Kind::chevron: break;
        }
    }
    if (chips.empty())
        return placed;

    const int first = chips.front();
    const int last = chips.back();
    const int ellipsisCost = ellipsis ? crumbs[*ellipsis].ideal.width() + kSpacing : 0;
    const auto runStart = [&](int chip) { return chip == first ? chip : chip - 1; };

    // The first chip whose run, from its chevron to the last chip, fits; a tie fits.
    int start = last;
    for (const int chip : chips) {
        int need = kTrailingRoom + (chip == first ? 0 : ellipsisCost);
        for (int k = runStart(chip); k <= last; ++k)
            need += crumbs[k].ideal.width() + kSpacing;
        if (need <= bounds.width()) {
            start = chip;
            break;
        }
    }
    const int j = runStart(start);
    const bool collapsed = start != first;

    const auto foldAway = [&](int i) { placed[i] = QRect(kFoldedAt, crumbs[i].ideal); };
    for (int i = 0; i < j; ++i) {
        if (i != ellipsis)
            foldAway(i);
    }

    const int right = bounds.x() + bounds.width();
    const auto centredTop = [&](int height) { return bounds.y() + (bounds.height() - height) / 2; };
    int x = bounds.x();
    if (ellipsis) {
        const QSize size = crumbs[*ellipsis].ideal;
        if (collapsed) {
            placed[*ellipsis] = QRect(QPoint(x, centredTop(size.height())), size);
            x += size.width() + kSpacing;
        } else {
            foldAway(*ellipsis);
        }
    }
    for (int k = j; k <= last; ++k) {
        if (k == ellipsis)
            continue;
        const QSize ideal = crumbs[k].ideal;
        int width = ideal.width();
        if (k == last)
            width = std::min(width, std::max(kMinimumLastChipWidth, right - x - kTrailingRoom));
        placed[k] = QRect(x, centredTop(ideal.height()), width, ideal.height());
        x += width + kSpacing;
    }
    if (filler)
        placed[*filler] = QRect(x, bounds.y(), std::max(0, right - x), bounds.height());
    return placed;
}

} // namespace wf::TrailingCrumbsPlacement
