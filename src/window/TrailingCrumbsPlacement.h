#pragma once

#include "window/CrumbRole.h"

#include <QtCore/QRect>
#include <QtCore/QSize>

#include <optional>
#include <vector>

namespace wf {

/// Where the address bar's crumbs go when the row is short of room: the current folder's chip
/// always shows (narrowed if it must be), its ancestors as far as they fit, and the leading
/// crumbs fold one chip with its chevron at a time behind the ellipsis. Pure; any thread.
namespace TrailingCrumbsPlacement {

/// One child of the row: its ideal size and its role.
struct Crumb {
    QSize ideal;
    CrumbRole::Kind role = CrumbRole::Kind::chip;
};

/// Children are this far apart; nothing else spaces them.
inline constexpr int kSpacing = 1;
/// Room kept free after the run of crumbs.
inline constexpr int kTrailingRoom = 8;
/// The row is never lower than this.
inline constexpr int kMinimumHeight = 22;
/// The current folder's chip is not narrowed below this (unless its ideal width is smaller).
inline constexpr int kMinimumLastChipWidth = 40;
/// Where folded children wait, out of sight but still in the tree.
inline constexpr QPoint kFoldedAt{-20000, -20000};

/// The row's preferred size: the sum of (ideal width + 1) over the children, plus 8; the
/// tallest child's height, at least 22. 8 × 22 with no children.
QSize sizeHint(const std::vector<Crumb> &crumbs);

/// One rectangle per child, index for index: folded children at kFoldedAt with their ideal
/// size, children after the last chip other than the filler none (not placed). A row with no
/// chip places nothing.
std::vector<std::optional<QRect>> place(const std::vector<Crumb> &crumbs, const QRect &bounds);

} // namespace TrailingCrumbsPlacement
} // namespace wf
