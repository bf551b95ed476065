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
    options.multiple = false;
    return askForOne(options);
}

QFuture<QList<QUrl>> FileChooser::chooseFolders(FileChooserOptions options)
{
    options.mode = FileChooserOptions::Mode::folder;
    options.multiple = true;
    return ask(options);
}

QFuture<std::optional<QUrl>> FileChooser::chooseFile(FileChooserOptions options)
{
    options.mode = FileChooserOptions::Mode::file;
    options.multiple = false;
    return askForOne(options);
}

QFuture<QList<QUrl>> FileChooser::chooseFiles(FileChooserOptions options)
{
    options.mode = FileChooserOptions::Mode::file;
    options.multiple = true;
    return ask(options);
}

QFuture<std::optional<QUrl>> FileChooser::chooseSaveLocation(FileChooserOptions options)
{
    options.mode = FileChooserOptions::Mode::saveLocation;
    options.multiple = false;
    return askForOne(options);
}

QFuture<std::optional<QUrl>> FileChooser::askForOne(const FileChooserOptions &options)
{
    return ask(options).then([](const QList<QUrl> &chosen) {
        return chosen.isEmpty() ? std::nullopt : std::optional(chosen.first());
    });
}

QFuture<QList<QUrl>> FileChooser::ask(const FileChooserOptions &options)
{
    m_requests << options;
    auto promise = std::make_shared<QPromise<QList<QUrl>>>();
    promise->start();
    QFuture<QList<QUrl>> future = promise->future();
    // Always later than the call, as a dialog would answer, so that callers never see their
    // answer re-enter them.
    const auto reply = [promise](const QList<QUrl> &chosen) {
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
        reply({});
    }
    return future;
}

} // namespace wf::platform
