/*
 * Shows the support form as a window-modal dialog with two stacked pages, one for editing and one
 * for thanks after sending. The fields write into a SupportTicketDraft owned by the dialog, and
 * the draft's change signals drive the show functions and updateSend(), which bring the widgets in
 * line with it. The draft is thus the single source for what is shown, except that the title and
 * body texts flow one way, from field to draft. Closing the dialog by whatever route cancels a
 * send in progress.
 */
#include "account/widgets/SupportTicketSheet.h"

#include "account/SupportTicketClient.h"
#include "account/SupportTicketDraft.h"
#include "model/SystemColors.h"
#include "model/icons/FileIcons.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/ByteCountFormatter.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/PillSegments.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QFutureWatcher>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace wf {
namespace {

using Category = SupportTicket::Category;
using Severity = SupportTicket::Severity;

// Plain text is forced because QLabel otherwise guesses the format: a heading or an address that
// looks like HTML would be rendered as markup instead of shown as written.
QLabel *label(const QString &text, qreal pixels, QFont::Weight weight, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    shown->setFont(controlFont(pixels, weight));
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

// Changes one role in a copy of the label's palette, so the other roles stay as they were. The
// light variant of the colour is taken whatever the desktop's scheme.
void colour(QLabel *shown, const SystemColor &color)
{
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, color.in(ColorScheme::light));
    shown->setPalette(palette);
}

// Starts hidden, since a new draft has no problem to report; showOptional() reveals it when the
// draft sets a text. Word wrap lets a long message grow downwards in the fixed-width dialog.
QLabel *problemLabel(const char *name, qreal pixels, QWidget *parent)
{
    QLabel *shown = label({}, pixels, QFont::Normal, parent);
    shown->setObjectName(QLatin1String(name));
    shown->setWordWrap(true);
    colour(shown, SystemColors::red);
    shown->hide();
    return shown;
}

// Visibility follows whether a text is present, not whether it is empty: nullopt hides the label,
// and its space in the layout goes too.
void showOptional(QLabel *shown, const std::optional<QString> &text)
{
    shown->setText(text.value_or(QString()));
    shown->setVisible(text.has_value());
}

// A label that shows its text on one line, cut in the middle when it does not fit.
class MiddleElidedLabel : public QLabel
{
public:
    // A maxWidth of 0 means no upper limit. The label itself stays empty until the first resize,
    // when elide() knows the width to fit; the uncut text is the accessible name from the start,
    // so a screen reader does not read the shortened form.
    MiddleElidedLabel(const QString &text, int maxWidth, QWidget *parent) : QLabel(parent), m_full(text), m_maxWidth(maxWidth)
    {
        setTextFormat(Qt::PlainText);
        setAccessibleName(text);
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setFullText(const QString &text)
    {
        m_full = text;
        setAccessibleName(text);
        // Elided here as well, because a new text of the same width as the old one brings no
        // resize event that would do it.
        elide();
        updateGeometry();
    }
    // Measured from the full text and not from what is shown; otherwise a label once cut would ask
    // for its cut width and never grow back. With a limit of 180, a text 250 pixels wide asks for
    // 180 and one of 90 asks for 92, the 2 being slack against cutting a text that just fits.
    QSize sizeHint() const override
    {
        const int width = fontMetrics().horizontalAdvance(m_full) + 2;
        return {m_maxWidth > 0 ? std::min(width, m_maxWidth) : width, fontMetrics().height()};
    }
    // With a limit the minimum equals the size hint, so a layout does not squeeze the label below
    // it. Without one the width may shrink to 0, and the text is cut as far as needed.
    QSize minimumSizeHint() const override { return {m_maxWidth > 0 ? std::min(sizeHint().width(), m_maxWidth) : 0, fontMetrics().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Calls the base class's setText() so that m_full keeps the whole text. As both size hints
    // read m_full, setting a shorter text here does not change them and cannot set off another
    // round of resizing.
    void elide() { QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width())); }

    QString m_full;
    int m_maxWidth;
};

// Looks in the icon cache first and makes the icon on a miss, during the call. The new icon is
// stored only when the maker marks it cacheable; one that is not is made again at the next call.
QIcon fileIcon(const QUrl &url)
{
    if (const std::optional<IconImage> cached = FileIcons::cachedIcon(url))
        return cached->toIcon();
    const FileIcons::MadeIcon made = FileIcons::makeIcon(url, false, std::nullopt);
    if (made.cacheable)
        FileIcons::storeIcon(made.icon, url);
    return made.icon.toIcon();
}

PillStyleButton *pill(const QString &text, PillButtonStyle style, const char *name, QWidget *parent)
{
    auto *button = new PillStyleButton(text, style, parent);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the title
    // field would click one of them. With both flags off, Enter does nothing there; showPhase()
    // turns the default on for Done alone.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    if (name)
        button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

QString SupportTicketSheet::severityTitle(Severity severity)
{
    switch (severity) {
    case Severity::low:
        return tr("Low", "Support form severity");
    case Severity::medium:
        return tr("Medium", "Support form severity");
    case Severity::high:
        return tr("High", "Support form severity");
    case Severity::critical:
        return tr("Critical", "Support form severity");
    }
    // For a value outside the enumeration; the caller then shows an empty name.
    return {};
}

QString SupportTicketSheet::alsoSentText(const SupportTicket &ticket)
{
    const SystemInfo system = ticket.system.value_or(SystemInfo{});
    //: Support form, above the buttons: everything the message says about this computer. %1 app version, %2 build, %3 system, %4 processor, %5 language
    return tr("Also sent: Wrenfold %1 (build %2) · %3 · %4 · %5", "Support form: what is sent about this computer")
        .arg(system.appVersion, system.appBuild, system.osVersion, system.arch, ticket.locale.value_or(QString()));
}

// The order matters. The draft is made in the initialiser list because makeEditing() reads its
// category and ticket and connects to it. The signals are connected once both pages exist, since
// the slots use widgets from both. The three show calls at the end set the first state by hand, as
// the draft signals changes only and has none to report yet.
SupportTicketSheet::SupportTicketSheet(Category category, const QString &heading, const QString &email, QWidget *parent)
    : QDialog(parent), m_draft(new SupportTicketDraft(category, this))
{
    setObjectName(QStringLiteral("support.sheet"));
    setWindowTitle(heading);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);
    m_pages = new QStackedWidget(this);
    // The order of these two calls fixes the page numbers: 0 is editing, and showPhase() switches
    // to 1 for the thanks.
    m_pages->addWidget(makeEditing(heading, email));
    m_pages->addWidget(makeSent(email));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    connect(m_draft, &SupportTicketDraft::titleChanged, this, &SupportTicketSheet::updateSend);
    connect(m_draft, &SupportTicketDraft::bodyChanged, this, &SupportTicketSheet::updateSend);
    connect(m_draft, &SupportTicketDraft::categoryChanged, this, &SupportTicketSheet::showSeverity);
    connect(m_draft, &SupportTicketDraft::severityChanged, this, &SupportTicketSheet::showSeverity);
    connect(m_draft, &SupportTicketDraft::attachmentsChanged, this, &SupportTicketSheet::showAttachments);
    connect(m_draft, &SupportTicketDraft::attachmentProblemChanged, this, [this] { showOptional(m_problem, m_draft->attachmentProblem()); });
    connect(m_draft, &SupportTicketDraft::failureChanged, this, [this] { showOptional(m_failure, m_draft->failure()); });
    connect(m_draft, &SupportTicketDraft::phaseChanged, this, &SupportTicketSheet::showPhase);
    showSeverity();
    showAttachments();
    showPhase();
}

// Covers a dialog that is deleted without passing through done(). The draft is a child of the
// dialog and still exists here, because QObject deletes children after this body has run.
SupportTicketSheet::~SupportTicketSheet()
{
    m_draft->cancelSending();
}

QWidget *SupportTicketSheet::makeEditing(const QString &heading, const QString &email)
{
    auto *page = new QWidget(this);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(22, 22, 22, 22);
    outer->setSpacing(14);

    // Holds what is locked while sending: showPhase() disables this one widget and everything in
    // it follows. The footer is placed outside, on the page, so that Cancel still works during a
    // send.
    m_fields = new QWidget(page);
    auto *fields = new QVBoxLayout(m_fields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(14);
    outer->addWidget(m_fields);

    auto *header = new QVBoxLayout;
    header->setSpacing(3);
    QLabel *title = label(heading, 17, QFont::DemiBold, m_fields);
    title->setObjectName(QStringLiteral("support.heading"));
    title->setAccessibleName(heading);
    header->addWidget(title);
    QLabel *subtitle = label(tr("Tell us what happened. The more detail, the faster we can help.", "Support form subtitle"), 12, QFont::Normal, m_fields);
    subtitle->setWordWrap(true);
    colour(subtitle, SystemColors::textSecondary);
    header->addWidget(subtitle);
    fields->addLayout(header);

    // Puts a bold name above a field and ties the two together as buddy and accessible name. It
    // returns the column so that a caller can add more below the field, as the description does
    // with its Markdown hint.
    const auto block = [this, fields](const QString &name, QWidget *field) {
        auto *column = new QVBoxLayout;
        column->setSpacing(6);
        QLabel *shown = label(name, 12, QFont::DemiBold, m_fields);
        shown->setBuddy(field);
        column->addWidget(shown);
        column->addWidget(field);
        field->setAccessibleName(name);
        fields->addLayout(column);
        return column;
    };

    m_title = new QLineEdit(m_fields);
    m_title->setObjectName(QStringLiteral("support.title"));
    m_title->setPlaceholderText(tr("Short summary", "Support form title placeholder"));
    m_title->setFont(controlFont(13));
    m_title->setFixedHeight(30);
    // Each edit goes straight to the draft, which signals titleChanged, and updateSend() then
    // judges the Send button again. Nothing writes the draft's title back into the field, so the
    // cursor is not disturbed while typing.
    connect(m_title, &QLineEdit::textChanged, m_draft, &SupportTicketDraft::setTitle);
    block(tr("Title", "Support form field label"), m_title);

    // Category, and the severity beside it for a bug.
    auto *pickers = new QHBoxLayout;
    pickers->setSpacing(18);
    auto *categoryColumn = new QVBoxLayout;
    categoryColumn->setSpacing(6);
    const QString categoryName = tr("Category", "Support form field label");
    categoryColumn->addWidget(label(categoryName, 12, QFont::DemiBold, m_fields));
    // The segments are identified by the integer value of Category. The same number comes back
    // from picked and is cast to the enumeration, and showSeverity() uses it to set the selection,
    // so the three places must keep the same mapping.
    m_category = new PillSegments({{int(Category::bug), tr("Bug", "Support form category"), {}, true},
                                   {int(Category::featureRequest), tr("Feature request", "Support form category"), {}, true},
                                   {int(Category::question), tr("Question", "Support form category"), {}, true}},
                                  int(m_draft->category()), m_fields);
    m_category->setObjectName(QStringLiteral("support.category"));
    m_category->setAccessibleName(categoryName);
    connect(m_category, &PillSegments::picked, this, [this](const QVariant &value) { m_draft->setCategory(Category(value.toInt())); });
    categoryColumn->addWidget(m_category);
    pickers->addLayout(categoryColumn);

    // A widget of its own rather than a bare layout, so that the label and the button can be
    // hidden together with one call when the category is not a bug.
    m_severityColumn = new QWidget(m_fields);
    auto *severityColumn = new QVBoxLayout(m_severityColumn);
    severityColumn->setContentsMargins(0, 0, 0, 0);
    severityColumn->setSpacing(6);
    const QString severityName = tr("Severity", "Support form field label: how bad the bug is");
    severityColumn->addWidget(label(severityName, 12, QFont::DemiBold, m_severityColumn));
    m_severity = new QToolButton(m_severityColumn);
    m_severity->setObjectName(QStringLiteral("support.severity"));
    m_severity->setAccessibleName(severityName);
    m_severity->setPopupMode(QToolButton::InstantPopup);
    m_severity->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_severity->setFont(controlFont(12, QFont::Medium));
    m_severity->setFixedHeight(28);
    m_severity->setFocusPolicy(Qt::StrongFocus);
    // The label carries its own up-down chevrons; the style's menu arrow would be a second.
    m_severity->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *menu = new QMenu(m_severity);
    for (const Severity severity : {Severity::low, Severity::medium, Severity::high, Severity::critical}) {
        QAction *action = menu->addAction(severityTitle(severity));
        // The severity is captured by value, so each action keeps its own. The choice goes to the
        // draft only; the button's text changes when severityChanged reaches showSeverity().
        connect(action, &QAction::triggered, this, [this, severity] { m_draft->setSeverity(severity); });
    }
    m_severity->setMenu(menu);
    severityColumn->addWidget(m_severity, 0, Qt::AlignLeft);
    pickers->addWidget(m_severityColumn, 0, Qt::AlignTop);
    pickers->addStretch();
    fields->addLayout(pickers);

    m_body = new QPlainTextEdit(m_fields);
    m_body->setObjectName(QStringLiteral("support.body"));
    m_body->setPlaceholderText(tr("What happened? What did you expect?", "Support form description placeholder"));
    m_body->setFont(controlFont(13));
    m_body->setFixedHeight(104);
    // Tab moves on to the next field instead of entering a tab character, so the form can be
    // walked through with the keyboard.
    m_body->setTabChangesFocus(true);
    // QPlainTextEdit's textChanged carries no text, so the whole content is read on each change.
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] { m_draft->setBody(m_body->toPlainText()); });
    QVBoxLayout *description = block(tr("Description", "Support form field label"), m_body);
    QLabel *markdown = label(tr("Markdown is supported.", "Support form hint under the description"), 11, QFont::Normal, m_fields);
    colour(markdown, SystemColors::textTertiary);
    description->addWidget(markdown);

