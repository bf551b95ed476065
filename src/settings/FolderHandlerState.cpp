#include "settings/FolderHandlerState.h"

#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "settings/FolderHandler.h"

#include <QCoro/QCoroFuture>

#include <QtCore/QPointer>

namespace wf {

namespace {

struct Reading {
    bool opensFolders = false;
    bool fileViewer = false;
    bool installed = false;
};

QFuture<Reading> readPlatform()
{
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [] {
        const FolderHandler &handler = FolderHandler::shared();
        if (!handler.isInstalled())
            return Reading{};
        return Reading{handler.opensFolders(), handler.isFileViewer(), true};
    });
}

} // namespace

FolderHandlerState::FolderHandlerState(QObject *parent)
    : QObject(parent)
{
}

void FolderHandlerState::apply(bool opensFolders, bool blocked, bool installed)
{
    if (opensFolders == m_opensFolders && blocked == m_blocked && installed == m_installed)
        return;
    m_opensFolders = opensFolders;
    m_blocked = blocked;
    m_installed = installed;
    Q_EMIT changed();
}

void FolderHandlerState::setOpensFoldersByDefault(bool wants)
{
    apply(wants, m_blocked, m_installed);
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
    apply(now.opensFolders || now.fileViewer, wants && !ok && now.fileViewer, now.installed);
}

void FolderHandlerState::refresh()
{
    platform::whenFinished(readPlatform(), this, [this](const Reading &reading) {
        apply(reading.opensFolders || reading.fileViewer, reading.fileViewer && !reading.opensFolders, reading.installed);
    });
}

} // namespace wf
