#include "window/ActivityPageModel.h"

#include "activity/ActivityActions.h"
#include "activity/ActivityDayName.h"
#include "activity/ActivityLog.h"
#include "activity/ActivityRowValues.h"
#include "browser/BrowserState.h"
#include "inspect/QuickLookCoordinator.h"
#include "platform/Beep.h"
#include "operations/ActivityUndo.h"
#include "operations/FileTransferService.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"
#include "platform/CountedText.h"
#include "platform/DefaultsStore.h"
#include "platform/Delay.h"
#include "platform/ThreadPools.h"
#include "views/GridOptions.h"

#include <QCoro/QCoroFuture>

#include <QtCore/QDir>
#include <QtCore/QThreadPool>

namespace wf {

namespace {

const QString kCompactHeaderKey = QStringLiteral("Wrenfold.settings.compactHeader");

bool isTodayOrYesterday(const ActivitySpan::Kind &kind)
{
    return kind.which == ActivitySpan::Kind::Case::today || kind.which == ActivitySpan::Kind::Case::yesterday;
}

ActivityStore::Reader::Range rangeOf(const ActivitySpan &span) { return {span.since, span.until}; }

template<typename T, typename Signal>
void assign(ActivityPageModel *model, T &field, const T &value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(model->*signal)();
}

} // namespace

/// The serial reader worker: one thread, and a reader connection made and used only there.
struct ActivityPageModel::Worker {
    struct Slot {
        std::function<std::unique_ptr<ActivityStore::Reader>()> open;
        std::unique_ptr<ActivityStore::Reader> reader;
        ActivityStore::Reader &get()
        {
            if (!reader)
                reader = open();
            return *reader;
        }
    };

    Worker()
    {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
    }

    QThreadPool pool;
    std::shared_ptr<Slot> slot = std::make_shared<Slot>();
};

/// What a reload reads with, taken on the GUI thread before the job starts.
struct ActivityPageModel::ReloadInput {
    ActivityQuery query; ///< the page query without dates; its folders come from the job
    std::optional<QString> folder;
    Page page = Page::all;
    std::optional<ActivitySpan> date;
    QSet<ActivitySpan::Kind> opened;
    QDateTime now;
    QTimeZone zone;
};

struct ActivityPageModel::ReloadResult {
    bool unreadable = false;
    QStringList earlierNames;
    QList<Section> sections;
    QList<MenuChoice> menu;
    qint64 total = 0;
    qint64 attention = 0;
    QList<ActivityEntry> resolved;
    QHash<ActivitySpan::Kind, ActivityStore::Page> pages;
    QHash<ActivitySpan::Kind, DayCount> partDayCounts;
};

ActivityPageModel::ActivityPageModel(BrowserState *state, QObject *parent)
    : ActivityPageModel(state, Environment(), parent)
{
}

ActivityPageModel::ActivityPageModel(BrowserState *state, Environment environment, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_environment(std::move(environment))
    , m_hooks(new ActivityPageActionHooks(this))
    , m_worker(std::make_shared<Worker>())
{
    if (m_environment.openReader)
        m_worker->slot->open = m_environment.openReader;
    else
        m_worker->slot->open = [store = &ActivityLog::shared().store()] { return store->openReader(); };
    if (!m_environment.time)
        m_environment.time = platform::TimeSource::system();
    if (!m_environment.now)
        m_environment.now = [] { return QDateTime::currentDateTime(); };

    if (state) {
        for (auto signal : {&BrowserState::currentURLChanged, &BrowserState::activityFiltersChanged,
                            &BrowserState::searchesPageChanged, &BrowserState::searchQueryChanged})
            connect(state, signal, this, &ActivityPageModel::keyMayHaveChanged);
    }
    connect(&ActivityLog::shared(), &ActivityLog::revisionChanged, this, &ActivityPageModel::keyMayHaveChanged);
    // The log raises its revision when the open ends and when a damaged file was set aside.
    m_historyState = historyState();
    connect(&ActivityLog::shared(), &ActivityLog::revisionChanged, this,
            [this] { assign(this, m_historyState, historyState(), &ActivityPageModel::historyStateChanged); });
    readDefaults();
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == kCompactHeaderKey || key == GridOptions::kIconScaleKey)
            readDefaults();
    });
}

ActivityPageModel::~ActivityPageModel()
{
    // Runs waiting on the worker or a timer find their token cancelled and touch nothing.
    m_reloadToken.cancel();
    m_relatedToken.cancel();
    m_worker->pool.waitForDone();
}

