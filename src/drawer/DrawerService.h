#pragma once

#include "drawer/DrawerLists.h"
#include "drawer/DrawerScreens.h"
#include "model/FileItem.h"
#include "model/RawValue.h"
#include "platform/CancelToken.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QWindow;

namespace wf {

namespace platform {
class DefaultsStore;
class TimeSource;
class Timer;
class UndoManager;
} // namespace platform

class DirectoryWatcher;
class DrawerTree;
class DrawerWindows;
struct FileIndex;

/// The keys the Drawer's panel hands to its service: the arrows, Return (or Enter) and Space.
enum class DrawerKey { up, down, left, right, return_, space };

/// The one model behind the screen-edge Drawer: whether it is open, pinned or being dragged
/// from; what it shows (search results, a folder, Recents or the tree of places) and which
/// row has the keyboard highlight; where its button sits; and the person's Drawer settings,
/// kept under "Wrenfold.settings.drawer.…".
///
/// Each observed field has one change signal, emitted only when the value changes; assigning
/// an equal value still runs the field's side effects (storing the setting, placing the
/// button). Placing the button, notices, watchers, Quick Look and Recents refreshes act only
/// for the shared instance; any other instance keeps its state only. GUI thread.
class DrawerService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    Q_PROPERTY(bool showsRail READ showsRail WRITE setShowsRail NOTIFY showsRailChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool isSearching READ isSearching WRITE setIsSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(bool showsTree READ showsTree WRITE setShowsTree NOTIFY showsTreeChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(double buttonSize READ buttonSize WRITE setButtonSize NOTIFY buttonSizeChanged)

public:
    /// The screen edge the Drawer and its button use.
    enum class Edge { right, left };
    /// The button's look: a round button of the chosen size, or a thin tab at the very edge.
    enum class ButtonStyle { normal, slim };

    static QString title(Edge edge);
    static QString title(ButtonStyle style);

    /// Reads the Drawer's settings from `defaults` once, in a fixed order, and writes nothing.
    /// The store must outlive the service; should it go first, the process's store stands in.
    explicit DrawerService(platform::DefaultsStore &defaults,
                           std::shared_ptr<DrawerScreens> screens = DrawerScreens::system(),
                           std::shared_ptr<platform::TimeSource> clock = nullptr, QObject *parent = nullptr);
    ~DrawerService() override;

    /// The app's Drawer, made on first use over DefaultsStore::shared(), the system's screens
    /// and clock.
    static DrawerService &shared();
    /// Drops the shared Drawer, so that the next shared() reads the store a test installed,
    /// and the windows installed for it, which were made for the Drawer dropped.
    static void resetSharedForTesting();
    /// Which shared Drawer shared() gives: a new number each time a test drops it.
    static quint64 sharedGeneration();
    bool isShared() const;

    // ---- Settings keys -----------------------------------------------------------------------

    static constexpr char kEdgeKey[] = "Wrenfold.settings.drawer.edge";
    static constexpr char kFolderKey[] = "Wrenfold.settings.drawer.folder";
    static constexpr char kShowsRailKey[] = "Wrenfold.settings.drawer.showsRail";
    static constexpr char kWidthKey[] = "Wrenfold.settings.drawer.width";
    static constexpr char kHeightKey[] = "Wrenfold.settings.drawer.height";
    static constexpr char kButtonSizeKey[] = "Wrenfold.settings.drawer.buttonSize";
    static constexpr char kButtonStyleKey[] = "Wrenfold.settings.drawer.buttonStyle";
    static constexpr char kButtonPositionKey[] = "Wrenfold.settings.drawer.buttonPosition";

    // How a stored value reads: a number is a stored double or int; none is an absent key or a
    // value of another type. Pure.
    static Edge edgeFromStored(const std::optional<QString> &stored);
    static ButtonStyle buttonStyleFromStored(const std::optional<QString> &stored);
    /// Finite: clamped to 300…560; otherwise 360.
    static double widthFromStored(std::optional<double> stored);
    /// None: no limit; not finite: 220; else clamped to 220…10000.
    static std::optional<double> maxHeightFromStored(std::optional<double> stored);
    /// Finite: clamped to 28…64; otherwise 36.
    static double buttonSizeFromStored(std::optional<double> stored);
    /// Finite: clamped to 0…1; otherwise none.
    static std::optional<double> buttonPositionFromStored(std::optional<double> stored);

    // ---- Observed state ----------------------------------------------------------------------

    /// Whether the panel is slid in.
    bool isOpen() const { return m_isOpen; }
    /// Whether files are being dragged out of the Drawer.
    bool isDragging() const { return m_isDragging; }
    const QString &query() const { return m_query; }
    /// A changed text runs the search.
    void setQuery(const QString &query);
    bool isSearching() const { return m_isSearching; }
    /// False also empties the query (and so the results).
    void setIsSearching(bool searching);
    bool showsTree() const { return m_showsTree; }
    /// A change builds the tree of places, or drops it.
    void setShowsTree(bool shows);
    /// The tree while showsTree is on; none otherwise.
    DrawerTree *tree() const { return m_tree.get(); }
    const std::optional<QUrl> &treeHighlighted() const { return m_treeHighlighted; }
    void setTreeHighlighted(const std::optional<QUrl> &url);
    const QList<FileItem> &foundFiles() const { return m_foundFiles; }
    const QList<FileItem> &foundFolders() const { return m_foundFolders; }
    /// The last search found no file-name index to search.
    bool indexMissing() const { return m_indexMissing; }
    /// The row with the keyboard highlight in the list modes.
    const std::optional<QUrl> &highlighted() const { return m_highlighted; }
    void setHighlighted(const std::optional<QUrl> &url);
    /// The folder shown; none shows Recents.
    const std::optional<QUrl> &folder() const { return m_folder; }
    const QList<FileItem> &folderItems() const { return m_folderItems; }
    bool isPinned() const { return m_isPinned; }
    /// Going from true to false unpins.
    void setIsPinned(bool pinned);
    /// Where the content sits while pinned, set by the content view.
    const std::optional<double> &pinnedTop() const { return m_pinnedTop; }
    void setPinnedTop(const std::optional<double> &top);

    ButtonStyle buttonStyle() const { return m_buttonStyle; }
    void setButtonStyle(ButtonStyle style);
    /// The button's centre as a fraction of the visible frame's height from its bottom; none is
    /// centred. Written to the store only once the service is initialized.
    const std::optional<double> &buttonPosition() const { return m_buttonPosition; }
    void setButtonPosition(const std::optional<double> &position);
    /// From the top of the screen's visible frame down to 20 points above the button's centre.
    const std::optional<double> &railAnchor() const { return m_railAnchor; }
    Edge edge() const { return m_edge; }
    void setEdge(Edge edge);
    /// Whether the button shows at the screen edge.
    bool showsRail() const { return m_showsRail; }
    void setShowsRail(bool shows);
    /// The content's width; stored as given (the limits apply when it is read at start).
    double width() const { return m_width; }
    void setWidth(double width);
    /// The person's height limit of the content; none: as tall as the screen allows.
    const std::optional<double> &maxHeight() const { return m_maxHeight; }
    void setMaxHeight(const std::optional<double> &height);
    /// The round button's diameter.
    double buttonSize() const { return m_buttonSize; }
    void setButtonSize(double size);

    // ---- Plain state ---------------------------------------------------------------------------

    /// The root places of a new tree; DrawerTree::defaultPlaces() unless replaced.
    std::function<QList<QUrl>()> treePlaces;
    /// The canonical path of a row to highlight when the next listing of the folder arrives.
    std::optional<QString> highlightOnLoad;
    /// Where the last keyboard move left the highlight among the rows; only a hint.
    std::optional<int> highlightIndex;
    /// The panel's frame while pinned.
    std::optional<QRectF> pinnedFrame;
    /// The content stack's top (y downward, window coordinates) and height, as the content
    /// view last laid it out.
    double stackTop = 0;
    double stackHeight = 0;
    /// True once every setting has been read.
    bool initialized() const { return m_initialized; }
    /// Whether a popup of the app (a menu, the context-menu panel) shows; kept from start().
    bool menuIsOpen() const { return !m_openPopups.isEmpty(); }
    /// The screen the button was last placed on.
    const std::optional<DrawerScreen> &currentRailScreen() const { return m_currentRailScreen; }

    // ---- Entry points --------------------------------------------------------------------------

    /// Places the button and starts following the app's popups and the screens. Once, from
    /// the launch; later calls do nothing.
    void start();
    /// Shows or hides the button ("Show Drawer Button" / "Hide Drawer Button"). Showing it
    /// first takes the screen of the focus window, else the one under the pointer.
    void toggleButton();
    /// The first screen whose frame holds the pointer, else the primary screen, else none.
    std::optional<DrawerScreen> screenUnderPointer() const;

    /// Opens the Drawer on `screen`, taking the keyboard; with none, on the screen under the
    /// pointer.
    void open(QScreen *screen);
    /// Opens the Drawer on `screen` (none: the screen under the pointer). Nothing while it is
    /// open. Without `takesKeyboard` the panel shows without taking the keys from the program
    /// in front, until the person clicks into it; an untouched one closes once the pointer has
    /// been away from the panel and the button for 0.6 s.
    void openOn(const std::optional<DrawerScreen> &screen, bool takesKeyboard = true);
    /// Closes the Drawer when it is open; nothing otherwise.
    void close();
    /// Closes the Drawer unless it is pinned.
    void closeUnlessPinned();

    /// A drag of files out of the Drawer began: an unpinned panel fades away and lets the
    /// pointer through, so that the drop lands on what lies beneath. Drawer drags never count
    /// toward the Drawer's introduction.
    void beginDrag();
    /// The drag ended; `accepted` when a drop took the files. An unpinned Drawer closes after
    /// an accepted drop and comes back otherwise.
    void endDrag(bool accepted);

    /// The screen the button belongs on: the one it was last placed on while that is still
    /// attached, else the primary screen; none without screens.
    std::optional<DrawerScreen> railScreen() const;
    /// The panel's frame when it is not pinned: against the edge of `screen`'s visible frame.
    QRect dockedFrame(const DrawerScreen &screen) const;
    /// The button window's frame on `screen`.
    QRect buttonFrame(const DrawerScreen &screen) const;
    /// The pinned frame while it meets some screen by 120 × 120; otherwise it is forgotten
    /// with the pinned top, and none is returned.
    std::optional<QRectF> validPinnedFrame();

    /// Counts one drag of files out of the app that ended outside its windows. Until the
    /// Drawer has been mentioned ("Wrenfold.drawer.mentioned"), each adds one to
    /// "Wrenfold.drawer.dragsOut"; the third marks it mentioned and posts the island notice
    /// that introduces the Drawer ("Grab files without leaving the app you are in").
    /// A shown button stops the count; the notice offers "Keep at Edge" where the button can
    /// show, and names the hotkey, or how to bind one where global hotkeys are unavailable.
    void noteDragOut();
    /// The notice's "Keep at Edge": shows the button and removes the notice.
    void keepButtonAtEdge();

    /// Places the button on railScreen() while showsRail is on (where windows can be placed),
    /// else withdraws it.
    void updateRail();
    /// After the screens changed: places the button again, and docks an open panel that no
    /// longer shows 120 × 120 on any screen on the button's screen, forgetting its pinned frame.
    void screensChanged();
    /// One reading of the pointer: the button follows it to another screen once it has stayed
    /// there 0.4 s, while the button shows, the Drawer is closed and there are two screens.
    void pointerMoved();
    /// The pointer entered (or left) the round button: the hint shows after 0.6 s of rest while
    /// the Drawer is closed, no menu is open and the button shows.
    void hoverNormalButton(bool inside);
    /// Whether a rest on the round button is being waited for.
    bool hintPending() const;
    /// The pointer entered (or left) the slim tab: after 0.4 s with no mouse button down, the
    /// Drawer closed and no menu open, runs `action`, else opens without taking the keyboard.
    void hoverSlimTab(bool inside, std::function<void()> action = {});
    void hideHint();

    // ---- The windows ------------------------------------------------------------------------------

    /// The windows the shared Drawer drives; installed by the UI at start. The service does not
    /// own them.
    static void installWindows(DrawerWindows *windows);
    /// Whether global hotkeys work here, asked when the introduction is posted; until one is
    /// installed: unavailable.
    static void setHotkeysAvailable(std::function<bool()> available);
    /// What the installed function answers; false without one.
    static bool hotkeysAvailable();
    /// Why the button cannot show here (native Wayland), for the settings page.
    static QString railUnavailableText();
    /// Lets an instance that is not the shared one drive `windows` (tests).
    void setWindowsForTesting(DrawerWindows *windows) { m_windowsForTesting = windows; }
    /// The windows this instance drives; none for an instance other than the shared one.
    DrawerWindows *windows() const;
    /// Whether the panel was opened without the keyboard and has not been clicked into.
    bool opensWithoutKeyboard() const { return m_withoutKeyboard; }

    // ---- What the Drawer shows ------------------------------------------------------------------

    /// Shows a folder: the highlight goes, the path is stored, search and the tree are left, and
    /// the folder is listed (the old listing stays until the new one is in) and watched.
    void showFolder(const QUrl &url);
    /// Shows Recents: no folder, no highlight, no tree, no listing, no watch. With
    /// `forgetFolder` the stored folder goes too, so the next start shows Downloads.
    void showRecents(bool forgetFolder);
    /// Lists `url` on the pool (hidden items left out, in folderOrder()), replacing a listing
    /// under way; the result counts only while `folder` is still that URL. A folder that is
    /// gone switches to Recents and keeps the stored path; any other failure lists nothing.
    void loadFolder(const QUrl &url);
    /// Watches exactly the shown folder while the Drawer is open (the shared Drawer only).
    void watchFolder();
    /// The shown folder's watcher while there is one (tests wait for its watch to be live).
    const DirectoryWatcher *watcherForTesting() const { return m_watcher.get(); }
    /// The watcher's report for `url`: lists it again while it is shown and the Drawer is open.
    void folderChangedOnDisk(const QUrl &url);
    /// Previews one URL in Quick Look; when that window closes while the Drawer is open, the
    /// panel has the keyboard again.
    void quickLook(const QUrl &url);
    /// The undo manager of the panel; none before the panel exists.
    platform::UndoManager *undoManager() const;
    /// The installed panel's undo manager while that panel has the keyboard (it is the key
    /// window); none otherwise. Makes no shared Drawer.
    static platform::UndoManager *keyPanelUndoManager();

    /// The index search of one text over `index`: 60 matches by best match, ordered by score
    /// and then by name, split into at most 8 files and 4 folders whose items still exist.
    /// Reads one item from the disk per kept hit: call off the GUI thread. Any thread.
    static DrawerFound findInIndex(const QString &text, const FileIndex &index, const QHash<QString, qint32> &boosts);
    /// The first 8 items that are not folders, in order. Pure.
    static QList<FileItem> recentFiles(const QList<FileItem> &items);
    /// Folders first, then names as people read them. Pure.
    static bool folderOrder(const FileItem &a, const FileItem &b);
    /// `items` sorted stably by folderOrder(), each name collated once. Pure; any thread.
    static QList<FileItem> sortedForFolder(QList<FileItem> items);
    /// Whether files can be put into `url`: an existing folder the user may write into and
    /// enter. Reads the disk.
    static bool isWritableFolder(const QUrl &url);

    /// Runs on the pool before each index search, with its text (tests count searches there).
    static void setSearchHookForTesting(std::function<void(const QString &text)> hook);

    // ---- Keys ----------------------------------------------------------------------------------

    /// Performs a key in the current mode; false when it was not used, so the panel passes it on.
    bool handleKey(DrawerKey key);
    bool handleTreeKey(DrawerKey key);
    /// The rows of the list modes: the found files and folders while searching with text; else
    /// the Recents files without a folder; else the folder's items.
    QList<FileItem> rows() const;
    /// The tree's rows: Recents, then each place with its visible rows.
    QList<QUrl> treeRows() const;
    /// Moves the highlight one row (step −1 or +1), stopping at both ends; with nothing
    /// highlighted it lands on the first row either way.
    void moveHighlight(int step);
    /// Shows a highlighted folder, or previews anything else.
    void openHighlighted();
    /// Shows the parent of the shown folder and highlights the folder left once it is listed.
    bool openParent();

    /// Gives the open panel the keyboard again (after Quick Look closed).
    void makePanelKey();


Q_SIGNALS:
    void isOpenChanged(bool isOpen);
    void isDraggingChanged();
    void queryChanged();
    void isSearchingChanged();
    void showsTreeChanged();
    void treeChanged();
    void treeHighlightedChanged();
    void foundFilesChanged();
    void foundFoldersChanged();
    void indexMissingChanged();
    void highlightedChanged();
    void folderChanged();
    void folderItemsChanged();
    void isPinnedChanged();
    void pinnedTopChanged();
    void buttonStyleChanged();
    void buttonPositionChanged();
    void railAnchorChanged();
    void edgeChanged();
    void showsRailChanged(bool showsRail);
    void widthChanged();
    void maxHeightChanged();
    void buttonSizeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    platform::DefaultsStore &defaults() const;
    void readSettings();
    void runSearch();
    void buildTree();
    void dropTree();
    void unpin();
    void setIsOpen(bool open);
    void setRailAnchor(const std::optional<double> &anchor);
    void forgetPinnedFrame();
    void placeRail(const DrawerScreen &screen);
    /// Runs the pointer poll while there is something to follow, stops it otherwise.
    void updatePointerPoll();
    void pollPointer();
    bool needsPointerPoll() const;
    bool canPlaceWindows() const;
    void notePopupShown(QWindow *popup);
    void notePopupGone(QWindow *popup);
    void watchScreen(QScreen *screen);
    void queueScreensChanged();
    void setFoundFiles(const QList<FileItem> &files);
    void setFoundFolders(const QList<FileItem> &folders);
    void setIndexMissing(bool missing);
    void setFolder(const std::optional<QUrl> &folder);
    void setFolderItems(const QList<FileItem> &items);
    /// The index search of one text, a coroutine of DrawerServiceShowing.cpp.
    friend struct DrawerSearch;

    QPointer<platform::DefaultsStore> m_defaults;
    std::shared_ptr<DrawerScreens> m_screens;
    std::shared_ptr<platform::TimeSource> m_clock;

    bool m_isOpen = false;
    bool m_isDragging = false;
    QString m_query;
    bool m_isSearching = false;
    bool m_showsTree = false;
    std::unique_ptr<DrawerTree> m_tree;
    std::optional<QUrl> m_treeHighlighted;
    QList<FileItem> m_foundFiles;
    QList<FileItem> m_foundFolders;
    bool m_indexMissing = false;
    std::optional<QUrl> m_highlighted;
    std::optional<QUrl> m_folder;
    QList<FileItem> m_folderItems;
    bool m_isPinned = false;
    std::optional<double> m_pinnedTop;
    ButtonStyle m_buttonStyle = ButtonStyle::normal;
    std::optional<double> m_buttonPosition;
    std::optional<double> m_railAnchor;
    Edge m_edge = Edge::right;
    bool m_showsRail = false;
    double m_width = 360;
    std::optional<double> m_maxHeight;
    double m_buttonSize = 36;

    bool m_initialized = false;
    bool m_started = false;
    /// The app's popups showing now, each with its watch for being destroyed.
    QHash<QWindow *, QMetaObject::Connection> m_openPopups;
    std::optional<DrawerScreen> m_currentRailScreen;

    std::unique_ptr<platform::Timer> m_searchDelay;
    /// The running search's and listing's tokens, cancelled when a newer one replaces them.
    platform::CancelToken m_searchToken;
    platform::CancelToken m_listingToken;
    std::unique_ptr<DirectoryWatcher> m_watcher;
    QMetaObject::Connection m_quickLookClosed;

    DrawerWindows *m_windowsForTesting = nullptr;
    /// The panel shows without having been given the keyboard.
    bool m_withoutKeyboard = false;
    std::unique_ptr<platform::Timer> m_pointerPoll;
    std::unique_ptr<platform::Timer> m_railMove;
    std::optional<QString> m_railMoveScreen;
    std::unique_ptr<platform::Timer> m_hintDelay;
    std::unique_ptr<platform::Timer> m_slimRest;
    /// When the pointer was first seen away from an untouched hover-opened panel.
    std::optional<std::chrono::nanoseconds> m_awaySince;
};

template<>
inline constexpr auto rawValueTable<DrawerService::Edge> = std::to_array<RawValueEntry<DrawerService::Edge>>({
    {DrawerService::Edge::right, "right"},
    {DrawerService::Edge::left, "left"},
});

template<>
inline constexpr auto rawValueTable<DrawerService::ButtonStyle> = std::to_array<RawValueEntry<DrawerService::ButtonStyle>>({
    {DrawerService::ButtonStyle::normal, "normal"},
    {DrawerService::ButtonStyle::slim, "slim"},
});

} // namespace wf
