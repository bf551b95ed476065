/*
 * Drives a search field's menu as a small state machine of open flag, page and highlight, and
 * turns a chosen row into a change of the pane's BrowserState. Rows come from an installed
 * callback, and the highlight is kept as a row id, so it has to be looked up again in each fresh
 * list. perform() is the way from a row to the pane; its two search actions go on through
 * submit(), which runs the search and then closes the menu. The scope and title functions depend
 * on the location alone and touch none of this state.
 */
#include "search/SearchMenuModel.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "browser/VirtualLocations.h"
#include "model/locations/RemoteUrl.h"
#include "platform/Paths.h"
#include "sidebar/StartPage.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

class SearchMenuText
{
    // Gives tr() the context "SearchMenuModel", without the namespace; translations are looked up
    // under that name, so changing it would lose them.
    Q_DECLARE_TR_FUNCTIONS(SearchMenuModel)
};

const QString kActivityRoot = QStringLiteral("/__wrenfold__/Activity");

} // namespace

SearchMenuModel::SearchMenuModel(QObject *parent)
    : QObject(parent)
{
}

QList<SearchOptions::Scope> SearchMenuModel::scopes(const BrowserState &state)
{
    return scopes(state.currentURL());
}

QList<SearchOptions::Scope> SearchMenuModel::scopes(const QUrl &location)
{
    using Scope = SearchOptions::Scope;
    // Both sides are standardized, so two spellings of the same page path compare equal.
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
    const std::optional<QString> path = platform::localPath(location);
    if (path && platform::isSameOrInside(*path, kActivityRoot)) {
        // What follows the root is the folder's own path: "/__wrenfold__/Activity/srv/Docs" leaves
        // "/srv/Docs". The bare root leaves an empty string and falls through to the general
        // title, as does a name of "/".
        const QString folder = path->mid(kActivityRoot.size());
        const QString name = platform::lastPathComponent(folder);
        if (!name.isEmpty() && name != QStringLiteral("/")) {
            //: Search field: the scope chip while searching one folder's Activity
            return SearchMenuText::tr("Activity of %1").arg(platform::displayText(name));
        }
    }
    //: Search field: the scope chip while searching the Activity history
    return SearchMenuText::tr("Activity");
}

void SearchMenuModel::open()
{
    // Worked out before the fields are overwritten, so that one signal covers all three and a call
    // that alters nothing stays silent.
    const bool change = !m_open || m_page != rootPage || !m_highlight.isEmpty();
    m_open = true;
    m_page = rootPage;
    m_highlight.clear();
    if (change)
        Q_EMIT changed();
}

void SearchMenuModel::close()
{
    const bool change = m_open || m_page != rootPage || !m_highlight.isEmpty();
    m_open = false;
    m_page = rootPage;
    m_highlight.clear();
    if (change)
        Q_EMIT changed();
}

// Leaves the highlight alone; perform() clears it itself after switching pages.
void SearchMenuModel::showPage(int page)
{
    if (m_page == page)
        return;
    m_page = page;
    Q_EMIT changed();
}

bool SearchMenuModel::popToRoot()
{
    if (m_page == rootPage)
        return false;
    m_page = rootPage;
    m_highlight.clear();
    Q_EMIT changed();
    return true;
}

void SearchMenuModel::setHighlight(const QString &rowID)
{
    if (m_highlight == rowID)
        return;
    m_highlight = rowID;
    Q_EMIT changed();
}

QList<SearchMenuModel::Row> SearchMenuModel::rows(const BrowserState &state) const
{
    return m_rowSource ? m_rowSource(state, *this) : QList<Row>{};
}

void SearchMenuModel::setRowSource(RowSource source)
{
    m_rowSource = std::move(source);
    Q_EMIT changed();
}

// Calls rows() once and works on that list, since a second call could return different rows. A
// highlight whose row is no longer listed counts as no highlight.
void SearchMenuModel::moveHighlight(int step, const BrowserState &state)
{
    const QList<Row> current = rows(state);
    const qsizetype count = current.size();
    if (count == 0)
        return;
    const auto found = std::find_if(current.cbegin(), current.cend(), [this](const Row &row) { return row.id == m_highlight; });
    qsizetype next;
    if (!m_highlight.isEmpty() && found != current.cend()) {
        const qsizetype at = found - current.cbegin();
        // The remainder of a negative number is negative in C++, hence the added count: with 5
        // rows, step -1 from row 0 gives -1, then 4, then 4.
        next = ((at + step) % count + count) % count;
    } else {
        next = step > 0 ? 0 : count - 1;
    }
    setHighlight(current.at(next).id);
}

void SearchMenuModel::perform(const Action &action, BrowserState &state)
{
    switch (action.type) {
    case Action::Type::open:
        showPage(action.page);
        setHighlight(QString());
        break;
    case Action::Type::activity:
        if (action.token) {
            ActivityFilters filters = state.activityFilters();
            filters.toggle(*action.token);
            state.setActivityFilters(filters);
        }
        break;
    case Action::Type::searchActivity:
        state.setSearchesPage(action.flag);
        popToRoot();
        break;
    case Action::Type::searchNames:
    case Action::Type::searchContents: {
        SearchOptions options = state.searchOptions();
        options.matchContents = action.type == Action::Type::searchContents;
        state.setSearchOptions(options);
        submit(state);
        break;
    }
    }
    // An Activity toggle on a sub-page keeps its highlight, so further filters can be toggled from
    // there. After a search this does nothing, because close() has already cleared it.
    if (m_page == rootPage)
        setHighlight(QString());
}

void SearchMenuModel::submit(BrowserState &state)
{
    state.runSearch();
    close();
}

} // namespace wf
