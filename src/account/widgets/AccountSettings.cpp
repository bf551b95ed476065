/*
 * Builds a settings page whose rows are replaced when the account changes. stateChanged from the
 * bridge and sessionChanged from the client both lead to scheduleRebuild(), which gathers them
 * into one rebuild() on a later turn of the event loop. rebuild() reads the current state afresh,
 * picks title and subtitle, and takes the row's button or spinner from trailingForState(); a click
 * calls the bridge, whose next state change starts the round again.
 */
#include "account/widgets/AccountSettings.h"

#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "operations/widgets/TransferGauges.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRow.h"
#include "ui/widgets/PillButton.h"

#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace wf {
namespace {

constexpr int kSectionSpacing = 24;

} // namespace

AccountSettings::AccountSettings(QWidget *parent)
    : AccountSettings(AuthBridge::shared(), AuthClient::shared(), parent)
{
}

AccountSettings::AccountSettings(AuthBridge &bridge, AuthClient &client, QWidget *parent)
    : QWidget(parent)
    , m_bridge(bridge)
    , m_client(client)
{
    setObjectName(QStringLiteral("settings.page.account"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSectionSpacing);
    column->setAlignment(Qt::AlignTop);
    m_header = new SettingsPageHeader(tr("Account"), tr("Sign in to send files as links and to contact support."), this);
    column->addWidget(m_header);
    auto *holder = new QWidget(this);
    m_groupHolder = new QVBoxLayout(holder);
    m_groupHolder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder);
    column->addStretch(1);

    connect(&m_bridge, &AuthBridge::stateChanged, this, &AccountSettings::scheduleRebuild);
    connect(&m_client, &AuthClient::sessionChanged, this, &AccountSettings::scheduleRebuild);
    // The first build is direct, so stateRow() is set as soon as the constructor returns.
    rebuild();
}

AccountSettings::~AccountSettings() = default;

void AccountSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The person uses the account now: the keyring may ask to be unlocked. The row follows
    // the loaded session through the bridge's state.
    m_client.whenLoaded();
}

void AccountSettings::scheduleRebuild()
{
    // A button's own click may lead here: its row goes once that click is over.
    if (std::exchange(m_rebuildScheduled, true))
        return;
    // The timer has this page as its context, so it does not fire once the page is gone. Two
    // signals in the same turn, such as a state and a session change, give one rebuild.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change signalled during it schedules another
        // instead of being lost.
        m_rebuildScheduled = false;
        rebuild();
    });
}

QWidget *AccountSettings::trailingForState()
{
    using Kind = AuthBridge::SignInState::Kind;
    const auto button = [this](const QString &title, PillButton::Style style, auto action) {
        // Made without a parent: rebuild() hands it to the new SettingsRow.
        auto *pill = new PillButton(title, style);
        connect(pill, &QAbstractButton::clicked, this, action);
        return pill;
    };
    switch (m_bridge.state().kind) {
    case Kind::signedOut:
        return button(tr("Sign in"), PillButton::Style::prominent, [this] { m_bridge.beginBrowserSignIn(false); });
    case Kind::signingIn:
        return button(tr("Cancel"), PillButton::Style::secondary, [this] { m_bridge.cancelBrowserSignIn(); });
    case Kind::exchanging: {
        auto *spinner = new SmallSpinner;
        spinner->setAccessibleName(tr("Signing in"));
        return spinner;
    }
    case Kind::failed:
        return button(tr("Try Again"), PillButton::Style::prominent, [this] { m_bridge.beginBrowserSignIn(false); });
    case Kind::signedIn:
        return button(tr("Sign Out"), PillButton::Style::secondary, [this] { m_bridge.signOut(); });
    }
    // Reached only for a kind the switch does not name; the row then gets no trailing widget.
    return nullptr;
}

void AccountSettings::rebuild()
{
    using Kind = AuthBridge::SignInState::Kind;
    const AuthBridge::SignInState &state = m_bridge.state();
    QString title;
    std::optional<QString> subtitle;
    switch (state.kind) {
    case Kind::signedOut:
        title = tr("Not signed in");
        break;
    case Kind::signingIn:
        title = tr("Waiting for browser…");
        subtitle = tr("Finish signing in in your web browser.");
        break;
    case Kind::exchanging:
        title = tr("Signing in…");
        if (state.displayName && !state.displayName->isEmpty())
            subtitle = *state.displayName;
        break;
    case Kind::failed:
        title = tr("Sign-in failed");
        subtitle = state.error.errorDescription();
        break;
    case Kind::signedIn:
        title = state.user.name.isEmpty() ? state.user.email : state.user.name;
        subtitle = state.user.email;
        break;
    }

    if (m_group) {
        // deleteLater() removes the old group only when control is back in the event loop, so it
        // is hidden now, or it would show beside the new one.
        m_group->hide();
        m_group->deleteLater();
    }
    QList<SettingsRow *> rows;
    m_stateRow = new SettingsRow(title, subtitle, true, std::nullopt, trailingForState());
    m_stateRow->setObjectName(QStringLiteral("account.state"));
    rows.append(m_stateRow);
    // The earlier note belonged to the group just dismissed. Without this reset keyringRow() would
    // still return it when the note is no longer due.
    m_keyringRow = nullptr;
    if (m_client.isSignedIn() && !m_client.isPersisted()) {
        m_keyringRow = new SettingsRow(tr("Not kept after quitting"), tr("No keyring is running, so Wrenfold keeps you signed in only until it quits."),
                                       false, std::nullopt, nullptr);
        m_keyringRow->setObjectName(QStringLiteral("account.keyring"));
        rows.append(m_keyringRow);
    }
    m_group = new SettingsGroup(rows, m_groupHolder->parentWidget());
    m_groupHolder->addWidget(m_group);
    // Qt does not show a child by itself when it is created after its parent became visible, which
    // is the case for rebuilds while the page is open.
    m_group->show();
}

} // namespace wf
