/*
 * Builds the server sheet's rows, check boxes, Options section and read-only summary over one
 * shared ServerSheetModel. Edits go to the model's setters; its change signals bring texts back to
 * the entries and call the refresh() of the first three parts, which picks what shows for the
 * scheme, the sign-in method and the sheet's mode. Rows are made once and then shown or hidden, so
 * several entries can stand for the same model text. The summary's refresh() is connected to no
 * signal here: it shows what the model held when it was last called.
 */
#include "remote/widgets/ServerSheetForm.h"

#include "remote/ServerDefaults.h"
#include "remote/widgets/ServerSheetDisclosure.h"
#include "remote/widgets/ServerSheetFieldBox.h"
#include "remote/widgets/ServerSheetLabels.h"
#include "remote/widgets/ServerStatusCard.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassChip.h"
#include "ui/widgets/PillSegments.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

namespace wf {

namespace {

using Field = ServerSheetModel::Field;
using Culprit = RemoteFailure::Culprit;
using Getter = const QString &(ServerSheetModel::*)() const;
using Setter = void (ServerSheetModel::*)(const QString &);
using Changed = void (ServerSheetModel::*)();

// 78 + 12 = 90 px: the label's width plus the spacing serverSheetRow() puts after it. Help lines,
// check boxes and the disclosure start there, in line with the controls.
constexpr int kInset = ServerSheetRowLabel::kWidth + 12;

/// Keeps an entry and a text of the model equal, and names the entry for assistive tools.
void bind(QLineEdit *entry, const QString &label, ServerSheetModel &model, Getter get, Setter set, Changed changed)
{
    entry->setAccessibleName(label);
    // Filled before the connections are made, so the first text is not written back to the model
    // as an edit.
    entry->setText((model.*get)());
    // The connection goes when either the entry or the model is destroyed, so the captured
    // reference is not used after the model is gone.
    QObject::connect(entry, &QLineEdit::textChanged, &model, [&model, set](const QString &text) { (model.*set)(text); });
    // Brings back changes made elsewhere: by another entry bound to the same text, or by the model
    // itself. The equality test ends the round trip after a keystroke and spares the entry a
    // setText(), which would move the cursor to the end.
    QObject::connect(&model, changed, entry, [entry, &model, get] {
        if (entry->text() != (model.*get)())
            entry->setText((model.*get)());
    });
    // Return reaches the sheet's default button, the primary one: it submits.
}

/// The entry the failure blames carries the failure's title as its description.
void describeBlame(QLineEdit *entry, ServerSheetModel &model, Culprit culprit)
{
    const auto follow = [entry, &model, culprit] {
        // A failure that blames another field, or no failure at all, empties the description, so
        // an old reproach does not stay on the entry.
        const bool blamed = model.failure() && model.failure()->culprit == culprit;
        entry->setAccessibleDescription(blamed ? model.failure()->title : QString());
    };
    QObject::connect(&model, &ServerSheetModel::failureChanged, entry, follow);
    // Run once by hand, for a failure the model may already hold when the entry is made.
    follow();
}

// Takes an entry made under any parent and moves it into a new box, which fills its row with it
// and watches its focus. Without a culprit the entry gets no blame description either.
ServerFieldBox *boxed(ServerSheetModel &model, QLineEdit *entry, std::optional<Field> focus, std::optional<Culprit> culprit, QWidget *parent)
{
    auto *box = new ServerFieldBox(model, focus, culprit, parent);
    entry->setParent(box);
    box->add(entry, 1);
    if (culprit)
        describeBlame(entry, model, *culprit);
    return box;
}

// The plain and the encrypted scheme count as one family, so going from one to the other keeps the
// same rows on show.
bool ftpFamily(RemoteScheme scheme)
{
    return scheme == RemoteScheme::ftp || scheme == RemoteScheme::ftps;
}

bool webdavFamily(RemoteScheme scheme)
{
    return scheme == RemoteScheme::webdav || scheme == RemoteScheme::davs;
}

// Schemes the app does not handle itself; these are the ones offered "Mount on launch".
bool mountedKind(RemoteScheme scheme)
{
    return !isInAppScheme(scheme);
}

/// A borderless button drawing one symbol in a colour.
class SymbolButton : public QToolButton
{
public:
    // The colour comes as a function and is asked for at each paint, so a new theme needs a
    // repaint and no new value.
    SymbolButton(int pixels, bool bold, std::function<QColor()> color, QWidget *parent)
        : QToolButton(parent)
        , m_pixels(pixels)
        , m_bold(bold)
        , m_color(std::move(color))
    {
        setAutoRaise(true);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(22, 22);
        followTheme(this);
    }

