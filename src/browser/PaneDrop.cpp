/*
 * Bridges a plain call to the pane's drop coroutine: startDrop() discards the task, and dropInto()
 * carries the work on in its own frame.
 */
#include "browser/PaneDrop.h"

#include "browser/BrowserState.h"

#include <QCoro/QCoroTask>

namespace wf {

namespace {

QCoro::Task<> dropInto(QPointer<BrowserState> pane, QList<QUrl> urls, QUrl target, bool forceCopy)
{
    // A pane already freed makes the drop a no-op.
    if (!pane)
        co_return;
    QCoro::Task<QSet<QUrl>> dropping = pane->dropItems(std::move(urls), std::move(target), forceCopy);
    co_await std::move(dropping);
}

} // namespace

void startDrop(QPointer<BrowserState> pane, QList<QUrl> urls, QUrl target, bool forceCopy)
{
    dropInto(std::move(pane), std::move(urls), std::move(target), forceCopy);
}

} // namespace wf
