#pragma once

class QAbstractScrollArea;
class QStyle;

namespace wf {

/// The style of scroll bars laid over a view's content and shown while it scrolls: the
/// application style with transient bars. One for the process, owned by the application; set
/// it on the bars only, so that the content keeps the application style's own painting.
/// GUI thread.
QStyle *overlayScrollerStyle();

/// Gives `area`'s two bars that style: thin bars laid over the content while it scrolls, in
/// place of the stock bars with their arrow buttons and track; assistive tools count the same
/// parts of a QScrollArea whether its bars show or not. GUI thread.
void useOverlayScrollers(QAbstractScrollArea *area);

} // namespace wf
