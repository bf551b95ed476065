#pragma once

// A pane listing a real folder and the list table over it, as the list view builds them, for the
// tests of the list's rows, selection and update cycle.

#include "browser/BrowserState.h"
#include "model/DirectoryWatcher.h"
#include "operations/FileClipboard.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/FileTableViewCoordinator.h"
#include "views/widgets/ListView.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QHeaderView>

#include <gtest/gtest.h>

#include <memory>

namespace wf::test {

/// Whether the pane lists its location and watches it, so that a file a test makes there
/// afterwards is heard of: the watch is set up on the watchers' worker, apart from the load.
inline bool listedAndWatched(const BrowserState &pane)
{
    return !pane.isLoading() && pane.listedURL() == pane.currentURL() && !pane.directoryWatcher().isSettingUp();
}

/// Settings of the test's own.
class ListTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        // The one context-menu panel outlives the test: a menu left open would hide the next
        // test's pill.
        ContextMenuPanel::shared().dismiss();
        drainPools();
        QCoreApplication::processEvents();
        platform::DefaultsStore::setShared(nullptr);
    }

    /// Loads `pane` and waits for the listing of its location.
    static bool loadAndWait(BrowserState &pane)
    {
        pane.load();
        return waitUntil([&] { return listedAndWatched(pane); }, 20000);
    }

    platform::MemoryDefaultsStore defaults;
};

/// A pane in list mode at `folder`, its coordinator and a shown table, watched by the model
/// tester throughout.
struct ListTable {
    explicit ListTable(const QString &folder, bool load = true)
        : pane(std::make_unique<BrowserState>(platform::fileUrl(folder)))
    {
        pane->setViewMode(ViewMode::list);
        if (load) {
            pane->load();
            EXPECT_TRUE(waitUntil([&] { return listedAndWatched(*pane); }, 20000));
        }
        view.state = pane.get();
        view.clipboard = &FileClipboard::shared();
        view.onActivate = [this](const FileItem &item) { activated << item.url; };
        coordinator = std::make_unique<FileTableView::Coordinator>(view);
        tester = std::make_unique<QAbstractItemModelTester>(coordinator.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.setSelectionMode(QAbstractItemView::ExtendedSelection);
        table.setEditTriggers(QAbstractItemView::NoEditTriggers);
        table.verticalHeader()->hide();
        table.setModel(coordinator.get());
        view.applyColumns(&table);
        coordinator->setTableView(&table);
        table.resize(700, 300);
        table.move(400, 400); // the screen's corner, where a pointer may rest, lies outside
        table.show();
        QCoreApplication::processEvents();
    }

    /// Rebuilds the rows from the pane as a model reset.
    void reload() { coordinator->reloadRows(); }

    int rowOf(const QString &name) const
    {
        for (int row = 0; row < coordinator->rowCount(); ++row) {
            if (const FileItem *item = coordinator->itemAt(row); item && item->name == name)
                return row;
        }
        return -1;
    }
    QUrl url(const QString &name) const
    {
        const int row = rowOf(name);
        return row >= 0 ? coordinator->itemAt(row)->url.toUrl() : QUrl();
    }
    /// Paints the table once, so that the visible rows have their Name records.
    void paint() { (void)table.grab(); }

    std::unique_ptr<BrowserState> pane;
    FileTableView view;
    std::unique_ptr<FileTableView::Coordinator> coordinator;
    std::unique_ptr<QAbstractItemModelTester> tester;
    ContextMenuTableView table;
    QList<QUrl> activated;
};

/// A pane in list mode at a folder and its list view, shown.
struct ListPane {
    explicit ListPane(const QString &folder, bool load = true)
        : pane(std::make_unique<BrowserState>(platform::fileUrl(folder)))
    {
        pane->setViewMode(ViewMode::list);
        if (load)
            loaded();
        host.resize(700, 320);
        host.move(400, 400);
        view = new ListView(pane.get(), &host);
        view->resize(700, 320);
        host.show();
        settle();
        tester = std::make_unique<QAbstractItemModelTester>(coordinator(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    ~ListPane() { delete view; }

    bool loaded()
    {
        const int before = pane->itemsRevision();
        pane->load();
        return waitUntil([&] { return listedAndWatched(*pane); }, 20000)
               && (before >= 0);
    }
    /// Lets queued updates run.
    void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    FileTableView::Coordinator *coordinator() const { return view->coordinator(); }
    QStringList rowNames() const
    {
        QStringList names;
        for (int at = 0; at < coordinator()->rowCount(); ++at) {
            const FileTableView::Coordinator::Row row = coordinator()->row(at);
            if (!row.isHeader())
                names << row.item->name;
        }
        return names;
    }

    std::unique_ptr<BrowserState> pane;
    QWidget host;
    ListView *view = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace wf::test
