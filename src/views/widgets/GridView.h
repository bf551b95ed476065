#pragma once

#include "views/widgets/ListStandInView.h"

namespace wf {

/// What a pane shows in icon mode: its items as a grid of icons. It takes the window, the clipboard and the layout flags from its environment.
// TODO(stand-in): the grid is not built; the pane's list view stands in for it.
class GridView : public ListStandInView
{
    Q_OBJECT
public:
    explicit GridView(BrowserState *state, QWidget *parent = nullptr)
        : ListStandInView(state, QStringLiteral("gridView"), parent)
    {
    }
};

} // namespace wf
