#pragma once

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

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
    /// no widgets; a QWindow names its widget); none means application-modal.
    QPointer<QObject> window;
    /// A one-line field under the message, focused when the alert shows (a name to give).
    struct TextField {
        QString initialText;
        int width = 240; ///< device-independent pixels
        /// Shows dots for what is typed (a password). What is typed reaches only the reply:
        /// shownAlerts() keeps the alert as it was shown, never the answer.
        bool masked = false;
        QString objectName{}; ///< the field widget's object name, when not empty
    };
    std::optional<TextField> textField{};
    /// A view shown under the message (a QWidget held as QObject, as `window` is); the dialog
    /// takes it in and deletes it with itself.
    QPointer<QObject> accessory{};
    /// The accessory's width in device-independent pixels; 0 keeps its own.
    int accessoryWidth = 0;
    /// Given by the service when the alert is shown: what abort() names. 0 before.
    quint64 id = 0;
};

/// What the person answered: the button's index and, for an alert with a field, its text.
struct AlertAnswer {
    int button = 0;
    QString text;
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
    using AnswerReply = std::function<void(const AlertAnswer &)>;
    using Presenter = std::function<void(const Alert &, Reply)>;
    using AnsweringPresenter = std::function<void(const Alert &, AnswerReply)>;
    using Answerer = std::function<int(const Alert &)>;
    using TextAnswerer = std::function<AlertAnswer(const Alert &)>;

    static AlertService &shared();

    /// A presenter that reports only the button; an alert's field then answers its initial text.
    void setPresenter(Presenter presenter);
    /// A presenter that reports the button and the text of the alert's field.
    void setAnsweringPresenter(AnsweringPresenter presenter);
    /// Answers every alert at once with what `answerer` returns (tests). Empty removes it.
    void setTestAnswerer(Answerer answerer);
    /// The same with a button and a text for alerts with a field (tests). Empty removes it.
    void setTestTextAnswerer(TextAnswerer answerer);

    /// The answer of an alert ended from code by abort().
    static constexpr int kAbortResponse = -1001;

    /// Shows the alert; answers its id, with which abort() can end it while it is shown.
    quint64 show(const Alert &alert, QObject *context, Reply reply);
    /// The same, answering the button and the text of the alert's field.
    quint64 showAsking(const Alert &alert, QObject *context, AnswerReply reply);
    /// The same as a future, for coroutines (`co_await AlertService::shared().ask(alert)`);
    /// `id`, when given, receives the alert's id before the call returns.
    QFuture<int> ask(const Alert &alert, quint64 *id = nullptr);

    /// Ends the alert `id` while it is still shown: its reply is kAbortResponse and aborted()
    /// tells the presenter to take its dialog down (a button it reports afterwards is
    /// dropped). Nothing for an alert already answered or unknown.
    void abort(quint64 id);
    /// Whether the alert `id` is shown and not yet answered.
    bool isOpen(quint64 id) const { return m_open.contains(id); }

    /// For the end of the event loop: every alert still open is answered with its cancel
    /// button (kAbortResponse for one without: its first button may be the one that acts),
    /// aborted() taking its dialog down, and every reply, with those already queued, is called
    /// from inside this call; an alert shown from then on is answered so at once, its reply
    /// called directly. A reply left queued would be destroyed with the application's posted
    /// events, and a promise it holds would post an event under the lock that holds them.
    void answerAllAtQuit();
    /// Tests that quit the event loop and go on: alerts are shown again.
    void resetAfterQuitForTesting() { m_quitting = false; }

    /// Every alert shown since the last clearShown() (tests).
    QList<Alert> shownAlerts() const;
    void clearShown();

Q_SIGNALS:
    /// The alert `id` was ended from code; a presenter closes what it shows for it.
    void aborted(quint64 id);

private:
    explicit AlertService(QObject *parent = nullptr);
    /// The first answer of an open alert reaches its reply later; any other is dropped.
    void finish(quint64 id, const AlertAnswer &answer);

    AnsweringPresenter m_presenter;
    TextAnswerer m_answerer;
    mutable QMutex m_mutex;
    QList<Alert> m_shown;
    struct Open {
        AnswerReply reply;
        int cancelButton = -1;
    };
    QHash<quint64, Open> m_open; ///< alerts shown and not answered yet, with their replies
    bool m_quitting = false;
    quint64 m_lastID = 0;
};

} // namespace wf::platform
