/*
 * Keeps the Drawer's settings and its search, tree, pin and open state, and announces changes by
 * signals. The constructor reads the settings from the defaults store; after that, setters of
 * stored settings such as setEdge() write the value on every call, emit only when it differs, and
 * call updateRail() where the edge button depends on it. start() ties the service to the
 * application: screen changes arrive as queued calls, and an event filter keeps track of the
 * popups that are showing.
 */
#include "drawer/DrawerService.h"

#include "drawer/DrawerTree.h"
#include "drawer/DrawerWindows.h"
#include "model/ChangedField.h"
#include "model/DirectoryWatcher.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UserFolders.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace wf {

namespace {

/// Counts the shared Drawers a test dropped.
quint64 &sharedGenerationSlot()
{
    static quint64 generation = 0;
    return generation;
}

/// The shared Drawer. It lives as long as the process and is never destroyed at exit, after
/// the application object it watches is gone; only a test drops it.
DrawerService *&sharedSlot()
{
    static DrawerService *service = nullptr;
    return service;
}

/// A stored number: a double or an int; anything else reads as none.
std::optional<double> storedNumber(const platform::DefaultsStore &store, const QString &key)
{
    // A whole number may be stored as an integer, so that is tried second: 360 then reads as
    // 360.0.
    if (const std::optional<double> value = store.doubleValue(key))
        return value;
    if (const std::optional<qint64> value = store.intValue(key))
        return double(*value);
    return std::nullopt;
}

} // namespace

QString DrawerService::title(Edge edge)
{
    switch (edge) {
    case Edge::right:
        return QCoreApplication::translate("DrawerService", "Right Edge", "Shelf position menu item");
    case Edge::left:
        return QCoreApplication::translate("DrawerService", "Left Edge", "Drawer: rail position menu item");
    }
    // Reached only by a value outside the enum. Without a default case the compiler can warn when
    // an edge is added and not handled above.
    return {};
}

QString DrawerService::title(ButtonStyle style)
{
    switch (style) {
    case ButtonStyle::normal:
        return QCoreApplication::translate("DrawerService", "Normal", "Drawer: the round button at the screen edge");
    case ButtonStyle::slim:
        return QCoreApplication::translate("DrawerService", "Slim", "Drawer: the thin tab at the screen edge");
    }
    return {};
}

// A null `screens` or `clock` is replaced by the system's own, so the members can be used without
// a check.
DrawerService::DrawerService(platform::DefaultsStore &defaults, std::shared_ptr<DrawerScreens> screens,
                             std::shared_ptr<platform::TimeSource> clock, QObject *parent)
    : QObject(parent)
    , treePlaces([] { return DrawerTree::defaultPlaces(); })
    , m_defaults(&defaults)
    , m_screens(screens ? std::move(screens) : DrawerScreens::system())
    , m_clock(clock ? std::move(clock) : platform::TimeSource::system())
{
    readSettings();
    // Set after readSettings(): until then setButtonPosition() neither writes to the store nor
    // calls updateRail(), so reading a position does not store it again.
    m_initialized = true;
}

