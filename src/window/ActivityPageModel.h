#pragma once

#include "activity/ActivityEntry.h"
#include "activity/ActivityFilters.h"
#include "activity/ActivityPendingUndo.h"
#include "activity/ActivityRowItem.h"
#include "activity/ActivitySpan.h"
#include "activity/ActivityStore.h"
#include "browser/ActivityPageHooks.h"
#include "operations/FileTransferRecords.h"
#include "platform/CancelToken.h"
#include "platform/TimeSource.h"
#include "rules/FolderRule.h"
#include "window/PaneMetrics.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimeZone>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace wf {

class BrowserState;

/// The hooks the Activity page lends its pane: the Undo command asks undoSelected() first, the
/// Redo command redoLastUndone(). Until the page installs its own, each answers false.
class ActivityPageActionHooks : public ActivityPageHooks
{
    Q_OBJECT
public:
    using ActivityPageHooks::ActivityPageHooks;

    bool undoSelected() override { return m_undoSelected ? m_undoSelected() : false; }
    void setUndoSelected(std::function<bool()> action) { m_undoSelected = std::move(action); }
    bool redoLastUndone() override { return m_redoLastUndone ? m_redoLastUndone() : false; }
    void setRedoLastUndone(std::function<bool()> action) { m_redoLastUndone = std::move(action); }

private:
    std::function<bool()> m_undoSelected = [] { return false; };
    std::function<bool()> m_redoLastUndone = [] { return false; };
};

/// The state of one Activity page, made with its pane's BrowserState: what is chosen on it,
/// what was read from the history, and the loading that fills it. The page widget owns it and
/// shows it. Every field changes through its setter or a load, with one signal per field; a
/// reload applies all it read in one change and then emits reloaded(). GUI thread.
///
/// The history is read off the GUI thread: every read of a reload runs as one job on the
/// model's own serial worker, over a reader connection of its own, so that counting a large
/// history never stalls the window.
class ActivityPageModel : public QObject
{
    Q_OBJECT

public:
    enum class Page { all, attention };

    /// A date section holding at least one matching entry.
    struct Section {
        ActivitySpan span;
        qint64 count = 0;
        qint64 problems = 0; ///< of them, failed in full or in part
        friend bool operator==(const Section &, const Section &) = default;
    };
    /// A date-menu choice with the entries it holds.
    struct MenuChoice {
        ActivitySpan span;
        qint64 count = 0;
        friend bool operator==(const MenuChoice &, const MenuChoice &) = default;
    };
    /// What decides a reload; the date counts by its kind alone.
    struct QueryKey {
        Page page = Page::all;
        ActivityFilters filters;
        QString search;
        std::optional<ActivitySpan::Kind> date;
        std::optional<QString> folder;
        bool includeInside = true;
        qint64 revision = 0;
        friend bool operator==(const QueryKey &, const QueryKey &) = default;
    };
    /// The rows of one day of a section.
    struct DayGroup {
        QString title;
        QList<ActivityRowItem> rows;
        qint64 dayStart = 0; ///< the local day's start, ms since 1970
        friend bool operator==(const DayGroup &, const DayGroup &) = default;
    };
    /// The day a section's paging stopped in, with how many of the section's actions that day
    /// holds in the history: a day read in part counts what it holds, not what was read.
    struct DayCount {
        qint64 dayStart = 0;
        qint64 count = 0;
        friend bool operator==(const DayCount &, const DayCount &) = default;
    };

    /// What the model reads time and the history from; tests give their own.
    struct Environment {
        std::shared_ptr<platform::TimeSource> time = platform::TimeSource::system();
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        QTimeZone zone = QTimeZone::systemTimeZone();
        /// Opens the worker's reader; empty: a reader of the shared history.
        std::function<std::unique_ptr<ActivityStore::Reader>()> openReader;
        /// How the history's file opened; empty: the shared store's state.
        std::function<ActivityStore::State()> storeState;
    };

    static constexpr int kPageSize = 200;
    static constexpr int kResolvedLimit = 40;
    static constexpr int kRelatedLimit = 6;
    static constexpr int kEarlierNamesLimit = 8;
    static constexpr std::chrono::milliseconds kRevisionWait{150};
    static constexpr std::chrono::milliseconds kSearchWait{200};

