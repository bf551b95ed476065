#include "browser/widgets/BrowserView.h"

#include "activity/widgets/ActivityView.h"
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/widgets/EmptyStateKeyCatcher.h"
#include "browser/widgets/ErrorView.h"
#include "browser/widgets/HeaderedPaneState.h"
#include "browser/widgets/MailAttachmentsEmptyState.h"
#include "browser/widgets/NoSearchResultsView.h"
#include "browser/widgets/PaneStateStyle.h"
#include "browser/widgets/SearchLoadMoreBar.h"
#include "browser/widgets/TagEmptyStateView.h"
#include "browser/widgets/TrashNoteBar.h"
#include "browser/widgets/VirtualEmptyStateView.h"
#include "model/MobileDeviceService.h"
#include "devices/widgets/DeviceDisconnectedCard.h"
#include "devices/widgets/DeviceLockedView.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/widgets/FreeUpSpaceView.h"
#include "network/widgets/NetworkBrowseView.h"
#include "operations/FileClipboard.h"
#include "model/locations/RemoteUrl.h"
#include "platform/GuardedContinuation.h"
#include "remote/ServerPasswordStore.h"
#include "model/locations/ServerStore.h"
#include "share/widgets/SharedLinksView.h"
#include "model/TagsService.h"
#include "sidebar/widgets/StartPageView.h"
#include "ui/FullDiskAccessState.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlAccessibility.h"
#include "views/widgets/EmptyStateView.h"
#include "views/widgets/GalleryView.h"
#include "views/widgets/FileViewMenus.h"
#include "views/widgets/GridView.h"
#include "views/widgets/ColumnsView.h"
#include "views/widgets/ListView.h"
#include "views/widgets/PaneFileView.h"
#include "views/widgets/PaneKeyboard.h"
#include "window/BrowserHeaderTexts.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr double kDisconnectedListingOpacity = 0.35;
// A page may build what takes the keyboard a little after it shows (the Activity page once
// the history is read): the claim waits that long for it.
constexpr int kPageClaimAttempts = 100;
constexpr int kPageClaimRetryMs = 50;

/// The file view of a phone that went away: its last listing, dimmed and out of reach of the
/// mouse, under the card.
QWidget *dimmed(QWidget *view)
{
    auto *effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(kDisconnectedListingOpacity);
    view->setGraphicsEffect(effect);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

} // namespace

BrowserView::BrowserView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("browserView"));
    // Laid under everything else, filling the view; shown only under error and empty states.
    m_keyCatcher = new EmptyStateKeyCatcher(this);
    // It holds the keyboard while a page or an empty state shows: a screen reader reads it
    // as the page it stands for, named as the pane's header names it.
    setAccessibleRole(m_keyCatcher, QAccessible::Pane);
    m_keyCatcher->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_trashNote = new TrashNoteBar(this);
    m_trashNote->hide();
    column->addWidget(m_trashNote);

    connect(&MobileDeviceService::shared(), &MobileDeviceService::devicesChanged, this, &BrowserView::scheduleRefresh);
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        keepFocusHiddenAway(old, now);
        followFocus(now);
    });
    connect(&ThemeService::shared(), &ThemeService::colorsChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeService::shared(), &ThemeService::colorSchemeChanged, this, qOverload<>(&QWidget::update));
    observe(state);
    refresh();
}

BrowserView::~BrowserView()
{
    // The children go after this view's members: the focus they pass on while they are deleted
    // must not reach followFocus(), whose watched widget is gone by then.
    disconnect(m_focusConnection);
    if (m_watchedFocus)
        m_watchedFocus->removeEventFilter(this);
}

void BrowserView::setState(BrowserState *state)
{
    if (state == m_state)
        return;
    observe(state);
    // Every content widget holds its pane: a new pane gets new ones.
    m_hasShown = false;
    refresh();
    if (isVisible())
        startFirstLoad();
}

