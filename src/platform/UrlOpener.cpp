#include "platform/UrlOpener.h"

#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QDesktopServices>

namespace wf::platform::UrlOpener {

namespace {

std::function<bool(const QUrl &)> &testOpener()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

} // namespace

bool isWebPage(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"https" || scheme == u"http";
}

bool open(const QUrl &url)
{
    if (!isWebPage(url))
        return false;
    if (const auto &opener = testOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void openThen(const QUrl &url, QObject *context, std::function<void(bool opened)> done)
{
    const QPointer<QObject> guard = context;
    const auto answer = [guard, done](bool opened) {
        // Always later than the call, as the other answers of this layer.
        QTimer::singleShot(0, guard.data(), [guard, done, opened] {
            if (guard && done)
                done(opened);
        });
    };
    if (!isWebPage(url)) {
        answer(false);
        return;
    }
    if (const auto &opener = testOpener()) {
        answer(opener(url));
        return;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        answer(QDesktopServices::openUrl(url));
        return;
    }
    // The process has no parent and goes once it has ended, so that a quit meanwhile never
    // takes down the browser it may be waiting for.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        answer(false);
        process->deleteLater();
    });
    process->start();
}

void setOpenerForTesting(std::function<bool(const QUrl &url)> opener)
{
    testOpener() = std::move(opener);
}

} // namespace wf::platform::UrlOpener