BrowserState *ActivityPageModel::state() const { return m_state.data(); }

void ActivityPageModel::readDefaults()
{
    const platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    assign(this, m_compactHeader, defaults.boolValue(kCompactHeaderKey).value_or(false), &ActivityPageModel::compactHeaderChanged);
    assign(this, m_iconScale, defaults.doubleValue(GridOptions::kIconScaleKey).value_or(72.0), &ActivityPageModel::iconScaleChanged);
}

// ---- state ------------------------------------------------------------------------------------

void ActivityPageModel::setPage(Page page)
{
    assign(this, m_page, page, &ActivityPageModel::pageChanged);
    keyMayHaveChanged();
}

void ActivityPageModel::setDate(const std::optional<ActivitySpan> &date)
{
    assign(this, m_date, date, &ActivityPageModel::dateChanged);
    keyMayHaveChanged();
}

void ActivityPageModel::setIncludeInside(bool on)
{
    assign(this, m_includeInside, on, &ActivityPageModel::includeInsideChanged);
    keyMayHaveChanged();
}

void ActivityPageModel::setOpened(const QSet<ActivitySpan::Kind> &opened) { assign(this, m_opened, opened, &ActivityPageModel::openedChanged); }
void ActivityPageModel::setExpanded(const QSet<qint64> &expanded) { assign(this, m_expanded, expanded, &ActivityPageModel::expandedChanged); }
void ActivityPageModel::setWidth(double width) { assign(this, m_width, width, &ActivityPageModel::widthChanged); }
void ActivityPageModel::setChrome(PaneChrome chrome) { assign(this, m_chrome, chrome, &ActivityPageModel::chromeChanged); }

void ActivityPageModel::setSelected(const std::optional<qint64> &selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    Q_EMIT selectedChanged();
    if (m_shown)
        startRelated();
}

void ActivityPageModel::setPendingUndo(const std::optional<ActivityPendingUndo> &pending)
{
    // An answer action has no equality: a pending undo is told apart by its question's id.
    const auto id = [](const std::optional<ActivityPendingUndo> &p) { return p ? std::optional<QUuid>(p->id) : std::nullopt; };
    if (id(m_pendingUndo) == id(pending))
        return;
    m_pendingUndo = pending;
    Q_EMIT pendingUndoChanged();
}

void ActivityPageModel::setEditingRule(const std::optional<FolderRule> &rule)
{
    assign(this, m_editingRule, rule, &ActivityPageModel::editingRuleChanged);
}

// ---- derived values ---------------------------------------------------------------------------

QString ActivityPageModel::searchText() const
{
    if (!m_state || !m_state->searchesPage() || !ActivityLog::isActivityURL(m_state->currentURL()))
        return {};
    return m_state->searchQuery();
}

bool ActivityPageModel::isNarrowed() const
{
    if (!searchText().isEmpty() || m_date)
        return true;
    return m_state && m_state->activityFilters().count() > 0;
}

std::optional<QString> ActivityPageModel::folder() const
{
    return m_state ? ActivityLog::folderPath(m_state->currentURL()) : std::nullopt;
}

QStringList ActivityPageModel::folderScope() const
{
    if (!m_earlierNames.isEmpty())
        return m_earlierNames;
    if (const std::optional<QString> path = folder())
        return {*path};
    return {};
}

QList<FileTransferOperation> ActivityPageModel::runningTransfers() const
{
    if (m_page == Page::attention || isNarrowed())
        return {};
    const std::optional<QString> scope = folder();
    QList<FileTransferOperation> running;
    for (const FileTransferOperation &operation : FileTransferService::shared().operations()) {
        if (operation.status != FileTransferStatus::queued && operation.status != FileTransferStatus::running
            && operation.status != FileTransferStatus::paused)
            continue;
        if (scope) {
            const QString destination = QDir::cleanPath(operation.destinationFolder.toLocalFile());
            if (destination != *scope && !destination.startsWith(*scope + QLatin1Char('/')))
                continue;
        }
        running.append(operation);
    }
    return running;
}

bool ActivityPageModel::isOpen(const Section &section) const
{
    return m_date || m_page == Page::attention || isTodayOrYesterday(section.span.kind) || m_opened.contains(section.span.kind);
}

bool ActivityPageModel::isCollapsible(const Section &section) const
{
    return !m_date && m_page == Page::all && !isTodayOrYesterday(section.span.kind);
}

