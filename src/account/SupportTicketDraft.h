#pragma once

#include "account/SupportAttachment.h"
#include "account/SupportTicket.h"
#include "account/SystemInfo.h"

#include "platform/CancelToken.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

class SupportTicketClient;

/// What the support form holds: the words written, the category and severity, the attached
/// files, the two problem texts, and where sending stands. Each opening of the form makes one;
/// it is never stored. Every change signal is emitted only on a real change. GUI thread.
class SupportTicketDraft : public QObject
{
    Q_OBJECT
public:
    struct Phase {
        enum class Kind { editing, sending, sent };
        Kind kind = Kind::editing;
        int done = 0;  ///< of sending: the files uploaded so far
        int total = 0; ///< of sending: the files to upload

        static Phase editing() { return {}; }
        static Phase sending(int done, int total) { return {Kind::sending, done, total}; }
        static Phase sent() { return {Kind::sent, 0, 0}; }
        friend bool operator==(const Phase &, const Phase &) = default;
    };

    static constexpr int kMinTitleLength = 3;
    static constexpr int kMaxTitleLength = 200;
    static constexpr int kMaxBodyLength = 20'000;

    /// A new draft of `category`, the system described as it is now.
    explicit SupportTicketDraft(SupportTicket::Category category, QObject *parent = nullptr);
    ~SupportTicketDraft() override;

    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    const QString &body() const { return m_body; }
    void setBody(const QString &body);
    SupportTicket::Category category() const { return m_category; }
    void setCategory(SupportTicket::Category category);
    SupportTicket::Severity severity() const { return m_severity; }
    void setSeverity(SupportTicket::Severity severity);
    const QList<SupportAttachment> &attachments() const { return m_attachments; }
    const std::optional<QString> &attachmentProblem() const { return m_attachmentProblem; }
    const std::optional<QString> &failure() const { return m_failure; }
    const Phase &phase() const { return m_phase; }
    const SystemInfo &system() const { return m_system; }

    /// Editing, a title of 3 to 200 characters and a description of 1 to 20,000 (trimmed of
    /// white space and line breaks, counted as a person reads them).
    bool canSend() const;
    /// The ticket from what is written now: trimmed texts, the chosen severity for a bug and
    /// medium otherwise, the captured system, the locale's identifier.
    SupportTicket makeTicket() const;

    /// Checks the files off the GUI thread, all in one task, then merges them into the list as
    /// it is then; the first problem of this add replaces the last, and a send failure goes.
    QCoro::Task<> add(QList<QUrl> urls);
    /// Removes the file (by url) and the problem text; a send failure stays.
    void remove(const SupportAttachment &attachment);
    /// Sends through `client` when canSend(); returns at once. The task ends in `sent`, or in
    /// `editing` with the failure's text (none when it was cancelled).
    void send(SupportTicketClient &client);
    /// Stops a running send; nothing when none runs.
    void cancelSending() const { m_sending.cancel(); }

Q_SIGNALS:
    void titleChanged();
    void bodyChanged();
    void categoryChanged();
    void severityChanged();
    void attachmentsChanged();
    void attachmentProblemChanged();
    void failureChanged();
    void phaseChanged();

private:
    QCoro::Task<> runSend(SupportTicketClient &client, SupportTicket ticket, QList<SupportAttachment> attachments, platform::CancelToken token);
    void setAttachments(QList<SupportAttachment> attachments);
    void setAttachmentProblem(std::optional<QString> problem);
    void setFailure(std::optional<QString> failure);
    void setPhase(Phase phase);

    QString m_title;
    QString m_body;
    SupportTicket::Category m_category;
    SupportTicket::Severity m_severity = SupportTicket::Severity::medium;
    QList<SupportAttachment> m_attachments;
    std::optional<QString> m_attachmentProblem;
    std::optional<QString> m_failure;
    Phase m_phase;
    platform::CancelToken m_sending;
    SystemInfo m_system;
};

} // namespace wf
