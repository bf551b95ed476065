#include "window/BreadcrumbModel.h"

#include "browser/BrowserState.h"
#include "model/DirectoryWatcher.h"

namespace wf {

void BreadcrumbModel::chipClicked(const QUrl &url)
{
    if (isSecondClick())
        beginEditing();
    else
        navigate(url);
}

void BreadcrumbModel::handleFillerClick()
{
    if (isSecondClick())
        beginEditing();
}

void BreadcrumbModel::guardChevronClick()
{
    setChevronJustClicked(true);
    if (!m_chevronClickWork)
        m_chevronClickWork = m_time->makeTimer();
    // A second click restarts the guard: it ends kChevronClickGuard after the latest click.
    m_chevronClickWork->start(kChevronClickGuard, [this] { setChevronJustClicked(false); });
}

void BreadcrumbModel::reloadClicked()
{
    guardChevronClick();
    if (!m_state)
        return;
    m_state->reload();
    // A network share's cache can hide changes for a while after the list was read again, so
    // the watcher looks once more a little later.
    m_state->directoryWatcher().recheckNetworkFolders();
}

void BreadcrumbModel::historyClicked()
{
    guardChevronClick();
    refreshHistory();
    setShowingHistory(!m_showingHistory);
}

} // namespace wf
