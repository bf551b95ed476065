#include "remote/widgets/ServerSheetFooter.h"

#include "app/ServerSheetModel.h"
#include "operations/widgets/TransferGauges.h"
#include "remote/widgets/ServerSheetLabels.h"
#include "ui/ControlColors.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

using Kind = ServerSheetModel::Phase::Kind;

PillStyleButton *pill(const QString &text, const char *objectName, bool prominent, QWidget *parent)
{
    auto *button = new PillStyleButton(text, PillButtonStyle{prominent}, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAutoDefault(false);
    return button;
}

} // namespace

ServerSheetFooter::ServerSheetFooter(ServerSheetModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("server.footer"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(10);

    //: The server sheet's button that copies a failure's detail for support
    m_copy = pill(tr("Copy detail"), "server.copyDetail", false, this);
    //: The server sheet's button that deletes the saved server
    m_forget = pill(tr("Forget server"), "server.forget", false, this);
    m_saveOnly = pill(tr("Save without connecting"), "server.saveOnly", false, this);
    m_portNote = serverSheetLabel(12, QFont::Normal, false, this);
    m_portNote->setObjectName(QStringLiteral("server.portNote"));
    followTheme(m_portNote, [this] { setLabelColor(m_portNote, ControlColors::tertiary()); });
    setLabelColor(m_portNote, ControlColors::tertiary());
    for (QWidget *leading : std::initializer_list<QWidget *>{m_copy, m_forget, m_saveOnly, m_portNote})
        row->addWidget(leading);
    row->addStretch(1);

    m_suggestion = pill(QString(), "server.suggestion", false, this);
    //: The server sheet's button that tries the connection without saving or opening it
    m_test = pill(tr("Test"), "server.test", false, this);
    //: The server sheet's button that closes it, or ends the running attempt
    m_cancel = pill(tr("Cancel"), "server.cancel", false, this);
    m_primary = pill(QString(), "server.primary", true, this);
    //: The server sheet's busy button while a connection is being made
    m_connecting = pill(tr("Connecting…"), "server.connectingButton", true, this);
    m_connecting->setEnabled(false);
    // Room for the spinner where an icon would stand.
    QPixmap room(12, 12);
    room.fill(Qt::transparent);
    m_connecting->setIcon(QIcon(room));
    m_spinner = new SmallSpinner(m_connecting);
    m_spinner->setFixedSize(12, 12);
    m_spinner->move(10, 0);
    // On the filled button the spinner is drawn as its label is, white on the accent.
    m_spinner->setColor([style = m_connecting->pillStyle()] { return pillTextColor(style); });
    auto *dim = new QGraphicsOpacityEffect(m_spinner);
    dim->setOpacity(0.6);
    m_spinner->setGraphicsEffect(dim);
    //: The trust prompt's button that trusts the server's key and connects
    m_trust = pill(tr("Trust and connect"), "server.trustAndConnect", true, this);
    for (QWidget *button : std::initializer_list<QWidget *>{m_suggestion, m_test, m_cancel, m_primary, m_connecting, m_trust})
        row->addWidget(button);

    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_model.failure())
            ServerSheetModel::copyFailureDetail(*m_model.failure());
    });
    connect(m_forget, &QPushButton::clicked, this, &ServerSheetFooter::forgetRequested);
    connect(m_saveOnly, &QPushButton::clicked, &m_model, &ServerSheetModel::saveWithoutConnecting);
    connect(m_suggestion, &QPushButton::clicked, &m_model, &ServerSheetModel::applySuggestion);
    connect(m_test, &QPushButton::clicked, &m_model, &ServerSheetModel::testConnection);
    connect(m_primary, &QPushButton::clicked, &m_model, &ServerSheetModel::submit);
    connect(m_trust, &QPushButton::clicked, this, [this] {
        if (m_model.phase().prompt)
            m_model.trustAndConnect(*m_model.phase().prompt);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        switch (m_model.phase().kind) {
        case Kind::idle: Q_EMIT dismissed(); break;
        case Kind::connecting: m_model.cancelAttempt(); break;
        case Kind::trust: m_model.declineTrust(); break;
        }
    });
    using Changed = void (ServerSheetModel::*)();
    for (Changed signal : {&ServerSheetModel::phaseChanged, &ServerSheetModel::failureChanged, &ServerSheetModel::hostChanged,
                           &ServerSheetModel::portTextChanged, &ServerSheetModel::schemeChanged})
        connect(&m_model, signal, this, &ServerSheetFooter::refresh);
    refresh();
}

QPushButton *ServerSheetFooter::cancelButton() const
{
    return m_cancel;
}

void ServerSheetFooter::refresh()
{
    const Kind phase = m_model.phase().kind;
    const ServerSheetMode mode = m_model.request().mode;
    const bool idle = phase == Kind::idle;
    const bool ready = m_model.canConnect();
    const std::optional<RemoteFailure> &failure = m_model.failure();

    // The leading item: the first that applies.
    const bool copy = idle && failure;
    const bool forget = idle && !copy && (mode == ServerSheetMode::edit || mode == ServerSheetMode::reconnect);
    const bool saveOnly = idle && !copy && mode == ServerSheetMode::add;
    const RemoteScheme scheme = m_model.scheme();
    const bool portNote = idle && !copy && mode == ServerSheetMode::connect && scheme != RemoteScheme::sftp
        && m_model.effectivePort() == defaultPort(scheme);
    m_copy->setVisible(copy);
    m_forget->setVisible(forget);
    m_saveOnly->setVisible(saveOnly);
    m_saveOnly->setEnabled(ready);
    m_portNote->setVisible(portNote);
    //: The server sheet's footer note of the port in use, the protocol's own
    m_portNote->setText(tr("Port: %1 (default)").arg(defaultPort(scheme)));

    const bool suggests = idle && failure && failure->suggestion;
    m_suggestion->setVisible(suggests);
    if (suggests)
        m_suggestion->setText(title(*failure->suggestion));
    m_test->setVisible(idle && mode == ServerSheetMode::edit);
    m_test->setEnabled(ready);
    m_primary->setVisible(idle);
    m_primary->setText(m_model.primaryTitle());
    m_primary->setEnabled(ready);
    m_connecting->setVisible(phase == Kind::connecting);
    m_trust->setVisible(phase == Kind::trust);
    const bool changed = m_model.phase().prompt && m_model.phase().prompt->changed;
    PillButtonStyle trustStyle{true};
    trustStyle.color = changed ? ControlColors::systemRed() : ControlColors::systemOrange();
    m_trust->setPillStyle(trustStyle);
    m_trust->setIcon(QIcon(symbolPixmap(QStringLiteral("checkmark.shield.fill"), 13, Qt::white, devicePixelRatioF())));

    // Return presses the primary, or trusts an unchanged key; nothing presses a changed one.
    m_primary->setDefault(idle);
    m_trust->setDefault(phase == Kind::trust && !changed);
}

} // namespace wf
