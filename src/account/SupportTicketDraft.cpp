/*
 * Holds the state of a support message from typing to delivery: the setters store and signal
 * changes, and canSend() gates send(). Sending copies the ticket, the files and a cancel token
 * into the coroutine runSend(), which moves the phase from sending to sent, or back to editing.
 * add() also suspends, while a pool thread checks the files, so both coroutines test a QPointer to
 * the draft after their co_await, before they touch it.
 */
#include "account/SupportTicketDraft.h"

#include "account/Graphemes.h"
#include "account/SupportTicketClient.h"

#include "platform/ThreadPools.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>

#include <QCoro/QCoroFuture>

namespace wf {
namespace {

// White space and line breaks off both ends, as the form's limits count them.
QString trimmed(const QString &text)
{
    return text.trimmed();
}

// Stores the value and returns true only when it differs. The setters emit after it returns, so a
// slot that reads the draft sees the new value.
template<typename T>
bool assign(T &field, T value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

SupportTicketDraft::SupportTicketDraft(SupportTicket::Category category, QObject *parent)
    : QObject(parent), m_category(category), m_system(SystemInfo::current())
{
}

SupportTicketDraft::~SupportTicketDraft()
{
    m_sending.cancel();
}

void SupportTicketDraft::setTitle(const QString &title)
{
    if (assign(m_title, title))
        Q_EMIT titleChanged();
}

void SupportTicketDraft::setBody(const QString &body)
{
    if (assign(m_body, body))
        Q_EMIT bodyChanged();
}

void SupportTicketDraft::setCategory(SupportTicket::Category category)
{
    if (assign(m_category, category))
        Q_EMIT categoryChanged();
}

void SupportTicketDraft::setSeverity(SupportTicket::Severity severity)
{
    if (assign(m_severity, severity))
        Q_EMIT severityChanged();
}

void SupportTicketDraft::setAttachments(QList<SupportAttachment> attachments)
{
    if (assign(m_attachments, std::move(attachments)))
        Q_EMIT attachmentsChanged();
}

void SupportTicketDraft::setAttachmentProblem(std::optional<QString> problem)
{
    if (assign(m_attachmentProblem, std::move(problem)))
        Q_EMIT attachmentProblemChanged();
}

void SupportTicketDraft::setFailure(std::optional<QString> failure)
{
    if (assign(m_failure, std::move(failure)))
        Q_EMIT failureChanged();
}

void SupportTicketDraft::setPhase(Phase phase)
{
    if (assign(m_phase, phase))
        Q_EMIT phaseChanged();
}

bool SupportTicketDraft::canSend() const
{
    if (m_phase.kind != Phase::Kind::editing)
        return false;
    // The count's limit is one past the maximum, so a count that stops at 201 is still told apart
    // from a full title of 200. "  ab  " trims to 2 and fails the minimum of 3.
    const qsizetype title = account::graphemeCount(trimmed(m_title), kMaxTitleLength + 1);
    if (title < kMinTitleLength || title > kMaxTitleLength)
        return false;
    const qsizetype body = account::graphemeCount(trimmed(m_body), kMaxBodyLength + 1);
    return body > 0 && body <= kMaxBodyLength;
}

SupportTicket SupportTicketDraft::makeTicket() const
{
    // A severity picked for a bug stays in m_severity when the category changes: critical, then
    // question, gives a ticket with medium, and going back to bug gives critical again.
    const SupportTicket::Severity severity = m_category == SupportTicket::Category::bug ? m_severity : SupportTicket::Severity::medium;
    return SupportTicket{trimmed(m_title), trimmed(m_body), m_category, severity, m_system, QLocale().name()};
}

QCoro::Task<> SupportTicketDraft::add(QList<QUrl> urls)
{
    const QPointer<SupportTicketDraft> self(this);
    using Checked = std::expected<SupportAttachment, SupportAttachmentError>;
    // The future is made apart from the co_await: GCC 12 mishandles a lambda temporary in
    // its full-expression.
    QFuture<QList<Checked>> checking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [urls] {
        // The task works on its own copy of the URLs and not on the draft, which may change or be
        // deleted meanwhile.
        QList<Checked> results;
        for (const QUrl &url : urls)
            results.append(SupportAttachment::make(url));
        return results;
    });
    co_await QFuture<void>(checking);
    if (!self)
        co_return;
    const QList<Checked> checked = checking.result();
    QList<SupportAttachment> valid;
    QStringList problems;
    for (const Checked &result : checked) {
        if (result)
            valid.append(*result);
        else
            problems.append(result.error().text());
    }
    SupportAttachment::Merged merged = SupportAttachment::adding(valid, m_attachments);
    if (merged.limited)
        problems.append(SupportAttachmentError{SupportAttachmentError::Kind::tooMany, {}}.text());
    setAttachments(std::move(merged.list));
    // Errors from the checks stand before the limit's text, so with a bad file and a full list the
    // bad file's text is shown.
    setAttachmentProblem(problems.isEmpty() ? std::nullopt : std::optional<QString>(problems.first()));
    setFailure(std::nullopt);
}

void SupportTicketDraft::remove(const SupportAttachment &attachment)
{
    QList<SupportAttachment> rest = m_attachments;
    rest.removeIf([&](const SupportAttachment &held) { return held.url == attachment.url; });
    setAttachments(std::move(rest));
    setAttachmentProblem(std::nullopt);
}

void SupportTicketDraft::send(SupportTicketClient &client)
{
    if (!canSend())
        return;
    setFailure(std::nullopt);
    const QList<SupportAttachment> attachments = m_attachments;
    // The phase turns to sending before the coroutine starts, so a second send() fails canSend().
    setPhase(Phase::sending(0, int(attachments.size())));
    // Each send gets a token of its own, so a cancel of the last one does not stop this one.
    m_sending = platform::CancelToken();
    runSend(client, makeTicket(), attachments, m_sending);
}

QCoro::Task<> SupportTicketDraft::runSend(SupportTicketClient &client, SupportTicket ticket, QList<SupportAttachment> attachments, platform::CancelToken token)
{
    const QPointer<SupportTicketDraft> self(this);
    const int total = int(attachments.size());
    const auto progress = [self, total](int done) {
        if (self)
            self->setPhase(Phase::sending(done, total));
    };
    const std::expected<QString, SupportTicketError> outcome = co_await client.submit(std::move(ticket), std::move(attachments), progress, token);
    if (!self)
        co_return;
    if (outcome) {
        setPhase(Phase::sent());
        co_return;
    }
    // A cancel can surface as another kind of error, so the token is asked too. The failure is set
    // before the phase, so listeners of phaseChanged already find it.
    if (outcome.error().kind != SupportTicketError::Kind::cancelled && !token.isCancelled())
        setFailure(outcome.error().text());
    setPhase(Phase::editing());
}

} // namespace wf
