/*
 * Lays out a sign-in form and runs each attempt as a coroutine on its widgets. connectNow() marks
 * the sheet busy and starts attempt(), which waits for the listing, then for the mount if one was
 * set, and either hands the result to the callback and accepts or shows a reason and lets the
 * person try again. update() derives visibility, the enabled state and the button text from the
 * chosen option, the name, m_busy and m_keyringMissing, so it has to run after any of these
 * change. Cancelling sets m_abandoned, which attempt() reads after its waits.
 */
#include "network/widgets/NetworkConnectSheet.h"

#include "network/widgets/NetworkPageParts.h"
#include "platform/GuardedContinuation.h"
#include "platform/SecretStore.h"
#include "ui/ControlColors.h"
#include "ui/widgets/SymbolGlyph.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <cerrno>

namespace wf {

namespace {

QString sheetText(const char *source)
{
    return QCoreApplication::translate("NetworkConnectSheet", source);
}

} // namespace

// The base class is initialized before the members, so the title is built from `host` before it is
// moved into m_host.
NetworkConnectSheet::NetworkConnectSheet(QString host, Listing listing, Authenticated onAuthenticated, QWidget *parent)
    : WindowSheet(
        //: Network page sign-in sheet; the computer's name is added after it, in quotes
        sheetText("Connect to") + QStringLiteral(" \u201c") + host + QStringLiteral("\u201d"), OwnChrome{}, parent),
      m_host(std::move(host)), m_listing(std::move(listing)), m_onAuthenticated(std::move(onAuthenticated))
{
    setObjectName(QStringLiteral("network.signIn"));
    setFixedWidth(400);
    fillWithWindowStyle();
    auto *column = new QVBoxLayout;
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    content()->addLayout(column);

    auto *header = new QHBoxLayout;
    header->setSpacing(13);
    auto *tile = new QLabel(this);
    tile->setFixedSize(46, 46);
    tile->setObjectName(QStringLiteral("network.signInTile"));
    auto *symbol = new SymbolGlyph(QStringLiteral("desktopcomputer"), 22, [] { return ControlColors::secondary(); }, tile);
    // Centres the glyph in the tile: 12 + 22 + 12 = 46.
    symbol->move(12, 12);
    const auto tileColour = [tile] {
        QColor fill = ControlColors::primary();
        fill.setAlphaF(0.08);
        tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }").arg(fill.name(QColor::HexArgb)));
    };
    tileColour();
    // The style sheet holds the colour as fixed text, so it has to be written again when the theme
    // changes.
    followTheme(tile, tileColour);
    header->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title = networkPageLabel(windowTitle(), 15, QFont::DemiBold, false, this);
    title->setObjectName(QStringLiteral("network.signInTitle"));
    title->setWordWrap(true);
    titles->addWidget(title);
    //: Network page sign-in sheet: what the sheet asks for
    QLabel *subtitle = networkPageLabel(sheetText("Enter your name and password for the SMB server"), 12, QFont::Normal, true, this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);

    //: Network page sign-in sheet: sign in without a name
    m_guest = new QRadioButton(sheetText("Guest"), this);
    m_guest->setObjectName(QStringLiteral("network.guest"));
    //: Network page sign-in sheet: sign in with a name and password
    m_registered = new QRadioButton(sheetText("Registered user"), this);
    m_registered->setObjectName(QStringLiteral("network.registered"));
    // Checked before the toggled signal is connected below; update() uses widgets that do not
    // exist yet at this point.
    m_registered->setChecked(true);
    auto *options = new QButtonGroup(this);
    options->addButton(m_guest);
    options->addButton(m_registered);
    column->addWidget(m_guest);
    column->addWidget(m_registered);