    void setSymbol(const QString &symbol)
    {
        m_symbol = symbol;
        update();
    }
    const QString &symbol() const { return m_symbol; }

protected:
    // The base class's painting is not called: no frame, hover or pressed look is drawn, just the
    // symbol and the focus ring.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.4);
        const QPixmap glyph = symbolPixmap(m_symbol, m_pixels, m_color(), devicePixelRatioF(), m_bold);
        // Centred in the button: an 11 px symbol in 22 px starts at 5.5.
        painter.drawPixmap(QPointF((width() - m_pixels) / 2.0, (height() - m_pixels) / 2.0), glyph);
        if (hasFocus())
            paintFocusRing(painter, rect(), 5);
    }

private:
    int m_pixels;
    bool m_bold;
    std::function<QColor()> m_color;
    QString m_symbol;
};

/// The open Options panel's backing: a faint chip of radius 13.
class OptionsPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        GlassChip{0.05, std::nullopt, 13}.paint(painter, rect());
    }
};

/// While the masked entry still holds the password the request brought from the keyring, the
/// first edit replaces it whole: no key reveals or keeps part of a secret the person never typed.
class SavedPasswordGuard : public QObject
{
public:
    // The guard is the entry's child and is deleted with it, which is why its creator need not
    // keep the pointer.
    SavedPasswordGuard(ServerSheetModel &model, QLineEdit *entry)
        : QObject(entry)
        , m_model(model)
        , m_entry(entry)
    {
        entry->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Once the model allows the password to be revealed, the guard steps aside and editing is
        // ordinary.
        if (event->type() != QEvent::KeyPress || m_model.canRevealPassword())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Backspace and Delete are recognised by key, since the text they carry, if any, is not
        // printable.
        const bool erases = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        // Paste and Cut are matched as shortcuts because Ctrl with a letter gives no printable
        // text. Arrows, Tab and Return match neither test and pass through, so moving about or
        // submitting leaves the saved password as it is.
        const bool writes = (!key->text().isEmpty() && key->text().at(0).isPrint()) || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut);
        if (!erases && !writes)
            return false;
        m_entry->clear();
        // clear() emits textChanged only if there was text to remove; the direct call tells the
        // model of the edit when the entry was already empty.
        m_model.setPassword(QString());
        // An erasing key has done its work and is swallowed. A writing key goes on to the emptied
        // entry, so typing "a" over a saved password leaves just "a".
        return erases;
    }

private:
    ServerSheetModel &m_model;
    QLineEdit *m_entry;
};

} // namespace

