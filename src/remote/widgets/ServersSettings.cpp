#include "remote/widgets/ServersSettings.h"

#include "app/ServerSheetModel.h"
#include "model/locations/ServerStore.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/SecretStore.h"
#include "remote/ServerConnectRequest.h"
#include "remote/ServerDefaults.h"
#include "remote/ServersSettingsRules.h"
#include "remote/widgets/ServerImportSheet.h"
#include "remote/widgets/ServerRow.h"
#include "remote/widgets/ServerSheet.h"
#include "remote/widgets/ServerSheetLabels.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "ui/ControlColors.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/MiniBarButton.h"

#include <QtCore/QUuid>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using platform::DefaultsStore;

QString sidebarKey()
{
    return QLatin1String(kShowServersInSidebarKey);
}

bool storedShowInSidebar()
{
    return DefaultsStore::shared().boolValue(sidebarKey()).value_or(true);
}

/// A group label that screen readers take for a heading.
SettingsGroupLabel *headingLabel(const QString &title, QWidget *parent)
{
    auto *label = new SettingsGroupLabel(title, std::nullopt, parent);
    label->setAccessibleName(title);
    setAccessibleRole(label, QAccessible::Heading);
    return label;
}

QVBoxLayout *section(SettingsGroupLabel *label, QWidget *group)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(label);
    column->addWidget(group);
    return column;
}

/// The card shown while no server is saved: the network symbol, "No saved servers" and how
/// to add one, on the content colour.
class ServersEmptyState : public QWidget
{
public:
    explicit ServersEmptyState(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("servers.empty"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 40, 20, 40);
        column->setSpacing(8);
        m_symbol = new QLabel(this);
        m_symbol->setAlignment(Qt::AlignCenter);
        //: Servers settings: the title of the empty list
        QLabel *title = serverSheetLabel(13, QFont::DemiBold, false, this);
        title->setText(tr("No saved servers"));
        title->setAlignment(Qt::AlignCenter);
        QLabel *hint = serverSheetLabel(12, QFont::Normal, true, this);
        //: Servers settings: how to add a first server
        hint->setText(tr("Add a server above, or type its address (e.g. sftp://host) in the address bar and choose “Remember”."));
        hint->setAlignment(Qt::AlignCenter);
        hint->setMaximumWidth(380);
        column->addWidget(m_symbol);
        column->addWidget(title);
        // Centred by stretches, not by alignment: a wrapping label then gets the height its
        // lines need.
        auto *hintRow = new QHBoxLayout;
        hintRow->addStretch(0);
        hintRow->addWidget(hint, 1);
        hintRow->addStretch(0);
        column->addLayout(hintRow);
        const auto recolour = [this, hint] {
            m_symbol->setPixmap(symbolPixmap(QStringLiteral("network"), 30, ControlColors::tertiary(), devicePixelRatioF()));
            setLabelColor(hint, ControlColors::secondary());
        };
        recolour();
        followTheme(this, recolour);
        setAccessibleName(title->text());
        setAccessibleDescription(hint->text());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::content());
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    QLabel *m_symbol;
};

} // namespace

