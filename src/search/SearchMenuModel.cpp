#include "search/SearchMenuModel.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "browser/VirtualLocations.h"
#include "model/locations/RemoteUrl.h"
#include "sidebar/StartPage.h"

namespace wf {

QList<SearchOptions::Scope> SearchMenuModel::scopes(const BrowserState &state)
{
    return scopes(state.currentURL());
}

QList<SearchOptions::Scope> SearchMenuModel::scopes(const QUrl &location)
{
    using Scope = SearchOptions::Scope;
    if (standardizedPath(location) == standardizedPath(StartPage::pageURL()))
        return {};
    if (ActivityLog::isActivityURL(location))
        return {Scope::mac};
    if (isInAppRemote(location))
        return {Scope::subfolders, Scope::thisFolder};
    return {Scope::subfolders, Scope::thisFolder, Scope::mac};
}

void SearchMenuModel::close()
{
    m_open = false;
    m_page = rootPage;
    m_highlight = -1;
}

bool SearchMenuModel::popToRoot()
{
    if (m_page == rootPage)
        return false;
    m_page = rootPage;
    m_highlight = -1;
    return true;
}

} // namespace wf
