#include "views/widgets/ListView.h"

#include "browser/BrowserState.h"
#include "browser/PaneDrop.h"
#include "model/locations/VirtualLocations.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/FileClipboard.h"
#include "operations/widgets/BottomIslandRow.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "model/locations/RemoteUrl.h"
#include "sidebar/RecentsCache.h"
#include "views/ListingName.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/FileTableViewCoordinator.h"
#include "views/widgets/FileViewMenus.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/FilterChipsBar.h"
#include "window/widgets/SelectionActionPillView.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QVBoxLayout>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

/// The list with the pills that float over its table: the table's interface lists its cells
/// only, so they are the list's children, after the widgets of its own.
class ListViewAccessible : public QAccessibleWidget
{
public:
    explicit ListViewAccessible(ListView *view)
        : QAccessibleWidget(view)
    {
    }

    int childCount() const override { return QAccessibleWidget::childCount() + int(pills().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const QList<SelectionActionPillView *> shown = pills();
        return index - own < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index - own)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int index = QAccessibleWidget::indexOfChild(child);
        if (index >= 0 || !child)
            return index;
        const qsizetype pill = pills().indexOf(qobject_cast<SelectionActionPillView *>(child->object()));
        return pill < 0 ? -1 : QAccessibleWidget::childCount() + int(pill);
    }

private:
    QList<SelectionActionPillView *> pills() const
    {
        return SelectionActionPillView::shownOver(static_cast<ListView *>(widget())->table());
    }
};

QAccessibleInterface *listViewAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(ListView::staticMetaObject.className()))
        return new ListViewAccessible(static_cast<ListView *>(object));
    return nullptr;
}

} // namespace

ListView::ListView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    static const bool accessible = [] {
        QAccessible::installFactory(listViewAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("listView"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_header = new BrowserHeader(state, false, std::nullopt, this);
    m_chips = new FilterChipsBar(state, std::nullopt, this);
    stack->addWidget(m_header);
    stack->addWidget(m_chips);

    m_miniLayout = EnvironmentValues::miniLayout(this);
    m_treeBeside = EnvironmentValues::treeBeside(this);
    m_coordinator = std::make_unique<FileTableView::Coordinator>(tableValue());
    m_table = m_coordinator->makeTable(this);
    stack->addWidget(m_table, 1);
    new CapsuleClearance(this);
    applyEnvironment();

    if (state) {
        // Every value the update reads; the update itself reads the pane.
        const auto changes = {
            &BrowserState::itemsChanged, &BrowserState::itemsRevisionChanged, &BrowserState::listedURLChanged,
            &BrowserState::currentURLChanged, &BrowserState::selectionChanged, &BrowserState::revealTargetChanged,
            &BrowserState::sortKeyChanged, &BrowserState::sortAscendingChanged, &BrowserState::secondarySortKeyChanged,
            &BrowserState::secondarySortAscendingChanged, &BrowserState::searchIsRankedChanged,
            &BrowserState::keepFoldersOnTopChanged, &BrowserState::folderSizesRevisionChanged,
            &BrowserState::renamingURLChanged, &BrowserState::renamingFreshlyCreatedChanged,
            &BrowserState::refreshTokenChanged, &BrowserState::isSearchingChanged, &BrowserState::searchQueryChanged,
            &BrowserState::groupByKindChanged, &BrowserState::showGroupCountsChanged,
            &BrowserState::collapsedGroupsChanged, &BrowserState::outlineRevisionChanged,
            &BrowserState::expandedFoldersChanged, &BrowserState::outlineChildrenChanged,
            &BrowserState::viewModeChanged, &BrowserState::kindFilterChanged, &BrowserState::mailFilterChanged,
        };
        for (const auto change : changes)
            connect(state, change, this, &ListView::scheduleUpdate);
        // A screen reader reads the table as the listing of the pane's location, as the grid.
        const auto nameTable = [this, state] { m_table->setAccessibleName(listingName(state->currentURL())); };
        connect(state, &BrowserState::currentURLChanged, this, nameTable);
        nameTable();
    }
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(kIconScaleKey))
            scheduleUpdate();
    });
    connect(&FileClipboard::shared(), &FileClipboard::changed, this, &ListView::scheduleUpdate);
    updateNow();
}

ContextMenuTableView *ListView::table() const
{
    return m_table;
}

