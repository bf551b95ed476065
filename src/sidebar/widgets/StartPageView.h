#pragma once

#include "model/locations/RemoteConnection.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <QCoro/QCoroTask>

class QMenu;

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace wf {

class ActivitySection;
class AppState;
class BrowserState;
class CollapsibleSection;
class PinnedGrid;
class QuickAccessGrid;
class ServersBar;
class VolumesBar;

/// The start page, Home (StartPage::pageURL()), of a pane: one scrolling column of collapsible
/// sections — "This Computer" (the mounted volumes) and "Servers" (the visible saved servers)
/// while there are any, then "Quick Access", "Favorites" and "Recent" always. Each section's
/// folded flag is global ("Wrenfold.StartPage.section.<id>.collapsed"). The page keeps no file
/// selection of its own: its sections select, open and ask for menus through the pane; it keeps
/// only the selected server card. Items on network mounts are read on the user-initiated pool
/// before the page acts on them. GUI thread.
class StartPageView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPaddingX = 28;
    static constexpr int kPaddingTop = 22;
    static constexpr int kPaddingBottom = 32;
    static constexpr int kSpacing = 22;
    static constexpr int kRecentMinimumHeight = 280;
    static constexpr int kRecentMaximumHeight = 480;

    explicit StartPageView(BrowserState *state, QWidget *parent = nullptr);
    ~StartPageView() override;

    /// "Wrenfold.StartPage.section.<id>.collapsed".
    static QString collapsedKey(const QString &sectionID);

    BrowserState *state() const { return m_state; }

    // ---- What every file section is handed ----------------------------------------------

    /// A folder (links followed) opens in the pane with history; anything else, or an item
    /// that cannot be read, goes to the desktop (FileOperations::openInWorkspace()).
    void open(const QUrl &url);
    /// Whether the pane's selection holds the URL.
    bool isSelected(const QUrl &url) const;
    /// Makes the URL the pane's only selection and drops the server selection.
    void select(const QUrl &url);
    /// Reads the item; when it is gone nothing happens. Otherwise it becomes the pane's only
    /// selection (the server selection stays) and the file menu opens where the pointer was.
    void showContextMenu(const QUrl &url);
    /// Opens a browser window on the URL.
    static void openInNewWindow(const QUrl &url);

    // ---- Servers -------------------------------------------------------------------------

    const std::optional<QString> &selectedServerID() const { return m_selectedServerID; }
    /// Selects the server's card and empties the pane's selection.
    void selectServer(const RemoteConnection &connection);
    /// Connects with the stored password, opening the server in the pane; a failure opens the
    /// window's server sheet to try again (connectSavedServer()).
    QCoro::Task<> connectServer(RemoteConnection connection);
    /// Disconnects the server in this window (disconnectSavedServer()).
    void disconnectServer(const RemoteConnection &connection);
    /// Opens a saved server's menu (ServerRowMenu) at `globalPos`, for this window; the menu
    /// is returned while it shows, and deletes itself when closed.
    QMenu *showServerMenu(const RemoteConnection &connection, const QPoint &globalPos);

    // ---- What is shown -------------------------------------------------------------------

    /// The sections present, in order.
    QList<CollapsibleSection *> sections() const;
    CollapsibleSection *section(const QString &id) const;
    /// The frame the Recent section is held in, 280 to 480 high.
    QWidget *recentFrame() const { return m_recentFrame; }
    VolumesBar *volumesBar() const { return m_volumesBar; }
    ServersBar *serversBar() const { return m_serversBar; }
    QuickAccessGrid *quickAccess() const { return m_quickAccess; }
    PinnedGrid *pinnedGrid() const { return m_pinned; }
    ActivitySection *recent() const { return m_recent; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppState *app() const;
    void updateVolumes();
    void updateServers();
    void updatePinned();
    void updateRecent();
    /// The gap above Recent: the Favorites grid's ring margin counts in it while the grid shows.
    void updateTailSpacing();
    void refreshSelection();
    /// Whether a local path is a folder, links followed, read on the pool for a path on a
    /// network mount; `then` runs on the GUI thread while the page lives.
    void readFolderKind(const QUrl &url, std::function<void(bool folder)> then);

    QPointer<BrowserState> m_state;
    std::optional<QString> m_selectedServerID;
    QScrollArea *m_scroll;
    CollapsibleSection *m_volumes;
    CollapsibleSection *m_servers;
    CollapsibleSection *m_quickAccessSection;
    CollapsibleSection *m_pinnedSection;
    CollapsibleSection *m_recentSection;
    QWidget *m_recentFrame;
    QVBoxLayout *m_tail;
    VolumesBar *m_volumesBar;
    ServersBar *m_serversBar;
    QuickAccessGrid *m_quickAccess;
    PinnedGrid *m_pinned;
    ActivitySection *m_recent;
};

} // namespace wf
