#include "MailAttachmentsSettings.h"

#include "model/mail/MailAttachmentsService.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "sidebar/SidebarSectionsCache.h"

#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using platform::DefaultsStore;

bool storedBool(const QString &key)
{
    return DefaultsStore::shared().boolValue(key).value_or(false);
}

// A switch that shows the stored value and writes it back at once when flipped.
SettingsToggle *boundToggle(const char *key, QWidget *parent)
{
    auto *toggle = new SettingsToggle(parent);
    toggle->setObjectName(QLatin1String(key));
    toggle->setChecked(storedBool(QLatin1String(key)));
    QObject::connect(toggle, &SettingsToggle::toggled, toggle, [key](bool on) {
        DefaultsStore::shared().setBool(QLatin1String(key), on);
    });
    return toggle;
}

} // namespace

MailAttachmentsSettings::MailAttachmentsSettings(QWidget *parent)
    : QWidget(parent)
    , m_enabled(boundToggle(MailAttachmentsService::kEnabledKey, this))
    , m_signatureImages(boundToggle(MailAttachmentsService::kSignatureImagesKey, this))
    , m_invitations(boundToggle(MailAttachmentsService::kInvitationsKey, this))
    , m_lastEnabled(m_enabled->isChecked())
{
    auto *header = new SettingsPageHeader(
        tr("Mail Attachments"),
        tr("Every file you received by email, in one place. Wrenfold only reads what your mail app saved on this computer."),
        this);

    auto *featureGroup = new SettingsGroup(
        {new SettingsRow(tr("Show Mail Attachments"), std::nullopt, true, std::nullopt, m_enabled)}, this);

    m_includeGroup = new SettingsGroup(
        {new SettingsRow(tr("Show images from signatures"), std::nullopt, true, std::nullopt, m_signatureImages),
         new SettingsRow(tr("Show invitations and contact cards"), std::nullopt, false, std::nullopt, m_invitations)},
        this);
    m_includeGroup->setObjectName(QStringLiteral("includeGroup"));
    m_includeGroup->setEnabled(m_lastEnabled);

    auto *include = new QVBoxLayout;
    include->setSpacing(0);
    include->addWidget(new SettingsGroupLabel(tr("Include"), std::nullopt, this));
    include->addWidget(m_includeGroup);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addWidget(header);
    layout->addWidget(featureGroup);
    layout->addLayout(include);
    layout->addStretch(1);

    connect(&DefaultsStore::shared(), &DefaultsStore::valueChanged, this,
            &MailAttachmentsSettings::storedValueChanged);
}

void MailAttachmentsSettings::storedValueChanged(const QString &key)
{
    for (SettingsToggle *toggle : {m_enabled, m_signatureImages, m_invitations}) {
        if (toggle->objectName() == key) {
            toggle->setChecked(storedBool(key));
            break;
        }
    }
    if (key == QLatin1String(MailAttachmentsService::kEnabledKey) && m_enabled->isChecked() != m_lastEnabled)
        enabledChanged(m_enabled->isChecked());
}

void MailAttachmentsSettings::enabledChanged(bool enabled)
{
    m_lastEnabled = enabled;
    m_includeGroup->setEnabled(enabled);
    // The sidebar shows the page's row at once, without reopening any window.
    SidebarSectionsCache::shared().setSections(buildSidebarSections());
    platform::NotificationCenter::shared().post(QLatin1String(kSidebarLayoutDidChange));
}

} // namespace wf
