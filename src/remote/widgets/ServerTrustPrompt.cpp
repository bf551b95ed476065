/*
 * Puts the question of whether to accept a server's identity: a warning card with the fingerprint,
 * two rows of facts and a checkbox for remembering it. The widgets are made once, and refresh()
 * fills them from the model's phase, at the end of construction and after each phaseChanged. The
 * checkbox and the model keep each other up to date. Continuing or giving up is not handled here;
 * the only thing written to the model is the checkbox's state.
 */
#include "remote/widgets/ServerTrustPrompt.h"

#include "app/ServerSheetModel.h"
#include "remote/widgets/ServerSheetLabels.h"
#include "remote/widgets/ServerStatusCard.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

// The same fixed width in both rows lines their values up in one column.
constexpr int kFactLabelWidth = 60;

// False without a prompt. The card asks for its colour whenever it paints, which can be in a phase
// that has none.
bool changedKey(const ServerSheetModel &model)
{
    return model.phase().prompt && model.phase().prompt->changed;
}

} // namespace

// The model is held by reference and must outlive this widget.
ServerTrustPrompt::ServerTrustPrompt(ServerSheetModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("server.trust"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    m_card = new ServerStatusCard(
        ServerStatusCard::Kind::warning,
        [this] { return changedKey(m_model) ? ControlColors::systemRed() : ControlColors::systemOrange(); }, this);
    m_card->setObjectName(QStringLiteral("server.trustCard"));
    // Needed because a warning card is silent by default; only the error kind starts with the
    // alert on.
    m_card->setAnnouncedAsAlert(true);
    //: The screen reader's name of the fingerprint a server showed
    m_card->detailLabel()->setAccessibleName(tr("Fingerprint"));
    stack->addWidget(m_card);

    // Makes one row, a right-aligned caption and a wide value, and returns the value's label,
    // which stays empty until refresh() fills it.
    const auto fact = [this, stack](const QString &label, const char *objectName) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        QLabel *name = serverSheetLabel(12, QFont::Normal, false, this);
        name->setText(label);
        name->setFixedWidth(kFactLabelWidth);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        followTheme(name, [name] { setLabelColor(name, ControlColors::secondary()); });
        setLabelColor(name, ControlColors::secondary());
        QLabel *value = serverSheetLabel(12, QFont::Normal, true, this);
        value->setObjectName(QLatin1String(objectName));
        value->setAccessibleName(label);
        name->setBuddy(value);
        row->addWidget(name);
        row->addWidget(value, 1);
        stack->addLayout(row);
        return value;
    };
    //: The trust prompt's fact: what kind of identity the server showed
    m_identity = fact(tr("Identity"), "server.trust.identity");
    //: The trust prompt's fact: whether this computer saw the server before
    m_seen = fact(tr("Seen"), "server.trust.seen");

    m_remember = new QCheckBox(this);
    m_remember->setObjectName(QStringLiteral("server.rememberFingerprint"));
    m_remember->setFont(controlFont(13));
    // Set before the connections below, so the starting value is not written back to the model.
    m_remember->setChecked(m_model.rememberFingerprint());
    connect(m_remember, &QCheckBox::toggled, &m_model, &ServerSheetModel::setRememberFingerprint);
    // The two connections cannot chase each other: QCheckBox emits toggled only when its state
    // really changes, so setting the value it already has ends the round.
    connect(&m_model, &ServerSheetModel::rememberFingerprintChanged, m_remember,
            [this] { m_remember->setChecked(m_model.rememberFingerprint()); });
    stack->addWidget(m_remember);
    connect(&m_model, &ServerSheetModel::phaseChanged, this, &ServerTrustPrompt::refresh);
    // Last, because it writes to the card, both facts and the checkbox, and a phase that began
    // before this widget existed sends no signal to it.
    refresh();
}

QLabel *ServerTrustPrompt::fingerprint() const
{
    return m_card->detailLabel();
}

void ServerTrustPrompt::refresh()
{
    const std::optional<ServerSheetModel::TrustPrompt> &prompt = m_model.phase().prompt;
    // In a phase without a prompt the texts of the last one stay as they are.
    if (!prompt)
        return;
    QString message;
    if (prompt->changed) {
        m_card->setTitle(tr("The key for this server doesn't match the one you trusted before."));
        message = tr("That happens when the server was reinstalled, and also when someone is intercepting the connection. "
                     "Don't continue unless the administrator confirms this new fingerprint.");
    } else {
        m_card->setTitle(tr("This is the first time you connect to this server."));
        message = tr("Nobody has verified its identity yet. Compare the fingerprint with the one the administrator gave you "
                     "before continuing.");
    }
    // Said plainly, above the fingerprint: an expired certificate, one made for another name.
    if (const QStringList concerns = m_model.trustConcerns(); !concerns.isEmpty())
        message = concerns.join(u' ') + u'\n' + message;
    // Concerns come first, on one line: with two of them the text reads "first second", a line
    // break, then the general advice.
    m_card->setMessage(message);
    const QString grouped = ServerSheetModel::groupedFingerprint(prompt->fingerprint);
    m_card->setDetail(grouped);
    // Read out whole, without the breaks the line may wrap at.
    QString spoken = grouped;
    // remove() edits the string in place, hence the copy; the line on the card keeps its break
    // points.
    fingerprint()->setAccessibleDescription(spoken.remove(QChar(0x200B)));
    // The card is not told when the answer of its colour function changes. This repaint makes the
    // box turn from orange to red when a prompt for a changed key follows a first-time one.
    m_card->update();
    m_identity->setText(prompt->kind == ServerSheetModel::TrustKind::hostKey ? tr("SSH host key · SHA-256") : tr("TLS certificate · SHA-256"));
    // The same flag chose the card's title, so the fact and the title cannot disagree.
    m_seen->setText(prompt->changed ? tr("Before, with a different key") : tr("Never from this computer"));
    // Set at each refresh rather than once, since the host belongs to the prompt.
    m_remember->setText(tr("Remember this fingerprint for %1").arg(prompt->host));
}

} // namespace wf
