#pragma once

#include "browser/widgets/BrowserView.h"
#include "views/widgets/PaneFileView.h"

#include <QtWidgets/QWidget>

namespace wf::test {

/// The shown file view of `pane` in `window` that takes the pane's keyboard, or none.
inline QWidget *paneFileView(const QWidget *window, const BrowserState *pane)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const auto *view = dynamic_cast<PaneFileView *>(widget);
        if (view && view->paneState() == pane && view->takesPaneKeyboard() && widget->isVisibleTo(window))
            return widget;
    }
    return nullptr;
}

/// The shown content of `pane` in `window`, or none.
inline BrowserView *paneContentView(const QWidget *window, const BrowserState *pane)
{
    for (BrowserView *view : window->findChildren<BrowserView *>()) {
        if (view->state() == pane && view->isVisibleTo(window))
            return view;
    }
    return nullptr;
}

} // namespace wf::test
