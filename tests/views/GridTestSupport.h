#pragma once

// A pane in icon mode over a real folder and its grid view, shown offscreen, with the model
// tester watching the grid's coordinator throughout.

#include "ListTableSupport.h"

#include "views/FileCollectionItem.h"
#include "views/widgets/BackgroundContextCollectionView.h"
#include "views/widgets/FileCollectionView.h"
#include "views/widgets/FileCollectionViewCoordinator.h"
#include "views/widgets/GridView.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QScrollBar>

#include <memory>

namespace wf::test {

/// The room the grid's scroll bar takes beside the tiles once a folder is longer than the
/// view (the desktop style's bar, as the list has).
inline constexpr int kScrollBarRoom = 24;

struct GridPane {
    /// A view `width` wide: 700 gives five columns of default tiles while no scroll bar shows,
    /// 700 + kScrollBarRoom with one.
    explicit GridPane(const QString &folder, int width = 700, int height = 520)
        : owned(std::make_unique<BrowserState>(platform::fileUrl(folder)))
        , pane(owned.get())
    {
        show(width, height);
    }
    /// The grid of a pane someone else owns (a window's); `load` false leaves it unloaded (a
    /// location the test gives items to itself).
    GridPane(BrowserState *state, int width, int height, bool load = true)
        : pane(state)
    {
        show(width, height, load);
    }
    void show(int width, int height, bool load = true)
    {
        pane->setViewMode(ViewMode::grid);
        if (load)
            loaded();
        host.resize(width, height);
        host.move(300, 200);
        view = new GridView(pane, &host);
        view->resize(width, height);
        host.show();
        settle();
        tester = std::make_unique<QAbstractItemModelTester>(coordinator(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    ~GridPane() { delete view; }

    bool loaded()
    {
        pane->load();
        return waitUntil([&] { return listedAndWatched(*pane); }, 60000);
    }
    void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    /// Whether the grid has caught up with the pane: its listing shown, its columns worked out
    /// for the viewport's width, and the bar shown exactly while the grid is longer than its
    /// view (the bar comes a turn after the rows that need it, and narrows the columns).
    bool laidOut() const
    {
        const QScrollBar *bar = grid()->verticalScrollBar();
        return !pane->isLoading() && coordinator()->items.size() == pane->filteredItems().size()
            && grid()->flowLayout().width() == viewport()->width() && bar->isVisible() == (bar->maximum() > bar->minimum());
    }
    FileCollectionView *collection() const { return view->collection(); }
    FileCollectionView::Coordinator *coordinator() const { return collection()->coordinator(); }
    BackgroundContextCollectionView *grid() const { return collection()->collectionView(); }
    QWidget *viewport() const { return grid()->viewport(); }

    /// The tile of a file, by name; none when no expanded section shows it.
    std::optional<GridIndexPath> path(const QString &name) const
    {
        for (const FileItem &item : coordinator()->items)
            if (item.name == name)
                return coordinator()->indexPath(item.url);
        return std::nullopt;
    }
    QUrl url(const QString &name) const
    {
        for (const FileItem &item : coordinator()->items)
            if (item.name == name)
                return item.url;
        return {};
    }
    /// The centre of a tile's icon, in viewport coordinates.
    QPoint iconPoint(const QString &name) const
    {
        const GridIndexPath at = *path(name);
        const QRectF frame = grid()->flowLayout().tileFrame(at.section, at.item);
        return QPoint(int(frame.center().x()), int(frame.top() + 40)) - QPoint(0, grid()->verticalScrollBar()->value());
    }
    /// The URLs the grid shows selected: those the view's selection holds, each checked
    /// against the tile's record where one was drawn.
    QSet<QUrl> shownSelected() const
    {
        QSet<QUrl> urls;
        for (const QModelIndex &index : grid()->selectionModel()->selectedIndexes())
            urls.insert(index.data(BackgroundContextCollectionView::UrlRole).toUrl());
        return urls;
    }
    /// Names in display order of the tiles of expanded sections.
    QStringList shownNames() const
    {
        QStringList names;
        for (int section = 0; section < coordinator()->rowCount(); ++section) {
            const QModelIndex parent = coordinator()->index(section, 0);
            for (int row = 0; row < coordinator()->rowCount(parent); ++row)
                names << coordinator()->item({section, row})->name;
        }
        return names;
    }

    std::unique_ptr<BrowserState> owned;
    BrowserState *pane = nullptr;
    QWidget host;
    GridView *view = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace wf::test