QList<ActivityRowItem> ActivityPageModel::visibleRows() const
{
    QList<ActivityRowItem> rows;
    for (const Section &section : m_sections) {
        if (isOpen(section))
            rows += ActivityRowItem::rows(m_loaded.value(section.span.kind), m_environment.zone);
    }
    for (const ActivityEntry &entry : m_resolved)
        rows.append(ActivityRowItem::entry(entry));
    return rows;
}

std::optional<ActivityRowItem> ActivityPageModel::selectedRow() const
{
    if (!m_selected)
        return std::nullopt;
    const QList<ActivityRowItem> rows = visibleRows();
    for (const ActivityRowItem &row : rows) {
        if (row.id() == *m_selected)
            return row;
    }
    for (const ActivityRowItem &row : rows) {
        if (!row.isSession())
            continue;
        for (const ActivityEntry &step : row.entries()) {
            if (step.id == *m_selected)
                return ActivityRowItem::entry(step);
        }
    }
    return std::nullopt;
}

ActivityQuery ActivityPageModel::query(const std::optional<ActivitySpan> &span, std::optional<qint64> before) const
{
    ActivityQuery query;
    if (m_state) {
        const ActivityFilters &filters = m_state->activityFilters();
        query.kinds = filters.kinds;
        query.initiators = filters.initiators;
        query.outcomes = filters.outcomes;
    }
    query.attention = m_page == Page::attention;
    query.folders = folderScope();
    query.withinFolders = m_includeInside;
    query.search = searchText();
    query.before = before;
    if (span) {
        query.since = span->since;
        query.until = span->until;
    }
    query.limit = kPageSize;
    return query;
}

ActivityPageModel::QueryKey ActivityPageModel::queryKey() const
{
    QueryKey key;
    key.page = m_page;
    if (m_state)
        key.filters = m_state->activityFilters();
    key.search = searchText();
    if (m_date)
        key.date = m_date->kind;
    key.folder = folder();
    key.includeInside = m_includeInside;
    key.revision = ActivityLog::shared().revision();
    return key;
}

QList<ActivityPageModel::DayGroup> ActivityPageModel::dayGroups(const QList<ActivityEntry> &entries) const
{
    return dayGroups(entries, now(), m_environment.zone);
}

QList<ActivityPageModel::DayGroup> ActivityPageModel::dayGroups(const QList<ActivityEntry> &entries, const QDateTime &now, const QTimeZone &zone)
{
    QList<DayGroup> groups;
    // The name follows from the local day alone: a row inside the last named day's bounds takes
    // its name without converting and formatting its date again, which a long section would
    // otherwise do for each of its thousands of rows.
    qint64 dayStart = 0;
    qint64 dayEnd = 0;
    QString title;
    for (const ActivityRowItem &row : ActivityRowItem::rows(entries, zone)) {
        // A session is dated by its first step as listed, the newest.
        const QDateTime date = row.entries().isEmpty() ? QDateTime::fromSecsSinceEpoch(0, Qt::UTC) : row.first().date;
        const qint64 at = date.toMSecsSinceEpoch();
        if (groups.isEmpty() || at < dayStart || at >= dayEnd) {
            title = activityDayName(date, now, zone);
            const QDate day = date.toTimeZone(zone).date();
            dayStart = day.startOfDay(zone).toMSecsSinceEpoch();
            dayEnd = day.addDays(1).startOfDay(zone).toMSecsSinceEpoch();
        }
        if (!groups.isEmpty() && groups.last().title == title)
            groups.last().rows.append(row);
        else
            groups.append({title, {row}, dayStart});
    }
    return groups;
}

qint64 ActivityPageModel::dayCount(const ActivitySpan::Kind &section, const DayGroup &group) const
{
    qint64 read = 0;
    for (const ActivityRowItem &row : group.rows)
        read += row.entries().size();
    const auto part = m_partDayCounts.constFind(section);
    if (part != m_partDayCounts.cend() && part->dayStart == group.dayStart)
        return std::max(read, part->count);
    return read;
}

std::optional<ActivityPageModel::DayCount> ActivityPageModel::partDayCount(ActivityStore::Reader &reader, const ActivityQuery &query,
                                                                           const ActivityStore::Page &page, const QTimeZone &zone)
{
    if (page.rows < kPageSize || page.entries.isEmpty())
        return std::nullopt;
    const QDate day = page.entries.last().date.toTimeZone(zone).date();
    const QDateTime start = day.startOfDay(zone);
    const QDateTime end = day.addDays(1).startOfDay(zone);
    ActivityQuery ofDay = query;
    ofDay.before.reset();
    ofDay.since = query.since ? std::max(*query.since, start) : start;
    ofDay.until = query.until ? std::min(*query.until, end) : end;
    return DayCount{start.toMSecsSinceEpoch(), reader.counts(ofDay).matching};
}