    // Attachments: the chips, the Add File row, the problem of the last add.
    auto *attachments = new QVBoxLayout;
    attachments->setSpacing(6);
    attachments->addWidget(label(tr("Attachments", "Support form field label"), 12, QFont::DemiBold, m_fields));
    m_chips = new QWidget(m_fields);
    m_chipLayout = new FlowLayout(m_chips, 6, 6);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    attachments->addWidget(m_chips);
    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(10);
    m_addFile = pill(tr("Add File…", "Support form button: attach files"), PillButtonStyle{false, std::nullopt, true, false}, "support.addFile", m_fields);
    m_addFile->setIcon(QIcon(symbolPixmap(QStringLiteral("paperclip"), 12, SystemColors::text.in(ColorScheme::light), devicePixelRatioF())));
    connect(m_addFile, &QAbstractButton::clicked, this, &SupportTicketSheet::chooseFiles);
    addRow->addWidget(m_addFile);
    m_addHint = label(tr("Screenshots or logs, up to 10 MB each.", "Support form hint next to Add File"), 11, QFont::Normal, m_fields);
    m_addHint->setObjectName(QStringLiteral("support.addHint"));
    colour(m_addHint, SystemColors::textTertiary);
    addRow->addWidget(m_addHint);
    addRow->addStretch();
    attachments->addLayout(addRow);
    m_problem = problemLabel("support.attachmentProblem", 11, m_fields);
    attachments->addWidget(m_problem);
    fields->addLayout(attachments);
    m_failure = problemLabel("support.failure", 12, m_fields);
    fields->addWidget(m_failure);

