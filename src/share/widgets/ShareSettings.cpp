#include "share/widgets/ShareSettings.h"

#include "account/AuthClient.h"
#include "account/MakerServices.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/AlertService.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DateFormats.h"
#include "settings/widgets/SettingsBinding.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/widgets/SettingsToggle.h"
#include "share/ShareLinkError.h"
#include "share/ShareLinkService.h"
#include "share/ShareTerms.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButton.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kSectionSpacing = 24;
constexpr int kCardPadding = 14;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

ShareSettings::Services appServices()
{
    return {ShareLinkService::shared(), ShareTerms::shared(), AuthClient::shared(),
            [] { return ShareLinkService::shared().revokeAll(); },
            [] { return ShareTermsDocument::shared(); }};
}

/// A detached task that keeps the page only as long as it lives.
QCoro::Task<> awaitDetached(QCoro::Task<> task)
{
    co_await std::move(task);
}

} // namespace

ShareSettings::ShareSettings(QWidget *parent)
    : ShareSettings(appServices(), parent)
{
}

ShareSettings::ShareSettings(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("settings.page.share"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(&m_services.terms, &ShareTerms::acceptedVersionChanged, this, &ShareSettings::choosePage);
    choosePage();
}

ShareSettings::~ShareSettings() = default;

void ShareSettings::choosePage()
{
    const bool accepted = m_services.terms.isAccepted();
    if (accepted == (m_settings != nullptr) && (m_settings || m_emptyState))
        return;
    for (QWidget *old : {static_cast<QWidget *>(m_emptyState), m_settings}) {
        if (!old)
            continue;
        old->hide();
        old->deleteLater();
    }
    m_emptyState = nullptr;
    m_settings = nullptr;
    m_spinner = nullptr;
    m_usageBar = nullptr;
    m_usageLine = nullptr;
    m_signedOut = nullptr;
    m_expiry = nullptr;
    m_turnOffRow = nullptr;
    m_turnOff = nullptr;
    if (!accepted) {
        m_emptyState = new ShareTermsEmptyState(m_services.terms, m_services.document, this);
        m_column->addWidget(m_emptyState);
        m_emptyState->show();
        return;
    }
    m_settings = makeSettings();
    m_column->addWidget(m_settings);
    m_settings->show();
    // The settings appear in place of the empty state: they load as at any showing.
    if (isVisible())
        startRefresh();
}

QWidget *ShareSettings::makeSettings()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("share.settings"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSectionSpacing);
    layout->setAlignment(Qt::AlignTop);
    //: %1 is the host where links open
    layout->addWidget(new SettingsPageHeader(
        tr("Links"),
        tr("Send files as links that open on %1. Every file is end-to-end encrypted on this computer before it leaves.").arg(MakerServices::shareHost()),
        page));
    const auto section = [page, layout](const QString &title, QWidget *group) {
        auto *part = new QVBoxLayout;
        part->setSpacing(0);
        part->addWidget(new SettingsGroupLabel(title, std::nullopt, page));
        part->addWidget(group);
        layout->addLayout(part);
    };

    // This month: the group's card holds the usage, not rows.
    auto *usage = new SettingsGroup({}, page);
    usage->layout()->addWidget(makeUsageCard(usage));
    section(tr("This month"), usage);

    // New links.
    const auto switchFor = [page](const char *settingKey, bool defaultValue, SettingsBinding::AfterWrite afterWrite = {}) {
        auto *toggle = new SettingsToggle(page);
        toggle->setObjectName(key(settingKey));
        SettingsBinding::bindSwitch(toggle, key(settingKey), defaultValue, std::move(afterWrite));
        return toggle;
    };
    const QVariantList expiries{int(ShareExpiry::day), int(ShareExpiry::week)};
    m_expiry = new CapsuleSegments(
        expiries, int(ShareExpiry::week), [](const QVariant &hours) { return shareExpiryTitle(ShareExpiry(hours.toInt())); }, {}, false, false,
        page);
    m_expiry->setObjectName(key(kExpiryHoursKey));
    // Every stored value but 24 shows as "7 days"; only a pick writes, and only 24 or 168.
    SettingsBinding::bindChoice(m_expiry, key(kExpiryHoursKey), int(ShareExpiry::week));
    section(tr("New links"),
            new SettingsGroup({new SettingsRow(tr("Expire after"), std::nullopt, true, std::nullopt, m_expiry),
                               new SettingsRow(tr("Ask for a password"), tr("Every new link starts with the password field open."), false,
                                               std::nullopt, switchFor(kAskPasswordKey, false)),
                               new SettingsRow(tr("Show my name to the recipient"), tr("The page says who sent the file. Your email is never shown."),
                                               false, std::nullopt, switchFor(kShowNameKey, true)),
                               new SettingsRow(tr("Copy the link when it is ready"), std::nullopt, false, std::nullopt,
                                               switchFor(ShareLinkService::kCopyAfterCreateKey, true))},
                              page));

    // Links.
    m_turnOff = new PillButton(tr("Turn Off All…"), PillButton::Style::secondary, page);
    m_turnOff->setObjectName(QStringLiteral("share.turnOffAll"));
    m_turnOff->setGraphicsEffect(new QGraphicsOpacityEffect(m_turnOff));
    connect(m_turnOff, &QAbstractButton::clicked, this, &ShareSettings::confirmTurnOffAll);
    m_turnOffRow = new SettingsRow(tr("Turn off all links"), tr("%Ln links stop working immediately.", nullptr, 0), false, std::nullopt, m_turnOff);
    // The sidebar's entry follows the switch at once; the first showing writes nothing.
    SettingsToggle *sidebar = switchFor(ShareLinkService::kShowInSidebarKey, true,
                                        [] { SidebarSectionsCache::shared().setSections(buildSidebarSections()); });
    section(tr("Links"), new SettingsGroup({new SettingsRow(tr("Show Shared in the sidebar"), std::nullopt, true, std::nullopt, sidebar),
                                            m_turnOffRow},
                                           page));

    connect(&m_services.links, &ShareLinkService::usageChanged, page, [this] { showUsage(); });
    connect(&m_services.links, &ShareLinkService::isLoadingChanged, page, [this](bool loading) { m_spinner->setVisible(loading); });
    connect(&m_services.links, &ShareLinkService::activeLinksChanged, page, [this] {
        showActiveLinks();
        showUsage();
    });
    connect(&m_services.auth, &AuthClient::sessionChanged, page, [this] { showUsage(); });
    m_spinner->setVisible(m_services.links.isLoading());
    showUsage();
    showActiveLinks();
    return page;
}