// The new row becomes the parent of the label and the control, whatever parents they had, so
// callers may pass a label made without one.
QWidget *serverSheetRow(ServerSheetRowLabel *label, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    label->setParent(row);
    control->setParent(row);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addWidget(control, 1, Qt::AlignVCenter);
    // A control of fixed width would otherwise have the spare width spread around it; the stretch
    // takes that width and keeps the control next to its label.
    if (control->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
        layout->addStretch();
    // The buddy is the whole control, which for a text row is the box and not the entry in it. The
    // entry therefore gets its own accessible name, in bind() or by hand.
    label->setBuddy(control);
    return row;
}

QLabel *serverSheetHelpLine(const QString &text, QWidget *parent)
{
    QLabel *line = serverSheetLabel(11, QFont::Normal, true, parent);
    line->setText(text);
    // The margin is inside the label, so the text wraps in the width of the controls above it.
    line->setContentsMargins(kInset, 0, 0, 0);
    followTheme(line, [line] { setLabelColor(line, ControlColors::tertiary()); });
    setLabelColor(line, ControlColors::tertiary());
    return line;
}

// ---- The rows ----------------------------------------------------------------------------

ServerSheetFields::ServerSheetFields(ServerSheetModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("server.rows"));
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);

    // Makes one of the two encryption rows and hands its pill back through the reference. The
    // segments carry false and true, which picked returns and setEncrypted() takes; refresh() sets
    // both pills from the model, the hidden one too.
    const auto encryptionRow = [this](const QString &objectName, const QString &plain, const QString &secure, PillSegments *&pill) {
        pill = new PillSegments({{false, plain, QString()}, {true, secure, QStringLiteral("lock.fill")}}, m_model.isEncrypted(), this);
        pill->setObjectName(objectName + QStringLiteral(".pill"));
        //: Label of the server sheet's switch between a plain and an encrypted connection
        const QString label = tr("Encryption");
        pill->setAccessibleName(label);
        connect(pill, &PillSegments::picked, &m_model, [this](const QVariant &value) { m_model.setEncrypted(value.toBool()); });
        return row(objectName, new ServerSheetRowLabel(label), pill);
    };
    //: The server sheet's FTP encryption choice: no encryption
    m_ftpEncryption = encryptionRow(QStringLiteral("server.row.ftpEncryption"), tr("Plain"), QStringLiteral("FTPS"), m_ftpPill);
    // HTTP and HTTPS are protocol names and stay untranslated.
    m_webdavEncryption = encryptionRow(QStringLiteral("server.row.webdavEncryption"), QStringLiteral("HTTP"), QStringLiteral("HTTPS"), m_webdavPill);
    rows->addWidget(m_ftpEncryption);
    rows->addWidget(m_webdavEncryption);

    // The host and its help line, pulled up 4 px.
    m_hostGroup = new QWidget(this);
    m_hostGroup->setObjectName(QStringLiteral("server.row.host"));
    auto *hostGroup = new QVBoxLayout(m_hostGroup);
    hostGroup->setContentsMargins(0, 0, 0, 0);
    hostGroup->setSpacing(10 - 4);
    m_host = serverSheetEntry(QStringLiteral("server.host"), this);
    //: Placeholder of the server sheet's host field
    m_host->setPlaceholderText(tr("host or IP address"));
    //: Label of the server sheet's host field
    const QString hostLabel = tr("Server");
    // Whatever setHost() makes of the typed text, hostChanged brings the stored host back to the
    // entry.
    bind(m_host, hostLabel, m_model, &ServerSheetModel::host, &ServerSheetModel::setHost, &ServerSheetModel::hostChanged);
    hostGroup->addWidget(serverSheetRow(new ServerSheetRowLabel(hostLabel), boxed(m_model, m_host, Field::host, Culprit::host, this), m_hostGroup));
    //: Help line under the server sheet's host field
    hostGroup->addWidget(serverSheetHelpLine(tr("Accepts a full URL, \\\\PC\\share or host:port."), m_hostGroup));
    rows->addWidget(m_hostGroup);

    //: Label of the server sheet's port field
    const QString portLabel = tr("Port");
    //: Label of the server sheet's folder path field
    const QString pathLabel = tr("Path");
    // SFTP: the port, 72 px, then the path.
    m_port = serverSheetEntry(QStringLiteral("server.port"), this);
    bind(m_port, portLabel, m_model, &ServerSheetModel::portText, &ServerSheetModel::setPortText, &ServerSheetModel::portTextChanged);
    ServerFieldBox *portBox = boxed(m_model, m_port, Field::port, Culprit::port, this);
    // The port keeps its 72 px, and the path box beside it, added with a stretch of 1, takes the
    // rest.
    portBox->setFixedWidth(72);
    m_sftpPath = serverSheetEntry(QStringLiteral("server.sftpPath"), this);
    m_sftpPath->setPlaceholderText(QStringLiteral("/"));
    // This entry, the share and the path further down, and the path in Options are all bound to
    // the model's one path. Text typed in one is carried to the hidden ones and is still there
    // when the scheme changes which row shows.
    bind(m_sftpPath, pathLabel, m_model, &ServerSheetModel::path, &ServerSheetModel::setPath, &ServerSheetModel::pathChanged);
    auto *portAndPath = new QWidget(this);
    auto *portAndPathRow = new QHBoxLayout(portAndPath);
    portAndPathRow->setContentsMargins(0, 0, 0, 0);
    portAndPathRow->setSpacing(12);
    portAndPathRow->addWidget(portBox);
    QLabel *caption = serverSheetLabel(13, QFont::Normal, false, portAndPath);
    caption->setText(pathLabel);
    followTheme(caption, [caption] { setLabelColor(caption, ControlColors::secondary()); });
    setLabelColor(caption, ControlColors::secondary());
    // The row's own label names the port, so the caption is tied to the path entry directly.
    caption->setBuddy(m_sftpPath);
    portAndPathRow->addWidget(caption);
    portAndPathRow->addWidget(boxed(m_model, m_sftpPath, Field::path, Culprit::path, portAndPath), 1);
    m_sftpRow = row(QStringLiteral("server.row.sftp"), new ServerSheetRowLabel(portLabel), portAndPath);
    rows->addWidget(m_sftpRow);

    m_share = serverSheetEntry(QStringLiteral("server.share"), this);
    //: Placeholder of the server sheet's SMB share field
    m_share->setPlaceholderText(tr("share name"));
    // The second argument sets this "Share" apart for translators; the Options section uses the
    // same one for its path label.
    const QString shareLabel = tr("Share", "server.smbShare");
    bind(m_share, shareLabel, m_model, &ServerSheetModel::path, &ServerSheetModel::setPath, &ServerSheetModel::pathChanged);
    m_shareRow = row(QStringLiteral("server.row.share"), new ServerSheetRowLabel(shareLabel), boxed(m_model, m_share, Field::path, Culprit::path, this));
    rows->addWidget(m_shareRow);

    m_path = serverSheetEntry(QStringLiteral("server.path"), this);
    m_path->setPlaceholderText(QStringLiteral("/"));
    bind(m_path, pathLabel, m_model, &ServerSheetModel::path, &ServerSheetModel::setPath, &ServerSheetModel::pathChanged);
    m_pathRow = row(QStringLiteral("server.row.path"), new ServerSheetRowLabel(pathLabel), boxed(m_model, m_path, Field::path, Culprit::path, this));
    rows->addWidget(m_pathRow);

    m_user = serverSheetEntry(QStringLiteral("server.user"), this);
    //: Label of the server sheet's user name field
    const QString userLabel = tr("Username");
    bind(m_user, userLabel, m_model, &ServerSheetModel::user, &ServerSheetModel::setUser, &ServerSheetModel::userChanged);
    m_userRow = row(QStringLiteral("server.row.user"), new ServerSheetRowLabel(userLabel), boxed(m_model, m_user, Field::user, Culprit::user, this));
    rows->addWidget(m_userRow);

    // The password, masked unless revealed, with the reveal button in its box.
    m_password = serverSheetEntry(QStringLiteral("server.password"), this);
    // Keeps keyboards and input methods from suggesting or learning the password; refresh() renews
    // these hints when the echo changes.
    m_password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhHiddenText);
    new SavedPasswordGuard(m_model, m_password);
    // The label and the entry's accessible name start empty because refresh() chooses between
    // password and passphrase.
    m_passwordLabel = new ServerSheetRowLabel(QString());
    bind(m_password, QString(), m_model, &ServerSheetModel::password, &ServerSheetModel::setPassword, &ServerSheetModel::passwordChanged);
    ServerFieldBox *passwordBox = boxed(m_model, m_password, Field::password, Culprit::password, this);
    auto *reveal = new SymbolButton(11, false, [] { return ControlColors::tertiary(); }, passwordBox);
    reveal->setObjectName(QStringLiteral("server.reveal"));
    m_reveal = reveal;
    passwordBox->add(reveal);
    // The click flips a flag in the model and nothing else; refresh() then sets the echo mode, the
    // symbol and the tooltip from it.
    connect(reveal, &QAbstractButton::clicked, &m_model, [this] { m_model.setShowPassword(!m_model.showPassword()); });
    m_passwordRow = row(QStringLiteral("server.row.password"), m_passwordLabel, passwordBox);
    rows->addWidget(m_passwordRow);
    m_keyringNote = serverSheetHelpLine(
        tr("No keyring is running, so Wrenfold won't save this password. It is used for this connection only."), this);
    m_keyringNote->setObjectName(QStringLiteral("server.keyringNote"));
    rows->addWidget(m_keyringNote);

    m_ftpWarning = new ServerStatusCard(ServerStatusCard::Kind::warning, [] { return ControlColors::systemOrange(); }, this);
    m_ftpWarning->setObjectName(QStringLiteral("server.ftpWarning"));
    m_ftpWarning->setTitle(tr("FTP without encryption."));
    m_ftpWarning->setMessage(tr("Username, password and file names travel in readable text over the network. If the server supports it, switch to TLS."));
    rows->addWidget(m_ftpWarning);

    // Each of these can change what refresh() shows: the password and its saved state decide the
    // placeholder and the reveal button, the keyring and the two saving choices bear on the note.
    // refresh() works everything out anew, so the order in which they arrive does not matter.
    for (Changed signal : {&ServerSheetModel::schemeChanged, &ServerSheetModel::authMethodChanged, &ServerSheetModel::hasSavedPasswordChanged,
                           &ServerSheetModel::showPasswordChanged, &ServerSheetModel::passwordChanged, &ServerSheetModel::keyringChanged,
                           &ServerSheetModel::rememberChanged, &ServerSheetModel::updateSavedPasswordChanged})
        connect(&m_model, signal, this, &ServerSheetFields::refresh);
    refresh();
}

