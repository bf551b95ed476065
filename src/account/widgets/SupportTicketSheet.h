#pragma once

#include "account/SupportTicket.h"

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace wf {

class FlowLayout;
class PillSegments;
class PillStyleButton;
class SupportTicketDraft;

/// The form in which a signed-in person writes to support and sends files along: a new draft
/// for each opening, dropped when the form closes (a running send is cancelled then), so
/// nothing written survives closing it. Window-modal, 520 px wide. Return never sends; in the
/// confirmation it presses Done. GUI thread.
class SupportTicketSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 520;

    SupportTicketSheet(SupportTicket::Category category, const QString &heading, const QString &email, QWidget *parent);
    ~SupportTicketSheet() override;

    SupportTicketDraft &draft() const { return *m_draft; }

    /// "Also sent: Wrenfold <version> (build <n>) · <system> · <processor> · <locale>", the
    /// values of the ticket the draft makes now.
    static QString alsoSentText(const SupportTicket &ticket);
    static QString severityTitle(SupportTicket::Severity severity);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QWidget *makeEditing(const QString &heading, const QString &email);
    QWidget *makeSent(const QString &email);
    void chooseFiles();
    void showAttachments();
    void showPhase();
    void showSeverity();
    void updateSend();

    SupportTicketDraft *m_draft;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_fields = nullptr;
    QLineEdit *m_title = nullptr;
    PillSegments *m_category = nullptr;
    QWidget *m_severityColumn = nullptr;
    QToolButton *m_severity = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QWidget *m_chips = nullptr;
    FlowLayout *m_chipLayout = nullptr;
    PillStyleButton *m_addFile = nullptr;
    QLabel *m_addHint = nullptr;
    QLabel *m_problem = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_alsoSent = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_uploading = nullptr;
    PillStyleButton *m_cancel = nullptr;
    PillStyleButton *m_send = nullptr;
    PillStyleButton *m_done = nullptr;
};

} // namespace wf
