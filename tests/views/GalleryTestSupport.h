/*
 * Puts a GalleryView over a BrowserState into a window of its own, so that tests can find items by
 * name and send keys. The constructor switches the pane to gallery mode, waits until its listing
 * is complete and only then builds the view. The BrowserState belongs to the caller and must
 * outlive this object.
 */
#pragma once

#include "browser/BrowserState.h"
#include "support/TestSupport.h"
#include "views/widgets/GalleryView.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace wf::test {

/// A pane in gallery mode over a folder, shown offscreen.
struct GalleryPane {
    GalleryPane(BrowserState *state, int width = 900, int height = 600)
        : pane(state)
    {
        pane->setViewMode(ViewMode::gallery);
        pane->load();
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->listedURL() == pane->currentURL(); }, 20000));
        host.resize(width, height);
        view = new GalleryView(pane, &host);
        view->resize(width, height);
        host.show();
        settle();
    }
    // Goes before host, its parent, which then has no child left to delete.
    ~GalleryPane() { delete view; }
    GalleryPane(const GalleryPane &) = delete;
    GalleryPane &operator=(const GalleryPane &) = delete;

    static void settle()
    {
        // Several turns, because work posted in one turn may post more.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    QUrl url(const QString &name) const
    {
        for (const FileItem &item : pane->filteredItems())
            if (item.name == name)
                return item.url;
        return {};
    }
    QString current() const { return view->currentItem() ? view->currentItem()->name : QString(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(view, key, modifiers);
        settle();
    }

    BrowserState *pane;
    QWidget host;
    GalleryView *view = nullptr;
};

} // namespace wf::test