    explicit ActivityPageModel(BrowserState *state, QObject *parent = nullptr);
    ActivityPageModel(BrowserState *state, Environment environment, QObject *parent = nullptr);
    ~ActivityPageModel() override;

    BrowserState *state() const;
    ActivityPageActionHooks *hooks() const { return m_hooks; }

    // ---- state -------------------------------------------------------------------------------
    Page page() const { return m_page; }
    void setPage(Page page);
    const std::optional<ActivitySpan> &date() const { return m_date; }
    void setDate(const std::optional<ActivitySpan> &date);
    bool includeInside() const { return m_includeInside; }
    void setIncludeInside(bool on);
    const QList<Section> &sections() const { return m_sections; }
    const QList<MenuChoice> &menu() const { return m_menu; }
    const QSet<ActivitySpan::Kind> &opened() const { return m_opened; }
    void setOpened(const QSet<ActivitySpan::Kind> &opened);
    const QHash<ActivitySpan::Kind, QList<ActivityEntry>> &loaded() const { return m_loaded; }
    const QSet<ActivitySpan::Kind> &ended() const { return m_ended; }
    const QList<ActivityEntry> &resolved() const { return m_resolved; }
    const QHash<qint64, ActivityRowFacts> &facts() const { return m_facts; }
    const QSet<qint64> &expanded() const { return m_expanded; }
    void setExpanded(const QSet<qint64> &expanded);
    const std::optional<qint64> &selected() const { return m_selected; }
    void setSelected(const std::optional<qint64> &selected);
    const QList<ActivityEntry> &related() const { return m_related; }
    qint64 attention() const { return m_attention; }
    double width() const { return m_width; }
    void setWidth(double width);
    const std::optional<qint64> &readRevision() const { return m_readRevision; }
    const QString &readSearch() const { return m_readSearch; }
    bool unreadable() const { return m_unreadable; }
    qint64 total() const { return m_total; }
    /// Rows of the pages read so far that no longer decode: counted by total(), shown as none.
    qint64 skippedRows() const { return m_skippedRows; }
    const QStringList &earlierNames() const { return m_earlierNames; }
    const std::optional<ActivityPendingUndo> &pendingUndo() const { return m_pendingUndo; }
    void setPendingUndo(const std::optional<ActivityPendingUndo> &pending);
    const std::optional<FolderRule> &editingRule() const { return m_editingRule; }
    void setEditingRule(const std::optional<FolderRule> &rule);
    PaneChrome chrome() const { return m_chrome; }
    void setChrome(PaneChrome chrome);
    bool compactHeader() const { return m_compactHeader; }
    double iconScale() const { return m_iconScale; }

    // ---- derived values ----------------------------------------------------------------------
    /// The pane's search text while its field searches this page, else empty.
    QString searchText() const;
    /// A search text, a filter or a date narrows the list.
    bool isNarrowed() const;
    /// The folder's names once loaded, else the location's folder; empty on the whole history.
    QStringList folderScope() const;
    /// The folder of the location; none on the whole-history page.
    std::optional<QString> folder() const;
    /// Queued, running and paused transfers, in queue order: none on Needs Attention or while
    /// narrowed, and on a folder page only those into the folder or below it.
    QList<FileTransferOperation> runningTransfers() const;
    bool isOpen(const Section &section) const;
    bool isCollapsible(const Section &section) const;
    /// The rows the keyboard walks: the open sections' rows, then the resolved entries.
    QList<ActivityRowItem> visibleRows() const;
    std::optional<ActivityRowItem> selectedRow() const;
    /// The store query of the page for a span (none: no date bounds) and a paging id.
    ActivityQuery query(const std::optional<ActivitySpan> &span, std::optional<qint64> before) const;
    QueryKey queryKey() const;
    /// The entries of one section (newest first) folded into rows and cut into runs of one day
    /// name; a session counts by its first step.
    QList<DayGroup> dayGroups(const QList<ActivityEntry> &entries) const;
    /// How many actions a day group of `section` stands for (its header's count): those of the
    /// day in the history, also the ones of a day whose rows are not all read yet.
    qint64 dayCount(const ActivitySpan::Kind &section, const DayGroup &group) const;
    static QList<DayGroup> dayGroups(const QList<ActivityEntry> &entries, const QDateTime &now, const QTimeZone &zone);
    QDateTime now() const { return m_environment.now(); }
    const QTimeZone &zone() const { return m_environment.zone; }
    const std::shared_ptr<platform::TimeSource> &timeSource() const { return m_environment.time; }