DrawerService::~DrawerService()
{
    // Only start() installs the filter, and the application object may already be gone when the
    // service ends.
    if (m_started && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

DrawerService &DrawerService::shared()
{
    // A reference to the static pointer, so the assignment below fills the slot itself. The slot
    // stays null until the constructor returns; calling shared() from inside it would start a
    // second Drawer.
    DrawerService *&slot = sharedSlot();
    if (!slot)
        slot = new DrawerService(platform::DefaultsStore::shared());
    return *slot;
}

void DrawerService::resetSharedForTesting()
{
    // The windows are told while the Drawer they use still exists; it is deleted only afterwards.
    if (DrawerService *ending = sharedSlot()) {
        if (DrawerWindows *drawn = ending->windows())
            drawn->sharedDrawerEnding();
    }
    // The slot is emptied before the delete runs, so isShared() is already false inside the
    // destructor.
    delete std::exchange(sharedSlot(), nullptr);
    ++sharedGenerationSlot();
    // They drive the Drawer dropped: its panel and button would act on it.
    installWindows(nullptr);
}

quint64 DrawerService::sharedGeneration()
{
    return sharedGenerationSlot();
}

bool DrawerService::isShared() const
{
    return sharedSlot() == this;
}

platform::DefaultsStore &DrawerService::defaults() const
{
    return m_defaults ? *m_defaults : platform::DefaultsStore::shared();
}

// ---- Reading the settings -------------------------------------------------------------------

DrawerService::Edge DrawerService::edgeFromStored(const std::optional<QString> &stored)
{
    // Only the exact text "left" gives the left edge; no value or any other text gives the right
    // one.
    return stored && *stored == u"left" ? Edge::left : Edge::right;
}

DrawerService::ButtonStyle DrawerService::buttonStyleFromStored(const std::optional<QString> &stored)
{
    return stored && *stored == u"slim" ? ButtonStyle::slim : ButtonStyle::normal;
}

double DrawerService::widthFromStored(std::optional<double> stored)
{
    // Finiteness is tested first because clamping lets NaN through. A stored 1000 becomes 560 and
    // 100 becomes 300, while NaN, infinity or no value gives the default 360.
    return stored && std::isfinite(*stored) ? std::clamp(*stored, 300.0, 560.0) : 360.0;
}

std::optional<double> DrawerService::maxHeightFromStored(std::optional<double> stored)
{
    if (!stored)
        return std::nullopt;
    // No value means no limit, so a stored number that is not finite becomes the lowest limit,
    // 220, and does not read as none.
    return std::isfinite(*stored) ? std::clamp(*stored, 220.0, 10000.0) : 220.0;
}

double DrawerService::buttonSizeFromStored(std::optional<double> stored)
{
    return stored && std::isfinite(*stored) ? std::clamp(*stored, 28.0, 64.0) : 36.0;
}

std::optional<double> DrawerService::buttonPositionFromStored(std::optional<double> stored)
{
    // Without a position drawerPlacement::buttonFrame() centres the button, so an unusable number
    // leads there too; a finite one out of range goes to the nearer end, 1.4 to 1.
    if (!stored || !std::isfinite(*stored))
        return std::nullopt;
    return std::clamp(*stored, 0.0, 1.0);
}

// Assigns the members directly, without signals or writes to the store; the button position is the
// exception. Must run while m_initialized is false.
void DrawerService::readSettings()
{
    const platform::DefaultsStore &store = defaults();
    m_edge = edgeFromStored(store.stringValue(QLatin1StringView(kEdgeKey)));
    if (const std::optional<QString> path = store.stringValue(QLatin1StringView(kFolderKey)))
        m_folder = platform::fileUrl(*path);
    else
        m_folder = platform::downloadsFolderURL();
    m_showsRail = store.boolValue(QLatin1StringView(kShowsRailKey)).value_or(false);
    m_width = widthFromStored(storedNumber(store, QLatin1StringView(kWidthKey)));
    m_maxHeight = maxHeightFromStored(storedNumber(store, QLatin1StringView(kHeightKey)));
    m_buttonSize = buttonSizeFromStored(storedNumber(store, QLatin1StringView(kButtonSizeKey)));
    m_buttonStyle = buttonStyleFromStored(store.stringValue(QLatin1StringView(kButtonStyleKey)));
    // Through its setter, as every later change: before initialized it stores nothing.
    setButtonPosition(buttonPositionFromStored(storedNumber(store, QLatin1StringView(kButtonPositionKey))));
}

// ---- Assignments ------------------------------------------------------------------------------

void DrawerService::setQuery(const QString &query)
{
    // An unchanged text stops here and does not start the search again.
    if (!assignChanged(m_query, query))
        return;
    Q_EMIT queryChanged();
    runSearch();
}

void DrawerService::setIsSearching(bool searching)
{
    if (assignChanged(m_isSearching, searching))
        Q_EMIT isSearchingChanged();
    // Runs on every false, even when the search was already off. The text is cleared through
    // setQuery(), so its signal and runSearch() follow; listeners to isSearchingChanged() still
    // see the old text.
    if (!searching)
        setQuery(QString());
}

void DrawerService::setShowsTree(bool shows)
{
    if (!assignChanged(m_showsTree, shows))
        return;
    // The tree is built or dropped before the signal, so a listener does not act on the flag ahead
    // of that work.
    if (shows)
        buildTree();
    else
        dropTree();
    Q_EMIT showsTreeChanged();
}

void DrawerService::setTreeHighlighted(const std::optional<QUrl> &url)
{
    if (assignChanged(m_treeHighlighted, url))
        Q_EMIT treeHighlightedChanged();
}

void DrawerService::setHighlighted(const std::optional<QUrl> &url)
{
    if (assignChanged(m_highlighted, url))
        Q_EMIT highlightedChanged();
}

void DrawerService::setIsPinned(bool pinned)
{
    // Read before assignChanged() overwrites the member; unpin() is meant only for the step from
    // pinned to not pinned, and runs after the signal.
    const bool wasPinned = m_isPinned;
    if (!assignChanged(m_isPinned, pinned))
        return;
    Q_EMIT isPinnedChanged();
    if (wasPinned && !pinned)
        unpin();
}

void DrawerService::setPinnedTop(const std::optional<double> &top)
{
    if (assignChanged(m_pinnedTop, top))
        Q_EMIT pinnedTopChanged();
}

void DrawerService::setButtonStyle(ButtonStyle style)
{
    // The order here is shared by the stored settings: assign, write, then emit, so a listener
    // that reads the store finds the new value. updateRail() runs even when the style is the same.
    const bool changed = assignChanged(m_buttonStyle, style);
    defaults().setString(QLatin1StringView(kButtonStyleKey), rawValue(style));
    if (changed)
        Q_EMIT buttonStyleChanged();
    updateRail();
}

void DrawerService::setButtonPosition(const std::optional<double> &position)
{
    const bool changed = assignChanged(m_buttonPosition, position);
    // No position removes the key, so the next start reads none again and the button goes back to
    // the middle.
    if (m_initialized) {
        if (position)
            defaults().setDouble(QLatin1StringView(kButtonPositionKey), *position);
        else
            defaults().remove(QLatin1StringView(kButtonPositionKey));
    }
    if (changed)
        Q_EMIT buttonPositionChanged();
    if (m_initialized)
        updateRail();
}

void DrawerService::setEdge(Edge edge)
{
    const bool changed = assignChanged(m_edge, edge);
    defaults().setString(QLatin1StringView(kEdgeKey), rawValue(edge));
    if (changed)
        Q_EMIT edgeChanged();
    updateRail();
}

void DrawerService::setShowsRail(bool shows)
{
    const bool changed = assignChanged(m_showsRail, shows);
    defaults().setBool(QLatin1StringView(kShowsRailKey), shows);
    if (changed)
        Q_EMIT showsRailChanged(shows);
    updateRail();
}

// Takes the width as given. The range 300…560 is applied by widthFromStored() on reading and by
// DrawerLayout::draggedWidth() during a drag, so a caller passes a width already in range.
void DrawerService::setWidth(double width)
{
    const bool changed = assignChanged(m_width, width);
    defaults().setDouble(QLatin1StringView(kWidthKey), width);
    if (changed)
        Q_EMIT widthChanged();
}

void DrawerService::setMaxHeight(const std::optional<double> &height)
{
    // No height means no limit and is stored as a missing key, which maxHeightFromStored() reads
    // back as none.
    const bool changed = assignChanged(m_maxHeight, height);
    if (height)
        defaults().setDouble(QLatin1StringView(kHeightKey), *height);
    else
        defaults().remove(QLatin1StringView(kHeightKey));
    if (changed)
        Q_EMIT maxHeightChanged();
}

void DrawerService::setButtonSize(double size)
{
    const bool changed = assignChanged(m_buttonSize, size);
    defaults().setDouble(QLatin1StringView(kButtonSizeKey), size);
    if (changed)
        Q_EMIT buttonSizeChanged();
    updateRail();
}

void DrawerService::setIsOpen(bool open)
{
    if (assignChanged(m_isOpen, open))
        Q_EMIT isOpenChanged(open);
    // Called on every assignment, changed or not, and after the signal's listeners have run.
    updatePointerPoll();
}

// ---- Entry points ---------------------------------------------------------------------------

void DrawerService::toggleButton()
{
    // The screen is chosen only when the button is about to appear: the one with the focused
    // window, or the pointer's when no window has focus or its screen is not in the list. It is
    // set before setShowsRail(), whose updateRail() call then comes with the new screen in place.
    if (!m_showsRail) {
        std::optional<DrawerScreen> screen;
        if (const std::optional<QString> focus = m_screens->focusWindowScreen()) {
            const QList<DrawerScreen> screens = m_screens->screens();
            const auto found = std::find_if(screens.cbegin(), screens.cend(),
                                            [&](const DrawerScreen &each) { return each.name == *focus; });
            if (found != screens.cend())
                screen = *found;
        }
        m_currentRailScreen = screen ? screen : screenUnderPointer();
    }
    setShowsRail(!m_showsRail);
}

std::optional<DrawerScreen> DrawerService::screenUnderPointer() const
{
    const QList<DrawerScreen> screens = m_screens->screens();
    const QPoint pointer = m_screens->pointer();
    for (const DrawerScreen &screen : screens) {
        // Tests the whole screen, not its visible frame, so a pointer over a panel or dock still
        // counts. A pointer on no screen falls back to the first, the primary one.
        if (screen.frame.contains(pointer))
            return screen;
    }
    if (screens.isEmpty())
        return std::nullopt;
    return screens.first();
}

void DrawerService::start()
{
    // A second start would connect the screen signals again and handle each change twice.
    if (m_started)
        return;
    m_started = true;
    updateRail();
    // A filter on the application object sees the events of all objects in its thread, so popups
    // are noticed whoever opens them.
    if (QCoreApplication *core = QCoreApplication::instance())
        core->installEventFilter(this);
    // Null under a plain QCoreApplication, which has no screens to follow.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (app) {
        // A screen added later needs its own geometry connections; the loop below covers only
        // those present now.
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
            watchScreen(screen);
            queueScreensChanged();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &DrawerService::queueScreensChanged);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &DrawerService::queueScreensChanged);
        for (QScreen *screen : QGuiApplication::screens())
            watchScreen(screen);
    }
    updatePointerPoll();
}

