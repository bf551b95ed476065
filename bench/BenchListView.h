#pragma once

// A pane in list mode and its list view in a 1440 x 900 window, offscreen, for the benchmarks
// of the list view.

#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/ListView.h"

#include <QtWidgets/QWidget>

namespace wf::bench {

struct ListOnPane {
    explicit ListOnPane(const QString &folder)
        : pane(platform::fileUrl(folder))
    {
        pane.setViewMode(ViewMode::list);
        window.resize(1440, 900);
        view = new ListView(&pane, &window);
        view->resize(1440, 900);
        window.show();
    }
    ~ListOnPane() { delete view; }

    /// The rows the list's table shows now.
    int shownRows() const { return view->table()->model() ? view->table()->model()->rowCount() : 0; }

    BrowserState pane;
    QWidget window;
    ListView *view = nullptr;
};

} // namespace wf::bench