// ---- header and empty state ----------------------------------------------------------------------

bool ActivityPageModel::usesOneLineHeader(PaneChrome chrome, bool compactHeader)
{
    return chrome == PaneChrome::compact || (compactHeader && chrome == PaneChrome::full);
}

QString ActivityPageModel::countText() const
{
    if (!m_hasRead)
        return {};
    // A row that no longer reads shows as no action: the count says how many are left out.
    const qint64 shown = std::max<qint64>(0, m_total - m_skippedRows);
    const QString count = m_page == Page::attention ? platform::countedText("ActivityView", "%n need attention", "1 needs attention", shown)
                                                    : platform::countedText("ActivityView", "%n actions", "1 action", shown);
    if (m_skippedRows <= 0)
        return count;
    //: Activity header: the actions shown, then how many recorded actions can no longer be read
    return tr("%1 · %2").arg(count, platform::countedText("ActivityView", "%n can’t be read", "1 can’t be read", m_skippedRows));
}

ActivityPageModel::EmptyState ActivityPageModel::emptyState() const
{
    const QString search = searchText();
    // Until the entries are read nothing is known to be missing: the file may still be opening,
    // or the read waits for this process's writes, which wait for another process's lock.
    if (historyState() == ActivityStore::State::opening || !m_hasRead)
        return {QStringLiteral("clock.arrow.circlepath"), tr("Loading…"), {}};
    if (m_unreadable)
        return {QStringLiteral("exclamationmark.triangle"), tr("History unavailable"),
                tr("Wrenfold couldn’t read the Activity history on this computer. Your files aren’t affected.")};
    if (m_page == Page::attention && !isNarrowed())
        return {QStringLiteral("checkmark.circle"), tr("Nothing needs attention"),
                tr("Failed and partly completed actions appear here until you retry or dismiss them.")};
    if (!search.isEmpty())
        //: Activity page: nothing matches the search text, which is the placeholder
        return {QStringLiteral("magnifyingglass"), tr("No results for “%1”").arg(search), {}};
    if (isNarrowed())
        return {QStringLiteral("line.3.horizontal.decrease"), tr("Nothing matches these filters"), {}};
    if (folder())
        return {QStringLiteral("clock.arrow.circlepath"), tr("Nothing has happened here yet"),
                tr("What Wrenfold, a rule or an AI agent does in this folder shows up here.")};
    return {QStringLiteral("clock.arrow.circlepath"), tr("No activity yet"),
            tr("When you copy, move, rename or delete files in Wrenfold, or a rule or an AI agent does, it shows up here, "
               "so you can always find where things went.")};
}

QString ActivityPageModel::earlierNameBanner() const
{
    if (m_earlierNames.size() < 2)
        return {};
    //: Activity page of a folder that was renamed or moved; the placeholder is its previous name
    return tr("Includes activity from when this folder was called “%1”.").arg(platform::lastPathComponent(m_earlierNames.at(1)));
}

bool ActivityPageModel::hasContent() const
{
    return !m_sections.isEmpty() || !m_resolved.isEmpty() || !runningTransfers().isEmpty();
}

ActivityStore::State ActivityPageModel::historyState() const
{
    return m_environment.storeState ? m_environment.storeState() : ActivityLog::shared().store().state();
}

bool ActivityPageModel::isReadOnlyHistory() const
{
    const ActivityStore::State state = historyState();
    return state == ActivityStore::State::newerVersion || state == ActivityStore::State::readOnly;
}

void ActivityPageModel::clearFilters()
{
    // One reload for the three changes: the key is compared once they are all made.
    const bool shown = m_shown;
    m_shown = false;
    if (m_state) {
        m_state->setActivityFilters({});
        m_state->setSearchQuery(QString());
    }
    assign(this, m_date, std::optional<ActivitySpan>(), &ActivityPageModel::dateChanged);
    m_shown = shown;
    keyMayHaveChanged();
}

// ---- actions ------------------------------------------------------------------------------------

