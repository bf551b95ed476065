// The app itself (its launch, window and quit), for the tests of ending it by a signal while a
// question is open: once its first window shows, it opens what the first argument names and
// prints "opened", then runs until it is stopped.
//
//   wf_quit_child alert      a window-modal alert awaited through its future, as a rename asks
//   wf_quit_child alert-without-cancel   the same with no cancel button
//   wf_quit_child sheet      a sheet of the window whose dismissal a future reports
//   wf_quit_child conflict   the transfer queue's question about a name that exists
//   wf_quit_child quicklook  Quick Look on a song with a cover (the second argument)

#include "app/widgets/AppMain.h"
#include "inspect/widgets/QuickLookWindow.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"
#include "ui/widgets/WindowSheet.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <optional>

namespace {

QCoro::Task<> awaitAnswer(QFuture<int> answer, bool tell)
{
    const int button = co_await std::move(answer);
    if (tell) {
        std::printf("answered %d\n", button);
        std::fflush(stdout);
    }
}

QCoro::Task<> awaitConflict(QUrl destination)
{
    QStringList names;
    names.append(QStringLiteral("a.txt"));
    QCoro::Task<QList<wf::FileOperations::CollisionChoice>> asking =
        wf::FileTransferService::shared().askConflicts(names, destination, QSet<QString>());
    const QList<wf::FileOperations::CollisionChoice> choices = co_await std::move(asking);
    std::printf("answered %d\n", choices.isEmpty() ? -1 : int(choices.first()));
    std::fflush(stdout);
}

std::optional<QCoro::Task<>> g_waiting;

QWidget *shownWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window->windowType() == Qt::Window)
            return window;
    }
    return nullptr;
}

void open(const QString &mode, const QString &argument, QWidget *window)
{
    if (mode == u"alert" || mode == u"alert-without-cancel") {
        wf::platform::Alert alert;
        alert.title = QStringLiteral("Are you sure you want to remove the extension “.bin”?");
        alert.buttons = {QStringLiteral("Remove"), QStringLiteral("Keep")};
        alert.cancelButton = mode == u"alert" ? 1 : -1;
        alert.window = window;
        g_waiting.emplace(awaitAnswer(wf::platform::AlertService::shared().ask(alert), true));
    } else if (mode == u"sheet") {
        auto *sheet = new wf::WindowSheet(QStringLiteral("A sheet"), window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        auto promise = std::make_shared<QPromise<int>>();
        promise->start();
        QObject::connect(sheet, &QDialog::finished, qApp, [promise](int result) {
            std::printf("answered %d\n", result);
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, [promise, result] {
                promise->addResult(result);
                promise->finish();
            }, Qt::QueuedConnection);
        });
        g_waiting.emplace(awaitAnswer(promise->future(), false));
        sheet->open();
    } else if (mode == u"conflict") {
        const QString folder = QDir::homePath() + QStringLiteral("/destination");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/a.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write("there");
        file.close();
        g_waiting.emplace(awaitConflict(wf::platform::fileUrl(folder)));
        // The question is put once the item at the name has been read.
        auto *asked = new QTimer(qApp);
        asked->setInterval(20);
        QObject::connect(asked, &QTimer::timeout, qApp, [asked] {
            if (wf::FileTransferService::shared().pendingConflict()) {
                asked->deleteLater();
                std::printf("opened\n");
                std::fflush(stdout);
            }
        });
        asked->start();
        return;
    } else if (mode == u"quicklook") {
        wf::QuickLookWindow::shared().present({wf::platform::fileUrl(argument)}, nullptr);
    }
    std::printf("opened\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    const QString argument = arguments.value(2);
    auto *poll = new QTimer(&app);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, &app, [poll, mode, argument] {
        if (QWidget *window = shownWindow()) {
            poll->stop();
            open(mode, argument, window);
        }
    });
    poll->start();
    return wf::AppMain::run(app);
}
