#pragma once

class QVariant;

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The measures of a server pane split into a local side and the server side, as pure
/// functions of the view's width and the stored preferences.
namespace ServerSplitLayout {

/// The narrowest a side may be, and the line between the sides.
inline constexpr double kMinimumSide = 260;
inline constexpr double kDividerWidth = 1;
/// The stored share of the local side: L / (W − 1).
inline constexpr char kSplitKey[] = "Wrenfold.settings.serverView.split";
/// The share when none is stored.
inline constexpr double kDefaultSplit = 0.5;

/// The two sides' widths for a view `width` wide: the left side is
/// max(min((width − 1) × split, width − 260), 260), the right one the rest after the 1 px line.
struct Widths {
    double left = 0;
    double right = 0;
    friend bool operator==(const Widths &, const Widths &) = default;
};
Widths splitWidths(double width, double split);

/// The left side's width after a drag of the middle divider by `distance` from a width of
/// `startLeft` at the drag's start: clamped to [260, width − 260] (the lower end winning in a
/// view too narrow for both).
double draggedLeft(double startLeft, double distance, double width);
/// The share a left side `left` wide stores in a view `width` wide: left / (width − 1).
double splitOf(double left, double width);

/// The width of a side's tree in a column `columnWidth` wide whose tree would be `stored`
/// wide: max(140, min(stored, 480, columnWidth − 360)).
double treeWidth(double columnWidth, double stored);

/// The stored share as it is read when a split is made: a number is taken as it is, and
/// anything else (none, text, a value that is not finite) gives kDefaultSplit.
double splitFromStored(const QVariant &stored);
/// The share stored in `defaults` (splitFromStored()).
double storedSplit(const platform::DefaultsStore &defaults);
/// Stores the share of a left side `left` wide in a view `width` wide.
void saveSplit(platform::DefaultsStore &defaults, double left, double width);

} // namespace ServerSplitLayout
} // namespace wf