ServersSettings::ServersSettings(QWidget *parent)
    : QWidget(parent)
    //: Servers settings: looks for servers saved in other tools
    , m_import(new PillStyleButton(tr("Import"), PillButtonStyle{}, this))
    //: Servers settings: opens the sheet for a new server
    , m_add(new PillStyleButton(tr("Add Server"), PillButtonStyle{}, this))
    , m_result(serverSheetLabel(12, QFont::Normal, true, this))
    , m_servers(new QVBoxLayout)
    , m_sidebar(new SettingsToggle(this))
    , m_reconnect(new SettingsToggle(this))
    , m_passwords(new SettingsToggle(this))
    , m_transfers(new QComboBox(this))
    , m_speed(new QComboBox(this))
{
    setObjectName(QStringLiteral("settings.servers"));

    // ---- The header ----
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SettingsPageHeader(
                          //: Title of the Servers settings page
                          tr("Servers"),
                          //: Servers settings: what the page is for
                          tr("Connect to servers and use them like folders on this computer. Wrenfold keeps their passwords in your "
                             "desktop's keyring."),
                          this),
                      1, Qt::AlignTop);
    auto *actions = new QVBoxLayout;
    actions->setSpacing(6);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_import->setObjectName(QStringLiteral("servers.import"));
    //: Servers settings: the Import button's tooltip
    m_import->setToolTip(tr("Bring in the sites saved in FileZilla and the hosts in your SSH config."));
    m_add->setObjectName(QStringLiteral("servers.add"));
    m_add->setIcon(MiniBarGlyph::menuIcon(QStringLiteral("plus")));
    buttons->addWidget(m_import);
    buttons->addWidget(m_add);
    actions->addLayout(buttons);
    m_result->setObjectName(QStringLiteral("servers.importResult"));
    m_result->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // A longer result wraps within its width rather than losing its end: the width is fixed, so
    // that the layout gives the label the height its lines need at that width.
    m_result->setFixedWidth(320);
    m_result->setWordWrap(true);
    m_result->hide();
    setLabelColor(m_result, ControlColors::secondary());
    followTheme(m_result, [label = m_result] { setLabelColor(label, ControlColors::secondary()); });
    actions->addWidget(m_result, 0, Qt::AlignRight);
    header->addLayout(actions);
    connect(m_import, &QAbstractButton::clicked, this, &ServersSettings::runImport);
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        ServerConnectRequest request = ServerConnectRequest::forNewServer(ServerSheetModel::lastUsedScheme());
        request.mode = ServerSheetMode::add;
        showSheet(new ServerSheet(request, nullptr, this));
    });

    // ---- The defaults ----
    //: Servers settings: the switch that shows saved servers in the sidebar
    const QString sidebarTitle = tr("Show in sidebar");
    //: Servers settings: the switch that mounts marked servers at launch
    const QString reconnectTitle = tr("Reconnect servers on launch");
    //: Servers settings: the switch that keeps server passwords
    const QString passwordsTitle = tr("Store passwords in your keyring");
    //: Servers settings: the menu of how many transfers run at once
    const QString transfersTitle = tr("Simultaneous transfers");
    //: Servers settings: the menu of the transfer speed limit
    const QString speedTitle = tr("Speed limit");
    //: Servers settings: the sign-in a new SFTP server starts with
    const QString authTitle = tr("Default SFTP authentication");
    m_sidebar->setObjectName(QLatin1String(kShowServersInSidebarKey));
    m_reconnect->setObjectName(QStringLiteral("servers.reconnectOnLaunch"));
    m_passwords->setObjectName(QStringLiteral("servers.storePasswords"));
    m_transfers->setObjectName(QLatin1String(kParallelTransfersKey));
    m_speed->setObjectName(QLatin1String(kSpeedLimitKey));
    for (auto [control, title] : {std::pair<QWidget *, QString>{m_sidebar, sidebarTitle}, {m_reconnect, reconnectTitle},
                                  {m_passwords, passwordsTitle}, {m_transfers, transfersTitle}, {m_speed, speedTitle}})
        control->setAccessibleName(title);
    for (QComboBox *menu : {m_transfers, m_speed})
        menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QVariantList methods;
    for (const RemoteAuthMethod method : {RemoteAuthMethod::password, RemoteAuthMethod::key, RemoteAuthMethod::agent})
        methods << QVariant::fromValue(int(method));
    m_auth = new CapsuleSegments(methods, QVariant::fromValue(int(ServerDefaults::shared().defaultSFTPAuth())),
                                 [](const QVariant &value) { return label(RemoteAuthMethod(value.toInt())); }, {}, false, false, this);
    m_auth->setObjectName(QStringLiteral("servers.defaultSFTPAuth"));
    m_auth->setAccessibleName(authTitle);

    m_passwordsRow = new SettingsRow(passwordsTitle, ServersSettingsRules::keyringSubtitle(false), false, std::nullopt, m_passwords, this);
    auto *defaultsGroup = new SettingsGroup(
        {new SettingsRow(sidebarTitle,
                         //: Servers settings: what the sidebar switch does
                         tr("Show the Servers section in the sidebar. Off keeps them on the Start Page only."), true, std::nullopt,
                         m_sidebar, this),
         new SettingsRow(reconnectTitle,
                         //: Servers settings: what reconnecting on launch does
                         tr("Re-mount the connections marked “mount on launch”."), false, std::nullopt, m_reconnect, this),
         m_passwordsRow,
         new SettingsRow(transfersTitle,
                         //: Servers settings: what the transfer count does
                         tr("How many FTP/SFTP files download at once. Higher is faster, but some servers limit connections."), false,
                         std::nullopt, m_transfers, this),
         new SettingsRow(speedTitle,
                         //: Servers settings: what the speed limit does
                         tr("The most FTP/SFTP transfers may use, so the rest of your connection stays free."), false, std::nullopt,
                         m_speed, this),
         new SettingsRow(authTitle, std::nullopt, false, std::nullopt, m_auth, this)},
        this);

    // ---- The page ----
    auto *page = new QVBoxLayout(this);
    page->setSpacing(24);
    page->addLayout(header);
    m_servers->setSpacing(16);
    page->addLayout(m_servers);
    //: Servers settings: the group of the defaults of remote work
    page->addLayout(section(headingLabel(tr("Defaults"), this), defaultsGroup));
    page->addStretch(1);

    // Each control writes as soon as it changes; a change made elsewhere shows here.
    connect(m_sidebar, &SettingsToggle::toggled, this, [](bool on) {
        if (on == storedShowInSidebar())
            return;
        DefaultsStore::shared().setBool(sidebarKey(), on);
        // Every open sidebar gains or drops its Servers section now, not at the next launch.
        SidebarSectionsCache::shared().setSections(buildSidebarSections());
    });
    connect(m_reconnect, &SettingsToggle::toggled, this, [](bool on) { ServerDefaults::shared().setReconnectOnLaunch(on); });
    connect(m_passwords, &SettingsToggle::toggled, this, [](bool on) { ServerDefaults::shared().setStorePasswords(on); });
    connect(m_auth, &CapsuleSegments::selectionChanged, this,
            [](const QVariant &value) { ServerDefaults::shared().setDefaultSFTPAuth(RemoteAuthMethod(value.toInt())); });
    for (auto [menu, key] : {std::pair{m_transfers, kParallelTransfersKey}, std::pair{m_speed, kSpeedLimitKey}}) {
        connect(menu, &QComboBox::activated, this, [this, menu, key](int index) {
            DefaultsStore::shared().setInt(QLatin1String(key), menu->itemData(index).toLongLong());
            readDefaults();
        });
    }
    ServerDefaults &serverDefaults = ServerDefaults::shared();
    connect(&serverDefaults, &ServerDefaults::reconnectOnLaunchChanged, this, &ServersSettings::readDefaults);
    connect(&serverDefaults, &ServerDefaults::storePasswordsChanged, this, &ServersSettings::readDefaults);
    connect(&serverDefaults, &ServerDefaults::defaultSFTPAuthChanged, this, &ServersSettings::readDefaults);
    connect(&DefaultsStore::shared(), &DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == sidebarKey() || key == QLatin1String(kParallelTransfersKey) || key == QLatin1String(kSpeedLimitKey))
            readDefaults();
    });
    connect(&ServerStore::shared(), &ServerStore::connectionsChanged, this, &ServersSettings::rebuildServers);

    readDefaults();
    rebuildServers();
    readKeyring();
}

