#include "settings/widgets/AboutSettings.h"

#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "account/SupportTicket.h"
#include "account/widgets/SupportTicketSheet.h"
#include "app/AppIconService.h"
#include "app/UpdaterController.h"
#include "platform/Beep.h"
#include "platform/UrlOpener.h"
#include "settings/Acknowledgement.h"
#include "settings/widgets/AcknowledgementsSheet.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/widgets/SettingsToggle.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButton.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/SymbolButton.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

AboutSettings::AboutSettings(UpdaterController &updater, AboutBuild build, QWidget *parent, AuthBridge *account)
    : QWidget(parent)
    , m_updater(updater)
    , m_account(account ? *account : AuthBridge::shared())
{
    setObjectName(QStringLiteral("settings.page.about"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(24);

    // Header: the icon beside the name, the version line and the tagline.
    auto *header = new QHBoxLayout;
    header->setSpacing(18);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("about.icon"));
    m_icon->setFixedSize(kIconSide, kIconSide);
    m_icon->setScaledContents(true);
    header->addWidget(m_icon, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(6);
    auto *name = new QLabel(tr("Wrenfold", "The app's name on the About page"), this);
    name->setFont(controlFont(26, QFont::DemiBold));
    SettingsStyle::makeHeading(name, name->text());
    lines->addWidget(name);
    m_version = new QLabel(build.versionLine(), this);
    m_version->setObjectName(QStringLiteral("about.version"));
    m_version->setFont(controlFont(12));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SettingsStyle::makeSecondary(m_version);
    lines->addWidget(m_version);
    lines->addSpacing(2);
    auto *tagline = new QLabel(tr("A modern, native file manager for Linux."), this);
    tagline->setFont(controlFont(12));
    SettingsStyle::makeSecondary(tagline);
    lines->addWidget(tagline);
    header->addLayout(lines);
    header->addStretch(1);
    layout->addLayout(header);
    showIcon();
    connect(&AppIconService::shared(), &AppIconService::iconApplied, this, &AboutSettings::showIcon);

    const auto section = [this, layout](const QString &title, const QList<SettingsRow *> &rows) {
        auto *part = new QVBoxLayout;
        part->setSpacing(0);
        part->addWidget(new SettingsGroupLabel(title, std::nullopt, this));
        part->addWidget(new SettingsGroup(rows, this));
        layout->addLayout(part);
    };
    const auto makeRow = [this](const QString &title, const std::optional<QString> &subtitle, bool isFirst, QWidget *trailing) {
        auto *row = new SettingsRow(title, subtitle, isFirst, std::nullopt, trailing, this);
        m_rows.append(row);
        return row;
    };

    // Other: the update check and the daily check.
    m_checkNow = new PillButton(QStringLiteral("Check Now"), PillButton::Style::secondary, this);
    m_checkNow->setObjectName(QStringLiteral("about.checkNow"));
    m_checkNow->setEnabled(m_updater.canCheckForUpdates());
    connect(m_checkNow, &QAbstractButton::clicked, this, [this] { m_updater.checkForUpdates(); });
    connect(&m_updater, &UpdaterController::canCheckForUpdatesChanged, this,
            [this] { m_checkNow->setEnabled(m_updater.canCheckForUpdates()); });
    //: About page: %1 is the installed version
    SettingsRow *check = makeRow(tr("Check for Updates"), tr("Wrenfold %1 is currently installed.").arg(build.shortVersion()),
                                 true, m_checkNow);
    m_checkNow->setAccessibleName(QStringLiteral("Check Now"));
    m_checkNow->setAccessibleDescription(check->title());

    m_automatic = new SettingsToggle(this);
    m_automatic->setObjectName(QStringLiteral("settings.automaticUpdates"));
    m_automatic->setChecked(m_updater.automaticUpdates());
    connect(m_automatic, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != m_updater.automaticUpdates())
            m_updater.setAutomaticUpdates(on);
    });
    connect(&m_updater, &UpdaterController::automaticUpdatesChanged, this, [this] {
        const QSignalBlocker quiet(m_automatic);
        m_automatic->setChecked(m_updater.automaticUpdates());
    });
    section(tr("Other"),
            {check, makeRow(tr("Check Automatically"),
                            tr("Wrenfold looks for a new version once a day and tells you. Your package manager installs it."),
                            false, m_automatic)});

    // Help & Legal.
    // The support rows open the form only for a signed-in account; otherwise they offer to register.
    const auto supportRow = [this, &makeRow](const QString &title, SupportTicket::Category category, const char *id, bool isFirst) {
        auto *trailing = new QWidget(this);
        auto *box = new QHBoxLayout(trailing);
        box->setContentsMargins(0, 0, 0, 0);
        auto *chevron = new SymbolButton(QStringLiteral("chevron.right"), 11, 22, trailing);
        chevron->setObjectName(QLatin1String(id));
        chevron->setFocusPolicy(Qt::StrongFocus);
        chevron->setCursor(Qt::PointingHandCursor);
        chevron->setAccessibleName(title);
        auto *signUp = new PillStyleButton(tr("Register"), PillButtonStyle{false, std::nullopt, true, false}, trailing);
        signUp->setObjectName(QLatin1String(id) + QStringLiteral(".register"));
        signUp->setAutoDefault(false);
        signUp->setAccessibleDescription(title);
        box->addWidget(chevron);
        box->addWidget(signUp);
        connect(chevron, &QAbstractButton::clicked, this, [this, category] { openSupport(int(category)); });
        connect(signUp, &QAbstractButton::clicked, this, [this] { m_account.beginBrowserSignIn(true); });
        SettingsRow *row = makeRow(title, std::nullopt, isFirst, trailing);
        row->installEventFilter(this);
        m_supportRows.append({row, chevron, signUp, int(category)});
        return row;
    };
    m_acknowledgements = new SymbolButton(QStringLiteral("chevron.right"), 11, 22, this);
    m_acknowledgements->setObjectName(QStringLiteral("about.acknowledgements"));
    m_acknowledgements->setFocusPolicy(Qt::StrongFocus);
    m_acknowledgements->setCursor(Qt::PointingHandCursor);
    connect(m_acknowledgements, &QAbstractButton::clicked, this, &AboutSettings::showAcknowledgements);
    QList<SettingsRow *> legal{supportRow(tr("Contact support"), SupportTicket::Category::question, "about.contactSupport", true),
                               supportRow(tr("Report a bug"), SupportTicket::Category::bug, "about.reportBug", false),
                               makeRow(tr("Acknowledgements"), std::nullopt, false, m_acknowledgements)};
    showSupportRows();
    connect(&m_account, &AuthBridge::stateChanged, this, &AboutSettings::showSupportRows);
    m_acknowledgements->setAccessibleName(tr("Acknowledgements"));
    if (!build.licenseName.isEmpty()) {
        auto *licence = new QLabel(build.licenseName, this);
        licence->setObjectName(QStringLiteral("about.license"));
        licence->setFont(controlFont(12));
        SettingsStyle::makeSecondary(licence);
        legal.append(makeRow(tr("License"), std::nullopt, false, licence));
    }
    section(tr("Help & Legal"), legal);

    // Footer: the version at the leading edge, the product website centred on the line.
    auto *footer = new QGridLayout;
    footer->setContentsMargins(0, 8, 0, 0);
    footer->setHorizontalSpacing(14);
    //: About page footer: %1 is the installed version
    m_footerVersion = new QLabel(tr("Wrenfold %1").arg(build.shortVersion()), this);
    m_footerVersion->setObjectName(QStringLiteral("about.footerVersion"));
    m_footerVersion->setFont(controlFont(11));
    SettingsStyle::makeSecondary(m_footerVersion);
    footer->addWidget(m_footerVersion, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    const QUrl site = UpdaterController::productSiteURL(QString());
    m_site = new PlainTextButton(site.host(), controlFont(11),
                                 [] { return ControlColors::accent(); }, this);
    m_site->setObjectName(QStringLiteral("about.site"));
    m_site->setCursor(Qt::PointingHandCursor);
    m_site->setFocusPolicy(Qt::StrongFocus);
    connect(m_site, &QAbstractButton::clicked, this, [site] {
        if (!platform::UrlOpener::open(site))
            platform::beep();
    });
    footer->addWidget(m_site, 0, 1, Qt::AlignCenter);
    footer->setColumnStretch(0, 1);
    footer->setColumnStretch(2, 1);
    layout->addLayout(footer);
    layout->addStretch(1);
}

void AboutSettings::showIcon()
{
    AppIconService &icons = AppIconService::shared();
    m_icon->setPixmap(QPixmap::fromImage(icons.renderedImage(icons.effectiveChoice(), kIconSide * devicePixelRatioF())));
}

void AboutSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The support rows show the account: the stored session is read once the page is looked
    // at (the keyring may ask to be unlocked), and the rows follow the bridge's state.
    m_account.client().whenLoaded();
}

