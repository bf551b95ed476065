#include "operations/FileOperations.h"

#include "activity/ActivityContext.h"
#include "browser/IslandNotices.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/FileFlags.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

namespace wf {

namespace {

bool readsLocked(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return false;
    const auto state = platform::FileFlags::shared().read(*native);
    return state && state->immutable;
}

QString shownName(const QUrl &url)
{
    return platform::displayText(platform::lastPathComponent(platform::urlPath(url)));
}

QList<QUrl> without(const QList<QUrl> &items, const QList<QUrl> &dropped)
{
    QList<QUrl> kept;
    for (const QUrl &url : items)
        if (!dropped.contains(url))
            kept.append(url);
    return kept;
}

} // namespace

QCoro::Task<QList<QUrl>> FileOperations::lockedItems(QList<QUrl> urls)
{
    QFuture<QList<QUrl>> job = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [urls] {
        QList<QUrl> locked;
        for (const QUrl &url : urls)
            if (readsLocked(url))
                locked.append(url);
        return locked;
    });
    QList<QUrl> locked = co_await job;
    co_return locked;
}

QCoro::Task<QList<QUrl>> FileOperations::unlock(QList<QUrl> urls)
{
    QFuture<QList<QUrl>> job = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [urls] {
        QList<QUrl> unlocked;
        for (const QUrl &url : urls) {
            const std::optional<QString> path = platform::localPath(url);
            const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
            if (!native)
                continue;
            (void)platform::FileFlags::shared().clearImmutable(*native);
            // What counts is what the item reads now, not what the call answered.
            if (!readsLocked(url))
                unlocked.append(url);
        }
        return unlocked;
    });
    QList<QUrl> unlocked = co_await job;
    co_return unlocked;
}

platform::Alert FileOperations::lockedItemsAlert(const QList<QUrl> &locked, bool forTrash)
{
    const char *context = "FileOperations";
    const int count = int(locked.size());
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    if (forTrash) {
        alert.title = count == 1
            ? QCoreApplication::translate(context, "“%1” is locked. Do you want to move it to the Trash anyway?").arg(shownName(locked.first()))
            : QCoreApplication::translate(context, "%n items are locked. Do you want to move them to the Trash anyway?", nullptr, count);
        alert.message = QCoreApplication::translate(context, "Locked items will be unlocked before they’re moved to the Trash.");
        alert.buttons = {QCoreApplication::translate(context, "Move to Trash")};
    } else {
        alert.title = count == 1
            ? QCoreApplication::translate(context, "“%1” is locked. Do you want to move it anyway?").arg(shownName(locked.first()))
            : QCoreApplication::translate(context, "%n items are locked. Do you want to move them anyway?", nullptr, count);
        alert.message = QCoreApplication::translate(context, "Locked items will be unlocked before they’re moved.");
        alert.buttons = {QCoreApplication::translate(context, "Move")};
    }
    alert.buttons.append(QCoreApplication::translate(context, "Cancel", "Cancel button of the locked-items alert"));
    alert.cancelButton = 1;
    return alert;
}

void FileOperations::postKeptNotice(const QString &title, const QString &subtitle)
{
    IslandNotices *notices = IslandNotices::shared();
    if (!notices)
        return;
    IslandNotices::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNotices::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark.triangle");
    notice.title = title;
    notice.subtitle = subtitle;
    notice.autoDismiss = 8.0;
    notices->show(notice);
}

QCoro::Task<QList<QUrl>> FileOperations::resolveLockedItems(QList<QUrl> items, bool forTrash)
{
    const bool inRulesPass = ActivityContext::current().inRulesPass;
    QCoro::Task<QList<QUrl>> reading = lockedItems(items);
    QList<QUrl> locked = co_await std::move(reading);
    if (locked.isEmpty())
        co_return items;
    if (inRulesPass)
        co_return without(items, locked);
    if (!platform::canChangeImmutableFlag()) {
        // A question promising an unlock that cannot happen would mislead: say why instead.
        const char *context = "FileOperations";
        platform::beep();
        const QString title = locked.size() == 1
            ? QCoreApplication::translate(context, "“%1” was left out").arg(shownName(locked.first()))
            : QCoreApplication::translate(context, "“%1” and %n more were left out", nullptr, int(locked.size() - 1)).arg(shownName(locked.first()));
        postKeptNotice(title, QCoreApplication::translate(context, "Locked items can’t be changed here. Unlock them with `chattr -i` as an administrator."));
        co_return without(items, locked);
    }
    QFuture<int> question = platform::AlertService::shared().ask(lockedItemsAlert(locked, forTrash));
    const int answer = co_await question;
    if (answer != 0)
        co_return without(items, locked);
    QCoro::Task<QList<QUrl>> unlocking = unlock(locked);
    const QList<QUrl> unlocked = co_await std::move(unlocking);
    const QList<QUrl> stillLocked = without(locked, unlocked);
    if (!stillLocked.isEmpty())
        platform::beep();
    co_return without(items, stillLocked);
}

} // namespace wf
