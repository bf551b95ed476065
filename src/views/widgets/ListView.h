#pragma once

#include "views/FileTableView.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

namespace wf {

class AppState;
class BrowserHeader;
class BrowserState;
class ContextMenuTableView;
class FilterChipsBar;

/// What a pane shows in list mode: the pane's header and chips bar above the file table. It
/// chooses the table's column layout from the pane's location and hands the table the pane's
/// actions. It takes the window (through the pane's host), the clipboard and the layout flags
/// (EnvironmentValues: mini layout, tree beside) from its environment.
///
/// Every change the table shows (of the pane, the icon-scale setting, the clipboard or the
/// environment) queues one update for the next turn of the event loop; the update reads the
/// pane. Going away saves the list's scroll position in the pane while the pane lives.
/// GUI thread.
class ListView : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kIconScaleKey[] = "Wrenfold.settings.iconScale";

    explicit ListView(BrowserState *state, QWidget *parent = nullptr);
    ~ListView() override;

    BrowserState *state() const { return m_state; }

    /// The column layout of a location, by the first rule that holds: a search; the Recents
    /// page; the Tags page or a tag's page; the Mail Attachments page; the Downloads folder
    /// itself; a server (a phone is a folder like any other); else the standard layout. Pure
    /// apart from reading where Downloads is.
    static FileTableView::TableLayout tableLayout(const QUrl &currentURL, bool isSearching);
    /// The Downloads folder, canonical, made once.
    static const QString &downloadsPath();

    /// The table's view value as the pane, the environment and the settings give it now.
    FileTableView tableValue() const;

    ContextMenuTableView *table() const;
    FileTableView::Coordinator *coordinator() const { return m_coordinator.get(); }
    BrowserHeader *header() const;
    FilterChipsBar *chipsBar() const;

    /// Runs the update now rather than at the next turn (tests, benchmarks).
    void updateNow();

    // What the table's callbacks do.
    /// Opens one item.
    void activate(const FileItem &item);
    /// Secondary click on an item row: an unselected row becomes the selection alone, then the
    /// item's menu shows in the context-menu panel at the pointer. The table shows no menu of
    /// its own (null).
    QMenu *buildContextMenu(const FileItem &item);
    /// Secondary click on empty space: the folder's menu in the context-menu panel.
    void buildBackgroundMenu();
    /// The pill's actions: none while the pill setting is off or a custom menu shows.
    std::optional<QList<SelectionPillAction>> buildPillActions() const;
    /// Drops `urls` on `target`, copying exactly for a copy; nothing is reported back.
    void drop(const QUrl &target, const QList<QUrl> &urls, FileDropOperation operation);

protected:
    bool event(QEvent *event) override;

private:
    void scheduleUpdate();
    void applyEnvironment();

    QPointer<BrowserState> m_state;
    std::unique_ptr<FileTableView::Coordinator> m_coordinator;
    QPointer<ContextMenuTableView> m_table;
    QPointer<BrowserHeader> m_header;
    QPointer<FilterChipsBar> m_chips;
    bool m_updateQueued = false;
    bool m_miniLayout = false;
    bool m_treeBeside = false;
};

} // namespace wf