QCoro::Task<std::optional<QSet<QString>>> ActivityPageModel::confirmThroughSheet(QPointer<ActivityPageModel> self, ActivityEntry entry,
                                                                               ActivityUndoCheck check)
{
    auto [pending, answer] = ActivityPendingUndo::ask(entry, check);
    const QUuid id = pending.id;
    if (self)
        self->setPendingUndo(pending);
    QCoro::Task<ActivityPendingUndo::Answer> answering = ActivityPendingUndo::answered(answer);
    const ActivityPendingUndo::Answer answered = co_await answering;
    if (self && self->m_pendingUndo && self->m_pendingUndo->id == id)
        self->setPendingUndo(std::nullopt);
    co_return answered;
}

bool ActivityPageModel::undoSelected()
{
    const std::optional<ActivityRowItem> row = selectedRow();
    if (!row || row->isSession())
        return false;
    const auto facts = m_facts.constFind(row->first().id);
    if (facts == m_facts.cend() || facts->availability != ActivityAvailability::undoable)
        return false;
    undo(row->first(), m_reportWindow);
    return true;
}

bool ActivityPageModel::redoLastUndone()
{
    const std::optional<ActivityEntry> undone = ActivityLog::shared().lastUndone();
    if (!undone)
        return false;
    redoThenForget(*undone);
    return true;
}

QCoro::Task<> ActivityPageModel::redoThenForget(ActivityEntry entry)
{
    QCoro::Task<int> redoing = ActivityActions::redo(std::move(entry));
    co_await redoing;
    ActivityLog::shared().setLastUndone(std::nullopt);
}

void ActivityPageModel::undo(const ActivityEntry &entry, QPointer<QObject> window)
{
    const QPointer<ActivityPageModel> self(this);
    // The coroutine takes the page as a parameter: a capturing coroutine lambda would reach
    // its captures through a lambda object that may be gone when it resumes.
    ActivityActions::ConfirmUndo confirm = [self](const ActivityEntry &asked, const ActivityUndoCheck &check) {
        return confirmThroughSheet(self, asked, check);
    };
    ActivityActions::undoAfterCheck(entry, std::move(confirm), window);
}

void ActivityPageModel::showFiles(const ActivityRowItem &row, const ActivityEntry &fallback)
{
    for (const ActivityEntry &entry : row.entries()) {
        if (entry.canShowFiles(m_facts.value(entry.id).availability)) {
            ActivityActions::reveal(entry);
            return;
        }
    }
    ActivityActions::reveal(fallback);
}

namespace {

QCoro::Task<> quickLookOf(ActivityEntry entry)
{
    QFuture<QList<QUrl>> finding =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [entry] { return ActivityActions::existingURLs(entry); });
    const QList<QUrl> urls = co_await finding;
    if (urls.isEmpty()) {
        platform::beep();
        co_return;
    }
    QuickLookCoordinator::shared().show(urls);
}

QCoro::Task<> undoAllOf(QList<ActivityEntry> entries, QPointer<QObject> window)
{
    auto result = std::make_shared<ActivityUndoResult>();
    QCoro::Task<> grouped = ActivityLog::grouping([entries, result]() -> QCoro::Task<> {
        QCoro::Task<ActivityUndoResult> undoing = ActivityActions::undoAll(entries);
        *result = co_await undoing;
    });
    co_await grouped;
    if (result->count == 0 && result->notRestored.isEmpty())
        platform::beep();
    ActivityActions::reportNotRestored(*result, window);
    ActivityActions::reportRelocated(*result);
}

} // namespace

void ActivityPageModel::quickLook(const ActivityEntry &entry) { quickLookOf(entry); }

void ActivityPageModel::undoAll(const ActivityRowItem &row, QPointer<QObject> window) { undoAllOf(row.entries(), window); }

void ActivityPageModel::showFolderActivity(const QString &path)
{
    if (!m_state)
        return;
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    m_state->navigate(ActivityLog::activityURL(platform::fileUrl(folder)), true, false);
}

void ActivityPageModel::closeInspector()
{
    if (m_state && m_state->showPreview())
        m_state->setShowPreview(false);
}

void ActivityPageModel::editRule(const QString &id)
{
    if (const std::optional<FolderRule> rule = FolderRulesService::shared().rule(id))
        setEditingRule(rule);
}

// ---- loading ----------------------------------------------------------------------------------

void ActivityPageModel::appeared()
{
    if (m_shown)
        return;
    m_shown = true;
    const QPointer<ActivityPageModel> self(this);
    m_hooks->setUndoSelected([self] { return self && self->undoSelected(); });
    m_hooks->setRedoLastUndone([self] { return self && self->redoLastUndone(); });
    startReload();
    startRelated();
}

void ActivityPageModel::disappeared()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_reloadToken.cancel();
    m_relatedToken.cancel();
    m_runningKey.reset();
    m_reloading = false;
    m_pagesLoading.clear();
}

