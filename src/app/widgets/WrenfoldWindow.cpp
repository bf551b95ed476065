#include "app/widgets/WrenfoldWindow.h"


#include "app/ActivePaneLocation.h"
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/CommandButton.h"
#include "app/widgets/AppMenuBar.h"
#include "app/widgets/CommandContext.h"
#include "app/widgets/WindowAccessor.h"
#include "app/widgets/WindowHistoryKeys.h"
#include "app/widgets/WindowOpener.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "model/locations/LocationNames.h"
#include "operations/FileClipboard.h"
#include "platform/LaunchTrace.h"
#include "platform/SafeNames.h"
#include "share/ShareLinkService.h"
#include "ui/widgets/OnboardingView.h"
#include "ui/widgets/ThemedRoot.h"
#include "views/widgets/PaneKeyboard.h"
#include "window/widgets/ContentView.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

namespace wf {

WrenfoldWindow::WrenfoldWindow(const std::optional<QUrl> &url, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_appState(forShownWidth(new AppState(url.value_or(AppState::defaultStartURL()), this)))
    , m_activePane(new ActivePaneLocation(m_appState, this))
    , m_content(new ContentView(m_appState, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The views reach the shared clipboard themselves; made with the first window, it follows
    // the desktop's clipboard from then on, so that Paste is ready before any view asks.
    FileClipboard::shared();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ThemedRoot(m_content, true, this));
    setMinimumSize(480, 360);
    // What a window keeps where no screen is known; the tracking view gives it its frame.
    resize(480, 360);
    new WindowAccessor::TrackingView(this, m_appState);
    connect(m_activePane, &ActivePaneLocation::changed, this, &WrenfoldWindow::updateTitle);
    updateTitle();
    addCommandButtons();
    // The menus show the buttons just made, so each chord has one action in the window.
    m_menuBar = new AppMenuBar(m_appState, this);
    layout->setMenuBar(m_menuBar);
    new WindowHistoryKeys(this, m_appState);
    // Until the onboarding is completed it lies over the whole window, menus included.
    OnboardingView::attach(this, [this] { focusActivePane(); });
}

AppState *WrenfoldWindow::forShownWidth(AppState *state)
{
    // The frame is given as the window shows (WindowAccessor::TrackingView), keeping this
    // size; a window laid out for another width until then would make the furniture of
    // another layout (a preview column, the docked sidebar's place) only to change it.
    if (const std::optional<QRect> frame = WindowAccessor::TrackingView::restoredFrame())
        state->updateWindowContentWidth(frame->width());
    return state;
}

void WrenfoldWindow::focusActivePane()
{
    wf::focusActivePane(this, m_appState);
}

WrenfoldWindow::~WrenfoldWindow() = default;

QString WrenfoldWindow::titleFor(const QUrl &url)
{
    if (isHomeTrash(url))
        return homeTrashTitle();
    // A page is named as its tab and its sidebar row name it ("All Favorites", not its folder).
    if (isKnownVirtualPage(url))
        return locationTitle(url);
    const QString path = url.path(QUrl::FullyDecoded);
    if (path == u"/")
        return path;
    // A local folder is named as everywhere else: a GVfs share's by its share, not its folder.
    QString name = url.isLocalFile() ? localizedName(url) : QString();
    if (name.isEmpty())
        name = path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    // A window manager draws a title on one line, or not at all, when it holds a line feed.
    // The desktop sets the application's name after it: the name keeps to its own place.
    return name.isEmpty() ? QStringLiteral("Wrenfold") : platform::isolatedName(onOneLine(name));
}

void WrenfoldWindow::updateTitle()
{
    setWindowTitle(titleFor(m_activePane->url()));
}

void WrenfoldWindow::addCommandButtons()
{
    const QPointer<AppState> state = m_appState;
    const auto perform = [state](CommandID command) { CommandContext(state).perform(command); };
    const auto isEnabled = [state](CommandID command) { return CommandContext(state).isEnabled(command); };
    QList<CommandButton *> buttons;
    for (CommandID command : allCases<CommandID>()) {
        // Those belong to the system-wide hotkeys, which answer in every application.
        if (isGlobal(command))
            continue;
        auto *button = new CommandButton(command, perform, isEnabled, this);
        addAction(button);
        buttons << button;
    }
    // What availability reads besides the state's presence.
    const auto refresh = [buttons] {
        for (CommandButton *button : buttons)
            button->refresh();
    };
    connect(m_appState, &AppState::paneLayoutChanged, this, refresh);
    connect(&ShareLinkService::shared(), &ShareLinkService::regionBlockedChanged, this, refresh);
}

void WrenfoldWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    platform::LaunchTrace::mark("first window shown");
    QTimer::singleShot(0, this, &WrenfoldWindow::captureWindowActions);
}

bool WrenfoldWindow::event(QEvent *event)
{
    // The launch's trace ends with the first window on screen: its first paint, and the turn
    // after it, by which the painted frame has been handed to the window system; the work
    // that waited for it runs after that.
    static bool painted = false;
    if (event->type() == QEvent::Paint && !std::exchange(painted, true)) {
        platform::LaunchTrace::mark("first window painting");
        QTimer::singleShot(0, [] {
            platform::LaunchTrace::mark("first window painted");
            AppDelegate::shared().firstWindowPainted();
        });
    }
    return QWidget::event(event);
}

void WrenfoldWindow::keyPressEvent(QKeyEvent *event)
{
    // F10 opens the menu bar, as in the desktop's other applications, when nothing of the
    // window took the key.
    if (event->key() == Qt::Key_F10 && !(event->modifiers() & ~Qt::KeypadModifier) && m_menuBar->isVisible()) {
        const QList<QAction *> menus = m_menuBar->actions();
        const auto first = std::find_if(menus.begin(), menus.end(), [](const QAction *menu) { return menu->isVisible() && menu->isEnabled(); });
        if (first != menus.end()) {
            m_menuBar->setActiveAction(*first);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void WrenfoldWindow::captureWindowActions()
{
    WindowOpenerBridge &bridge = WindowOpenerBridge::shared();
    bridge.setOpenWindow([](std::optional<QUrl> folder) -> QWindow * {
        WrenfoldWindow *window = WindowOpener::openBrowser(folder);
        return window ? window->windowHandle() : nullptr;
    });
    bridge.setOpenSettings([] { WindowOpener::openSettings(); });
    if (const std::optional<QUrl> folder = bridge.takePendingOpenFolder()) {
        if (BrowserState *tab = m_appState->activeTab())
            tab->navigate(*folder, true, false);
    }
    AppDelegate::shared().browserWindowShown();
    // The keyboard starts in the pane, not at the first stop of the focus chain (the
    // sidebar), also on a page that claims nothing; the onboarding hands it over itself.
    QWidget *focused = focusWidget();
    if (!findChild<OnboardingView *>()
        && (isFreeResponder(focused, this) || focused->property(kHoldsKeyboardProperty).toBool()))
        focusActivePane();
}

void WrenfoldWindow::handleOpenURL(const QUrl &url)
{
    AppDelegate::shared().handleWindowOpenURL(m_appState, url);
}

AppState *WrenfoldWindow::appStateOf(const QWidget *widget)
{
    // A dialog's parent chain leads to the window it belongs to.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *window = qobject_cast<const WrenfoldWindow *>(w))
            return window->appState();
    }
    return nullptr;
}

AppState *activeAppState()
{
    return WrenfoldWindow::appStateOf(QApplication::activeWindow());
}

} // namespace wf
