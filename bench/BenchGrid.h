#pragma once

// A pane listing a folder in icon mode and its grid in a 1440 x 900 window, offscreen, for the
// benchmarks of the icon grid.

#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "views/widgets/FileCollectionView.h"
#include "views/widgets/GridView.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

namespace wf::bench {

struct GridOnFolder {
    explicit GridOnFolder(const QString &folder)
        : pane(platform::fileUrl(folder))
    {
        pane.setViewMode(ViewMode::grid);
        pane.load();
        while (pane.isLoading() || pane.listedURL() != pane.currentURL())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        window.resize(1440, 900);
        view = new GridView(&pane, &window);
        view->resize(1440, 900);
        window.show();
        QCoreApplication::processEvents();
    }
    ~GridOnFolder() { delete view; }

    FileCollectionView *collection() const { return view->collection(); }

    BrowserState pane;
    QWidget window;
    GridView *view = nullptr;
};

} // namespace wf::bench