void ActivityPageModel::keyMayHaveChanged()
{
    if (m_shown && m_runningKey != queryKey())
        startReload();
}

void ActivityPageModel::startReload()
{
    m_reloadToken.cancel();
    m_reloadToken = platform::CancelToken();
    m_runningKey = queryKey();
    m_pagesLoading.clear();
    reload(m_reloadToken);
}

void ActivityPageModel::startRelated()
{
    m_relatedToken.cancel();
    m_relatedToken = platform::CancelToken();
    relatedRun(m_relatedToken);
}

QCoro::Task<> ActivityPageModel::reload(platform::CancelToken token)
{
    m_reloading = true;
    const qint64 revision = ActivityLog::shared().revision();
    const bool changed = m_readRevision && *m_readRevision != revision;
    assign(this, m_readRevision, std::optional<qint64>(revision), &ActivityPageModel::readRevisionChanged);
    if (changed) {
        QCoro::Task<> pause = platform::delay(m_environment.time, kRevisionWait);
        co_await pause;
        if (token.isCancelled())
            co_return;
    }
    const QString search = searchText();
    if (search != m_readSearch) {
        assign(this, m_readSearch, search, &ActivityPageModel::readSearchChanged);
        if (!search.isEmpty()) {
            QCoro::Task<> pause = platform::delay(m_environment.time, kSearchWait);
            co_await pause;
            if (token.isCancelled())
                co_return;
        }
    }

    // This process's queued saves first (the history's open among them), so that the reload
    // sees every action recorded before it started. Awaited, never waited for on the worker:
    // a page that goes while another process holds the lock would wait for its worker.
    QFuture<void> drained = ActivityLog::shared().store().writesDrained();
    co_await drained;
    if (token.isCancelled())
        co_return;

    ReloadInput input;
    input.query = query(std::nullopt, std::nullopt);
    input.folder = folder();
    input.page = m_page;
    input.date = m_date;
    input.opened = m_opened;
    input.now = now();
    input.zone = m_environment.zone;
    const std::shared_ptr<Worker::Slot> slot = m_worker->slot;
    // Futures are named before they are awaited: GCC 12 destroys a temporary of a co_await
    // expression twice.
    QFuture<ReloadResult> reading = platform::ThreadPools::run(&m_worker->pool, [slot, input] { return readAll(slot->get(), input); });
    ReloadResult result = co_await reading;
    // A newer run started while this one read: it decides what is shown, so this one writes nothing.
    if (token.isCancelled())
        co_return;

    // Every field is written before any signal goes out: a view reading the page on the first
    // signal sees the whole result, never new sections over the old pages.
    QList<void (ActivityPageModel::*)()> toEmit;
    const auto write = [&toEmit](auto &field, const auto &value, void (ActivityPageModel::*signal)()) {
        if (field == value)
            return;
        field = value;
        toEmit.append(signal);
    };
    QHash<ActivitySpan::Kind, QList<ActivityEntry>> loaded;
    QSet<ActivitySpan::Kind> ended;
    QHash<ActivitySpan::Kind, qint64> lastRowIDs;
    QList<QList<ActivityEntry>> batches;
    qint64 skipped = 0;
    for (const Section &section : std::as_const(result.sections)) {
        const auto page = result.pages.constFind(section.span.kind);
        if (page == result.pages.cend())
            continue;
        loaded.insert(section.span.kind, page->entries);
        skipped += page->rows - page->entries.size();
        if (page->lastRowID)
            lastRowIDs.insert(section.span.kind, *page->lastRowID);
        if (page->rows < kPageSize)
            ended.insert(section.span.kind);
        batches.append(page->entries);
    }
    // A page asked for before this result belongs to the pages this result replaces.
    ++m_pageGeneration;
    m_pagesLoading.clear();
    m_lastRowIDs = lastRowIDs;
    m_partDayCounts = result.partDayCounts;
    m_hasRead = true;
    write(m_unreadable, result.unreadable, &ActivityPageModel::unreadableChanged);
    write(m_historyState, historyState(), &ActivityPageModel::historyStateChanged);
    write(m_earlierNames, result.earlierNames, &ActivityPageModel::earlierNamesChanged);
    write(m_sections, result.sections, &ActivityPageModel::sectionsChanged);
    write(m_total, result.total, &ActivityPageModel::totalChanged);
    write(m_skippedRows, skipped, &ActivityPageModel::totalChanged);
    write(m_menu, result.menu, &ActivityPageModel::menuChanged);
    write(m_attention, result.attention, &ActivityPageModel::attentionChanged);
    write(m_resolved, result.resolved, &ActivityPageModel::resolvedChanged);
    write(m_loaded, loaded, &ActivityPageModel::loadedChanged);
    write(m_ended, ended, &ActivityPageModel::endedChanged);
    m_reloading = false;
    for (const auto signal : std::as_const(toEmit))
        Q_EMIT(this->*signal)();
    Q_EMIT reloaded();

    batches.append(m_resolved);
    for (const QList<ActivityEntry> &batch : std::as_const(batches))
        factsRun(batch, token);
    startRelated();
}