QDialog *ServersSettings::openSheet() const
{
    return m_sheet;
}

QStringList ServersSettings::groupTitles() const
{
    QStringList titles;
    for (const SettingsGroupLabel *label : findChildren<SettingsGroupLabel *>()) {
        if (label->objectName() == QLatin1String("servers.groupLabel"))
            titles << label->title();
    }
    return titles;
}

QList<ServerRow *> ServersSettings::serverRows() const
{
    return findChildren<ServerRow *>();
}

void ServersSettings::rebuildServers()
{
    while (QLayoutItem *item = m_servers->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            while (QLayoutItem *child = inner->takeAt(0)) {
                delete child->widget();
                delete child;
            }
        }
        delete item->widget();
        delete item;
    }
    m_empty = nullptr;
    const QList<RemoteConnection> saved = ServerStore::shared().connections();
    if (saved.isEmpty()) {
        m_empty = new ServersEmptyState(this);
        m_servers->addWidget(m_empty);
        updateTabOrder();
        return;
    }
    for (const ServersSettingsRules::GroupedServers &block : ServersSettingsRules::groupedServers(saved)) {
        SettingsGroupLabel *label = headingLabel(block.title, this);
        label->setObjectName(QStringLiteral("servers.groupLabel"));
        auto *group = new SettingsGroup({}, this);
        auto *rows = static_cast<QVBoxLayout *>(group->layout());
        for (const RemoteConnection &server : block.servers) {
            if (rows->count() > 0)
                rows->addWidget(serverRowDivider());
            rows->addWidget(new ServerRow(server, [this, server] {
                showSheet(new ServerSheet(
                    ServerConnectRequest{QUuid::createUuid(), server, QString(), std::nullopt, ServerSheetMode::edit, false, std::nullopt}, nullptr,
                    this));
            }));
        }
        m_servers->addLayout(section(label, group));
    }
    updateTabOrder();
}

