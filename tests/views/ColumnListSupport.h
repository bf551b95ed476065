#pragma once

// One Miller column's table over a real folder listing, shown in its own window, with the
// callbacks recorded; the columns view's part (answering a selection with the next update)
// is left to the test.

#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "views/ColumnNameCell.h"
#include "views/widgets/ColumnContextTableView.h"
#include "views/widgets/ColumnListView.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace wf::test {

/// The folder's entries, sorted by name, as the reader lists them.
inline QList<FileItem> listedItems(const QString &folder)
{
    const FileItemReader::Listing read = FileItemReader::listFolderNow(platform::fileUrl(folder), false, false);
    EXPECT_TRUE(read.has_value());
    QList<FileItem> items = read ? *read : QList<FileItem>{};
    std::sort(items.begin(), items.end(), [](const FileItem &a, const FileItem &b) { return a.name < b.name; });
    return items;
}

/// A folder of `count` files named file-0000.txt, file-0001.txt, …
inline void fillFolder(const TempTree &tree, int count)
{
    for (int i = 0; i < count; ++i)
        tree.file(QStringLiteral("file-%1.txt").arg(i, 4, 10, QLatin1Char('0')), "x");
}

struct ColumnList {
    struct Report {
        QSet<QUrl> urls;
        bool isRepeat = false;
    };

    explicit ColumnList(QList<FileItem> items, QSize size = {320, 400})
    {
        view.items = std::move(items);
        view.isActiveColumn = true;
        view.onSelectionChange = [this](const QSet<QUrl> &urls, bool isRepeat) { reports.append({urls, isRepeat}); };
        view.onActivate = [this](const FileItem &item) { activated << item.url; };
        view.onContextMenu = [this](const FileItem &item) {
            events << QStringLiteral("menu:") + item.name;
        };
        view.onBackgroundContextMenu = [this] { events << QStringLiteral("background"); };
        view.onRevealed = [this] { ++revealed; };
        view.onClickRename = [this](const FileItem &item) { clickRenames << item.url; };
        view.onCommitRename = [this](const QUrl &url, const QString &name) { commits.append({url, name}); };
        view.onCancelRename = [this] { ++cancels; };
        coordinator = std::make_unique<ColumnListView::Coordinator>(view);
        table = coordinator->makeTable(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table);
        window.resize(size);
        window.move(300, 300);
        window.show();
        coordinator->update(view);
        QCoreApplication::processEvents();
    }

    /// Runs the update with the inputs as they stand.
    ColumnListView::Coordinator::UpdatePath apply() { return coordinator->update(view); }

    QUrl url(int row) const { return view.items.at(row).url; }

    /// Selects rows as the columns view would (by an update), then settles.
    void select(const QList<int> &rows)
    {
        view.selectedURLs.clear();
        for (const int row : rows)
            view.selectedURLs.insert(url(row));
        apply();
        QCoreApplication::processEvents();
    }

    QPoint rowCentre(int row) const { return table->visualRect(coordinator->index(row, 0)).center(); }

    /// A point on the drawn name of a row, 3 px in from its left edge.
    QPoint namePoint(int row) const
    {
        const QRect rect = table->visualRect(coordinator->index(row, 0));
        ColumnNameCell *cell = coordinator->delegate()->cell(row);
        const QRectF name = cell->layout(rect.size()).name;
        return (name.translated(rect.topLeft()).topLeft() + QPointF(3, name.height() / 2)).toPoint();
    }
    QPoint iconPoint(int row) const
    {
        const QRect rect = table->visualRect(coordinator->index(row, 0));
        return rect.topLeft() + QPoint(int(ColumnNameCell::kIconLeading) + 8, rect.height() / 2);
    }

    QList<int> tableSelection() const
    {
        QList<int> rows;
        for (const QModelIndex &index : table->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    /// Paints the window once, so that every visible row has its record; the picture of the
    /// table's viewport over the window's background, in viewport coordinates.
    QImage paint()
    {
        const QImage whole = window.grab().toImage();
        const QPoint origin = table->viewport()->mapTo(&window, QPoint(0, 0));
        return whole.copy(QRect(origin, table->viewport()->size()));
    }

    ColumnListView view;
    std::unique_ptr<ColumnListView::Coordinator> coordinator;
    QWidget window;
    ColumnContextTableView *table = nullptr;
    QList<Report> reports;
    QList<QUrl> activated;
    QStringList events;
    int revealed = 0;
    QList<QUrl> clickRenames;
    QList<std::pair<QUrl, QString>> commits;
    int cancels = 0;
};

} // namespace wf::test