void BrowserView::observe(BrowserState *state)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_observations))
        disconnect(connection);
    m_observations.clear();
    m_state = state;
    m_keyCatcher->setState(state);
    if (!state)
        return;
    // The fields the choice reads, the displayed listing's among them.
    for (auto signal : {&BrowserState::currentURLChanged, &BrowserState::itemsChanged, &BrowserState::isLoadingChanged,
                        &BrowserState::loadErrorChanged, &BrowserState::viewModeChanged, &BrowserState::searchQueryChanged,
                        &BrowserState::isSearchingChanged, &BrowserState::isLargeFilesChanged,
                        &BrowserState::searchHasMoreChanged, &BrowserState::itemsRevisionChanged,
                        &BrowserState::kindFilterChanged, &BrowserState::mailFilterChanged,
                        &BrowserState::awaitsSearchAnswerChanged})
        m_observations.append(connect(state, signal, this, &BrowserView::scheduleRefresh));
    m_observations.append(connect(state, &QObject::destroyed, this, &BrowserView::scheduleRefresh));
}

void BrowserView::scheduleRefresh()
{
    // Signals arrive in the middle of a sequence of writes: choose once they are done.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &BrowserView::refresh, Qt::QueuedConnection);
}

void BrowserView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startFirstLoad();
}

void BrowserView::startFirstLoad()
{
    if (!m_state || m_firstLoadFor == m_state->id())
        return;
    m_firstLoadFor = m_state->id();
    m_state->loadIfNeeded();
}

BrowserView::Shown BrowserView::shownFor(const PaneContentChoice &choice)
{
    Shown shown;
    shown.content = choice.content;
    switch (choice.content) {
    case PaneContent::deviceDisconnected:
        shown.viewMode = m_state->viewMode();
        shown.detail = choice.device->id + (m_state->filteredItems().isEmpty() ? QString() : QStringLiteral("/listed"));
        break;
    case PaneContent::deviceLocked:
        shown.detail = choice.device->id;
        break;
    case PaneContent::listing:
        shown.viewMode = m_state->viewMode();
        break;
    case PaneContent::loadError:
        shown.detail = offersConnect(m_state->currentURL()) ? QStringLiteral("connect") : QString();
        break;
    case PaneContent::tagEmpty:
        shown.detail = TagsService::tagName(m_state->currentURL()).value_or(QString());
        break;
    case PaneContent::trashEmpty:
        // Probed again every time the choice is made; the answer is never kept.
        shown.detail = FullDiskAccessState::canOpenAny(FullDiskAccessState::probePaths()) ? QStringLiteral("trash")
                                                                                         : QStringLiteral("permission");
        break;
    default:
        break;
    }
    return shown;
}

void BrowserView::refresh()
{
    m_refreshPending = false;
    if (!m_state) {
        if (m_content) {
            m_content->hide();
            m_content->deleteLater();
            m_content = nullptr;
        }
        m_hasShown = false;
        m_loadMoreBar = nullptr;
        m_keyCatcher->hide();
        m_trashNote->hide();
        return;
    }
    const PaneContentChoice choice = PaneContentChoice::choose(*m_state);
    const Shown shown = shownFor(choice);
    if (!m_hasShown || shown != m_shown) {
        m_hasShown = true;
        m_shown = shown;
        keepFocusFrom(m_content);
        if (m_content) {
            // The old content may be what asked for the change (a button of it): it goes later.
            m_content->hide();
            m_content->deleteLater();
        }
        m_loadMoreBar = nullptr;
        m_content = makeContent(choice);
        static_cast<QVBoxLayout *>(layout())->addWidget(m_content, 1);
        m_content->show();
        // A file view claims the keyboard for its listing itself; a page or an empty state
        // is given it here.
        if (choice.content != PaneContent::listing && choice.content != PaneContent::loading)
            claimKeyboardForContent(kPageClaimAttempts);
    } else if (auto *error = qobject_cast<ErrorView *>(m_content)) {
        error->setMessage(m_state->loadError().value_or(QString()));
    }
    if (m_loadMoreBar)
        m_loadMoreBar->setVisible(m_state->isSearching() && m_state->searchHasMore());
    m_trashNote->setVisible(PaneContentChoice::isTrash(m_state->currentURL()));
    const bool catchesKeys = PaneContentChoice::catchesKeys(*m_state);
    if (catchesKeys)
        m_keyCatcher->setAccessibleName(BrowserHeaderTexts::title(*m_state));
    if (!catchesKeys)
        keepFocusFrom(m_keyCatcher); // it has the keyboard while a page shows
    m_keyCatcher->setVisible(catchesKeys);
    m_keyCatcher->lower();
}

