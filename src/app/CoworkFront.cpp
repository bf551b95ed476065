#include "app/CoworkFront.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "platform/Paths.h"

namespace wf {

namespace {

WindowEntry *frontEntry()
{
    const QList<WindowEntry *> &windows = WindowRegistry::shared().windows();
    return windows.isEmpty() ? nullptr : windows.first();
}

} // namespace

AppState *CoworkFront::appState()
{
    WindowEntry *entry = frontEntry();
    return entry ? qobject_cast<AppState *>(entry->appState()) : nullptr;
}

QWindow *CoworkFront::window()
{
    WindowEntry *entry = frontEntry();
    return entry ? entry->window() : nullptr;
}

BrowserState *CoworkFront::pane()
{
    AppState *state = appState();
    return state ? state->activeBrowser() : nullptr;
}

CoworkExpected<BrowserState *> CoworkFront::requirePane()
{
    if (BrowserState *found = pane())
        return found;
    return std::unexpected(CoworkError{QStringLiteral("Wrenfold has no window open.")});
}

platform::UndoManager *CoworkFront::undoManager()
{
    AppState *state = appState();
    if (!state)
        return nullptr;
    if (platform::UndoManager *key = state->keyWindowUndoManager())
        return key;
    return &state->undoManager();
}

CoworkExpected<QString> CoworkFront::frontFolder()
{
    if (BrowserState *front = pane()) {
        if (const std::optional<QString> path = platform::localPath(front->currentURL()))
            return *path;
    }
    return std::unexpected(CoworkError{QStringLiteral("No folder is open in Wrenfold; say which one with a path.")});
}

} // namespace wf
