#pragma once

#include "ui/IslandNoticeTone.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtGui/QColor>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace wf {

class BrowserState;

/// The one place through which any part of the app tells the person something in passing (a
/// notice) or asks a question that must be answered before its work goes on (a prompt). It
/// holds at most one notice and one prompt for the whole process, and draws nothing: each
/// window's bottom island follows it and draws the prompt as an IslandPromptCard or, when
/// there is none, the notice as an IslandNoticeCapsule.
///
/// GUI thread only. noticeChanged() and promptChanged() come once per change of the held value.
class IslandNoticeService : public QObject
{
    Q_OBJECT
public:
    using Tone = IslandNoticeTone;

    /// A button of a notice or prompt. The handler runs on the GUI thread.
    struct Action {
        QString title;
        std::function<void()> handler;
    };

    /// A transient message. A fresh id for every notice: its poster keeps it to remove exactly
    /// this notice later.
    struct Notice {
        QUuid id;
        Tone tone = Tone::accent;
        QString symbol;
        QString title;
        QString subtitle;
        std::optional<Action> primary;
        std::optional<Action> secondary;
        std::optional<Action> close; ///< its title is the close button's tooltip
        std::optional<double> autoDismiss; ///< seconds; none: stays until removed
        QPointer<BrowserState> state;      ///< the pane it belongs to, compared by identity
        std::optional<QUrl> folder;        ///< the folder it speaks of
        // Which windows show it is the app's to say (app/IslandNoticeVisibility.h).
    };

    /// One item a prompt is about: the row shows its icon and name, and `detail` to the right.
    struct Entry {
        QUuid id;
        QUrl url;
        std::optional<QString> detail;
    };

    /// A question waiting for an answer.
    struct Prompt {
        QUuid id;
        QString symbol;
        Tone tone = Tone::accent;
        QString title;
        std::optional<QString> subtitle;
        std::optional<QString> warning;
        /// A QWidget of the asker's, shown between the warning and the list. The card that
        /// shows it owns it and deletes it with itself: read what it holds through its signals.
        QPointer<QObject> accessory;
        QList<Entry> entries;
        std::optional<QString> entryNote; ///< a line under the list; not shown without entries
        Action primary;
        Action secondary;
        std::optional<Action> link;
    };

    /// Answers the prompt it was made for: true for the primary action, false for the
    /// secondary one. Copyable; only its first call counts, whichever copy makes it. It clears
    /// the held prompt only while that is still its own, and resumes the asker on a later turn
    /// of the event loop, also when the service is gone.
    using FinishPrompt = std::function<void(bool)>;
    using PromptBuilder = std::function<Prompt(FinishPrompt finishPrompt)>;

    /// The process's service, made on first use; the panes' notices reach it through the
    /// pane model's IslandNotices.
    static IslandNoticeService &shared();

    explicit IslandNoticeService(QObject *parent = nullptr);
    ~IslandNoticeService() override;

    const std::optional<Notice> &notice() const { return m_notice; }
    const std::optional<Prompt> &prompt() const { return m_prompt; }

    /// Shows `notice` in place of any other and starts its timer when it has an autoDismiss.
    /// A timer of an earlier notice is stopped.
    void show(const Notice &notice);

    /// Removes the notice shown, or with an id only the notice of that id. Nothing shown:
    /// nothing happens, and the timer is left alone.
    void dismissNotice(const std::optional<QUuid> &id = std::nullopt);

    /// Asks a question and suspends the caller until it is answered; the answer is true for
    /// the primary action. The builder gets the prompt's FinishPrompt, which the actions'
    /// handlers call (and the asker may keep, to answer on its own). A prompt held until then
    /// is replaced, and its asker is answered false.
    /// The caller resumes on the GUI thread on a later turn of the event loop: it re-checks
    /// its own objects before touching them.
    QCoro::Task<bool> ask(PromptBuilder builder);

    /// Lets an asker change its prompt while it waits (a total size found later): `change`
    /// is applied to the held prompt only while its id is `id`, and the prompt keeps its id.
    /// Answers whether it was applied.
    bool updatePrompt(const QUuid &id, const std::function<void(Prompt &)> &change);

    /// The colour of a tone on the prompt card: the accent, green, orange or red of the
    /// platform.
    static QColor toneColor(Tone tone);

Q_SIGNALS:
    void noticeChanged();
    void promptChanged();

private:
    struct Answer;
    struct AnswerAwaiter;

    void setPrompt(std::optional<Prompt> prompt);
    static FinishPrompt makeFinishPrompt(std::shared_ptr<Answer> answer, QPointer<IslandNoticeService> service);

    std::optional<Notice> m_notice;
    std::optional<Prompt> m_prompt;
    FinishPrompt m_promptFinish; ///< answers the held prompt's asker
    std::shared_ptr<Answer> m_promptAnswer; ///< the held prompt's asker
    QTimer *m_timer;             ///< the held notice's auto-dismiss
    QUuid m_timerNotice;         ///< the notice the timer was started for
};

} // namespace wf