QWidget *ServerSheetFields::row(const QString &objectName, ServerSheetRowLabel *label, QWidget *control)
{
    QWidget *made = serverSheetRow(label, control, this);
    made->setObjectName(objectName);
    return made;
}

void ServerSheetFields::refresh()
{
    const RemoteScheme scheme = m_model.scheme();
    const RemoteAuthMethod method = m_model.authMethod();
    // Reconnecting asks for credentials alone: host, port, path, encryption and the FTP warning
    // are hidden. The user row is not touched here and shows in every mode.
    const bool reconnect = m_model.request().mode == ServerSheetMode::reconnect;
    const bool sftp = scheme == RemoteScheme::sftp;
    m_ftpEncryption->setVisible(!reconnect && ftpFamily(scheme));
    m_webdavEncryption->setVisible(!reconnect && webdavFamily(scheme));
    m_ftpPill->setSelection(m_model.isEncrypted());
    m_webdavPill->setSelection(m_model.isEncrypted());
    m_hostGroup->setVisible(!reconnect);
    // At most one of the next three rows shows: SFTP has port and path together, SMB the share,
    // FTP and WebDAV the path. A scheme outside these gets none of them.
    m_sftpRow->setVisible(!reconnect && sftp);
    m_shareRow->setVisible(!reconnect && scheme == RemoteScheme::smb);
    m_pathRow->setVisible(!reconnect && (ftpFamily(scheme) || webdavFamily(scheme)));
    // Seen while the port is empty, it names the port the scheme uses by default.
    m_port->setPlaceholderText(QString::number(defaultPort(scheme)));
    m_user->setPlaceholderText(!reconnect && ftpFamily(scheme) ? QStringLiteral("anonymous") : QString());

    // The method counts for SFTP alone. With another scheme, a method still set to key or agent in
    // the model neither renames nor hides the password row.
    const bool passphrase = sftp && method == RemoteAuthMethod::key;
    m_passwordRow->setVisible(!(sftp && method == RemoteAuthMethod::agent));
    //: Label of the server sheet's password field; "Passphrase" is a key's passphrase
    const QString passwordLabel = passphrase ? tr("Passphrase") : tr("Password");
    // setRowText() also picks the text size again, as the two words differ in width.
    m_passwordLabel->setRowText(passwordLabel);
    m_password->setAccessibleName(passwordLabel);
    // The first case that applies wins: with a key, the optional passphrase is mentioned even when
    // a secret is saved.
    if (passphrase)
        m_password->setPlaceholderText(tr("Key passphrase (optional)"));
    else if (m_model.hasSavedPassword())
        m_password->setPlaceholderText(tr("Saved. Type a new one to replace it."));
    else if (ftpFamily(scheme))
        m_password->setPlaceholderText(tr("No password"));
    else
        m_password->setPlaceholderText(QString());

    // The flag alone does not unmask: with showPassword() on and a password that may not be
    // revealed, the entry stays masked and the button disabled.
    const bool revealable = m_model.canRevealPassword();
    const bool shown = m_model.showPassword() && revealable;
    // QLineEdit drops the sensitive-text hints when it goes to Normal, so they have to be added
    // after this call.
    m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    // A shown password is still one: no prediction, no learning, whatever the echo.
    m_password->setInputMethodHints(m_password->inputMethodHints() | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // The cast holds because the constructor puts nothing but a SymbolButton in m_reveal.
    auto *reveal = static_cast<SymbolButton *>(m_reveal);
    // The symbol shows what a press would do, not the present state: a struck eye while the
    // password is readable.
    reveal->setSymbol(shown ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
    reveal->setEnabled(revealable);
    //: Tooltip of the server sheet's reveal button while it cannot show the saved password
    const QString tip = !revealable ? tr("Type a new password to show it") : shown ? tr("Hide password") : tr("Show password");
    reveal->setToolTip(tip);
    reveal->setAccessibleName(tip);

    m_ftpWarning->setVisible(!reconnect && scheme == RemoteScheme::ftp);
    // isHidden() tells whether the row itself was hidden, and is right before the sheet is on
    // screen, when isVisible() would be false for everything. It reads the row's state set above,
    // so it must come after that.
    m_keyringNote->setVisible(!m_passwordRow->isHidden() && m_model.showsKeyringNote());
}

QLineEdit *ServerSheetFields::entryFor(Field field) const
{
    // isVisibleTo() also sees a hidden row around the entry, and answers as if the window were
    // already shown. An entry that could not take the keyboard thus comes back as nullptr.
    const auto shown = [](QLineEdit *entry) { return entry->isVisibleTo(entry->window()) ? entry : nullptr; };
    switch (field) {
    case Field::host: return shown(m_host);
    case Field::port: return shown(m_port);
    case Field::path:
        // The three share one model field; the one whose row shows is the answer. When
        // reconnecting there is none, and the path entry is in Options.
        for (QLineEdit *entry : {m_sftpPath, m_share, m_path}) {
            if (shown(entry))
                return entry;
        }
        return nullptr;
    case Field::user: return shown(m_user);
    case Field::password: return shown(m_password);
    // These two entries belong to ServerSheetOptions, whose entryFor() finds them.
    case Field::key:
    case Field::name: return nullptr;
    }
    return nullptr;
}

// ---- The check boxes ---------------------------------------------------------------------

ServerSheetToggles::ServerSheetToggles(ServerSheetModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("server.toggles"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(kInset, 0, 0, 0);
    stack->setSpacing(6);
    // Makes one check box tied to a setter of the model. It is checked before toggled is
    // connected, so building the sheet does not count as a choice by the user.
    const auto box = [this, stack](const QString &objectName, const QString &text, bool on, void (ServerSheetModel::*set)(bool)) {
        auto *check = new QCheckBox(text, this);
        check->setObjectName(objectName);
        check->setFont(controlFont(13));
        check->setChecked(on);
        connect(check, &QCheckBox::toggled, &m_model, [this, set](bool value) { (m_model.*set)(value); });
        stack->addWidget(check);
        return check;
    };
    m_remember = box(QStringLiteral("server.remember"), tr("Remember this server"), m_model.remember(), &ServerSheetModel::setRemember);
    m_onlyInWorkspace = box(QStringLiteral("server.onlyInWorkspace"), tr("Only in this workspace"), m_model.onlyInWorkspace(),
                            &ServerSheetModel::setOnlyInWorkspace);
    m_mountOnLaunch = box(QStringLiteral("server.mountOnLaunch"), tr("Mount on launch"), m_model.mountOnLaunch(), &ServerSheetModel::setMountOnLaunch);
    // The text depends on the sign-in method and is set by refresh().
    m_updateSaved = box(QStringLiteral("server.updateSavedPassword"), QString(), m_model.updateSavedPassword(),
                        &ServerSheetModel::setUpdateSavedPassword);
    for (Changed signal : {&ServerSheetModel::schemeChanged, &ServerSheetModel::authMethodChanged, &ServerSheetModel::rememberChanged,
                           &ServerSheetModel::onlyInWorkspaceChanged, &ServerSheetModel::mountOnLaunchChanged,
                           &ServerSheetModel::updateSavedPasswordChanged})
        connect(&m_model, signal, this, &ServerSheetToggles::refresh);
    refresh();
}

void ServerSheetToggles::refresh()
{
    const ServerSheetMode mode = m_model.request().mode;
    const RemoteScheme scheme = m_model.scheme();
    // Connecting and adding deal with a server not saved yet; editing and reconnecting start from
    // a saved one.
    const bool newServer = mode == ServerSheetMode::connect || mode == ServerSheetMode::add;
    const bool sftp = scheme == RemoteScheme::sftp;
    m_remember->setVisible(newServer);
    m_onlyInWorkspace->setVisible(newServer && m_model.hasActiveWorkspace());
    // Limiting the server to a workspace has a meaning only if it is remembered. The box is
    // disabled but keeps its tick, which counts again once "Remember this server" is back on.
    m_onlyInWorkspace->setEnabled(m_model.remember());
    m_mountOnLaunch->setVisible((newServer || mode == ServerSheetMode::edit) && mountedKind(scheme));
    // An edited server is saved already and has no "Remember" box, so the choice stays open there.
    m_mountOnLaunch->setEnabled(mode == ServerSheetMode::edit || m_model.remember());
    const bool passphrase = sftp && m_model.authMethod() == RemoteAuthMethod::key;
    // An agent sign-in has no password to update, so the box is left out for it.
    m_updateSaved->setVisible(mode == ServerSheetMode::reconnect && !(sftp && m_model.authMethod() == RemoteAuthMethod::agent));
    m_updateSaved->setText(passphrase ? tr("Update the saved passphrase") : tr("Update the saved password"));
    // setChecked() emits toggled only on a real change, and then hands the setter the value the
    // model already has, so this does not run in circles.
    m_remember->setChecked(m_model.remember());
    m_onlyInWorkspace->setChecked(m_model.onlyInWorkspace());
    m_mountOnLaunch->setChecked(m_model.mountOnLaunch());
    m_updateSaved->setChecked(m_model.updateSavedPassword());
    bool any = false;
    // isHidden() asks each box for its own setting. isVisible() would be false for all of them
    // once this widget is hidden, and the section could not come back.
    for (QCheckBox *check : {m_remember, m_onlyInWorkspace, m_mountOnLaunch, m_updateSaved})
        any = any || !check->isHidden();
    // With no box left, as when reconnecting through an agent, the whole section goes and leaves
    // no gap in the sheet.
    setVisible(any);
}

// ---- Options -----------------------------------------------------------------------------

ServerSheetOptions::ServerSheetOptions(ServerSheetModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("server.optionsSection"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    //: The server sheet's disclosure of its less used fields
    m_disclosure = new ServerSheetDisclosure(tr("Options"), this);
    m_disclosure->setObjectName(QStringLiteral("server.options"));
    m_disclosure->setTitlePixels(13);
    // Set before the signal is connected, so the opening state is not reported to the model as a
    // press.
    m_disclosure->setChecked(m_model.showOptions());
    auto *disclosureRow = new QHBoxLayout;
    disclosureRow->setContentsMargins(kInset, 0, 0, 0);
    disclosureRow->addWidget(m_disclosure);
    disclosureRow->addStretch();
    stack->addLayout(disclosureRow);
    // A press goes the long way round: toggled sets the model, showOptionsChanged calls refresh(),
    // and that shows or hides the panel. A change that starts in the model takes the same last
    // steps.
    connect(m_disclosure, &QAbstractButton::toggled, &m_model, [this](bool open) { m_model.setShowOptions(open); });

    // The rows below are the panel's children, so hiding it hides them without touching the
    // setting each row has of its own.
    m_panel = new OptionsPanel(this);
    m_panel->setObjectName(QStringLiteral("server.optionsPanel"));
    auto *panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(14, 14, 14, 14);
    panel->setSpacing(10);
    stack->addWidget(m_panel);

    //: Label of the server sheet's SFTP sign-in method choice
    const QString authLabel = tr("Authenticate");
    // The segments carry the methods as int, so the first selection, the picked handler and
    // setSelection() in refresh() all convert to or from int; a value of another type might not
    // match a segment.
    m_authPill = new PillSegments({{QVariant::fromValue(int(RemoteAuthMethod::password)), label(RemoteAuthMethod::password), QString()},
                                   {QVariant::fromValue(int(RemoteAuthMethod::key)), label(RemoteAuthMethod::key), QStringLiteral("key.fill")},
                                   {QVariant::fromValue(int(RemoteAuthMethod::agent)), label(RemoteAuthMethod::agent), QStringLiteral("person.badge.key")}},
                                  int(m_model.authMethod()), m_panel);
    m_authPill->setObjectName(QStringLiteral("server.auth.pill"));
    m_authPill->setAccessibleName(authLabel);
    connect(m_authPill, &PillSegments::picked, &m_model, [this](const QVariant &value) { m_model.setAuthMethod(RemoteAuthMethod(value.toInt())); });
    m_authRow = serverSheetRow(new ServerSheetRowLabel(authLabel), m_authPill, m_panel);
    m_authRow->setObjectName(QStringLiteral("server.row.auth"));
    panel->addWidget(m_authRow);

    m_agentHint = serverSheetHelpLine(tr("Signs in with the keys loaded in your SSH agent. No password is stored."), m_panel);
    m_agentHint->setObjectName(QStringLiteral("server.agentHint"));
    panel->addWidget(m_agentHint);

    //: Label of the server sheet's SSH key file field
    const QString keyLabel = tr("Key");
    m_key = serverSheetEntry(QStringLiteral("server.key"), m_panel);
    m_key->setPlaceholderText(QStringLiteral("~/.ssh/id_ed25519"));
    m_key->setAccessibleName(keyLabel);
    m_key->setText(m_model.keyPath());
    // The same two-way link that bind() makes, written out for the key path, with the same
    // equality test against needless setText() calls.
    connect(m_key, &QLineEdit::textChanged, &m_model, &ServerSheetModel::setKeyPath);
    connect(&m_model, &ServerSheetModel::keyPathChanged, m_key, [this] {
        if (m_key->text() != m_model.keyPath())
            m_key->setText(m_model.keyPath());
    });
    ServerFieldBox *keyBox = boxed(m_model, m_key, Field::key, Culprit::key, m_panel);
    auto *choose = new SymbolButton(11, true, [] { return ControlColors::secondary(); }, keyBox);
    choose->setObjectName(QStringLiteral("server.chooseKey"));
    choose->setSymbol(QStringLiteral("ellipsis"));
    choose->setToolTip(tr("Choose the key file"));
    // The button shows only a symbol, so its tooltip doubles as its name for assistive tools.
    choose->setAccessibleName(choose->toolTip());
    keyBox->add(choose);
    // window() is asked at the click, when the section stands in its final window; during
    // construction it may not yet.
    connect(choose, &QAbstractButton::clicked, &m_model, [this] { m_model.chooseKeyFile(window()); });
    m_keyRow = serverSheetRow(new ServerSheetRowLabel(keyLabel), keyBox, m_panel);
    m_keyRow->setObjectName(QStringLiteral("server.row.key"));
    panel->addWidget(m_keyRow);

    //: Label of the server sheet's port field
    const QString portLabel = tr("Port");
    m_port = serverSheetEntry(QStringLiteral("server.optionsPort"), m_panel);
    // Bound to the same port text as the SFTP entry in ServerSheetFields, so a port typed in
    // either is kept when the scheme changes.
    bind(m_port, portLabel, m_model, &ServerSheetModel::portText, &ServerSheetModel::setPortText, &ServerSheetModel::portTextChanged);
    m_portRow = serverSheetRow(new ServerSheetRowLabel(portLabel), boxed(m_model, m_port, Field::port, Culprit::port, m_panel), m_panel);
    m_portRow->setObjectName(QStringLiteral("server.row.optionsPort"));
    panel->addWidget(m_portRow);

    m_path = serverSheetEntry(QStringLiteral("server.optionsPath"), m_panel);
    m_pathLabel = new ServerSheetRowLabel(QString());
    // Named by refresh(), which calls the path a share for SMB.
    bind(m_path, QString(), m_model, &ServerSheetModel::path, &ServerSheetModel::setPath, &ServerSheetModel::pathChanged);
    m_pathRow = serverSheetRow(m_pathLabel, boxed(m_model, m_path, Field::path, Culprit::path, m_panel), m_panel);
    m_pathRow->setObjectName(QStringLiteral("server.row.optionsPath"));
    panel->addWidget(m_pathRow);

    //: Label of the server sheet's display name field
    const QString nameLabel = tr("Name");
    m_name = serverSheetEntry(QStringLiteral("server.name"), m_panel);
    // Read once from the request: the name the server goes by there is what an empty entry shows.
    m_name->setPlaceholderText(m_model.request().connection.displayName());
    bind(m_name, nameLabel, m_model, &ServerSheetModel::name, &ServerSheetModel::setName, &ServerSheetModel::nameChanged);
    // No failure is matched to the name, so its box has no culprit and is not drawn red. refresh()
    // does not touch this row, so it shows whenever the panel is open.
    auto *nameRow = serverSheetRow(new ServerSheetRowLabel(nameLabel), boxed(m_model, m_name, Field::name, std::nullopt, m_panel), m_panel);
    nameRow->setObjectName(QStringLiteral("server.row.name"));
    panel->addWidget(nameRow);
    panel->addWidget(serverSheetHelpLine(tr("How it appears in the sidebar and in Settings → Servers."), m_panel));

    for (Changed signal : {&ServerSheetModel::schemeChanged, &ServerSheetModel::authMethodChanged, &ServerSheetModel::showOptionsChanged})
        connect(&m_model, signal, this, &ServerSheetOptions::refresh);
    refresh();
}

void ServerSheetOptions::refresh()
{
    const RemoteScheme scheme = m_model.scheme();
    const RemoteAuthMethod method = m_model.authMethod();
    const bool sftp = scheme == RemoteScheme::sftp;
    // When the press came from the disclosure itself this changes nothing; it matters when the
    // model opened or closed the section.
    m_disclosure->setChecked(m_model.showOptions());
    m_panel->setVisible(m_model.showOptions());
    m_authRow->setVisible(sftp);
    m_authPill->setSelection(int(method));
    // The hint and the key row exclude each other, and password sign-in shows neither.
    m_agentHint->setVisible(sftp && method == RemoteAuthMethod::agent);
    m_keyRow->setVisible(sftp && method == RemoteAuthMethod::key);
    // For SFTP the port entry is the one beside the path in ServerSheetFields.
    m_portRow->setVisible(!sftp);
    m_port->setPlaceholderText(QString::number(defaultPort(scheme)));
    // When reconnecting, ServerSheetFields hides its path rows, and this one takes their place.
    m_pathRow->setVisible(m_model.request().mode == ServerSheetMode::reconnect);
    const bool share = scheme == RemoteScheme::smb;
    const QString pathLabel = share ? tr("Share", "server.smbShare") : tr("Path");
    m_pathLabel->setRowText(pathLabel);
    m_path->setAccessibleName(pathLabel);
    // A share is named without a leading slash, so the "/" hint is left out for it.
    m_path->setPlaceholderText(share ? QString() : QStringLiteral("/"));
}

QLineEdit *ServerSheetOptions::entryFor(Field field) const
{
    // While the section is closed no field has an entry here, so a caller that wants the key or
    // the name must first open it through the model.
    if (!m_model.showOptions())
        return nullptr;
    const auto shown = [](QLineEdit *entry) { return entry->isVisibleTo(entry->window()) ? entry : nullptr; };
    switch (field) {
    case Field::key: return shown(m_key);
    case Field::port: return shown(m_port);
    case Field::path: return shown(m_path);
    case Field::name: return shown(m_name);
    // Host, user and password have their entries in ServerSheetFields.
    default: return nullptr;
    }
}

// ---- While connecting --------------------------------------------------------------------

ServerSheetSummary::ServerSheetSummary(ServerSheetModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("server.summary"));
    // Disabling the widget disables every entry in it, so none can take the keyboard; the effect
    // below fades the whole of it, labels included.
    setEnabled(false);
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.55);
    setGraphicsEffect(fade);
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    // Makes one read-only row. Its box gets neither field nor culprit, so it keeps the plain
    // border whatever the model's focus or failure says.
    const auto value = [this, rows](const QString &objectName, ServerSheetRowLabel *label) {
        QLineEdit *entry = serverSheetEntry(objectName, this);
        entry->setReadOnly(true);
        entry->setAccessibleName(label->text());
        rows->addWidget(serverSheetRow(label, boxed(m_model, entry, std::nullopt, std::nullopt, this), this));
        return entry;
    };
    m_address = value(QStringLiteral("server.summary.address"), new ServerSheetRowLabel(tr("Server")));
    m_user = value(QStringLiteral("server.summary.user"), new ServerSheetRowLabel(tr("Username")));
    // Kept as a member, unlike the other two labels, because refresh() renames it.
    m_secretLabel = new ServerSheetRowLabel(tr("Password"));
    m_secret = value(QStringLiteral("server.summary.secret"), m_secretLabel);
    refresh();
}

void ServerSheetSummary::refresh()
{
    m_address->setText(m_model.summaryAddress());
    m_user->setText(m_model.user());
    // With an SFTP key the row shows the key file's path under "Key". Otherwise it shows the dots
    // the model supplies, so the password itself does not enter this entry.
    const bool key = m_model.scheme() == RemoteScheme::sftp && m_model.authMethod() == RemoteAuthMethod::key;
    const QString label = key ? tr("Key") : tr("Password");
    m_secretLabel->setRowText(label);
    // The accessible name was copied from the label when the row was made and has to be renewed
    // with it.
    m_secret->setAccessibleName(label);
    m_secret->setText(key ? m_model.keyPath() : m_model.summaryPasswordDots());
}

} // namespace wf
