// A click on one of the background agent's notifications: the folder in a window, and for what
// the agent tidied, the rules history where the pass can be taken back.

#include "app/AppDelegate.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "platform/Delay.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>

namespace wf {

WF_DEFINE_LOG(lcTidyResponse, "requests.tidy")

namespace {

/// The first registered window whose state still lives.
AppState *firstWindowState()
{
    for (WindowEntry *entry : WindowRegistry::shared().windows()) {
        if (auto *state = qobject_cast<AppState *>(entry->appState()))
            return state;
    }
    return nullptr;
}

} // namespace

QCoro::Task<> AppDelegate::handleResponse(QUrl folder, bool waiting)
{
    const QString path = platform::localPathOrEmpty(folder);
    QPointer<AppState> window = firstWindowState();
    for (int tries = 0; !window; ++tries) {
        // The app may have been started by the click: its first window is on its way.
        if (tries == kResponseWindowTries) {
            qCInfo(lcTidyResponse) << "no window to show" << folder << "in: the click is dropped";
            co_return;
        }
        QCoro::Task<> pause = platform::delay(m_time, kResponseWindowStep);
        co_await std::move(pause);
        window = firstWindowState();
    }
    if (const WindowEntry *entry = WindowRegistry::shared().entryFor(window.data()))
        raise(entry->window());

    BrowserState *shown = nullptr;
    for (BrowserState *tab : window->tabs()) {
        if (platform::canonicalPath(platform::localPathOrEmpty(tab->currentURL())) == path) {
            shown = tab;
            break;
        }
    }
    if (shown)
        window->setActiveTabID(shown->id());
    else
        window->addTab(folder);
    // Opening the folder lets the app's own pass ask the person.
    if (waiting)
        co_return;
    BrowserState *active = window->activeTab();
    AppState::OrganizeRequest request;
    request.id = QUuid::createUuid();
    request.items = active ? active->items() : QList<FileItem>();
    request.parent = folder;
    request.state = active;
    request.initialTab = AppState::OrganizeRequest::Tab::rules;
    request.rulesRoute = AppState::OrganizeRequest::RulesRoute{AppState::OrganizeRequest::RulesRoute::Kind::history};
    window->setPendingOrganize(request);
}

} // namespace wf
