// What the background agent tells the person, through the desktop's notifications, and what a
// click on one of them asks of the app.

#include "rules/BackgroundTidy.h"

#include "operations/TransferNotifier.h"
#include "platform/CountedText.h"
#include "platform/DesktopNotifications.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "rules/RuleStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QUuid>

#include <utility>

namespace wf {

WF_DEFINE_LOG(lcTidyNotices, "tidyagent.notices")

namespace {

std::function<void(const BackgroundTidy::Notice &)> g_notifier;

/// The notices shown in this run, newest last, so that a click finds its folder again.
QList<std::pair<QString, BackgroundTidy::Notice>> &shownNotices()
{
    static QList<std::pair<QString, BackgroundTidy::Notice>> notices;
    return notices;
}
constexpr qsizetype kKeptNotices = 100;

QString folderName(const QUrl &folder)
{
    return platform::displayText(platform::lastPathComponent(ruleStore::folderPath(folder)));
}

void deliver(const BackgroundTidy::Notice &notice)
{
    if (g_notifier) {
        g_notifier(notice);
        return;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<std::pair<QString, BackgroundTidy::Notice>> &shown = shownNotices();
    shown.append({id, notice});
    if (shown.size() > kKeptNotices)
        shown.removeFirst();
    platform::DesktopNotifications::shared().post(
        id, platform::DesktopNotifications::Notification{notice.title, notice.body, QLatin1String(BackgroundTidy::kNotificationCategory), true});
}

} // namespace

void BackgroundTidy::notifyTidied(const QUrl &folder, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    // The app's own "Rules tidied" notification, word for word.
    const TransferNotifier::Texts texts = TransferNotifier::rulesPassTexts(folderName(folder), lines);
    deliver({folder, texts.title, texts.body, false});
}

BackgroundTidy::Notice BackgroundTidy::readyNotice(const QUrl &folder, qsizetype count)
{
    Notice notice;
    notice.folder = folder;
    //: Notification when rules that ask first matched files while Wrenfold was closed; plural-aware count, the folder name
    notice.title = platform::countedText("BackgroundTidy", "%n files in %1 are ready to tidy", "1 file in %1 is ready to tidy", count)
                       .arg(folderName(folder));
    //: Notification body: rules that ask first are waiting for the user
    notice.body = QCoreApplication::translate("BackgroundTidy", "Open Wrenfold to see them before your rules move anything.");
    notice.waiting = true;
    return notice;
}

void BackgroundTidy::notifyReady(const QUrl &folder, qsizetype count)
{
    deliver(readyNotice(folder, count));
}

void BackgroundTidy::notifyStopped(const QUrl &folder, const QString &title, const QString &body)
{
    deliver({folder, title, body, false});
}

void BackgroundTidy::setNotifierForTesting(std::function<void(const Notice &)> notifier)
{
    g_notifier = std::move(notifier);
}

void BackgroundTidy::listenForClicks()
{
    platform::DesktopNotifications::shared().setActionHandler([](const QString &id, const QString &action, const QString &token) {
        if (action != QLatin1String("default"))
            return;
        const QList<std::pair<QString, Notice>> &shown = shownNotices();
        const auto clicked = std::ranges::find_if(shown, [&](const auto &entry) { return entry.first == id; });
        if (clicked == shown.end())
            return;
        qCInfo(lcTidyNotices) << "a notice of" << clicked->second.folder << "was clicked: opening the app";
        agentControl().startApp(responseArguments(clicked->second.folder, clicked->second.waiting), token);
    });
}

QStringList BackgroundTidy::responseArguments(const QUrl &folder, bool waiting)
{
    // The URL's encoded form: a name byte that is not UTF-8 stays percent-encoded, and survives.
    QStringList arguments{QLatin1String(kNotificationArgument)
                          + QString::fromLatin1(platform::fileUrl(ruleStore::folderPath(folder)).toEncoded())};
    if (waiting)
        arguments.append(QLatin1String(kWaitingArgument));
    return arguments;
}

std::optional<BackgroundTidy::Response> BackgroundTidy::responseFromArguments(const QStringList &arguments)
{
    const QLatin1String prefix(kNotificationArgument);
    for (const QString &argument : arguments) {
        if (!argument.startsWith(prefix))
            continue;
        const QUrl url = QUrl::fromEncoded(argument.mid(prefix.size()).toUtf8(), QUrl::StrictMode);
        const std::optional<QString> path = url.isValid() ? platform::localPath(url) : std::nullopt;
        if (!path || !path->startsWith(u'/'))
            return std::nullopt;
        return Response{platform::fileUrl(platform::canonicalPath(*path)), arguments.contains(QLatin1String(kWaitingArgument))};
    }
    return std::nullopt;
}

} // namespace wf