QWidget *BrowserView::keyboardTarget()
{
    if (m_content) {
        for (QWidget *widget : m_content->findChildren<QWidget *>()) {
            const auto *view = dynamic_cast<PaneFileView *>(widget);
            if (view && view->takesPaneKeyboard() && widget->isVisibleTo(this) && widget->isEnabled())
                return widget;
        }
    }
    if (m_keyCatcher->isVisibleTo(this))
        return m_keyCatcher;
    if (m_content) {
        for (QWidget *widget = m_content->nextInFocusChain(); widget != m_content; widget = widget->nextInFocusChain()) {
            if (m_content->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
                && widget->isVisibleTo(this) && widget->isEnabled())
                return widget;
        }
    }
    return this;
}

void BrowserView::keepFocusHiddenAway(QWidget *old, QWidget *now)
{
    // A part of the content hidden while it has the keyboard passes it to the next widget of
    // the chain, maybe another pane's list; one deleted with it (a page rebuilding its header
    // once its list has loaded) leaves the window with none: the content keeps it, and hands
    // it to what it shows now. A window that is left keeps its focus widget as it is.
    if (!old || !m_content || !m_content->isAncestorOf(old) || (now && (now == this || isAncestorOf(now))))
        return;
    const bool dropped = !now && window()->isActiveWindow();
    if (!isVisible() || (old->isVisible() && !dropped) || (now && now->window() != window()))
        return;
    setFocus(Qt::OtherFocusReason);
    claimKeyboardForContent(kPageClaimAttempts);
}

void BrowserView::claimKeyboardForContent(int attempts)
{
    const QPointer<QWidget> content(m_content);
    QTimer::singleShot(attempts == kPageClaimAttempts ? 0 : kPageClaimRetryMs, this, [this, content, attempts] {
        if (!content || content != m_content || !m_state || !isVisible())
            return;
        if (auto *app = qobject_cast<AppState *>(m_state->host()); app && app->activeBrowser() != m_state)
            return;
        // Only a keyboard nobody is using: the one this view kept from the content it replaced,
        // or none; never a field, the sidebar's walk or another pane's list.
        QWidget *current = window()->focusWidget();
        if (current != this && !isFreeResponder(current, window()))
            return;
        QWidget *target = keyboardTarget();
        if (target != this)
            target->setFocus(Qt::OtherFocusReason);
        else if (attempts > 1)
            claimKeyboardForContent(attempts - 1);
    });
}

void BrowserView::keyPressEvent(QKeyEvent *event)
{
    // What the content left: a page or an empty state reads the keys the file views read, so
    // that going back and up works wherever the pane stands.
    event->ignore();
    if (!m_state)
        return;
    if (handleNavigationKey(*event, *m_state)) {
        event->accept();
        return;
    }
    const std::optional<KeyboardShortcutBinding> binding = KeyboardShortcutBinding::fromEvent(*event);
    if (!binding)
        return;
    // Return, Space, Escape and the arrows belong to what the page shows, even when it left them.
    using Special = KeyboardShortcutBinding::SpecialKey;
    const std::optional<Special> special = binding->specialKey();
    const bool pageKey = special
        && (*special == Special::returnKey || *special == Special::tab || *special == Special::space
            || *special == Special::escape || *special == Special::up || *special == Special::down
            || *special == Special::left || *special == Special::right)
        && !(binding->modifiers & (KeyboardShortcutBinding::alt | KeyboardShortcutBinding::meta));
    if (pageKey)
        return;
    if (handleShortcutKey(*binding, *m_state) || handlePlainKey(*binding, *m_state)
        || handleHabitKey(event->keyCombination(), *m_state))
        event->accept();
}