    // Everything the message says about this computer, before it is sent.
    m_alsoSent = label(alsoSentText(m_draft->makeTicket()), 11, QFont::Normal, page);
    m_alsoSent->setObjectName(QStringLiteral("support.alsoSent"));
    m_alsoSent->setWordWrap(true);
    colour(m_alsoSent, SystemColors::textSecondary);
    outer->addWidget(m_alsoSent);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    //: Support form footer; %1 is the account email
    auto *reply = new MiddleElidedLabel(tr("Replies go to %1", "Support form footer; placeholder is the account email").arg(email), 0, page);
    reply->setObjectName(QStringLiteral("support.replyTo"));
    reply->setFont(controlFont(11));
    colour(reply, SystemColors::textSecondary);
    reply->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    footer->addWidget(reply, 1);
    footer->addSpacing(8);
    m_spinner = new SmallSpinner(page);
    m_spinner->setObjectName(QStringLiteral("support.spinner"));
    m_spinner->setAccessibleName(tr("Sending", "Support form: the spinner while a message is sent"));
    footer->addWidget(m_spinner);
    m_uploading = label({}, 11, QFont::Normal, page);
    m_uploading->setObjectName(QStringLiteral("support.uploading"));
    colour(m_uploading, SystemColors::textSecondary);
    footer->addWidget(m_uploading);
    m_cancel = pill(tr("Cancel", "Support form button"), {}, "support.cancel", page);
    // reject() ends in done(), which is where a running send is cancelled; the same path serves
    // the Escape key.
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancel);
    m_send = pill(tr("Send", "Support form button"), PillButtonStyle{true, std::nullopt, false, false}, "support.send", page);
    // send() checks canSend() itself, so a click that comes when the draft is not ready does
    // nothing.
    connect(m_send, &QAbstractButton::clicked, this, [this] { m_draft->send(SupportTicketClient::shared()); });
    footer->addWidget(m_send);
    outer->addLayout(footer);
    return page;
}

