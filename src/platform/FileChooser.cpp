#include "platform/FileChooser.h"

#include "platform/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>
#include <QtCore/QTimer>

#include <memory>

namespace wf::platform {

FileChooser &FileChooser::shared()
{
    static FileChooser chooser;
    return chooser;
}

void FileChooser::setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }
void FileChooser::setTestAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

QFuture<std::optional<QUrl>> FileChooser::chooseFolder(FileChooserOptions options)
{
    options.mode = FileChooserOptions::Mode::folder;
    return ask(options);
}

QFuture<std::optional<QUrl>> FileChooser::chooseSaveLocation(FileChooserOptions options)
{
    options.mode = FileChooserOptions::Mode::saveLocation;
    return ask(options);
}

QFuture<std::optional<QUrl>> FileChooser::ask(const FileChooserOptions &options)
{
    auto promise = std::make_shared<QPromise<std::optional<QUrl>>>();
    promise->start();
    QFuture<std::optional<QUrl>> future = promise->future();
    // Always later than the call, as a dialog would answer.
    const auto reply = [promise](std::optional<QUrl> chosen) {
        QTimer::singleShot(0, QCoreApplication::instance(), [promise, chosen] {
            promise->addResult(chosen);
            promise->finish();
        });
    };
    if (m_answerer) {
        reply(m_answerer(options));
    } else if (m_presenter) {
        m_presenter(options, reply);
    } else {
        qCWarning(lcPlatform) << "no file chooser; answering" << options.title << "with a cancel";
        reply(std::nullopt);
    }
    return future;
}

} // namespace wf::platform