ActivityPageModel::ReloadResult ActivityPageModel::readAll(ActivityStore::Reader &reader, const ReloadInput &input)
{
    ReloadResult result;
    result.unreadable = reader.isUnreadable();
    if (input.folder)
        result.earlierNames = ActivityLog::earlierPaths(reader, *input.folder, kEarlierNamesLimit);

    ActivityQuery query = input.query;
    if (!result.earlierNames.isEmpty())
        query.folders = result.earlierNames;
    const std::optional<QDateTime> oldest = reader.oldestDate(query);

    const QList<ActivitySpan> choices = ActivitySpan::dateMenuChoices(input.now, oldest, input.zone);
    QList<ActivitySpan> spans;
    if (input.date) {
        // The key holds the kind: the span of that kind as of now, so that a Today chosen
        // before midnight means today after it.
        ActivitySpan span = *input.date;
        for (const ActivitySpan &choice : choices) {
            if (choice.kind == span.kind)
                span = choice;
        }
        spans.append(span);
    } else {
        spans = ActivitySpan::listSections(input.now, oldest, input.zone);
    }

    QList<ActivityStore::Reader::Range> ranges;
    for (const ActivitySpan &span : std::as_const(spans))
        ranges.append(rangeOf(span));
    for (const ActivitySpan &choice : choices)
        ranges.append(rangeOf(choice));
    const QList<ActivityStore::Counts> counts = reader.rangeCounts(query, ranges);

    for (qsizetype k = 0; k < spans.size(); ++k) {
        if (counts.at(k).matching > 0) {
            result.sections.append({spans.at(k), counts.at(k).matching, counts.at(k).problems});
            result.total += counts.at(k).matching;
        }
    }
    for (qsizetype k = 0; k < choices.size(); ++k) {
        if (const std::optional<MenuChoice> choice = menuChoice(choices.at(k), counts.at(spans.size() + k)))
            result.menu.append(*choice);
    }
    result.attention = reader.attentionCounts();

    if (input.page == Page::attention) {
        ActivityQuery problems;
        problems.outcomes = {ActivityQuery::Outcome::failed, ActivityQuery::Outcome::partial};
        problems.folders = query.folders;
        problems.withinFolders = true;
        problems.search = query.search;
        problems.limit = kResolvedLimit;
        for (const ActivityEntry &entry : reader.entries(problems)) {
            if (entry.resolved.value_or(false))
                result.resolved.append(entry);
        }
    }

    for (const Section &section : std::as_const(result.sections)) {
        const bool open = input.date || input.page == Page::attention || isTodayOrYesterday(section.span.kind)
                          || input.opened.contains(section.span.kind);
        if (!open)
            continue;
        ActivityQuery first = query;
        first.since = section.span.since;
        first.until = section.span.until;
        const ActivityStore::Page page = reader.entriesPage(first);
        if (const std::optional<DayCount> part = partDayCount(reader, first, page, input.zone))
            result.partDayCounts.insert(section.span.kind, *part);
        result.pages.insert(section.span.kind, page);
    }
    return result;
}

std::optional<ActivityPageModel::MenuChoice> ActivityPageModel::menuChoice(const ActivitySpan &span, ActivityStore::Counts counts)
{
    if (counts.matching > 0 || !span.until)
        return MenuChoice{span, counts.matching};
    return std::nullopt;
}

void ActivityPageModel::loadPage(const Section &section)
{
    const ActivitySpan::Kind kind = section.span.kind;
    if (m_ended.contains(kind) || m_pagesLoading.contains(kind))
        return;
    m_pagesLoading.insert(kind);
    pageRun(section.span, m_reloadToken);
}