QWidget *SupportTicketSheet::makeSent(const QString &email)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    layout->setAlignment(Qt::AlignHCenter);
    auto *mark = new QLabel(page);
    mark->setPixmap(symbolPixmap(QStringLiteral("checkmark.circle.fill"), 36, SystemColors::green.in(ColorScheme::light), devicePixelRatioF()));
    mark->setAlignment(Qt::AlignHCenter);
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    QLabel *thanks = label(tr("Thanks, we got it", "Support form after sending"), 17, QFont::DemiBold, page);
    thanks->setObjectName(QStringLiteral("support.thanks"));
    layout->addWidget(thanks, 0, Qt::AlignHCenter);
    QLabel *replyTo = label(tr("We’ll reply to %1.", "Support form after sending; placeholder is the account email").arg(email), 12, QFont::Normal, page);
    colour(replyTo, SystemColors::textSecondary);
    layout->addWidget(replyTo, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    m_done = pill(tr("Done", "Support form button after sending"), PillButtonStyle{true, std::nullopt, false, false}, "support.done", page);
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_done, 0, Qt::AlignHCenter);
    // Keeps this short page at the dialog's width when showPhase() calls adjustSize() on it.
    page->setMinimumWidth(kWidth);
    return page;
}

void SupportTicketSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_title->setFocus(Qt::OtherFocusReason);
}

