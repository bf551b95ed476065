#pragma once

#include "connector/CoworkPeer.h"
#include "connector/CoworkTools.h"

#include <QCoro/QCoroTask>

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <deque>
#include <expected>
#include <functional>
#include <memory>

namespace wf {

namespace platform {
class TimeSource;
}

/// What the approval window shows: a program asking to use Wrenfold, or one change it asks to
/// make.
struct CoworkPrompt {
    QString title;
    QString subtitle;
    QString warning;             ///< the calm warning line; may be empty
    QStringList dangers;         ///< lines in the destructive tone (sensitive places)
    QStringList items;           ///< what a change touches, the first six then "and N more"
    QString note;                ///< the small print
    QString detail;              ///< "wrenfold-mcp, process 1234"
    std::optional<QString> dontAskAgain; ///< the check box's text, when there is one
    QString waitingText;         ///< the notification when the window goes unanswered
    QString symbol = QStringLiteral("sparkles");
    QString allowText;           ///< the yes button; empty: "Allow"
    QString declineText;         ///< the no button; empty: "Don’t Allow"
    bool destructive = false;    ///< the yes button in the destructive tone
};

struct CoworkPromptAnswer {
    bool allowed = false;
    bool dontAskAgain = false;
};

/// Whether the person allows what the assistant asks: once per program and run of the app
/// before a connection is served, and for each change a tool wants to make unless its tool
/// is allowed without asking. The windows come from a presenter the UI installs; with none
/// (the background agent, a headless run) the answer is no. GUI thread.
class CoworkApproval : public QObject
{
    Q_OBJECT
public:
    static constexpr char kAllowedToolsKey[] = "Wrenfold.settings.devtools.coworkAllowedTools";
    static constexpr std::chrono::seconds kWait{120};

    static CoworkApproval &shared();

    /// Shows a prompt and calls `answer` at most once; the object it returns is the window,
    /// which the approval deletes to take the prompt away.
    using Presenter = std::function<QObject *(const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> answer)>;
    static void setPresenter(Presenter presenter);
    static bool hasPresenter();

    /// "path|launcher": one program started by one launcher.
    static QString key(const CoworkPeer::Identity &identity);
    static CoworkPrompt prompt(const CoworkPeer::Identity &identity, pid_t pid);

    /// Calls `completion` once with the answer: at once when this run knows it, else when the
    /// person answers the one window of that key (callers of one key share it, in order).
    void request(const CoworkPeer::Identity &identity, pid_t pid, std::function<void(bool)> completion);
    /// The answer of a connection, or no after kWait (the window stays, and a later answer is
    /// remembered for the next connection).
    QCoro::Task<bool> ask(CoworkPeer::Identity identity, pid_t pid);

    /// Forgets every answer of this run (the connector was switched off).
    void forgetAnswers();
    /// Answers every waiting window no and closes it (the connector was switched off).
    void refuseWaiting();
    int pendingCount() const { return int(m_pending.size()); }

    /// Holds the person's attention for one change: while one is held, the next question waits.
    /// Released when the last copy goes.
    class Turn
    {
    public:
        Turn() = default;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn();
    };
    /// How many turns have ended in this run: a change whose checks ran while this stayed the
    /// same was checked after every change made in a turn.
    static quint64 turnsEnded();

    /// Whether the change may be made: nothing, or the failure that tells the assistant why
    /// not. The questions about changes are shown one at a time, in the order they came, and
    /// the change's checkAgain runs as its turn comes; one that waited for others is looked at
    /// again too (the tool allowed meanwhile, the connection gone), so that a call bound to
    /// fail is answered without a window. After a yes, `turn` (when given) keeps the next question waiting until
    /// the caller lets it go, once the change is made.
    static QCoro::Task<CoworkExpected<void>> approveChange(CoworkChange change, CoworkCall call, std::shared_ptr<Turn> *turn = nullptr);

    /// Asks the person one question of a tool's own, every time (no check box, no memory):
    /// yes only when the person answers yes within kWait; no without a presenter, when the
    /// window is closed or the connection of `call` closes.
    static QCoro::Task<bool> confirm(CoworkPrompt prompt, CoworkCall call);
    /// The tools the person allowed to change things without asking, and their titles.
    static QStringList allowedTools();
    static QString toolTitle(const QString &tool);
    static QString declinedText(const CoworkPeer::Identity &identity);
    static QString changeDeclinedText();
    static QString changeUnansweredText();

    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);
    std::shared_ptr<platform::TimeSource> timeSource() const;

private:
    CoworkApproval() = default;
    static QCoro::Task<std::optional<CoworkPromptAnswer>> presented(CoworkPrompt prompt, CoworkCall call);
    struct Pending {
        QList<std::function<void(bool)>> completions;
        QPointer<QObject> window;
    };
    void finish(const QString &key, bool answer);
    /// The turn, at once when nobody holds it, else after those who wait before; `waited` says
    /// which.
    QCoro::Task<std::shared_ptr<Turn>> takeTurn(bool *waited);
    void passTurn();

    QHash<QString, bool> m_answered;
    std::map<QString, Pending> m_pending;
    bool m_turnHeld = false;
    quint64 m_turnsEnded = 0;
    std::deque<std::function<void()>> m_turnWaiters;
    std::shared_ptr<platform::TimeSource> m_time;
};

} // namespace wf