    m_fields = new QWidget(this);
    auto *form = new QFormLayout(m_fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(10);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_name = new QLineEdit(m_fields);
    m_name->setObjectName(QStringLiteral("network.signInName"));
    m_password = new QLineEdit(m_fields);
    m_password->setObjectName(QStringLiteral("network.signInPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    //: Network page sign-in sheet: the user name field
    form->addRow(sheetText("Name:"), m_name);
    //: Network page sign-in sheet: the password field
    form->addRow(sheetText("Password:"), m_password);
    //: Network page sign-in sheet: keep the password for later connections
    m_remember = new QCheckBox(sheetText("Remember this password in my keyring"), m_fields);
    m_remember->setObjectName(QStringLiteral("network.remember"));
    m_remember->setChecked(true);
    form->addRow(QString(), m_remember);
    //: Network page sign-in sheet: no Secret Service answers, so no password is saved
    m_keyringNote = networkPageLabel(sheetText("No keyring is running, so Wrenfold won't save this password. It is used for this "
                                               "connection only."),
                                     11, QFont::Normal, true, this);
    m_keyringNote->setObjectName(QStringLiteral("network.keyringNote"));
    m_keyringNote->setWordWrap(true);
    m_keyringNote->hide();
    auto *fieldsColumn = new QVBoxLayout;
    fieldsColumn->setSpacing(4);
    fieldsColumn->addWidget(m_fields);
    fieldsColumn->addWidget(m_keyringNote);
    column->addLayout(fieldsColumn);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("network.signInError"));
    // The text can be the description of a mount error, which must not be read as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("QLabel { color: #ff3b30; }"));
    m_error->setFont(networkPageFont(12, QFont::Normal));
    m_error->hide();
    column->addWidget(m_error);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(10);
    //: Network page sign-in sheet: close without signing in
    m_cancel = new QPushButton(sheetText("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("network.signInCancel"));
    // An auto-default button would become the default when focused; without this, Return on a
    // focused Cancel would cancel rather than connect.
    m_cancel->setAutoDefault(false);
    //: Network page sign-in sheet: sign in and list the shares
    m_connect = new QPushButton(sheetText("Connect"), this);
    m_connect->setObjectName(QStringLiteral("network.signInConnect"));
    m_connect->setDefault(true);
    footer->addWidget(m_cancel, 1);
    footer->addWidget(m_connect, 1);
    column->addLayout(footer);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_connect, &QPushButton::clicked, this, &NetworkConnectSheet::connectNow);
    // Escape also arrives here, through reject(). accept() does not emit rejected, so a successful
    // sign-in leaves the flag clear.
    connect(this, &QDialog::rejected, this, [this] { m_abandoned = true; });
    // The two buttons form an exclusive group, so the guest button toggles on a change in either
    // direction and one connection is enough.
    connect(m_guest, &QRadioButton::toggled, this, &NetworkConnectSheet::update);
    connect(m_name, &QLineEdit::textChanged, this, &NetworkConnectSheet::update);

    // Passwords are kept only in the desktop's keyring: without one the choice is not offered.
    platform::whenFinished(platform::SecretStore::shared().available(), this, [this](bool available) {
        if (available)
            return;
        // Disabling the box does not clear its tick, and attempt() passes isChecked() on as the
        // remember choice, so it has to be unticked too.
        m_remember->setChecked(false);
        m_remember->setEnabled(false);
        m_keyringMissing = true;
        update();
    });
    update();
}

bool NetworkConnectSheet::isRegistered() const
{
    return m_registered->isChecked();
}

// isVisible() is false while the sheet itself is not on screen. isHidden() looks at the label's
// own flag, so an error that was set is reported then as well.
QString NetworkConnectSheet::error() const
{
    return m_error->isVisible() || !m_error->isHidden() ? m_error->text() : QString();
}

// Hides QWidget::update(), so a plain update() in this class recomputes the form rather than
// asking for a repaint. The note lies outside m_fields and needs its own visibility. With "Guest"
// an empty name does not matter; a running attempt disables Connect in both cases.
void NetworkConnectSheet::update()
{
    m_fields->setVisible(isRegistered());
    m_keyringNote->setVisible(isRegistered() && m_keyringMissing);
    // A name of blanks is a name; only an empty one is none.
    m_connect->setEnabled(!m_busy && (!isRegistered() || !m_name->text().isEmpty()));
    m_connect->setText(m_busy ? sheetText("Connecting…") : sheetText("Connect"));
    adjustSize();
}

void NetworkConnectSheet::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    adjustSize();
}

// Public, so it repeats the button's own conditions and cannot start a second attempt beside a
// running one. m_busy is set before attempt() starts. A guest passes no user and no password,
// while a registered user with a blank password passes an empty string. The returned task is
// dropped: a QCoro task starts at once and runs on without a holder.
void NetworkConnectSheet::connectNow()
{
    if (m_busy || !m_connect->isEnabled())
        return;
    m_busy = true;
    setError(QString());
    update();
    if (isRegistered())
        attempt(m_name->text(), m_password->text());
    else
        attempt(std::nullopt, std::nullopt);
}

// The arguments are taken by value so that they live in the coroutine across its waits. The sheet
// may be destroyed during a wait, so `self` is tested after each one before any member is used.
QCoro::Task<> NetworkConnectSheet::attempt(std::optional<QString> user, std::optional<QString> password)
{
    QPointer<NetworkConnectSheet> self(this);
    // A local copy keeps the callable and its captures alive until the listing ends, even if the
    // sheet goes away meanwhile.
    const Listing listing = m_listing;
    QCoro::Task<std::optional<QList<NetworkShare>>> listed =
        listing(m_host, user.value_or(QString()), password.value_or(QString()));
    const std::optional<QList<NetworkShare>> shares = co_await std::move(listed);
    if (!self)
        co_return;
    // A sheet the person cancelled hands nothing on: the typed password stays unused.
    if (self->m_abandoned) {
        self->m_busy = false;
        co_return;
    }
    const bool registered = self->isRegistered();
    // No value means that the listing failed. An empty list is a success for a registered user but
    // not for a guest: a guest with 0 shares skips the mount and gets the message at the end, a
    // guest with 3 goes on.
    const bool listedWell = shares && (registered || !shares->isEmpty());
    if (listedWell && self->m_mounting) {
        const Mounting mounting = self->m_mounting;
        QCoro::Task<std::optional<RemoteError>> mount = mounting(user, password, self->m_remember->isChecked());
        const std::optional<RemoteError> failed = co_await std::move(mount);
        if (!self)
            co_return;
        // If the sheet was cancelled during the mount, the message is skipped and the next check
        // of m_abandoned ends the attempt, whether the mount worked or not.
        if (failed && !self->m_abandoned) {
            self->m_busy = false;
            // A mount that failed with EACCES or EPERM reads like a rejected sign-in; one that
            // failed with, say, ETIMEDOUT shows its own description.
            const bool refused = failed->kind() == RemoteError::Kind::authenticationRejected
                              || (failed->kind() == RemoteError::Kind::mountFailed
                                  && (failed->number() == EACCES || failed->number() == EPERM));
            //: Network page sign-in sheet: the listing or the mount with that name and password failed
            self->setError(refused ? sheetText("That name or password did not work.") : failed->description());
            self->update();
            co_return;
        }
    }
    self->m_busy = false;
    // Needed besides the earlier check, because the person can also cancel while the mount is
    // running.
    if (self->m_abandoned)
        co_return;
    if (registered) {
        if (shares) {
            // The callback gets the result before the sheet closes. Without a value in `shares`
            // the sheet stays open with the message below.
            self->m_onAuthenticated(user, password, self->m_remember->isChecked(), *shares);
            self->accept();
            co_return;
        }
        //: Network page sign-in sheet: the listing or the mount with that name and password failed
        self->setError(sheetText("That name or password did not work."));
    } else {
        if (shares && !shares->isEmpty()) {
            // Two empty optionals tell the callback that this was a guest. The remember choice is
            // passed as the box stands, although it is hidden for guests.
            self->m_onAuthenticated(std::nullopt, std::nullopt, self->m_remember->isChecked(), *shares);
            self->accept();
            co_return;
        }
        //: Network page sign-in sheet: a guest sees no shares
        self->setError(sheetText("Guest access has no shared folders here. Sign in as a registered user."));
        // Toggles the guest button off and so runs update(), which shows the name and password
        // fields. The message stays until the next connectNow() clears it.
        self->m_registered->setChecked(true);
    }
    self->update();
}

} // namespace wf