void SupportTicketSheet::done(int result)
{
    // However the form closes, a send still running stops with it.
    m_draft->cancelSending();
    QDialog::done(result);
}

// Returns at once; the chosen files arrive later in the continuation. The name filter only narrows
// what the chooser lists, and the draft's add() checks each file that comes back.
void SupportTicketSheet::chooseFiles()
{
    platform::FileChooserOptions options;
    options.title = tr("Attach Files", "Title of the chooser of files for a support message");
    options.acceptLabel = tr("Attach", "Open panel button: attach files to a support message");
    options.nameFilter = tr("Screenshots, logs and archives", "Support form: the kinds of files the chooser lists")
                         + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.webp *.txt *.text *.json *.zip *.gz *.log)");
    options.window = this;
    QFuture<QList<QUrl>> chosen = platform::FileChooser::shared().chooseFiles(options);
    const QPointer<SupportTicketSheet> self(this);
    // Passing the dialog as context runs the continuation on its thread, where the draft may be
    // used. An empty choice is dropped here because add() would take it as a successful add and
    // clear the attachment problem and the send failure.
    chosen.then(this, [self](const QList<QUrl> &urls) {
        if (self && !urls.isEmpty())
            self->m_draft->add(urls);
    });
}

// Rebuilds the chips from the draft's list instead of working out differences, then sets the parts
// that depend on how many there are. The list holds few entries, as SupportAttachment::kMaxCount
// bounds it.
void SupportTicketSheet::showAttachments()
{
    while (QLayoutItem *item = m_chipLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SupportAttachment &attachment : m_draft->attachments()) {
        auto *chip = new QFrame(m_chips);
        chip->setObjectName(QStringLiteral("support.attachment"));
        // The chip's name is limited to 180 pixels and leaves out the folder, so the tooltip gives
        // the path, which tells apart two files of the same name.
        chip->setToolTip(platform::displayText(platform::localPathOrEmpty(attachment.url)));
        chip->setAccessibleName(attachment.fileName);
        chip->setFixedHeight(28);
        chip->setAutoFillBackground(false);
        // The dot in the object name must be escaped, or the selector would not match it as part
        // of the name. Selecting by name also keeps the border and background off the labels and
        // the button inside, which would otherwise inherit the chip's style sheet.
        chip->setStyleSheet(QStringLiteral("#support\\.attachment { background: rgba(0,0,0,0.05); border: 1px solid rgba(0,0,0,0.09); border-radius: 8px; }"));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 0, 4, 0);
        row->setSpacing(6);
        auto *icon = new QLabel(chip);
        icon->setPixmap(fileIcon(attachment.url).pixmap(16, 16));
        row->addWidget(icon);
        auto *name = new MiddleElidedLabel(attachment.fileName, 180, chip);
        name->setObjectName(QStringLiteral("support.attachmentName"));
        name->setFont(controlFont(12));
        row->addWidget(name);
        QLabel *size = label(platform::formattedByteCount(attachment.size), 11, QFont::Normal, chip);
        colour(size, SystemColors::textSecondary);
        row->addWidget(size);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("support.removeAttachment"));
        remove->setAutoRaise(true);
        remove->setFixedSize(16, 16);
        remove->setIcon(QIcon(symbolPixmap(QStringLiteral("xmark"), 8, SystemColors::textSecondary.in(ColorScheme::light), devicePixelRatioF(), true)));
        remove->setFocusPolicy(Qt::StrongFocus);
        //: Support form: remove an attached file; %1 is the file name
        remove->setAccessibleName(tr("Remove %1", "Support form: remove an attached file; placeholder is the file name").arg(attachment.fileName));
        connect(remove, &QAbstractButton::clicked, this, [this, attachment] { m_draft->remove(attachment); });
        row->addWidget(remove);
        m_chipLayout->addWidget(chip);
    }
    // The hint stands in for the chips and goes with the first file. The button is off once the
    // list is full and comes back after a removal, since that runs this function again.
    const bool any = !m_draft->attachments().isEmpty();
    m_chips->setVisible(any);
    m_addHint->setVisible(!any);
    m_addFile->setEnabled(m_draft->attachments().size() < SupportAttachment::kMaxCount);
}