QCoro::Task<> ActivityPageModel::pageRun(ActivitySpan span, platform::CancelToken token)
{
    // Paged by the last row read, decoded or not: rows that no longer decode never end a
    // section early nor hide what is older.
    const ActivityQuery next = query(span, m_lastRowIDs.contains(span.kind) ? std::optional<qint64>(m_lastRowIDs.value(span.kind)) : std::nullopt);
    const quint64 generation = m_pageGeneration;
    const std::shared_ptr<Worker::Slot> slot = m_worker->slot;
    QFuture<std::pair<ActivityStore::Page, std::optional<DayCount>>> reading =
        platform::ThreadPools::run(&m_worker->pool, [slot, next, zone = m_environment.zone] {
            ActivityStore::Page read = slot->get().entriesPage(next);
            std::optional<DayCount> part = partDayCount(slot->get(), next, read, zone);
            return std::pair{std::move(read), part};
        });
    const std::pair<ActivityStore::Page, std::optional<DayCount>> read = co_await reading;
    const ActivityStore::Page &page = read.first;
    const std::optional<DayCount> &part = read.second;
    if (token.isCancelled() || generation != m_pageGeneration)
        co_return;
    m_pagesLoading.remove(span.kind);
    if (part)
        m_partDayCounts.insert(span.kind, *part);
    else
        m_partDayCounts.remove(span.kind);
    if (page.lastRowID)
        m_lastRowIDs.insert(span.kind, *page.lastRowID);
    m_loaded[span.kind] += page.entries;
    if (const qint64 skipped = page.rows - page.entries.size(); skipped > 0) {
        m_skippedRows += skipped;
        Q_EMIT totalChanged();
    }
    Q_EMIT loadedChanged();
    if (page.rows < kPageSize) {
        m_ended.insert(span.kind);
        Q_EMIT endedChanged();
    }
    factsRun(page.entries, token);
}

void ActivityPageModel::loadFacts(const QList<ActivityEntry> &entries) { factsRun(entries, m_reloadToken); }

QCoro::Task<> ActivityPageModel::factsRun(QList<ActivityEntry> entries, platform::CancelToken token)
{
    if (entries.isEmpty())
        co_return;
    // A pool thread carries no activity context: nothing worked out here is recorded as anyone's.
    QFuture<QList<std::pair<qint64, ActivityRowFacts>>> computing
        = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [entries] { return computeFacts(entries); });
    const QList<std::pair<qint64, ActivityRowFacts>> computed = co_await computing;
    if (token.isCancelled())
        co_return;
    for (const auto &[id, facts] : computed)
        m_facts.insert(id, facts);
    Q_EMIT factsChanged();
}

QList<std::pair<qint64, ActivityRowFacts>> ActivityPageModel::computeFacts(const QList<ActivityEntry> &entries)
{
    prewarmActivityIcons(entries);
    QList<std::pair<qint64, ActivityRowFacts>> computed;
    computed.reserve(entries.size());
    for (const ActivityEntry &entry : entries) {
        ActivityRowFacts facts;
        facts.availability = ActivityActions::availability(entry);
        if (facts.availability == ActivityAvailability::moved)
            facts.now = entry.currentLocation();
        if (entry.failedItems() > 0) {
            facts.canRetry = !ActivityActions::retrySources(entry).isEmpty();
            facts.canCopyElsewhere = !entry.failedSourceURLs().isEmpty();
        }
        computed.append({entry.id, facts});
    }
    return computed;
}

QCoro::Task<> ActivityPageModel::relatedRun(platform::CancelToken token)
{
    assign(this, m_related, QList<ActivityEntry>(), &ActivityPageModel::relatedChanged);
    const std::optional<ActivityRowItem> row = selectedRow();
    if (!row || row->isSession())
        co_return;
    const ActivityEntry entry = row->first();
    const std::optional<QString> place = entry.placeFolder();
    if (!place)
        co_return;
    ActivityQuery related;
    related.folders = {*place};
    related.withinFolders = true;
    related.since = entry.date.toTimeZone(m_environment.zone).date().startOfDay(m_environment.zone);
    related.until = related.since->addDays(1);
    related.limit = kRelatedLimit;
    const std::shared_ptr<Worker::Slot> slot = m_worker->slot;
    QFuture<QList<ActivityEntry>> reading = platform::ThreadPools::run(&m_worker->pool, [slot, related] { return slot->get().entries(related); });
    const QList<ActivityEntry> found = co_await reading;
    if (token.isCancelled())
        co_return;
    QList<ActivityEntry> others;
    for (const ActivityEntry &other : found) {
        if (other.id != entry.id)
            others.append(other);
    }
    assign(this, m_related, others, &ActivityPageModel::relatedChanged);
}

} // namespace wf
