// What the grid does between passes: it configures the tiles on screen again when a service
// whose state they show changes, and shows the floating selection pill beside what was clicked.

#include "views/widgets/FileCollectionView.h"

#include "archives/ArchiveJobTracker.h"
#include "browser/BrowserState.h"
#include "inspect/DoubleClickTime.h"
#include "model/DeviceImportIndex.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/icons/FolderItemCountCache.h"
#include "platform/ContentTypes.h"
#include "platform/LiveResizeTracker.h"
#include "platform/NotificationCenter.h"
#include "settings/ActionPillSetting.h"
#include "sidebar/PinnedItemsService.h"
#include "terminal/GitStatusService.h"
#include "ui/ThemeService.h"
#include "views/GridPillPlacement.h"
#include "views/widgets/BackgroundContextCollectionView.h"
#include "views/widgets/FileCollectionViewCoordinator.h"
#include "views/widgets/PointerSelectionTracking.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/SelectionActionPillView.h"

#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QScrollBar>

namespace wf {

namespace {

constexpr char kPackageSizeResolved[] = "wrenfoldPackageSizeResolved";

/// Refreshes of one kind asked for during a turn; one pass of each runs at its end.
enum Refresh : unsigned { applications = 1, folders = 2, everything = 4 };

/// Watches the grid's view for resizes while its window is resized live, and collects the
/// refreshes of one turn.
class GridNotices : public QObject
{
public:
    GridNotices(FileCollectionView::Coordinator *coordinator, QWidget *view)
        : QObject(view)
        , m_coordinator(coordinator)
        , m_view(view)
    {
        view->installEventFilter(this);
    }

