/*
 * Builds the rows of the search menu for a pane and carries out the row that was chosen. rows()
 * derives them afresh from the current page and the pane's search state, and each row carries an
 * Action that perform() later applies to the pane. The model itself holds only the page, the
 * highlight, whether it is open, and the recent searches, which open() loads. changed() reports
 * changes to that state, not to the pane's options. Searches end in submit(), which runs and
 * records the query and closes the menu.
 */
#include "window/SearchMenuModel.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "model/locations/VirtualLocations.h"
#include "model/TagColorTitle.h"
#include "model/locations/RemoteUrl.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "search/SearchToken.h"
#include "sidebar/SmartFoldersService.h"
#include "sidebar/StartPage.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

// Gives the free functions here a tr() in the model's translation context, so their texts are
// looked up beside those of SearchMenuModel.
class SearchMenuText
{
    Q_DECLARE_TR_FUNCTIONS(SearchMenuModel)
};

using Kind = SearchOptions::Kind;
using DateFilter = SearchOptions::DateFilter;
using Scope = SearchOptions::Scope;
using Page = SearchMenuModel::Page;
using Row = SearchMenuModel::Row;
using Action = SearchMenuModel::Action;
using Type = Action::Type;

/// Whether the pane's field filters the Activity page rather than searching files.
bool filtersActivity(const BrowserState &state)
{
    // Both tests are needed: on the Activity page the field can also search files, once a scope
    // row has switched page searching off.
    return state.searchesPage() && ActivityLog::isActivityURL(state.currentURL());
}

/// The first row of a group carries its heading.
void headed(QList<Row> &rows, qsizetype from, const QString &section)
{
    // `from` is the row count noted before a group was added. If it still equals the size, the
    // group is empty and gets no heading.
    if (from < rows.size())
        rows[from].section = section;
}

// The id must be unique within its page and stay the same between builds, since the highlight is
// kept as an id and looked up in freshly built rows.
Row row(const QString &id, const QString &symbol, const QString &title, Action action, const QString &detail = {}, bool isOn = false)
{
    Row made;
    made.id = id;
    made.symbol = symbol;
    made.title = title;
    made.detail = detail;
    made.isOn = isOn;
    made.action = std::move(action);
    return made;
}

// An Action has a field for each type of choice. The makers here set `type` and the fields that
// belong to it, and perform() reads only those.
Action kindAction(Kind kind)
{
    Action action;
    action.type = Type::kind;
    action.kind = kind;
    return action;
}

Action dateAction(DateFilter date)
{
    Action action;
    action.type = Type::date;
    action.date = date;
    return action;
}

// The bounds are in megabytes and a missing one leaves that end open: (100, none) is "larger than
// 100 MB", (none, 1) is "smaller than 1 MB".
Action sizeAction(std::optional<double> min, std::optional<double> max)
{
    Action action;
    action.type = Type::size;
    action.sizeMinMB = min;
    action.sizeMaxMB = max;
    return action;
}

Action tagAction(TagColor color)
{
    Action action;
    action.type = Type::tag;
    action.tag = color;
    return action;
}

Action scopeAction(Scope scope)
{
    Action action;
    action.type = Type::scope;
    action.scope = scope;
    return action;
}

Action tokenAction(const ActivityFilters::Token &token)
{
    Action action;
    action.type = Type::activity;
    action.token = token;
    return action;
}

QString scopeRowTitle(Scope scope)
{
    switch (scope) {
    //: Search scope, spelled out
    case Scope::subfolders: return SearchMenuText::tr("This folder & subfolders");
    //: Search scope, spelled out
    case Scope::thisFolder: return SearchMenuText::tr("This folder only");
    //: Search scope label: searching the entire machine
    case Scope::mac: return SearchMenuText::tr("This Computer");
    }
    return {};
}

QString filtersSection()
{
    //: Title of the search filters panel
    return SearchMenuText::tr("Filters");
}