QWidget *ShareSettings::makeUsageCard(QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("share.usage"));
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    stack->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    auto *spinner = new SmallSpinner(card);
    spinner->setAccessibleName(tr("Loading"));
    m_spinner = spinner;
    top->addWidget(spinner);
    stack->addLayout(top);
    m_usageBar = new QProgressBar(card);
    m_usageBar->setObjectName(QStringLiteral("share.usage.bar"));
    m_usageBar->setTextVisible(false);
    m_usageBar->setMaximumHeight(6);
    m_usageBar->setAccessibleName(tr("This month"));
    stack->addWidget(m_usageBar);
    m_usageLine = new QLabel(card);
    m_usageLine->setObjectName(QStringLiteral("share.usage.line"));
    m_usageLine->setFont(controlFont(12));
    m_usageLine->setWordWrap(true);
    SettingsStyle::makeSecondary(m_usageLine);
    stack->addWidget(m_usageLine);
    m_signedOut = new QLabel(tr("Sign in to send links."), card);
    m_signedOut->setObjectName(QStringLiteral("share.usage.signedOut"));
    m_signedOut->setFont(controlFont(12));
    SettingsStyle::makeSecondary(m_signedOut);
    stack->addWidget(m_signedOut);
    return card;
}

void ShareSettings::showUsage()
{
    if (!m_usageBar)
        return;
    const std::optional<ShareUsage> &usage = m_services.links.usage();
    const bool shown = usage && usage->limitBytes > 0;
    m_usageBar->setVisible(shown);
    m_usageLine->setVisible(shown);
    m_signedOut->setVisible(!shown && !m_services.auth.isSignedIn());
    if (!shown)
        return;
    // The bar's steps are thousandths: a QProgressBar counts in int, an allowance in bytes.
    constexpr int kSteps = 1000;
    m_usageBar->setRange(0, kSteps);
    m_usageBar->setValue(int(std::clamp(double(usage->usedBytes) / double(usage->limitBytes), 0.0, 1.0) * kSteps));
    const QLocale locale;
    const int active = int(m_services.links.activeLinks().size());
    //: %1 of %2 bytes sent this month, %n active links, %3 the date the allowance starts again
    m_usageLine->setText(tr("%1 of %2 sent · %Ln active links · resets %3", nullptr, active)
                             .arg(platform::formattedByteCount(usage->usedBytes), platform::formattedByteCount(usage->limitBytes),
                                  locale.toString(usage->periodEndsAt.toLocalTime().date(), platform::dayFormat(locale))));
}

void ShareSettings::showActiveLinks()
{
    if (!m_turnOff)
        return;
    const int active = int(m_services.links.activeLinks().size());
    m_turnOffRow->setSubtitle(tr("%Ln links stop working immediately.", nullptr, active));
    m_turnOff->setEnabled(active > 0);
    static_cast<QGraphicsOpacityEffect *>(m_turnOff->graphicsEffect())->setOpacity(active > 0 ? 1.0 : 0.5);
}

SettingsToggle *ShareSettings::toggle(const QString &settingKey) const
{
    return m_settings ? m_settings->findChild<SettingsToggle *>(settingKey) : nullptr;
}

void ShareSettings::confirmTurnOffAll()
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = tr("Turn off every link?");
    alert.message = tr("They stop working immediately for everyone who has them.");
    // Cancel is the default and answers Escape: Return never turns every link off.
    alert.buttons = {tr("Cancel"), tr("Turn Off All")};
    alert.cancelButton = 0;
    alert.window = window();
    const QPointer<ShareSettings> self(this);
    platform::AlertService::shared().show(alert, this, [self](int button) {
        if (button != 1 || !self)
            return;
        // Started and left running: the page follows the service as the links go.
        awaitDetached(self->m_services.revokeAll());
    });
}

void ShareSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_settings)
        startRefresh();
}

void ShareSettings::startRefresh()
{
    awaitDetached(m_services.links.refresh());
}

} // namespace wf
