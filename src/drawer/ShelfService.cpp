#include "drawer/ShelfService.h"

#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace wf {

ShelfService &ShelfService::shared()
{
    static ShelfService service;
    return service;
}

void ShelfService::setPosition(Position position)
{
    if (m_position == position)
        return;
    m_position = position;
    Q_EMIT positionChanged();
}

void ShelfService::setItems(const QList<QUrl> &items)
{
    if (m_items == items)
        return;
    m_items = items;
    Q_EMIT itemsChanged();
}

int ShelfService::add(const QList<QUrl> &urls)
{
    QList<QUrl> items = m_items;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && !items.contains(url))
            items.append(url);
    }
    const int added = int(items.size() - m_items.size());
    setItems(items);
    return added;
}

void ShelfService::setExpanded(bool expanded)
{
    if (m_isExpanded == expanded)
        return;
    m_isExpanded = expanded;
    Q_EMIT isExpandedChanged();
}

void ShelfService::airDrop(const QList<QUrl> &urls)
{
    Q_UNUSED(urls);
    platform::beep();
}

namespace {
WF_DEFINE_LOG(lcShelf, "shelf")

/// Tells the person that xdg-email found nothing to compose the message with: it exits with
/// a failure when no mail program is set up, and says so only on its own error output.
void showMailFailure()
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    //: Alert after Share › Email… when the desktop has no mail program to compose with
    alert.title = ShelfService::tr("Couldn’t open an email message: no mail program is set up.");
    //: Alert after Share › Email…: what the person can do
    alert.message = ShelfService::tr("Choose an email application in your desktop’s default applications, then try again.");
    platform::AlertService::shared().show(alert, QCoreApplication::instance(), [](int) {});
}

/// Runs xdg-email and watches how it ends. The process has no parent and is deleted only once
/// it has ended, so a quit meanwhile never takes down the mail program it waits for.
void startMailer(const QString &mailer, const QStringList &arguments)
{
    auto *process = new QProcess;
    process->setProgram(mailer);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) {
            qCWarning(lcShelf) << "xdg-email ended with" << code;
            showMailFailure();
        }
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCWarning(lcShelf) << "xdg-email did not start";
        showMailFailure();
        process->deleteLater();
    });
    process->start();
}

ShelfService::SharePickerPresenter &sharePicker()
{
    static ShelfService::SharePickerPresenter presenter;
    return presenter;
}
} // namespace

void ShelfService::showSharePicker(const QList<QUrl> &urls)
{
    if (const SharePickerPresenter &presenter = sharePicker()) {
        presenter(urls);
        return;
    }
    qCWarning(lcShelf) << "no share picker to show for" << urls.size() << "items";
}

void ShelfService::setSharePickerPresenter(SharePickerPresenter presenter)
{
    sharePicker() = std::move(presenter);
}

QList<ShelfService::ShareTarget> ShelfService::shareTargets(const QList<QUrl> &urls)
{
    const QString mailer = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    QStringList arguments;
    for (const QUrl &url : urls) {
        const QString path = platform::localPathOrEmpty(url);
        if (!path.isEmpty())
            arguments << QStringLiteral("--attach") << path;
    }
    if (mailer.isEmpty() || arguments.isEmpty())
        return {};
    // Each path is an argument of its own, never a shell word.
    //: Share menu: send the files by email
    return {{tr("Email…"), [mailer, arguments] { startMailer(mailer, arguments); }}};
}

} // namespace wf