/// The Activity filter rows of one group: its tokens with their symbols.
QList<Row> activityRows(const BrowserState &state, const QList<std::pair<ActivityFilters::Token, const char *>> &tokens,
                        const QString &section)
{
    QList<Row> rows;
    const ActivityFilters &filters = state.activityFilters();
    for (const auto &[token, symbol] : tokens) {
        // The token holds one of several enums; the generic lambda lets the overload of rawValue()
        // for the held one be chosen.
        const QString id = std::visit([](auto value) { return rawValue(value); }, token.value);
        // The group comes from the position of the held type in the variant, so reordering its
        // alternatives would mix up the ids. The prefix also keeps equal raw values of two groups
        // apart.
        const QString group = token.value.index() == 0 ? QStringLiteral("kind.") : token.value.index() == 1 ? QStringLiteral("by.")
                                                                                                              : QStringLiteral("status.");
        rows.append(row(QStringLiteral("activity.") + group + id, QString::fromLatin1(symbol), token.title(), tokenAction(token), {},
                        filters.contains(token)));
    }
    headed(rows, 0, section);
    return rows;
}

QString activityKindSection()
{
    //: Activity filter menu: the kind of action, as a section and a search token
    return SearchMenuText::tr("Kind");
}

QString activityBySection()
{
    //: Activity filter menu: who did the action, as a section
    return SearchMenuText::tr("Initiated by");
}

QString activityStatusSection()
{
    //: Activity filter menu: how the action went, as a section and a search token
    return SearchMenuText::tr("Status");
}

} // namespace

// Makes the action of a row that leads to another page instead of changing the search.
SearchMenuModel::Action SearchMenuModel::Action::opening(Page page)
{
    Action action;
    action.type = Type::open;
    action.page = page;
    return action;
}

SearchMenuModel::SearchMenuModel(QObject *parent)
    : QObject(parent)
{
}

QList<SearchOptions::Scope> SearchMenuModel::scopes(const BrowserState &state)
{
    return scopes(state.currentURL());
}

// The scopes offered for a location, in menu order. The start page has none, which also removes
// the Location row from the root page. Activity offers only the whole computer, and a remote
// location everything but that. The special pages are tested first because the last line accepts
// any location.
QList<SearchOptions::Scope> SearchMenuModel::scopes(const QUrl &location)
{
    if (standardizedPath(location) == standardizedPath(StartPage::pageURL()))
        return {};
    if (ActivityLog::isActivityURL(location))
        return {Scope::mac};
    if (isInAppRemote(location))
        return {Scope::subfolders, Scope::thisFolder};
    return {Scope::subfolders, Scope::thisFolder, Scope::mac};
}

QString SearchMenuModel::activityScopeTitle(const BrowserState &state)
{
    return activityScopeTitle(state.currentURL());
}

QString SearchMenuModel::activityScopeTitle(const QUrl &location)
{
    if (const std::optional<QString> folder = ActivityLog::folderPath(location)) {
        const QString name = platform::lastPathComponent(*folder);
        // The file system root has no name worth showing, so its Activity gets the general title.
        // A folder "/srv/Projects" gives "Activity of Projects".
        if (!name.isEmpty() && name != QStringLiteral("/")) {
            //: Search field: the scope chip while searching one folder's Activity
            return SearchMenuText::tr("Activity of %1").arg(platform::displayText(name));
        }
    }
    //: Search field: the scope chip while searching the Activity history
    return SearchMenuText::tr("Activity");
}

QString SearchMenuModel::kindSymbol(SearchOptions::Kind kind)
{
    switch (kind) {
    case Kind::documents: return QStringLiteral("doc");
    case Kind::images: return QStringLiteral("photo");
    case Kind::videos: return QStringLiteral("video");
    case Kind::audio: return QStringLiteral("music.note");
    case Kind::sheets: return QStringLiteral("tablecells");
    case Kind::code: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case Kind::archives: return QStringLiteral("doc.zipper");
    case Kind::folders: return QStringLiteral("folder");
    }
    return {};
}

// The form in which a tag is kept in the search options: the raw value with a capital, "red"
// becoming "Red". The tick in rows() and the toggle in perform() both go through here and would
// disagree if one used another spelling. The raw value must not be empty, as its first character
// is accessed.
QString SearchMenuModel::tagName(TagColor color)
{
    QString name = rawValue(color);
    name[0] = name[0].toUpper();
    return name;
}

void SearchMenuModel::open()
{
    // The recent searches are read only here, so one recorded later shows up at the next opening.
    m_recents = RecentSearches::load(platform::DefaultsStore::shared());
    m_open = true;
    m_page = Page::root;
    m_highlight.clear();
    // Told even when open already on the root page: the recent rows may differ.
    Q_EMIT changed();
}

