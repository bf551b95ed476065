#pragma once

class QAccessibleInterface;

namespace wf {

class BackgroundContextCollectionView;
struct GridIndexPath;

/// How a screen reader reads the icon grid: as a list named after the folder, whose children,
/// in display order, are the tiles of the expanded sections (list items named after their
/// files, described by their information line) and, when grouped, each section's header before
/// its tiles (a button, "Images, 12 items, expanded", whose press toggles the group). Children
/// are made when asked for and kept by index until the grid reloads. GUI thread.
namespace GridAccessibility {

/// Installs the interfaces once; the grid's view calls it when it is made.
void install();

/// The grid reloaded: the children made so far go, and a reset is announced.
void reset(BackgroundContextCollectionView *view);
/// The current tile changed (keys or pointer): focus is announced on its child.
void currentChanged(BackgroundContextCollectionView *view, const GridIndexPath &tile);
/// The selection changed.
void selectionChanged(BackgroundContextCollectionView *view);

/// How many children the view's interface has made so far (tests).
int madeChildren(BackgroundContextCollectionView *view);

} // namespace GridAccessibility

} // namespace wf
