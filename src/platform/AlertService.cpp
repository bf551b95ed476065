#include "AlertService.h"

#include "Log.h"
#include "SafeNames.h"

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

void AlertService::setPresenter(Presenter presenter)
{
    if (!presenter) {
        m_presenter = nullptr;
        return;
    }
    m_presenter = [presenter = std::move(presenter)](const Alert &alert, AnswerReply reply) {
        const QString text = alert.textField ? alert.textField->initialText : QString();
        presenter(alert, [reply = std::move(reply), text](int button) { reply({button, text}); });
    };
}

void AlertService::setAnsweringPresenter(AnsweringPresenter presenter) { m_presenter = std::move(presenter); }

void AlertService::setTestAnswerer(Answerer answerer)
{
    if (!answerer) {
        m_answerer = nullptr;
        return;
    }
    m_answerer = [answerer = std::move(answerer)](const Alert &alert) {
        return AlertAnswer{answerer(alert), alert.textField ? alert.textField->initialText : QString()};
    };
}

void AlertService::setTestTextAnswerer(TextAnswerer answerer) { m_answerer = std::move(answerer); }

quint64 AlertService::show(const Alert &alert, QObject *context, Reply reply)
{
    return showAsking(alert, context, [reply = std::move(reply)](const AlertAnswer &answer) {
        if (reply)
            reply(answer.button);
    });
}

quint64 AlertService::showAsking(const Alert &alert, QObject *context, AnswerReply reply)
{
    Alert shown = alert;
    shown.id = ++m_lastID;
    // Names from the disk are set into these texts: none may turn the message around.
    shown.title = sentenceSafeText(shown.title);
    shown.message = sentenceSafeText(shown.message);
    {
        QMutexLocker lock(&m_mutex);
        m_shown.append(shown);
    }
    const QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    m_open.insert(shown.id, {[guard, hasContext, reply = std::move(reply)](const AlertAnswer &answer) {
                                 if (hasContext && !guard)
                                     return;
                                 if (reply)
                                     reply(answer);
                             },
                             alert.cancelButton});

    const quint64 id = shown.id;
    if (m_quitting) {
        finish(id, {alert.cancelButton >= 0 ? alert.cancelButton : kAbortResponse, {}});
    } else if (m_answerer) {
        finish(id, m_answerer(shown));
    } else if (m_presenter) {
        // The presenter may answer synchronously; finish() still replies later.
        m_presenter(shown, [service = QPointer<AlertService>(this), id](const AlertAnswer &answer) {
            if (service)
                service->finish(id, answer);
        });
    } else {
        qCWarning(lcPlatform) << "no alert presenter; answering" << alert.title << "with its cancel button";
        finish(id, {alert.cancelButton >= 0 ? alert.cancelButton : 0, {}});
    }
    return id;
}

void AlertService::finish(quint64 id, const AlertAnswer &answer)
{
    const auto open = m_open.constFind(id);
    if (open == m_open.cend())
        return;
    AnswerReply reply = open->reply;
    m_open.erase(open);
    if (m_quitting) {
        reply(answer);
        return;
    }
    QMetaObject::invokeMethod(this, [reply = std::move(reply), answer] { reply(answer); }, Qt::QueuedConnection);
}

void AlertService::answerAllAtQuit()
{
    m_quitting = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // A reply may show another alert: that one is answered as it is shown.
    while (!m_open.isEmpty()) {
        const auto open = m_open.cbegin();
        const quint64 id = open.key();
        const int cancel = open->cancelButton;
        qCInfo(lcPlatform) << "quitting: an open alert is answered with its cancel button";
        finish(id, {cancel >= 0 ? cancel : kAbortResponse, {}});
        Q_EMIT aborted(id);
    }
}

void AlertService::abort(quint64 id)
{
    if (!m_open.contains(id))
        return;
    finish(id, {kAbortResponse, {}});
    Q_EMIT aborted(id);
}

QFuture<int> AlertService::ask(const Alert &alert, quint64 *id)
{
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> future = promise->future();
    promise->start();
    const quint64 shown = show(alert, nullptr, [promise](int button) {
        promise->addResult(button);
        promise->finish();
    });
    if (id)
        *id = shown;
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