void BrowserView::followFocus(QWidget *now)
{
    if (m_watchedFocus)
        m_watchedFocus->removeEventFilter(this);
    m_watchedFocus = nullptr;
    // A file view reads these keys itself, a field needs Backspace, and the view itself has
    // them in keyPressEvent.
    if (!now || now == this || !isAncestorOf(now) || dynamic_cast<PaneFileView *>(now) || EmptyStateKeyCatcher::takesText(now))
        return;
    m_watchedFocus = now;
    now->installEventFilter(this);
}

bool BrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // Going back and up comes before whatever has the keyboard in a page: a scroll area or a
    // list would take Alt+Left as a plain arrow.
    if (watched == m_watchedFocus && event->type() == QEvent::KeyPress && m_state
        && handleNavigationKey(*static_cast<QKeyEvent *>(event), *m_state))
        return true;
    return QWidget::eventFilter(watched, event);
}

void BrowserView::keepFocusFrom(QWidget *leaving)
{
    // Hidden with the focus, a widget passes it on to the next widget of the chain, another
    // pane's list, where the next paste would land: the view keeps it until the new content
    // claims it.
    QWidget *focused = QApplication::focusWidget();
    if (leaving && focused && (focused == leaving || leaving->isAncestorOf(focused)))
        setFocus(Qt::OtherFocusReason);
}

QWidget *BrowserView::makeContent(const PaneContentChoice &choice)
{
    BrowserState *state = m_state;
    const QPointer<BrowserState> pane(state);
    switch (choice.content) {
    case PaneContent::startPage:
        return new StartPageView(state, this);
    case PaneContent::sharedLinks:
        return new SharedLinksView(state, this);
    case PaneContent::freeUpSpace:
        return new FreeUpSpaceView(state, this);
    case PaneContent::activity:
        return new ActivityView(state, this);
    case PaneContent::network:
        return new NetworkBrowseView(state, this);
    case PaneContent::deviceDisconnected: {
        auto *stack = new QWidget(this);
        stack->setObjectName(QStringLiteral("disconnectedDevice"));
        auto *layers = new QStackedLayout(stack);
        layers->setStackingMode(QStackedLayout::StackAll);
        if (!state->filteredItems().isEmpty())
            layers->addWidget(dimmed(makeFileView(stack)));
        auto *card = new DeviceDisconnectedCard(*choice.device, stack);
        layers->addWidget(card);
        layers->setCurrentWidget(card);
        return stack;
    }
    case PaneContent::deviceLocked:
        return new DeviceLockedView(*choice.device, this);
    case PaneContent::loading:
        // The first listing is under way: the header names the folder over the bare background,
        // and the address bar's loading line shows the load.
        return HeaderedPaneState::loading(state, this);
    case PaneContent::loadError: {
        std::function<void()> connect;
        if (offersConnect(state->currentURL()))
            connect = [this] { connectToServer(); };
        return new ErrorView(state->loadError().value_or(QString()), std::move(connect), [pane] {
            if (pane)
                pane->reload();
        }, this);
    }
    case PaneContent::listing: {
        auto *stack = new QWidget(this);
        stack->setObjectName(QStringLiteral("listing"));
        auto *column = new QVBoxLayout(stack);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(makeFileView(stack), 1);
        m_loadMoreBar = new SearchLoadMoreBar(state, stack);
        column->addWidget(m_loadMoreBar);
        return stack;
    }
    case PaneContent::noResultsForQuery:
    case PaneContent::noResultsWhileSearching:
        return new NoSearchResultsView(state, this);
    case PaneContent::tagEmpty:
        return new TagEmptyStateView(TagsService::Tag(TagsService::tagName(state->currentURL()).value_or(QString())), this);
    case PaneContent::mailAttachmentsEmpty:
        return new MailAttachmentsEmptyState(state, this);
    case PaneContent::allTagsEmpty:
        return new VirtualEmptyStateView(VirtualEmptyStateView::allTags(), this);
    case PaneContent::recentsEmpty:
        return new VirtualEmptyStateView(VirtualEmptyStateView::recents(), this);
    case PaneContent::favoritesEmpty:
        return new VirtualEmptyStateView(VirtualEmptyStateView::favorites(), this);
    case PaneContent::trashEmpty: {
        if (m_shown.detail == QLatin1StringView("permission"))
            return new VirtualEmptyStateView(VirtualEmptyStateView::trashPermission(), this);
        return new VirtualEmptyStateView(VirtualEmptyStateView::trash([pane] {
            if (pane)
                pane->navigate(DiskSpaceService::pageURL(), true, false);
        }), this);
    }
    case PaneContent::folderEmpty: {
        auto *empty = new EmptyStateView(state->currentURL(), [pane] {
            if (pane)
                pane->newFolder();
        }, state, &FileClipboard::shared(), [this] { showFolderMenu(); });
        // The empty folder is still named, as its listing would be.
        auto *headered = new HeaderedPaneState(state, empty, this);
        headered->setObjectName(QStringLiteral("emptyFolder"));
        return headered;
    }
    }
    Q_UNREACHABLE();
}

