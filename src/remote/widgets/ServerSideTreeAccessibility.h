#pragma once

class QAccessibleInterface;

namespace wf {

class ServerSideTree;

/// How a screen reader reads a server split's folder tree: a tree whose children are its
/// shown rows in display order, each a tree item named by its folder's display name, with the
/// value "current" (and the selected state) for the side's folder, "expanded" (and the expanded
/// state) for an unfolded row, and expandable while it has a chevron. A row's press opens its
/// folder; its toggle folds or unfolds it. Rows are known by their folder URL, so an interface
/// keeps its folder when the rows above it change. GUI thread.
namespace ServerSideTreeAccessibility {

/// Installs the interfaces once; the tree calls it when it is made.
void install();
/// The row the keyboard is on changed: focus is announced on its child.
void currentChanged(ServerSideTree *tree);
/// The shown rows changed.
void rowsChanged(ServerSideTree *tree);

} // namespace ServerSideTreeAccessibility
} // namespace wf
