#include "views/widgets/FileCollectionView.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/ScrollMemory.h"
#include "browser/widgets/BrowserView.h"
#include "operations/FileClipboard.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "settings/ActionPillSetting.h"
#include "settings/KeyboardShortcutBinding.h"
#include "views/GridCellView.h"
#include "views/widgets/BackgroundContextCollectionView.h"
#include "views/widgets/FileCollectionViewCoordinator.h"
#include "views/widgets/FileViewMenus.h"
#include "views/widgets/PaneKeyboard.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

bool isGridSetting(const QString &key)
{
    return key == GridOptions::kIconScaleKey || key == GridOptions::kSpacingKey || key == GridOptions::kTextSizeKey
        || key == GridOptions::kShowItemInfoKey || key == GridOptions::kLabelPositionKey;
}

QList<GridIndexPath> pathsOf(const QItemSelection &selection)
{
    QList<GridIndexPath> paths;
    for (const QItemSelectionRange &range : selection) {
        const QModelIndex section = range.parent();
        if (!section.isValid())
            continue;
        for (int item = range.top(); item <= range.bottom(); ++item)
            paths.append({section.row(), item});
    }
    return paths;
}

} // namespace

FileCollectionView::FileCollectionView(BrowserState *state, Closures closures, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_closures(std::move(closures))
{
    setObjectName(QStringLiteral("fileCollectionView"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_coordinator = std::make_unique<Coordinator>(this);
    m_view = new BackgroundContextCollectionView(this);
    m_view->setObjectName(QStringLiteral("gridCollectionView"));
    m_view->setPaneState(state);
    stack->addWidget(m_view);

    const GridOptions::Values values = gridValues();
    GridCellView::sharedOptions() = values;
    m_view->setMetrics(GridOptions::itemSize(iconSize(), values), values.spacing);
    m_view->setModel(m_coordinator.get());
    m_coordinator->collectionView = m_view;
    wireCallbacks();
    installPaneFocusObserver(m_view);

    if (state) {
        // Every value the pass reads; the pass itself reads the pane.
        const auto changes = {
            &BrowserState::itemsChanged, &BrowserState::itemsRevisionChanged, &BrowserState::listedURLChanged,
            &BrowserState::currentURLChanged, &BrowserState::selectionChanged, &BrowserState::revealTargetChanged,
            &BrowserState::sortKeyChanged, &BrowserState::sortAscendingChanged, &BrowserState::secondarySortKeyChanged,
            &BrowserState::secondarySortAscendingChanged, &BrowserState::searchIsRankedChanged,
            &BrowserState::keepFoldersOnTopChanged, &BrowserState::folderSizesRevisionChanged,
            &BrowserState::renamingURLChanged, &BrowserState::refreshTokenChanged, &BrowserState::isSearchingChanged,
            &BrowserState::searchQueryChanged, &BrowserState::groupByKindChanged, &BrowserState::showGroupCountsChanged,
            &BrowserState::collapsedGroupsChanged, &BrowserState::kindFilterChanged, &BrowserState::mailFilterChanged,
        };
        for (const auto change : changes)
            connect(state, change, this, &FileCollectionView::scheduleUpdate);
    }
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (isGridSetting(key))
            scheduleUpdate();
    });
    connect(&FileClipboard::shared(), &FileClipboard::changed, this, &FileCollectionView::scheduleUpdate);
    observeNotices();
    update();
}

FileCollectionView::~FileCollectionView()
{
    dismantle();
    // The view goes before the model it shows.
    delete m_view;
    m_view = nullptr;
}

AppState *FileCollectionView::app() const
{
    return m_state ? qobject_cast<AppState *>(m_state->host()) : nullptr;
}

GridOptions::Values FileCollectionView::gridValues() const
{
    return GridOptions::current(platform::DefaultsStore::shared());
}

double FileCollectionView::iconSize() const
{
    return GridOptions::iconSize(platform::DefaultsStore::shared());
}

std::optional<QList<SelectionPillAction>> FileCollectionView::pillActions() const
{
    if (!app())
        return std::nullopt;
    return FileViewMenus::pillActions(m_state);
}

void FileCollectionView::wireCallbacks()
{
    const QPointer<Coordinator> coordinator(m_coordinator.get());
    const auto pane = [coordinator]() -> BrowserState * { return coordinator ? coordinator->state() : nullptr; };
    BackgroundContextCollectionView &view = *m_view;

    view.configureItem = [coordinator](FileCollectionItem &record, const GridIndexPath &path) {
        if (!coordinator)
            return;
        if (const FileItem *file = coordinator->item(path))
            coordinator->configure(record, *file);
    };
    view.sectionHeader = [coordinator](int section) {
        return coordinator ? coordinator->header(section) : FileGridSectionHeader{};
    };
    view.onHeaderClick = [coordinator](int section) {
        if (coordinator)
            coordinator->toggleSection(section);
    };
    view.pathForURL = [coordinator](const QUrl &url) {
        return coordinator ? coordinator->indexPath(url) : std::nullopt;
    };
    connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, coordinator](const QItemSelection &selected, const QItemSelection &deselected) {
                if (!coordinator || !m_view || m_view->isSelectionMuted())
                    return;
                if (m_view->isReplacingSelection()) {
                    coordinator->didReplaceSelection(pathsOf(m_view->selectionModel()->selection()));
                    return;
                }
                coordinator->didDeselect(pathsOf(deselected));
                coordinator->didSelect(pathsOf(selected));
            });

    view.onBackgroundContextMenu = [coordinator] {
        if (coordinator && coordinator->parentView && coordinator->parentView->closures().buildBackgroundMenu)
            coordinator->parentView->closures().buildBackgroundMenu();
    };
    view.onGoBack = [pane] {
        if (BrowserState *state = pane(); state && !state->backStack().isEmpty())
            state->goBack();
    };
    view.onCancelCut = [] { return FileClipboard::shared().cancelCut(); };
    view.onOpen = [pane] {
        if (BrowserState *state = pane())
            state->openSelection();
    };
    view.onRename = [pane] {
        if (BrowserState *state = pane())
            state->renameSelection();
    };
    view.onQuickLook = [pane] {
        if (BrowserState *state = pane())
            state->quickLookSelection();
    };
    view.onFunctionKey = [pane](QKeyEvent *event) {
        BrowserState *state = pane();
        const std::optional<KeyboardShortcutBinding> binding = event ? KeyboardShortcutBinding::fromEvent(*event) : std::nullopt;
        return state && binding && BrowserView::handlePlainKey(*binding, *state);
    };
    view.folderURL = [coordinator](const GridIndexPath &path) -> std::optional<QUrl> {
        return coordinator ? coordinator->folderURL(path) : std::nullopt;
    };
    view.dragData = [coordinator]() -> QMimeData * { return coordinator ? coordinator->dragData() : nullptr; };
    view.validateDrop = [coordinator](const std::optional<GridIndexPath> &tile, const QMimeData &data, Qt::DropActions allowed,
                                      Qt::KeyboardModifiers keys) -> std::optional<FileDropOperation> {
        return coordinator ? coordinator->validateDrop(tile, data, allowed, keys) : std::nullopt;
    };
    view.acceptDrop = [coordinator](const std::optional<GridIndexPath> &tile, const QMimeData &data, Qt::DropActions allowed,
                                    Qt::KeyboardModifiers keys) {
        return coordinator && coordinator->acceptDrop(tile, data, allowed, keys);
    };
    view.onDragLeft = [coordinator] {
        if (coordinator)
            coordinator->dragLeft();
    };
    view.onSpringLoad = [pane](const QUrl &url) {
        if (BrowserState *state = pane())
            state->navigate(url, true, false);
    };
    view.onPickFirst = [coordinator] {
        BrowserState *state = coordinator ? coordinator->state() : nullptr;
        if (!state || coordinator->items.isEmpty())
            return false;
        state->setSelection({coordinator->items.constFirst().url});
        return true;
    };
    view.onTypeAhead = [coordinator](const QString &typed) {
        BrowserState *state = coordinator ? coordinator->state() : nullptr;
        if (!state || !coordinator->collectionView)
            return;
        const std::optional<qsizetype> match = coordinator->typeAheadMatch(typed);
        if (!match)
            return;
        // The first match decides, even in a collapsed group where nothing can be shown.
        const FileItem &file = coordinator->items.at(*match);
        const std::optional<GridIndexPath> path = coordinator->indexPathOfItem(*match);
        if (!path)
            return;
        state->setSelection({file.url});
        coordinator->collectionView->scrollTo(coordinator->collectionView->indexOf(*path));
    };
}


void FileCollectionView::scheduleUpdate()
{
    if (std::exchange(m_updateQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_updateQueued)
            update();
    });
}

void FileCollectionView::dismantle()
{
    if (std::exchange(m_dismantled, true) || !m_coordinator || !m_view)
        return;
    m_coordinator->hideFloatingPill();
    platform::NotificationCenter::shared().removeObservers(this);
    if (m_state && m_coordinator->lastURL)
        saveScrollPosition(*m_coordinator->lastURL);
}

} // namespace wf
