#include "AlertService.h"

#include "Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>

namespace wf::platform {

AlertService::AlertService(QObject *parent) : QObject(parent) { }

AlertService &AlertService::shared()
{
    static AlertService *service = [] {
        auto *s = new AlertService;
        if (QCoreApplication::instance())
            s->moveToThread(QCoreApplication::instance()->thread());
        return s;
    }();
    return *service;
}

void AlertService::setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }
void AlertService::setTestAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

void AlertService::show(const Alert &alert, QObject *context, Reply reply)
{
    {
        QMutexLocker lock(&m_mutex);
        m_shown.append(alert);
    }
    const QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    auto guardedReply = [guard, hasContext, reply = std::move(reply)](int button) {
        if (hasContext && !guard)
            return;
        if (reply)
            reply(button);
    };

    if (m_answerer) {
        const int button = m_answerer(alert);
        QMetaObject::invokeMethod(this, [guardedReply, button] { guardedReply(button); }, Qt::QueuedConnection);
        return;
    }
    if (m_presenter) {
        // The presenter may answer synchronously; the reply must still come later.
        m_presenter(alert, [this, guardedReply](int button) {
            QMetaObject::invokeMethod(this, [guardedReply, button] { guardedReply(button); }, Qt::QueuedConnection);
        });
        return;
    }
    qCWarning(lcPlatform) << "no alert presenter; answering" << alert.title << "with its cancel button";
    const int button = alert.cancelButton >= 0 ? alert.cancelButton : 0;
    QMetaObject::invokeMethod(this, [guardedReply, button] { guardedReply(button); }, Qt::QueuedConnection);
}

QFuture<int> AlertService::ask(const Alert &alert)
{
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> future = promise->future();
    promise->start();
    show(alert, nullptr, [promise](int button) {
        promise->addResult(button);
        promise->finish();
    });
    return future;
}

QList<Alert> AlertService::shownAlerts() const
{
    QMutexLocker lock(&m_mutex);
    return m_shown;
}

void AlertService::clearShown()
{
    QMutexLocker lock(&m_mutex);
    m_shown.clear();
}

} // namespace wf::platform
