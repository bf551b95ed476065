/*
 * Builds a settings page whose provider rows are thrown away and made anew from the provider
 * service, never edited in place. A click on a row's switch writes the visibility of each domain
 * behind it, rebuilds the sidebar sections and schedules new rows. Domain changes reported by the
 * service take the same scheduled path, while construction and showing the page rebuild directly.
 * m_models and m_rows are filled together and must keep the same order.
 */
#include "CloudDrivesSettings.h"

#include "SettingsBinding.h"
#include "SettingsGroup.h"
#include "SettingsGroupLabel.h"
#include "SettingsPageHeader.h"
#include "SettingsRow.h"
#include "SettingsToggle.h"
#include "model/cloud/ICloudStatusService.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kSectionSpacing = 24;

/// Every open sidebar redraws from one fresh build.
void rebuildSidebar()
{
    SidebarSectionsCache::shared().setSections(buildSidebarSections());
}

// Stacks a label over `group` in a new holder. With a null `group` only the label is added, and
// the caller fills the column later.
QWidget *section(const QString &title, QWidget *group, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SettingsGroupLabel(title, std::nullopt, holder));
    if (group)
        column->addWidget(group);
    return holder;
}

} // namespace

CloudSettings::CloudSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings.page.clouds"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSectionSpacing);
    column->setAlignment(Qt::AlignTop);

    m_header = new SettingsPageHeader(tr("Cloud Drives"), tr("The cloud drives on this computer and how Wrenfold shows them."),
                                      this);
    column->addWidget(m_header);

    // Without a root path the section is not built and both members stay null, so users of
    // iCloudSection() and iCloudToggle() must check.
    if (!ICloudStatusService::iCloudDriveRootPath().isEmpty()) {
        m_iCloudToggle = new SettingsToggle;
        m_iCloudToggle->setObjectName(QStringLiteral("cloudDrives.iCloudDrive"));
        SettingsBinding::bindSwitch(m_iCloudToggle, QLatin1String(kShowICloudDriveKey), true, rebuildSidebar);
        auto *row = new SettingsRow(
            tr("Show iCloud Drive"),
            tr("The sidebar section, the unified iCloud Drive view, and the download-status badges on synced files."), true,
            std::nullopt, m_iCloudToggle);
        m_iCloud = section(tr("iCloud Drive"), new SettingsGroup({row}), this);
        column->addWidget(m_iCloud);
    }

    QWidget *providers = section(tr("Cloud Drives"), nullptr, this);
    // The cast holds because section() always installs a QVBoxLayout on its holder.
    m_providers = static_cast<QVBoxLayout *>(providers->layout());
    column->addWidget(providers);
    column->addStretch(1);

    connect(&CloudProvidersService::shared(), &CloudProvidersService::domainsChanged, this,
            &CloudSettings::scheduleRebuild);
    rebuildRows();
}

CloudSettings::~CloudSettings() = default;

// Finds the row by index: the model at position i describes the widget at position i. The cast
// relies on rebuildRows() giving each row a SettingsToggle as its trailing widget. An unknown key
// gives null.
SettingsToggle *CloudSettings::toggle(const QString &key) const
{
    for (int i = 0; i < m_models.size(); ++i) {
        if (m_models.at(i).key == key)
            return static_cast<SettingsToggle *>(m_rows.at(i)->trailing());
    }
    return nullptr;
}

void CloudSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The drives of this moment; a changed list comes back through domainsChanged().
    CloudProvidersService::shared().refresh();
    rebuildRows();
}

void CloudSettings::scheduleRebuild()
{
    // A switch's own click may lead here: its row goes once that click is over.
    if (m_rebuildScheduled)
        return;
    // Several requests before the event loop runs again, such as one per domain and one from
    // switchRow(), collapse into a single rebuild.
    m_rebuildScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildScheduled = false;
        rebuildRows();
    });
}

void CloudSettings::rebuildRows()
{
    CloudProvidersService &service = CloudProvidersService::shared();
    m_models = CloudDrivesRows::rows(
        service.domains(), [](const QString &key) { return CloudProvidersService::appPath(key).has_value(); },
        &CloudProvidersService::isVisible);

    // The old group may still be in use further up the call stack, so it is hidden now and deleted
    // once control is back in the event loop.
    if (m_group) {
        m_group->hide();
        m_group->deleteLater();
    }
    m_rows.clear();
    for (int i = 0; i < m_models.size(); ++i) {
        const CloudDriveRow &model = m_models.at(i);
        auto *toggle = new SettingsToggle;
        toggle->setObjectName(QStringLiteral("cloudDrives.") + model.key);
        toggle->setChecked(model.isOn);
        toggle->setEnabled(model.isEnabled);
        // The model is captured by value because rebuildRows() replaces m_models, which would
        // leave a reference dangling. clicked() reports the person's action and is not sent by
        // setChecked().
        connect(toggle, &QAbstractButton::clicked, this, [this, model](bool on) { switchRow(model, on); });
        // Known providers have titles that go through the translations; the title of any other
        // folder is shown as it is.
        const QString title = model.isKnown ? QCoreApplication::translate("CloudSettings", model.title.toUtf8().constData())
                                            : model.title;
        m_rows.append(new SettingsRow(title, model.subtitle, i == 0, std::nullopt, toggle));
    }
    m_group = new SettingsGroup(m_rows, m_providers->parentWidget());
    m_providers->addWidget(m_group);
    // A widget added under a parent that is already visible stays hidden until it is shown.
    m_group->show();
}

void CloudSettings::switchRow(const CloudDriveRow &row, bool shown)
{
    CloudProvidersService &service = CloudProvidersService::shared();
    // One row can stand for several domains, and they all take the same state.
    for (const CloudProvidersService::Domain &domain : row.domains)
        service.setVisible(shown, domain);
    rebuildSidebar();
    scheduleRebuild();
}

} // namespace wf