void SearchMenuModel::close()
{
    // Worked out before the reset, as the old values are gone afterwards. Closing a menu that is
    // already closed and reset signals nothing.
    const bool change = m_open || m_page != Page::root || !m_highlight.isEmpty();
    m_open = false;
    m_page = Page::root;
    m_highlight.clear();
    if (change)
        Q_EMIT changed();
}

// Leaves the highlight alone; perform() clears it after opening a page.
void SearchMenuModel::showPage(Page page)
{
    if (m_page == page)
        return;
    m_page = page;
    Q_EMIT changed();
}

// Goes one step back and says whether it did. False means that the menu was closed or already on
// its root page, so the caller can tell that nothing happened.
bool SearchMenuModel::popToRoot()
{
    if (!m_open || m_page == Page::root)
        return false;
    m_page = Page::root;
    m_highlight.clear();
    Q_EMIT changed();
    return true;
}

// Takes any id without checking that such a row exists; an empty one means no highlight.
// moveHighlight() copes with an id whose row has gone.
void SearchMenuModel::setHighlight(const QString &rowID)
{
    if (m_highlight == rowID)
        return;
    m_highlight = rowID;
    Q_EMIT changed();
}

// ---- Rows -----------------------------------------------------------------------------------

QList<Row> SearchMenuModel::rows(const BrowserState &state) const
{
    // Nothing is cached: ticks and titles reflect the pane at the time of the call, so a list kept
    // by the caller goes stale when the pane's options change.
    const SearchOptions &options = state.searchOptions();
    QList<Row> rows;
    switch (m_page) {
    case Page::root: return filtersActivity(state) ? activityRootRows(state) : rootRows(state);
    case Page::kind:
        // Several kinds can be on at once, so each row is ticked on its own.
        for (const Kind kind : allCases<Kind>())
            rows.append(row(QStringLiteral("kind.") + rawValue(kind), kindSymbol(kind), title(kind),
                            kindAction(kind), {}, options.kinds.contains(kind)));
        //: Filters panel section title
        headed(rows, 0, SearchMenuText::tr("Kind"));
        return rows;
    case Page::modified:
        // There is no row for "any date"; choosing the ticked date again returns to it, see
        // perform().
        for (const DateFilter date : {DateFilter::today, DateFilter::week, DateFilter::month, DateFilter::year})
            rows.append(row(QStringLiteral("date.") + rawValue(date), QStringLiteral("calendar"), title(date),
                            dateAction(date), {}, options.date == date));
        //: Filters panel section title
        headed(rows, 0, SearchMenuText::tr("Modified"));
        return rows;
    // These rows never show a tick, though a chosen bound does make the root page leave out its
    // Size row. 1 GB is written as 1024 because the bounds are in megabytes.
    case Page::size:
        //: Search menu size choice
        rows.append(row(QStringLiteral("size.1"), QStringLiteral("chart.bar"), SearchMenuText::tr("Larger than 1 MB"), sizeAction(1, {})));
        //: Search menu size choice
        rows.append(row(QStringLiteral("size.100"), QStringLiteral("chart.bar"), SearchMenuText::tr("Larger than 100 MB"), sizeAction(100, {})));
        //: Search menu size choice
        rows.append(row(QStringLiteral("size.1024"), QStringLiteral("chart.bar"), SearchMenuText::tr("Larger than 1 GB"), sizeAction(1024, {})));
        //: Search menu size choice
        rows.append(row(QStringLiteral("size.small"), QStringLiteral("chart.bar"), SearchMenuText::tr("Smaller than 1 MB"), sizeAction({}, 1)));
        //: Filters panel section title
        headed(rows, 0, SearchMenuText::tr("Size"));
        return rows;
    case Page::tags:
        for (const TagColor color : allCases<TagColor>()) {
            Row made = row(QStringLiteral("tag.") + rawValue(color), QStringLiteral("tag"), tagColorTitle(color),
                           tagAction(color), {}, options.tags.contains(tagName(color)));
            // The row carries the colour itself in addition to the one inside its action.
            made.tag = color;
            rows.append(made);
        }
        //: Search options section title
        headed(rows, 0, SearchMenuText::tr("Tags"));
        return rows;
    case Page::location: return locationRows(state);
    case Page::activityKind: {
        using K = ActivityFilters::Kind;
        return activityRows(state, {{{K::copied}, "doc.on.doc"}, {{K::moved}, "arrow.right.doc.on.clipboard"},
                                    {{K::renamed}, "character.cursor.ibeam"}, {{K::trashed}, "trash"},
                                    {{K::extracted}, "archivebox"}, {{K::other}, "ellipsis.circle"}},
                            activityKindSection());
    }
    case Page::activityBy: {
        using I = ActivityFilters::Initiator;
        return activityRows(state, {{{I::you}, "person"}, {{I::rules}, "folder.badge.gearshape"}, {{I::agents}, "sparkles"}},
                            activityBySection());
    }
    case Page::activityStatus: {
        using O = ActivityFilters::Outcome;
        return activityRows(state, {{{O::completed}, "checkmark.circle"}, {{O::failed}, "xmark.circle"},
                                    {{O::partial}, "exclamationmark.triangle"}, {{O::cancelled}, "stop.circle"},
                                    {{O::undone}, "arrow.uturn.backward"}},
                            activityStatusSection());
    }
    }
    return rows;
}