    // ---- header and empty state ----------------------------------------------------------------
    /// The one-line header: compact chrome, or full chrome with the one-line setting; medium
    /// chrome always has the full header.
    static bool usesOneLineHeader(PaneChrome chrome, bool compactHeader);
    bool usesOneLineHeader() const { return usesOneLineHeader(m_chrome, m_compactHeader); }
    /// "%n actions" on All, "%n need attention" on Needs Attention, of `total`; empty until
    /// the first reload has read the history.
    QString countText() const;
    /// What the page shows when it has nothing to list: the first case that holds.
    struct EmptyState {
        QString symbol;
        QString title;
        QString detail; ///< empty: none
        friend bool operator==(const EmptyState &, const EmptyState &) = default;
    };
    EmptyState emptyState() const;
    /// Whether a reload has read the history since the page was made. Until then nothing is
    /// known to be missing, whatever holds the read up (the open, or a write of this process
    /// waiting for a lock another process holds).
    bool hasRead() const { return m_hasRead; }
    /// Whether the list has anything to show: sections, resolved entries or running transfers.
    bool hasContent() const;
    /// How the history's file opened (opening until its open has ended).
    ActivityStore::State historyState() const;
    /// The history is only read: a newer version of the app wrote it, or this user may not
    /// write its file or folder.
    bool isReadOnlyHistory() const;
    /// On a folder page that had an earlier name: "Includes activity from when this folder was
    /// called “name”." with the name it had last; empty otherwise.
    QString earlierNameBanner() const;
    /// Empties the pane's filters and search text and the date; the page reloads once.
    void clearFilters();

    // ---- actions -------------------------------------------------------------------------------
    /// The window on which the page reports what an undo left as it was (the page's own).
    void setReportWindow(QPointer<QObject> window) { m_reportWindow = std::move(window); }
    /// The Undo command's ask: false for no selection, a session row, facts not worked out yet
    /// or an entry that cannot be undone now; otherwise the selected entry's undo starts.
    bool undoSelected();
    /// The Redo command's ask: false when the history holds no undo of this run to redo (the
    /// one the page's toast shows); otherwise that redo starts and the toast goes.
    bool redoLastUndone();
    /// Redo of an undo of the history, then the toast goes: the undo it confirmed is undone.
    static QCoro::Task<> redoThenForget(ActivityEntry entry);
    /// Undo from the history after the check of its files; the sheet is asked through
    /// `pendingUndo`, and what was left as it was is reported on `window`.
    void undo(const ActivityEntry &entry, QPointer<QObject> window = {});
    /// The folder's own Activity page, with history pushed; a trailing "/" changes nothing.
    void showFolderActivity(const QString &path);
    /// Turns the pane's inspector off.
    void closeInspector();
    /// Opens a folder rule for editing; a rule that is gone opens nothing.
    void editRule(const QString &id);
    /// Reveals the files of the row's first entry whose files can be shown, judged with its
    /// facts; else those of `fallback`.
    void showFiles(const ActivityRowItem &row, const ActivityEntry &fallback);
    /// Quick Look of the entry's files that exist, found off the GUI thread; a beep for none.
    void quickLook(const ActivityEntry &entry);
    /// Undoes every step of a row in one grouping; what was left as it was is reported on `window`.
    void undoAll(const ActivityRowItem &row, QPointer<QObject> window = {});