    void ask(Refresh refresh)
    {
        const bool queued = m_pending != 0;
        m_pending |= refresh;
        if (queued)
            return;
        QTimer::singleShot(0, this, [this] { flush(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only a resize of the grid's own window hides the pill.
        if (watched == m_view && event->type() == QEvent::Resize && m_coordinator && m_view->window()
            && platform::LiveResizeTracker::shared().isInLiveResize(m_view->window()->windowHandle()))
            m_coordinator->hideFloatingPill();
        return false;
    }

private:
    void flush()
    {
        const unsigned pending = std::exchange(m_pending, 0u);
        if (!m_coordinator)
            return;
        if (pending & everything) {
            m_coordinator->refreshVisibleItems();
            return;
        }
        m_coordinator->refreshVisibleItems([pending](const FileItem &file) {
            return ((pending & folders) && file.isDirectory)
                || ((pending & applications) && platform::ContentTypes::isApplication(file.utType.value_or(QString())));
        });
    }

    QPointer<FileCollectionView::Coordinator> m_coordinator;
    QWidget *m_view;
    unsigned m_pending = 0;
};

} // namespace

void FileCollectionView::observeNotices()
{
    Coordinator *coordinator = m_coordinator.get();
    auto *notices = new GridNotices(coordinator, m_view);
    const QPointer<Coordinator> weak(coordinator);

    platform::NotificationCenter &center = platform::NotificationCenter::shared();
    center.addObserver(QString::fromLatin1(kPackageSizeResolved), this, [notices](const auto &) { notices->ask(applications); });
    center.addObserver(FolderItemCountCache::kResolvedNotification, this, [notices](const auto &) { notices->ask(folders); });
    center.addObserver(QString::fromLatin1(ContextMenuPanel::kVisibilityChangedName), this, [weak](const auto &) {
        if (!weak)
            return;
        const QWidget *panel = ContextMenuPanel::shared().panel();
        if (panel && panel->isVisible())
            weak->hideFloatingPill();
        else
            weak->updateFloatingPill();
    });
    center.addObserver(QString::fromLatin1(SelectionActionPillView::kInvokedName), this, [weak](const auto &) {
        if (weak)
            weak->hideFloatingPill();
    });

    // What tiles draw beyond the render key: a change reaches the tiles on screen once a turn.
    const auto everythingOnScreen = [notices] { notices->ask(everything); };
    connect(&DeviceImportIndex::shared(), &DeviceImportIndex::importedChanged, notices, everythingOnScreen);
    connect(&GitStatusService::shared(), &GitStatusService::versionChanged, notices, everythingOnScreen);
    connect(&ArchiveJobTracker::shared(), &ArchiveJobTracker::activeChanged, notices, everythingOnScreen);
    connect(&ICloudStatusService::shared(), &ICloudStatusService::versionChanged, notices, everythingOnScreen);
    connect(&PinnedItemsService::shared(), &PinnedItemsService::itemsChanged, notices, everythingOnScreen);
    connect(&ThemeService::shared(), &ThemeService::colorsChanged, notices, everythingOnScreen);
    connect(&ThemeService::shared(), &ThemeService::colorSchemeChanged, notices, everythingOnScreen);

    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, coordinator, &Coordinator::hideFloatingPill);
    connect(&platform::LiveResizeTracker::shared(), &platform::LiveResizeTracker::liveResizeEnded, coordinator,
            [weak](QObject *window) {
                if (!weak || !weak->collectionView || !weak->collectionView->window())
                    return;
                if (window == weak->collectionView->window()->windowHandle())
                    weak->schedulePillUpdate();
            });
}

// MARK: The floating pill

void FileCollectionView::Coordinator::schedulePillUpdate()
{
    if (!refreshWork) {
        refreshWork = new QTimer(this);
        refreshWork->setSingleShot(true);
        connect(refreshWork, &QTimer::timeout, this, &Coordinator::updateFloatingPill);
    }
    refreshWork->start(pillRefreshDelay);
}

void FileCollectionView::Coordinator::hideFloatingPill()
{
    if (floatingPill && !floatingPill->isHidden())
        floatingPill->hide();
}

std::optional<QRectF> FileCollectionView::Coordinator::selectionRect() const
{
    BrowserState *pane = state();
    BackgroundContextCollectionView *view = collectionView;
    if (!pane || !view || pane->selection().isEmpty())
        return std::nullopt;
    QRectF united;
    for (const GridIndexPath &path : view->visibleTiles()) {
        const FileItem *file = item(path);
        if (file && pane->selection().contains(file->url))
            united = united.united(QRectF(view->visualRect(view->indexOf(path))));
    }
    if (united.isNull())
        return std::nullopt;
    return united;
}

void FileCollectionView::Coordinator::updateFloatingPill()
{
    BrowserState *pane = state();
    BackgroundContextCollectionView *view = collectionView;
    const QWidget *panel = ContextMenuPanel::shared().panel();
    if (!actionPillEnabled() || (panel && panel->isVisible()) || !view || !pane) {
        hideFloatingPill();
        return;
    }
    const std::optional<QRectF> selected = selectionRect();
    if (!selected) {
        hideFloatingPill();
        return;
    }
    // Keys and commands never bring a hidden pill up: only a pointer action just now does.
    if ((!floatingPill || floatingPill->isHidden()) && !isWithinDoubleClickTime(*view)) {
        hideFloatingPill();
        return;
    }
    const std::size_t key = SelectionActionPill::contentKey(*pane);
    if (!floatingPill || builtPillKey != key) {
        if (floatingPill) {
            floatingPill->hide();
            floatingPill->deleteLater();
            floatingPill = nullptr;
        }
        const std::optional<QList<SelectionPillAction>> actions = parentView ? parentView->pillActions() : std::nullopt;
        if (!actions || actions->isEmpty())
            return;
        floatingPill = new SelectionActionPillView(SelectionActionPill{*actions}, view);
        builtPillKey = key;
        ++m_pillsBuilt;
    }
    // The selection, from the viewport into the grid's own frame, where the pill floats.
    const QRectF selection = selected->translated(QPointF(view->viewport()->mapTo(view, QPoint(0, 0))));
    const QRectF frame = gridPillFrame(selection, QRectF(view->rect()), QSizeF(floatingPill->sizeHint()));
    floatingPill->setGeometry(frame.toAlignedRect());
    if (auto *pill = qobject_cast<SelectionActionPillView *>(floatingPill.data()))
        pill->refreshEnabled();
    floatingPill->show();
    floatingPill->raise();
}

} // namespace wf