QList<Row> SearchMenuModel::rootRows(const BrowserState &state) const
{
    const SearchOptions &options = state.searchOptions();
    QList<Row> rows;
    // Text of blanks alone counts as nothing typed and gives no search rows. The trimming is for
    // the titles only; the pane's query keeps its blanks.
    const QString typed = state.searchQuery().trimmed();
    if (!typed.isEmpty()) {
        Action names;
        names.type = Type::searchNames;
        Action contents;
        contents.type = Type::searchContents;
        //: Search menu row: search file names; the typed text
        rows.append(row(QStringLiteral("search.names"), QStringLiteral("doc"), SearchMenuText::tr("Name contains “%1”").arg(typed),
                        names, {}, !options.matchContents));
        //: Search menu row: also search inside files; the typed text
        rows.append(row(QStringLiteral("search.contents"), QStringLiteral("text.alignleft"),
                        SearchMenuText::tr("Content contains “%1”").arg(typed), contents, QStringLiteral("Alt+↩"), options.matchContents));
        //: Search menu section title; the typed text
        headed(rows, 0, SearchMenuText::tr("Search for “%1”").arg(typed));
    }

    // Marks where the filter group starts, which is 0 or 2 depending on the typed text. The Tags
    // row is always added, so this group never lacks its heading.
    const qsizetype filters = rows.size();
    // Kind, Modified and Size are offered only while that filter is unset.
    if (options.kinds.isEmpty()) {
        //: Filters panel section title
        rows.append(row(QStringLiteral("filter.kind"), QStringLiteral("square.grid.2x2"), SearchMenuText::tr("Kind"),
                        //: Search menu hint beside Kind
                        Action::opening(Page::kind), SearchMenuText::tr("Images, documents…")));
    }
    if (options.date == DateFilter::any) {
        //: Filters panel section title
        rows.append(row(QStringLiteral("filter.modified"), QStringLiteral("calendar"), SearchMenuText::tr("Modified"),
                        //: Search menu hint beside Modified
                        Action::opening(Page::modified), SearchMenuText::tr("Today, 7 days…")));
    }
    // Asks for the effective bounds instead of the size setting, so a custom size with both ends
    // open still counts as no filter.
    const SearchOptions::SizeBounds bounds = options.sizeBounds();
    if (!bounds.lower && !bounds.upper) {
        //: Filters panel section title
        rows.append(row(QStringLiteral("filter.size"), QStringLiteral("chart.bar"), SearchMenuText::tr("Size"),
                        //: Search menu hint beside Size
                        Action::opening(Page::size), SearchMenuText::tr("Larger than…")));
    }
    //: Search options section title
    Row tags = row(QStringLiteral("filter.tags"), QStringLiteral("tag"), SearchMenuText::tr("Tags"), Action::opening(Page::tags));
    tags.showsTagDots = true;
    rows.append(tags);
    if (!scopes(state).isEmpty()) {
        //: Search options section title
        rows.append(row(QStringLiteral("filter.location"), QStringLiteral("folder"), SearchMenuText::tr("Location"),
                        Action::opening(Page::location), title(options.scope())));
    }
    headed(rows, filters, filtersSection());

    // Recent and saved searches share one heading, at most four and three rows. mid() copes with
    // shorter lists, and with neither kind present no heading is set.
    const qsizetype recent = rows.size();
    for (const RecentSearches::Entry &entry : m_recents.mid(0, 4)) {
        const QStringList parts = entry.parts();
        Action action;
        action.type = Type::recent;
        action.recent = entry;
        // The first part becomes the title and the others the detail: "invoice", "Images", "7
        // days" shows "invoice" with "Images · 7 days". value(0) gives an empty title instead of
        // failing when there are no parts.
        rows.append(row(QStringLiteral("recent.") + entry.id(), QStringLiteral("clock"), parts.value(0), action,
                        parts.mid(1).join(QStringLiteral(" · "))));
    }
    for (const SmartFolder &folder : SmartFoldersService::shared().folders().mid(0, 3)) {
        Action action;
        action.type = Type::saved;
        action.saved = folder;
        //: Search menu: marks a saved search
        rows.append(row(QStringLiteral("saved.") + folder.id, QStringLiteral("star"), folder.name, action, SearchMenuText::tr("Saved")));
    }
    //: Search menu section title: searches to run again
    headed(rows, recent, SearchMenuText::tr("Recent"));
    return rows;
}