void ServersSettings::updateTabOrder()
{
    // Reading order: the header's buttons, each row's Edit, then the defaults top to bottom
    // (the rows are made after the defaults, so the creation order would put them last).
    QList<QWidget *> chain{m_import, m_add};
    for (ServerRow *row : serverRows())
        chain << row->editButton();
    chain << m_sidebar << m_reconnect << m_passwords << m_transfers << m_speed;
    for (QWidget *segment : m_auth->segments())
        chain << segment;
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

void ServersSettings::fillMenu(QComboBox *menu, const QList<qint64> &choices, qint64 stored,
                               const std::function<QString(qint64)> &label)
{
    const QSignalBlocker quiet(menu);
    menu->clear();
    for (const qint64 value : choices)
        menu->addItem(label(value), QVariant::fromValue(value));
    // A stored value that is no choice (written by hand, or by another version) stays until
    // the person picks one, shown as itself.
    if (!choices.contains(stored))
        menu->addItem(label(stored), QVariant::fromValue(stored));
    menu->setCurrentIndex(menu->findData(QVariant::fromValue(stored)));
}

void ServersSettings::readDefaults()
{
    const DefaultsStore &store = DefaultsStore::shared();
    const ServerDefaults &serverDefaults = ServerDefaults::shared();
    for (auto [toggle, on] : {std::pair{m_sidebar, storedShowInSidebar()}, std::pair{m_reconnect, serverDefaults.reconnectOnLaunch()},
                              std::pair{m_passwords, serverDefaults.storePasswords()}}) {
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(on);
    }
    fillMenu(m_transfers, ServersSettingsRules::parallelTransferChoices(), store.intValue(QLatin1String(kParallelTransfersKey)).value_or(1),
             [](qint64 value) { return QString::number(value); });
    fillMenu(m_speed, ServersSettingsRules::speedLimitChoices(), store.intValue(QLatin1String(kSpeedLimitKey)).value_or(0),
             &ServersSettingsRules::speedLimitLabel);
    const QVariant method = QVariant::fromValue(int(serverDefaults.defaultSFTPAuth()));
    if (m_auth->selection() != method)
        m_auth->setSelection(method);
}

void ServersSettings::readKeyring()
{
    // Until the keyring answers, the row claims nothing it cannot keep.
    platform::whenFinished(platform::SecretStore::shared().available(), this, [this](bool runs) {
        m_keyringRuns = runs;
        m_passwordsRow->setSubtitle(ServersSettingsRules::keyringSubtitle(runs));
    });
}

void ServersSettings::showResult(const QString &text)
{
    m_result->setText(text);
    m_result->setVisible(!text.isEmpty());
}

void ServersSettings::showSheet(QDialog *sheet)
{
    if (m_sheet)
        m_sheet->reject();
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_sheet = sheet;
    sheet->open();
}

void ServersSettings::runImport()
{
    if (m_importing)
        return;
    m_importing = true;
    m_import->setEnabled(false);
    // The saved ids are read here; the files on the pool, since the home may be on a network
    // mount and ~/.ssh/config may be anything.
    platform::whenFinished(ServerImport::findCandidates(ServerStore::shared()), this, [this](const ServerImport::Found &found) {
        m_importing = false;
        m_import->setEnabled(true);
        if (found.candidates.isEmpty()) {
            showResult(ServersSettingsRules::nothingNewLine(found.skipped));
            return;
        }
        showResult({});
        showSheet(new ServerImportSheet(
            found.candidates, found.skipped, [this](const QList<ServerImport::Candidate> &chosen) { importChosen(chosen); },
            ServerDefaults::shared().storePasswords(), m_keyringRuns, this));
    });
}

void ServersSettings::importChosen(const QList<ServerImport::Candidate> &candidates)
{
    ServerImport::importChosen(ServerStore::shared(), candidates);
    showResult(ServersSettingsRules::importedLine(int(candidates.size())));
}

} // namespace wf
