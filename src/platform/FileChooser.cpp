#include "platform/FileChooser.h"

#include "platform/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>

#include <memory>

namespace wf::platform {

FileChooser &FileChooser::shared()
{
    static FileChooser *chooser = [] {
        auto *made = new FileChooser;
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *chooser;
}

void FileChooser::setPresenter(Presenter presenter)
{
    m_presenter = std::move(presenter);
}

void FileChooser::setAnswererForTesting(Answerer answerer)
{
    m_answerer = std::move(answerer);
}

void FileChooser::ask(const Options &options, Reply reply)
{
    m_requests << options;
    // Later than the call in every case, so callers never see their answer re-enter them.
    const auto later = [this, reply](QList<QUrl> urls) {
        QMetaObject::invokeMethod(this, [reply, urls = std::move(urls)] { reply(urls); }, Qt::QueuedConnection);
    };
    if (m_answerer) {
        later(m_answerer(options));
    } else if (m_presenter) {
        m_presenter(options, later);
    } else {
        qCWarning(lcPlatform) << "no folder chooser; answering" << options.title << "as cancelled";
        later({});
    }
}

QFuture<std::optional<QUrl>> FileChooser::chooseFolder(Options options)
{
    options.multiple = false;
    auto promise = std::make_shared<QPromise<std::optional<QUrl>>>();
    promise->start();
    ask(options, [promise](const QList<QUrl> &urls) {
        promise->addResult(urls.isEmpty() ? std::nullopt : std::optional(urls.first()));
        promise->finish();
    });
    return promise->future();
}

QFuture<QList<QUrl>> FileChooser::chooseFolders(Options options)
{
    options.multiple = true;
    auto promise = std::make_shared<QPromise<QList<QUrl>>>();
    promise->start();
    ask(options, [promise](const QList<QUrl> &urls) {
        promise->addResult(urls);
        promise->finish();
    });
    return promise->future();
}

} // namespace wf::platform
