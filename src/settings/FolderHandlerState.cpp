#include "settings/FolderHandlerState.h"

#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "settings/FolderHandler.h"

#include <QCoro/QCoroFuture>

#include <QtCore/QPointer>

namespace wf {

QFuture<FolderHandlerState::Reading> FolderHandlerState::readPlatform()
{
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [] {
        const FolderHandler &handler = FolderHandler::shared();
        if (!handler.isInstalled())
            return Reading{};
        return Reading{handler.opensFolders(), handler.isFileViewer(), true, handler.hasOtherOpener()};
    });
}

FolderHandlerState::FolderHandlerState(QObject *parent)
    : QObject(parent)
{
}

void FolderHandlerState::apply(bool opensFolders, bool blocked, const Reading &reading)
{
    const bool sole = reading.installed && reading.opensFolders && !reading.otherOpener;
    if (opensFolders == m_opensFolders && blocked == m_blocked && reading.installed == m_installed && sole == m_soleOpener)
        return;
    m_opensFolders = opensFolders;
    m_blocked = blocked;
    m_installed = reading.installed;
    m_soleOpener = sole;
    Q_EMIT changed();
}

void FolderHandlerState::setOpensFoldersByDefault(bool wants)
{
    Reading now;
    now.installed = m_installed;
    now.opensFolders = m_soleOpener;
    apply(wants, m_blocked, now);
    flip(wants);
}

QCoro::Task<> FolderHandlerState::flip(bool wants)
{
    QPointer<FolderHandlerState> self(this);
    // Tasks and futures are named before they are awaited (GCC 12 frees temporaries twice).
    QCoro::Task<bool> setting = FolderHandler::shared().setDefault(wants);
    const bool ok = co_await std::move(setting);
    if (!self)
        co_return;
    QFuture<Reading> reading = readPlatform();
    const Reading now = co_await reading;
    if (!self)
        co_return;
    // Blocked tells the person that "Show in folder" still comes here: only while it does.
    apply(now.opensFolders || now.fileViewer, wants && !ok && now.fileViewer, now);
}

void FolderHandlerState::refresh()
{
    platform::whenFinished(readPlatform(), this, [this](const Reading &reading) {
        apply(reading.opensFolders || reading.fileViewer, reading.fileViewer && !reading.opensFolders, reading);
    });
}

} // namespace wf
