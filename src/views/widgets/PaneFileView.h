#pragma once

namespace wf {

class BrowserState;

/// A view that shows a pane's files and takes the keyboard when its pane gains focus: the
/// list's table, a Miller column's table and (later) the icon grid. Implemented by QWidgets.
class PaneFileView
{
public:
    virtual ~PaneFileView() = default;

    /// The pane shown, held weakly; none once it is gone.
    virtual BrowserState *paneState() const = 0;
    /// Whether the view claims the keyboard when its pane gains focus.
    virtual bool takesPaneKeyboard() const = 0;

protected:
    PaneFileView() = default;
    PaneFileView(const PaneFileView &) = default;
    PaneFileView &operator=(const PaneFileView &) = default;
};

} // namespace wf