// The root page while the field filters Activity. Its four rows are always there, whatever filters
// are on, and typed text or recent searches add none.
QList<Row> SearchMenuModel::activityRootRows(const BrowserState &state) const
{
    QList<Row> rows;
    rows.append(row(QStringLiteral("activity.filter.kind"), QStringLiteral("square.grid.2x2"), activityKindSection(),
                    //: Activity search menu: hint beside Kind
                    Action::opening(Page::activityKind), SearchMenuText::tr("Copied, moved…")));
    rows.append(row(QStringLiteral("activity.filter.by"), QStringLiteral("person"), activityBySection(),
                    //: Activity search menu: hint beside Initiated by
                    Action::opening(Page::activityBy), SearchMenuText::tr("You, rules, AI agents")));
    rows.append(row(QStringLiteral("activity.filter.status"), QStringLiteral("checkmark.circle"), activityStatusSection(),
                    //: Activity search menu: hint beside Status
                    Action::opening(Page::activityStatus), SearchMenuText::tr("Failed, undone…")));
    //: Search options section title
    rows.append(row(QStringLiteral("filter.location"), QStringLiteral("folder"), SearchMenuText::tr("Location"),
                    Action::opening(Page::location), activityScopeTitle(state)));
    headed(rows, 0, filtersSection());
    return rows;
}

QList<Row> SearchMenuModel::locationRows(const BrowserState &state) const
{
    QList<Row> rows;
    const bool onActivity = ActivityLog::isActivityURL(state.currentURL());
    // On the Activity page the first row stands for filtering the page itself, ticked while the
    // field does so.
    if (onActivity) {
        Action action;
        action.type = Type::searchActivity;
        action.flag = true;
        rows.append(row(QStringLiteral("scope.activity"), QStringLiteral("clock.arrow.circlepath"), activityScopeTitle(state), action, {},
                        state.searchesPage()));
    }
    // While the page is being filtered no file scope is ticked, even though the options still hold
    // one; otherwise two rows could look chosen.
    const bool filtering = filtersActivity(state);
    const QList<Scope> offered = scopes(state);
    for (qsizetype i = 0; i < offered.size(); ++i) {
        const Scope scope = offered[i];
        // The id is the position in the offered list, not the scope: "scope.0" is the whole
        // computer on the Activity page and the folder with its subfolders elsewhere.
        rows.append(row(QStringLiteral("scope.%1").arg(i), scope == Scope::mac ? QStringLiteral("desktopcomputer") : QStringLiteral("folder"),
                        scopeRowTitle(scope), scopeAction(scope), {}, !filtering && state.searchOptions().scope() == scope));
    }
    //: Search options section title
    headed(rows, 0, SearchMenuText::tr("Location"));
    return rows;
}

// ---- Keys and actions -----------------------------------------------------------------------

void SearchMenuModel::moveHighlight(int step, const BrowserState &state)
{
    // Works on the rows as they are now, so the highlight may have lost its row since it was set,
    // for instance when the typed text was cleared.
    const QList<Row> current = rows(state);
    const qsizetype count = current.size();
    if (count == 0)
        return;
    const auto found = std::find_if(current.cbegin(), current.cend(), [this](const Row &row) { return row.id == m_highlight; });
    qsizetype next;
    if (!m_highlight.isEmpty() && found != current.cend()) {
        const qsizetype at = found - current.cbegin();
        // The remainder of a negative number is negative in C++, hence the added count and second
        // remainder. From row 0 of 5 with step -1: -1 % 5 is -1, plus 5 is 4, the last row. From
        // row 4 with step 1 the result is 0.
        next = ((at + step) % count + count) % count;
    } else {
        // With no highlight, or one whose row is gone, moving down starts at the first row and
        // moving up at the last.
        next = step > 0 ? 0 : count - 1;
    }
    setHighlight(current.at(next).id);
}