void DrawerService::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &DrawerService::queueScreensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &DrawerService::queueScreensChanged);
}

void DrawerService::queueScreensChanged()
{
    // Queued, so the screens are read from the event loop after Qt's own change has returned, not
    // in the middle of it. Every signal queues a call of its own, so one change may run
    // screensChanged() several times.
    QMetaObject::invokeMethod(this, &DrawerService::screensChanged, Qt::QueuedConnection);
}

bool DrawerService::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Widgets get show and hide events too, so isWindowType() has to be tested before the static
    // cast to QWindow.
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWindowType()) {
        auto *window = static_cast<QWindow *>(watched);
        if (window->type() == Qt::Popup) {
            if (type == QEvent::Show)
                notePopupShown(window);
            else
                notePopupGone(window);
        }
    }
    // The event is only watched and still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

void DrawerService::notePopupShown(QWindow *popup)
{
    // A second show without a hide between keeps the one entry and its one connection.
    if (m_openPopups.contains(popup))
        return;
    // Taken before the insert below. A submenu opened from a showing menu is not the first, so
    // hideHint() is not called again for it.
    const bool first = m_openPopups.isEmpty();
    // A popup destroyed while it shows sends no hide event.
    m_openPopups.insert(popup, connect(popup, &QObject::destroyed, this, [this, popup] { notePopupGone(popup); }));
    if (first)
        hideHint();
}

void DrawerService::notePopupGone(QWindow *popup)
{
    // The popup serves only as a key here: when the call comes from its destroyed signal, the
    // window is already being torn down and must not be used. One not in the table, such as after
    // an earlier hide, is ignored.
    const auto found = m_openPopups.constFind(popup);
    if (found == m_openPopups.cend())
        return;
    // Without this, a popup shown and hidden many times would gather one more destroyed connection
    // each time.
    disconnect(*found);
    m_openPopups.erase(found);
}

} // namespace wf