ListView::~ListView()
{
    // Going away (another mode, another page, a closed pane): the position is kept for the
    // way back, while the pane is still there to keep it.
    if (m_coordinator && m_state)
        m_coordinator->dismantle();
    delete m_table;
}

BrowserHeader *ListView::header() const
{
    return m_header;
}

FilterChipsBar *ListView::chipsBar() const
{
    return m_chips;
}

const QString &ListView::downloadsPath()
{
    static const QString path = [] {
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        return downloads.isEmpty() ? QString() : platform::canonicalPath(downloads);
    }();
    return path;
}

FileTableView::TableLayout ListView::tableLayout(const QUrl &currentURL, bool isSearching)
{
    using Layout = FileTableView::TableLayout;
    if (isSearching)
        return Layout::search;
    const QString path = standardizedPath(currentURL);
    if (path == standardizedPath(RecentsCache::pageURL()))
        return Layout::recents;
    const QString tags = QLatin1String(kTagsPagePath);
    if (currentURL.isLocalFile() && (path == tags || path.startsWith(tags + QLatin1Char('/'))))
        return Layout::tags;
    if (currentURL.isLocalFile() && path == QLatin1String(MailAttachmentsService::kPagePath))
        return Layout::mail;
    if (!downloadsPath().isEmpty() && path == downloadsPath())
        return Layout::downloads;
    if (isInAppRemote(currentURL))
        return currentURL.scheme() == QLatin1String("wrenfold-device") ? Layout::standard : Layout::server;
    return Layout::standard;
}

FileTableView ListView::tableValue() const
{
    FileTableView view;
    view.state = m_state.data();
    view.layout = m_state ? tableLayout(m_state->currentURL(), m_state->isSearching()) : FileTableView::TableLayout::standard;
    if (m_treeBeside)
        view.hiddenColumns = {FileTableView::Column::kind};
    view.clipboard = &FileClipboard::shared();
    const QPointer<ListView> self(const_cast<ListView *>(this));
    view.onActivate = [self](const FileItem &item) {
        if (self)
            self->activate(item);
    };
    view.onDrop = [self](const QUrl &target, const QList<QUrl> &urls, FileDropOperation operation) {
        if (self)
            self->drop(target, urls, operation);
    };
    view.buildContextMenu = [self](const FileItem &item) { return self ? self->buildContextMenu(item) : nullptr; };
    view.buildBackgroundMenu = [self] {
        if (self)
            self->buildBackgroundMenu();
    };
    view.buildPillActions = [self]() -> std::optional<QList<SelectionPillAction>> {
        return self ? self->buildPillActions() : std::nullopt;
    };
    view.iconScale = platform::DefaultsStore::shared().doubleValue(QLatin1String(kIconScaleKey)).value_or(IconSize::kDefaultScale);
    return view;
}

void ListView::scheduleUpdate()
{
    if (std::exchange(m_updateQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_updateQueued)
            updateNow();
    });
}

void ListView::updateNow()
{
    m_updateQueued = false;
    if (m_coordinator)
        m_coordinator->update(tableValue());
}

bool ListView::event(QEvent *event)
{
    if (event->type() == EnvironmentChangeEvent::eventType()) {
        m_miniLayout = EnvironmentValues::miniLayout(this);
        m_treeBeside = EnvironmentValues::treeBeside(this);
        applyEnvironment();
        scheduleUpdate();
    }
    return QWidget::event(event);
}

void ListView::applyEnvironment()
{
    const bool bars = !m_miniLayout && !m_treeBeside;
    if (m_header)
        m_header->setVisible(bars);
    if (m_chips)
        m_chips->setVisible(bars);
}

void ListView::activate(const FileItem &item)
{
    if (m_state)
        m_state->open(item);
}

QMenu *ListView::buildContextMenu(const FileItem &item)
{
    FileViewMenus::showItemMenu(m_state, item);
    return nullptr;
}

void ListView::buildBackgroundMenu()
{
    FileViewMenus::showFolderMenu(m_state);
}

std::optional<QList<SelectionPillAction>> ListView::buildPillActions() const
{
    return FileViewMenus::pillActions(m_state);
}

void ListView::drop(const QUrl &target, const QList<QUrl> &urls, FileDropOperation operation)
{
    startDrop(m_state, urls, target, operation == FileDropOperation::copy);
}

} // namespace wf
