#include "ui/IslandNoticeService.h"

#include "platform/SafeNames.h"
#include "ui/ControlColors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cmath>
#include <coroutine>
#include <utility>

namespace wf {

/// The one-shot state a prompt's FinishPrompt copies share.
struct IslandNoticeService::Answer {
    QUuid promptID;
    std::optional<bool> value; ///< set by the first call, which is the only one that counts
    std::coroutine_handle<> waiter;
};

/// Suspends the asker until its Answer has a value.
/// It has a constructor on purpose, and ask() awaits it by name: GCC 12 destroys a
/// brace-initialised aggregate awaited in place twice, which here released the Answer once
/// too often and freed it under the later turn that resumes the asker (a crash, or a heap
/// block reused and corrupted under some other waiter).
struct IslandNoticeService::AnswerAwaiter {
    explicit AnswerAwaiter(std::shared_ptr<Answer> awaited) : answer(std::move(awaited)) { }
    std::shared_ptr<Answer> answer;
    bool await_ready() const noexcept { return answer->value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) { answer->waiter = waiter; }
    bool await_resume() const noexcept { return *answer->value; }
};

IslandNoticeService &IslandNoticeService::shared()
{
    static IslandNoticeService *service = new IslandNoticeService(QCoreApplication::instance());
    return *service;
}

IslandNoticeService::IslandNoticeService(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { dismissNotice(m_timerNotice); });
}

IslandNoticeService::~IslandNoticeService()
{
    // A waiting asker is still answered, once.
    if (FinishPrompt finish = std::exchange(m_promptFinish, {}))
        finish(false);
}

void IslandNoticeService::show(const Notice &notice)
{
    m_timer->stop();
    m_notice = notice;
    // Names from the disk are set into these texts: none may turn the notice around.
    m_notice->title = platform::sentenceSafeText(notice.title);
    m_notice->subtitle = platform::sentenceSafeText(notice.subtitle);
    Q_EMIT noticeChanged();
    if (notice.autoDismiss) {
        m_timerNotice = notice.id;
        const double seconds = std::max(0.0, *notice.autoDismiss);
        m_timer->start(std::chrono::milliseconds(std::llround(seconds * 1000)));
    }
}

void IslandNoticeService::dismissNotice(const std::optional<QUuid> &id)
{
    if (!m_notice)
        return;
    // A late timer or handler of an older notice never removes a newer one.
    if (id && *id != m_notice->id)
        return;
    m_timer->stop();
    m_notice.reset();
    Q_EMIT noticeChanged();
}

IslandNoticeService::FinishPrompt IslandNoticeService::makeFinishPrompt(std::shared_ptr<Answer> answer,
                                                                        QPointer<IslandNoticeService> service)
{
    return [answer = std::move(answer), service](bool value) {
        if (answer->value)
            return;
        answer->value = value;
        // Clearing the prompt may destroy the very handler running this copy: from here on
        // only locals are used.
        const std::shared_ptr<Answer> held = answer;
        if (const QPointer<IslandNoticeService> owner = service;
            owner && owner->m_prompt && owner->m_prompt->id == held->promptID && owner->m_promptAnswer == held) {
            // Also the same asker: a newer prompt that reused the id is not this one.
            owner->m_promptAnswer.reset();
            FinishPrompt finished = std::exchange(owner->m_promptFinish, {});
            owner->setPrompt(std::nullopt);
        }
        // The asker resumes on a later turn, never inside the button or key handler that
        // answered: what it does next may remove the very card that is still dispatching.
        QTimer::singleShot(0, QCoreApplication::instance(), [held] {
            if (std::coroutine_handle<> waiter = std::exchange(held->waiter, {}))
                waiter.resume();
        });
    };
}

QCoro::Task<bool> IslandNoticeService::ask(PromptBuilder builder)
{
    auto answer = std::make_shared<Answer>();
    FinishPrompt finish = makeFinishPrompt(answer, this);
    Prompt prompt = builder(finish);
    if (prompt.id.isNull())
        prompt.id = QUuid::createUuid();
    answer->promptID = prompt.id;
    if (!answer->value) {
        FinishPrompt replaced = std::exchange(m_promptFinish, finish);
        m_promptAnswer = answer;
        setPrompt(std::move(prompt));
        // Every asker is answered once: the one whose prompt left the screen hears no. Its
        // FinishPrompt no longer belongs to the held prompt, so the new prompt stays.
        if (replaced)
            replaced(false);
    }
    AnswerAwaiter answered(answer);
    const bool value = co_await answered;
    co_return value;
}

bool IslandNoticeService::updatePrompt(const QUuid &id, const std::function<void(Prompt &)> &change)
{
    if (!m_prompt || m_prompt->id != id)
        return false;
    Prompt changed = *m_prompt;
    change(changed);
    changed.id = id;
    setPrompt(std::move(changed));
    return true;
}

void IslandNoticeService::setPrompt(std::optional<Prompt> prompt)
{
    m_prompt = std::move(prompt);
    if (m_prompt) {
        m_prompt->title = platform::sentenceSafeText(m_prompt->title);
        if (m_prompt->subtitle)
            m_prompt->subtitle = platform::sentenceSafeText(*m_prompt->subtitle);
        if (m_prompt->warning)
            m_prompt->warning = platform::sentenceSafeText(*m_prompt->warning);
    }
    Q_EMIT promptChanged();
}

QColor IslandNoticeService::toneColor(Tone tone)
{
    switch (tone) {
    case Tone::accent: return ControlColors::systemAccent();
    case Tone::positive: return ControlColors::systemGreen();
    case Tone::warning: return ControlColors::systemOrange();
    case Tone::destructive: return ControlColors::systemRed();
    }
    return ControlColors::systemAccent();
}

} // namespace wf