QWidget *BrowserView::makeFileView(QWidget *parent)
{
    switch (m_state->viewMode()) {
    case ViewMode::grid:
        return new GridView(m_state, parent);
    case ViewMode::gallery:
        return new GalleryView(m_state, parent);
    case ViewMode::columns:
        return new ColumnsView(m_state, parent);
    case ViewMode::list:
        break;
    }
    return new ListView(m_state, parent);
}

void BrowserView::showFolderMenu()
{
    FileViewMenus::showFolderMenu(m_state);
}

bool BrowserView::offersConnect(const QUrl &url)
{
    return isInAppRemote(url) && RemoteConnection::fromURLString(url.toString(QUrl::FullyEncoded)).has_value();
}

QFuture<std::optional<ServerConnectRequest>> BrowserView::connectRequest(const QUrl &url)
{
    if (!isInAppRemote(url))
        return QtFuture::makeReadyFuture(std::optional<ServerConnectRequest>());
    const std::optional<RemoteConnection::Parsed> parsed = RemoteConnection::fromURLString(url.toString(QUrl::FullyEncoded));
    if (!parsed)
        return QtFuture::makeReadyFuture(std::optional<ServerConnectRequest>());
    ServerConnectRequest request;
    request.id = QUuid::createUuid();
    request.connection = parsed->connection;
    request.mode = ServerSheetMode::connect;
    const QString key = parsed->connection.sessionKey();
    for (const RemoteConnection &saved : ServerStore::shared().connections()) {
        if (saved.sessionKey() == key) {
            request.connection = saved;
            request.mode = ServerSheetMode::reconnect;
            break;
        }
    }
    // Only a saved password: one written into the location is never used. Filled in on the
    // secret store's thread; the caller comes back through a watcher.
    return ServerPasswordStore::shared()
        .password(request.connection.id())
        .then([request](const std::optional<QString> &password) mutable {
            request.password = password.value_or(QString());
            return std::optional<ServerConnectRequest>(std::move(request));
        });
}

void BrowserView::connectToServer()
{
    if (!m_state)
        return;
    // The keyring may take a while (an unlock prompt): the view or its pane may be gone by then.
    QFuture<std::optional<ServerConnectRequest>> request = connectRequest(m_state->currentURL());
    platform::whenFinished(request, this, [this](const std::optional<ServerConnectRequest> &made) {
        auto *app = m_state ? qobject_cast<AppState *>(m_state->host()) : nullptr;
        if (app && made)
            app->setPendingServerConnect(made);
    });
}

QColor BrowserView::backgroundColor() const
{
    QColor color = paneState::veiled(this, ThemeService::contentColor());
    if (!ThemeService::shared().colors())
        color.setAlphaF(color.alphaF() * 0.5f);
    return color;
}

bool BrowserView::event(QEvent *event)
{
    if (event->type() == EnvironmentChangeEvent::eventType())
        update();
    return QWidget::event(event);
}

void BrowserView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

void BrowserView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_keyCatcher->setGeometry(rect());
}

} // namespace wf