    // ---- loading -----------------------------------------------------------------------------
    /// The page came on screen: both load tasks start, and start again whenever their key
    /// changes, until disappeared().
    void appeared();
    /// The page left the screen: both tasks are cancelled.
    void disappeared();
    bool isShown() const { return m_shown; }
    /// Whether a reload is between its start and its last write.
    bool isReloading() const { return m_reloading; }
    /// Appends the next page of a section, after the last row read; a section that ended or
    /// is already loading its next page is left alone.
    void loadPage(const Section &section);
    /// Works out the facts of entries off the GUI thread and stores them.
    void loadFacts(const QList<ActivityEntry> &entries);
    /// The facts of entries: availability, where a moved result is now, and for entries with
    /// failed items whether they can be retried or copied elsewhere. Reads the disk; any thread.
    static QList<std::pair<qint64, ActivityRowFacts>> computeFacts(const QList<ActivityEntry> &entries);
    /// The count of a date-menu choice under a page query, or none for an empty span that ends.
    static std::optional<MenuChoice> menuChoice(const ActivitySpan &span, ActivityStore::Counts counts);

Q_SIGNALS:
    void pageChanged();
    void dateChanged();
    void includeInsideChanged();
    void sectionsChanged();
    void menuChanged();
    void openedChanged();
    void loadedChanged();
    void endedChanged();
    void resolvedChanged();
    void factsChanged();
    void expandedChanged();
    void selectedChanged();
    void relatedChanged();
    void attentionChanged();
    void widthChanged();
    void readRevisionChanged();
    void readSearchChanged();
    void unreadableChanged();
    /// historyState() changed: the open ended, or a damaged file was set aside.
    void historyStateChanged();
    void totalChanged();
    void earlierNamesChanged();
    void pendingUndoChanged();
    void editingRuleChanged();
    void chromeChanged();
    void compactHeaderChanged();
    void iconScaleChanged();
    /// A reload wrote all it read.
    void reloaded();

private:
    struct Worker;
    struct ReloadInput;
    struct ReloadResult;

    void keyMayHaveChanged();
    void startReload();
    void startRelated();
    QCoro::Task<> reload(platform::CancelToken token);
    QCoro::Task<> relatedRun(platform::CancelToken token);
    QCoro::Task<> pageRun(ActivitySpan span, platform::CancelToken token);
    QCoro::Task<> factsRun(QList<ActivityEntry> entries, platform::CancelToken token);
    static QCoro::Task<std::optional<QSet<QString>>> confirmThroughSheet(QPointer<ActivityPageModel> self, ActivityEntry entry,
                                                                         ActivityUndoCheck check);
    static ReloadResult readAll(ActivityStore::Reader &reader, const ReloadInput &input);
    /// The count of the day `page` (of a section read by `query`) stopped in; nothing when the
    /// page ended the section, so that every day it read is whole.
    static std::optional<DayCount> partDayCount(ActivityStore::Reader &reader, const ActivityQuery &query,
                                                const ActivityStore::Page &page, const QTimeZone &zone);
    void readDefaults();

    QPointer<BrowserState> m_state;
    QPointer<QObject> m_reportWindow;
    Environment m_environment;
    ActivityPageActionHooks *m_hooks = nullptr;
    std::shared_ptr<Worker> m_worker;

    Page m_page = Page::all;
    std::optional<ActivitySpan> m_date;
    bool m_includeInside = true;
    QList<Section> m_sections;
    QList<MenuChoice> m_menu;
    QSet<ActivitySpan::Kind> m_opened;
    QHash<ActivitySpan::Kind, QList<ActivityEntry>> m_loaded;
    QSet<ActivitySpan::Kind> m_ended;
    QList<ActivityEntry> m_resolved;
    QHash<qint64, ActivityRowFacts> m_facts;
    QSet<qint64> m_expanded;
    std::optional<qint64> m_selected;
    QList<ActivityEntry> m_related;
    qint64 m_attention = 0;
    double m_width = 1000;
    std::optional<qint64> m_readRevision;
    QString m_readSearch;
    bool m_unreadable = false;
    ActivityStore::State m_historyState = ActivityStore::State::opening;
    qint64 m_total = 0;
    qint64 m_skippedRows = 0;
    QStringList m_earlierNames;
    std::optional<ActivityPendingUndo> m_pendingUndo;
    std::optional<FolderRule> m_editingRule;
    PaneChrome m_chrome = PaneChrome::full;
    bool m_compactHeader = false;
    double m_iconScale = 72;

    /// Where each section's next page starts: the last row read, decoded or not.
    QHash<ActivitySpan::Kind, qint64> m_lastRowIDs;
    QSet<ActivitySpan::Kind> m_pagesLoading;
    QHash<ActivitySpan::Kind, DayCount> m_partDayCounts;
    quint64 m_pageGeneration = 0;
    bool m_shown = false;
    bool m_reloading = false;
    bool m_hasRead = false;
    std::optional<QueryKey> m_runningKey;
    platform::CancelToken m_reloadToken;
    platform::CancelToken m_relatedToken;
};

} // namespace wf