SettingsRow *AboutSettings::row(const QString &title) const
{
    for (SettingsRow *candidate : m_rows) {
        if (candidate->title() == title)
            return candidate;
    }
    return nullptr;
}

AcknowledgementsSheet *AboutSettings::acknowledgementsSheet() const
{
    return m_sheet;
}

SupportTicketSheet *AboutSettings::supportSheet() const
{
    return m_support;
}

void AboutSettings::showSupportRows()
{
    const bool signedIn = m_account.state().kind == AuthBridge::SignInState::Kind::signedIn;
    for (const SupportRow &support : std::as_const(m_supportRows)) {
        support.chevron->setVisible(signedIn);
        support.registerButton->setVisible(!signedIn);
        support.row->setCursor(signedIn ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void AboutSettings::openSupport(int category)
{
    if (m_account.state().kind != AuthBridge::SignInState::Kind::signedIn || m_support)
        return;
    const auto kind = SupportTicket::Category(category);
    const QString heading = kind == SupportTicket::Category::bug ? QCoreApplication::translate("SupportTicketSheet", "Report a bug", "Support form title, opened from Report a bug")
                                                               : QCoreApplication::translate("SupportTicketSheet", "Contact support", "Support form title, opened from Contact support");
    m_support = new SupportTicketSheet(kind, heading, m_account.state().user.email, window());
    m_support->setAttribute(Qt::WA_DeleteOnClose);
    m_support->open();
}

bool AboutSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (const SupportRow &support : std::as_const(m_supportRows)) {
            // A click anywhere on the row opens the form while signed in; otherwise only the
            // Register pill acts.
            if (support.row == watched && m_account.state().kind == AuthBridge::SignInState::Kind::signedIn) {
                openSupport(support.category);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AboutSettings::showAcknowledgements()
{
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    m_sheet = new AcknowledgementsSheet(Acknowledgement::all(), window());
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
}

} // namespace wf
