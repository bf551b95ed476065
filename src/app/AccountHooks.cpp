#include "app/AccountHooks.h"

#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "browser/WindowRegistry.h"
#include "settings/SettingsRouter.h"
#include "share/ShareLinkService.h"
#include "share/ShareTerms.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

namespace wf {

void closeAllButLastFocusedWindow()
{
    const QList<WindowEntry *> entries = WindowRegistry::shared().focusOrder();
    if (entries.size() < 2)
        return;
    QList<QPointer<QWindow>> others;
    for (qsizetype i = 1; i < entries.size(); ++i)
        others.append(entries[i]->window());
    for (const QPointer<QWindow> &window : others)
        if (window)
            window->close();
    if (QWindow *kept = entries.front()->window()) {
        WindowRegistry::deminiaturize(kept);
        WindowRegistry::raiseAndActivate(kept);
    }
}

void showMemoryOnlyNotice()
{
    // The settings window's own window handle is named after it ("settings.window").
    const QWindow *front = QGuiApplication::focusWindow();
    if (front && front->objectName().startsWith(QLatin1String("settings.window"))) {
        SettingsRouter::shared().setRequested(SettingsSection::account);
        return;
    }
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::warning;
    notice.symbol = QStringLiteral("key.fill");
    notice.title = AuthClient::memoryOnlyNoticeTitle();
    notice.subtitle = AuthClient::memoryOnlyNoticeSubtitle();
    notice.autoDismiss = 12;
    IslandNoticeService::shared().show(notice);
}

void installAccountHooks()
{
    AuthClient::shared().setMemoryOnlyNotice(&showMemoryOnlyNotice);
    AuthBridge::Hooks hooks;
    hooks.syncShareTerms = []() -> QCoro::Task<> { co_await ShareTerms::shared().syncIfNeeded(); };
    hooks.refreshLinks = []() -> QCoro::Task<> { co_await ShareLinkService::shared().refresh(); };
    hooks.clearLinksForSignOut = [] { ShareLinkService::shared().clearForSignOut(); };
    hooks.closeAllButLastFocusedWindow = &closeAllButLastFocusedWindow;
    AuthBridge::shared().setHooks(std::move(hooks));
}

} // namespace wf