// Applies a row's action to the pane. Choices that can be combined, such as kinds, tags and
// Activity filters, leave the page open; date, size and scope return to the root page; the search
// rows close the menu through submit(), and a saved search closes it before opening.
void SearchMenuModel::perform(const Action &action, BrowserState &state)
{
    const auto backToRoot = [this] {
        if (m_page != Page::root) {
            m_page = Page::root;
            Q_EMIT changed();
        }
    };
    // Writes only options that differ, so choosing what is already set does not touch the pane.
    const auto store = [&state](const SearchOptions &options) {
        if (!(options == state.searchOptions()))
            state.setSearchOptions(options);
    };
    // A copy to edit; nothing reaches the pane until store() is called.
    SearchOptions options = state.searchOptions();
    switch (action.type) {
    case Type::open:
        showPage(action.page);
        setHighlight(QString());
        break;
    case Type::kind:
        // remove() says whether the kind was in the set, which makes this a toggle: one that was
        // there is taken out, any other is put in.
        if (!options.kinds.remove(action.kind))
            options.kinds.insert(action.kind);
        store(options);
        break;
    case Type::date:
        // Choosing the current date again clears the filter.
        options.date = options.date == action.date ? DateFilter::any : action.date;
        store(options);
        backToRoot();
        break;
    case Type::size:
        // Both ends are replaced, so "larger than 100 MB" after "smaller than 1 MB" drops the old
        // upper bound instead of leaving a range that nothing can match.
        options.size = SearchOptions::SizeFilter::custom;
        options.sizeMinMB = action.sizeMinMB;
        options.sizeMaxMB = action.sizeMaxMB;
        store(options);
        backToRoot();
        break;
    case Type::tag: {
        const QString name = tagName(action.tag);
        if (!options.tags.remove(name))
            options.tags.insert(name);
        store(options);
        break;
    }
    case Type::scope:
        // Choosing a file scope means leaving the page filter first. The options are read again
        // because the copy above was taken before the switch, and storing it could write back old
        // values.
        if (filtersActivity(state)) {
            state.setSearchesPage(false);
            options = state.searchOptions();
        }
        // Both flags are set each time, so the earlier scope is cleared. The folder with its
        // subfolders is the case where both are false.
        options.searchesWholeMac = action.scope == Scope::mac;
        options.currentFolderOnly = action.scope == Scope::thisFolder;
        store(options);
        backToRoot();
        break;
    case Type::recent:
        if (action.recent) {
            // Options and text must be in the pane before submit(), which runs and records
            // whatever the pane holds then.
            store(action.recent->options);
            if (state.searchQuery() != action.recent->text)
                state.setSearchQuery(action.recent->text);
            submit(state);
        }
        break;
    case Type::saved:
        if (action.saved) {
            // Closed first, so the menu is already reset when the pane opens the saved search.
            close();
            state.openSmartFolder(*action.saved);
        }
        break;
    case Type::activity:
        if (action.token) {
            ActivityFilters filters = state.activityFilters();
            filters.toggle(*action.token);
            state.setActivityFilters(filters);
        }
        break;
    case Type::searchActivity:
        state.setSearchesPage(action.flag);
        backToRoot();
        break;
    case Type::searchNames:
    case Type::searchContents:
        // Searching by name turns content matching off again, so the choice also holds for later
        // searches.
        options.matchContents = action.type == Type::searchContents;
        store(options);
        submit(state);
        break;
    }
    // On the root page a highlight would point at a row of the page just left or at one that has
    // changed. On a page that stays open it is kept, so several rows can be toggled from the
    // keyboard in turn.
    if (m_page == Page::root)
        setHighlight(QString());
}

// Runs the pane's search, records it with its options and the time in UTC, then closes the menu.
// The recorded entry is not added to the rows until open() reads the list again.
void SearchMenuModel::submit(BrowserState &state)
{
    state.runSearch();
    RecentSearches::record(state.searchQuery(), state.searchOptions(), QDateTime::currentDateTimeUtc(), platform::DefaultsStore::shared());
    close();
}

} // namespace wf
