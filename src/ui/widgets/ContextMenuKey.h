#pragma once

namespace wf {

/// Makes Shift+F10 ask for the focused widget's context menu, as the Menu key does: the key
/// press goes no further and the widget gets the keyboard's context menu event the Menu key
/// brings (at its cursor rectangle, through its window). Installed once on the application, at
/// start. GUI thread.
void installContextMenuKey();

} // namespace wf