// Serves both the category and the severity signal. The severity column shows for a bug only, but
// its text is kept up to date while hidden, so it is right when the category returns to bug.
void SupportTicketSheet::showSeverity()
{
    m_category->setSelection(int(m_draft->category()));
    m_severityColumn->setVisible(m_draft->category() == Category::bug);
    m_severity->setText(severityTitle(m_draft->severity()) + QStringLiteral("  ⌃⌄"));
    // The button's text ends in chevrons, so the plain title is given separately for assistive
    // tools.
    m_severity->setAccessibleDescription(severityTitle(m_draft->severity()));
    m_alsoSent->setText(alsoSentText(m_draft->makeTicket()));
}

void SupportTicketSheet::showPhase()
{
    const SupportTicketDraft::Phase phase = m_draft->phase();
    const bool sending = phase.kind == SupportTicketDraft::Phase::Kind::sending;
    // The ticket and the files were copied when the send began, so edits made now would not reach
    // it. After a failure the phase is editing again and the fields come back with their contents.
    m_fields->setEnabled(!sending);
    m_spinner->setVisible(sending);
    // True while files are still to go. With 3 files, done = 0 reads "Uploading 1 of 3…" and done
    // = 2 reads "Uploading 3 of 3…"; at done = 3 the text goes while the spinner stays until the
    // outcome arrives. Without files only the spinner shows.
    const bool uploading = sending && phase.total > 0 && phase.done < phase.total;
    //: Support form while sending files: %1 the file going now, %2 how many go
    m_uploading->setText(uploading ? tr("Uploading %1 of %2…", "Support form while sending files").arg(QLocale().toString(phase.done + 1), QLocale().toString(phase.total))
                                   : QString());
    m_uploading->setVisible(uploading);
    if (phase.kind == SupportTicketDraft::Phase::Kind::sent) {
        m_pages->setCurrentIndex(1);
        m_pages->currentWidget()->adjustSize();
        // Done becomes the default button only on this page, so Enter closes the form here but
        // does not do so while editing.
        m_done->setDefault(true);
        m_done->setFocus(Qt::OtherFocusReason);
    }
    // canSend() depends on the phase as well as on the texts, so the Send button goes off when
    // sending starts and is judged afresh when editing resumes.
    updateSend();
}

void SupportTicketSheet::updateSend()
{
    m_send->setEnabled(m_draft->canSend());
}

} // namespace wf
