#pragma once

#include <QtCore/QFuture>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>

namespace wf::platform {

/// A blocking question or message shown to the person, modal to one window.
struct Alert {
    enum class Style { Informational, Warning, Critical };
    Style style = Style::Informational;
    QString title;
    QString message;
    /// Button titles, the first one the default; none means a single "OK".
    QStringList buttons;
    /// The index Escape answers, or -1 when there is none.
    int cancelButton = -1;
    /// The window the alert is modal to (a QWidget, held as QObject so that this layer needs
    /// no widgets); none means application-modal.
    QPointer<QObject> window;
};

/// Shows alerts and hands back the index of the button the person chose.
///
/// The UI layer installs the presenter (a window-modal dialog); tests install an answerer
/// instead and read the alerts that were shown. GUI thread. The reply always arrives later
/// than the call, on the GUI thread, and never when its context object has died meanwhile.
class AlertService : public QObject
{
    Q_OBJECT
public:
    using Reply = std::function<void(int button)>;
    using Presenter = std::function<void(const Alert &, Reply)>;
    using Answerer = std::function<int(const Alert &)>;

    static AlertService &shared();

    void setPresenter(Presenter presenter);
    /// Answers every alert at once with what `answerer` returns (tests). Empty removes it.
    void setTestAnswerer(Answerer answerer);

    void show(const Alert &alert, QObject *context, Reply reply);
    /// The same as a future, for coroutines (`co_await AlertService::shared().ask(alert)`).
    QFuture<int> ask(const Alert &alert);

    /// Every alert shown since the last clearShown() (tests).
    QList<Alert> shownAlerts() const;
    void clearShown();

private:
    explicit AlertService(QObject *parent = nullptr);

    Presenter m_presenter;
    Answerer m_answerer;
    mutable QMutex m_mutex;
    QList<Alert> m_shown;
};

} // namespace wf::platform
