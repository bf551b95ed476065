/*
 * Builds the General page once in its constructor, as titled groups of rows whose switches write
 * to the settings store. Only two parts change afterwards: the subtitle of the login row, which is
 * set from the switch and the desktop's autostart status, and the group of import folders, which
 * is replaced whole after each read. Those reads finish later, so each gets a generation number
 * and only the newest may change the page. Showing the page, a device chooser that ends and a
 * Forget click all start another read.
 */
#include "settings/widgets/GeneralSettings.h"

#include "settings/CommandID.h"
#include "app/widgets/MenuBarController.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "settings/LaunchAtLoginService.h"
#include "settings/ShortcutSettings.h"
#include "settings/widgets/DefaultFolderPicker.h"
#include "settings/widgets/FolderHandlerSection.h"
#include "settings/widgets/GeneralActivitySection.h"
#include "settings/widgets/GeneralDrawerSection.h"
#include "settings/widgets/LanguagePicker.h"
#include "settings/widgets/SettingsBinding.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "settings/widgets/WindowTabsSection.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

using platform::DefaultsStore;

// Gives the symbol name for a device row. The switch has no default, so a compiler can warn when a
// class is added; the last return covers a value outside the three listed.
QString symbolOf(MobileDevice::Class deviceClass)
{
    switch (deviceClass) {
    case MobileDevice::Class::iPhone: return QStringLiteral("iphone");
    case MobileDevice::Class::iPad: return QStringLiteral("ipad");
    case MobileDevice::Class::iPod: return QStringLiteral("ipodtouch");
    }
    return QStringLiteral("iphone");
}

/// The device chooser runs without blocking the page; the page, if it is still there, then
/// shows what is remembered now, whatever was chosen.
QCoro::Task<> chooseThenReload(QPointer<GeneralSettings> page, QString udid, QString name)
{
    // The parameters are taken by value because the coroutine goes on after its caller has
    // returned; references to the click handler's captures could be gone by then. The page may be
    // destroyed during the wait too, hence the QPointer test that follows.
    co_await DeviceImport::chooseFolder(udid, name, std::nullopt);
    if (page)
        page->reloadImportFolders();
}

} // namespace

GeneralSettings::GeneralSettings(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settings.page.general"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addWidget(new SettingsPageHeader(tr("General"), tr("How Wrenfold behaves on launch and at rest."), this));
    // Adds one titled group and returns its layout, with the label at index 0 and the group at
    // index 1. The device section relies on that order.
    const auto section = [this, layout](const QString &title, const QList<SettingsRow *> &rows) {
        auto *part = new QVBoxLayout;
        part->setSpacing(0);
        part->addWidget(new SettingsGroupLabel(title, std::nullopt, this));
        part->addWidget(new SettingsGroup(rows, this));
        layout->addLayout(part);
        return part;
    };

    // Language.
    m_languagePicker = new LanguagePicker(this);
    const QString languageTitle = tr("Display language");
    section(tr("Language"),
            {makeRow(languageTitle, tr("Wrenfold follows your desktop's language by default. Changing this restarts the app."), true,
                     m_languagePicker)});
    m_languagePicker->setAccessibleTitle(languageTitle);

    // Startup.
    m_loginToggle = new SettingsToggle(this);
    // The object name is the setting's key, which is what toggle() searches for. The two switches
    // below follow the same rule.
    m_loginToggle->setObjectName(QLatin1String(LaunchAtLoginService::kSettingKey));
    SettingsBinding::bindSwitch(m_loginToggle, QLatin1String(LaunchAtLoginService::kSettingKey), false, [this] {
        // The setting is written first, so it keeps the person's choice whatever the desktop says.
        LaunchAtLoginService::setEnabled(m_loginToggle->isChecked());
        refreshLoginState();
    });
    m_loginRow = makeRow(tr("Open at login"), tr("Open Wrenfold automatically when you sign in."), true, m_loginToggle);

    auto *restore = new SettingsToggle(this);
    restore->setObjectName(QLatin1String(kRestoreSessionKey));
    SettingsBinding::bindSwitch(restore, QLatin1String(kRestoreSessionKey), true);

    m_folderPicker = new DefaultFolderPicker(this);
    const QString folderTitle = tr("Open at this folder");
    SettingsRow *folderRow = makeRow(folderTitle, tr("Where new windows start."), false, m_folderPicker);
    m_folderPicker->setAccessibleTitle(folderTitle);

    auto *tray = new SettingsToggle(this);
    tray->setObjectName(QLatin1String(kShowInMenuBarKey));
    SettingsBinding::bindSwitch(tray, QLatin1String(kShowInMenuBarKey), false, [] { MenuBarController::shared().update(); });
    // Read once, while the page is built; it picks the subtitle and decides whether the switch can
    // be used.
    const bool trayAvailable = MenuBarController::isAvailable();
    SettingsRow *trayRow = makeRow(tr("Show in the status area"),
                                   trayAvailable ? tr("A small Wrenfold icon in your panel, for quick access.")
                                                 : MenuBarController::unavailableText(),
                                   false, tray);
    // The stored choice stays for a desktop that shows status icons.
    tray->setEnabled(trayAvailable);
    section(tr("Startup"),
            {m_loginRow, makeRow(tr("Reopen last windows"), tr("Reopen the tabs and folders you had last time."), false, restore),
             folderRow, trayRow});

    section(tr("Window & Tabs"), windowAndTabsRows());
    // A command without a binding gives an empty text, which the Drawer rows take as "no
    // shortcut".
    const std::optional<KeyboardShortcutBinding> drawerKeys = ShortcutSettings::shared().binding(CommandID::globalDrawer);
    section(tr("Drawer"), makeGeneralDrawerRows(this, drawerKeys ? drawerKeys->displayString() : QString()));
    section(tr("Activity"), {makeGeneralActivityRow(this)});
    // Your File Manager: its own label and group, refreshed each time it shows.
    layout->addWidget(new FolderHandlerSection(this));

    // iPhone & iPad: rows follow once the remembered devices are read.
    m_devicesSection = section(tr("iPhone & iPad"), {});
    // Index 1 is the empty group that section() has just added after the label. It holds the place
    // that showDevices() later fills by swapping in a new group.
    m_devicesGroup = qobject_cast<SettingsGroup *>(m_devicesSection->itemAt(1)->widget());
    layout->addStretch(1);

    // Covers a change of the login setting made outside this page; with the page as context, the
    // connection ends when the page does.
    connect(&DefaultsStore::shared(), &DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(LaunchAtLoginService::kSettingKey))
            refreshLoginState();
    });
    // Both calls need what was built above: the login switch and row for the first, the device
    // section for the second.
    refreshLoginState();
    reloadImportFolders();
}

// Makes a row and records it in m_rows, where row() looks first. Device rows are made without this
// helper, because they are replaced on each reload and a recorded pointer would outlive its row.
SettingsRow *GeneralSettings::makeRow(const QString &title, const QString &subtitle, bool isFirst, QWidget *trailing,
                                      const std::optional<QString> &symbol)
{
    auto *row = new SettingsRow(title, subtitle, isFirst, symbol, trailing, this);
    m_rows.append(row);
    return row;
}

QList<SettingsRow *> GeneralSettings::windowAndTabsRows()
{
    const QList<SettingsRow *> rows = makeWindowTabsRows(this);
    m_rows << rows;
    return rows;
}

// Looks through the recorded rows, then the current device rows, so a device that has the same
// name as a fixed row is not the one returned. The device list is asked for afresh on each call,
// as a reload replaces it.
SettingsRow *GeneralSettings::row(const QString &title) const
{
    for (SettingsRow *candidate : m_rows) {
        if (candidate && candidate->title() == title)
            return candidate;
    }
    for (SettingsRow *candidate : deviceRows()) {
        if (candidate->title() == title)
            return candidate;
    }
    return nullptr;
}

SettingsToggle *GeneralSettings::toggle(const QString &key) const
{
    // The search goes down the whole widget tree, so it also reaches switches that other sections
    // created under this page. It gives null when no switch has that key as its object name.
    return findChild<SettingsToggle *>(key);
}

// Empty until the first read is done. With no remembered device it then holds one explanatory row,
// so a length of 1 does not prove that there is a device.
QList<SettingsRow *> GeneralSettings::deviceRows() const
{
    return m_devicesGroup ? m_devicesGroup->content() : QList<SettingsRow *>();
}

// The autostart entry and the remembered folders can change while the page is hidden, so both are
// read again here.
void GeneralSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshLoginState();
    reloadImportFolders();
}

// Changes only the subtitle, never the switch. While the switch is off the desktop's status is not
// asked for, since there is no wish it could fail to follow.
void GeneralSettings::refreshLoginState()
{
    const QString plain = tr("Open Wrenfold automatically when you sign in.");
    if (!m_loginToggle->isChecked()) {
        m_loginRow->setSubtitle(plain);
        return;
    }
    // The switch keeps the person's choice; the subtitle says when the desktop will not follow it.
    switch (LaunchAtLoginService::status()) {
    case platform::AutostartEntry::Status::enabled: m_loginRow->setSubtitle(plain); break;
    case platform::AutostartEntry::Status::switchedOff:
        m_loginRow->setSubtitle(tr("Switched off in your desktop's startup programs."));
        break;
    default: m_loginRow->setSubtitle(tr("Wrenfold couldn't add itself to your startup programs.")); break;
    }
}

void GeneralSettings::reloadImportFolders()
{
    // Suppose the constructor starts read 1 and showing the page starts read 2 before the first
    // ends: the counter is then 2, so the result of read 1 is dropped whenever it comes, and only
    // read 2 builds rows.
    const quint64 generation = ++m_devicesGeneration;
    m_devicesRead = false;
    platform::whenFinished(DeviceImport::remembered(DefaultsStore::shared()), this,
                           [this, generation](const QList<DeviceImport::Remembered> &devices) {
                               if (generation == m_devicesGeneration)
                                   showDevices(devices);
                           });
}

// Builds a complete new group and puts it where the old one was, instead of comparing old and new
// devices. It expects m_devicesSection to exist.
void GeneralSettings::showDevices(const QList<DeviceImport::Remembered> &devices)
{
    QList<SettingsRow *> rows;
    const QString home = platform::homeFolderPath();
    if (devices.isEmpty()) {
        rows.append(new SettingsRow(tr("Photo import folder"),
                                    tr("Plug in an iPhone or iPad and use Import New. The folder you pick is remembered here, one "
                                       "per device."),
                                    true, QStringLiteral("iphone"), nullptr, this));
    }
    for (const DeviceImport::Remembered &device : devices) {
        auto *buttons = new QWidget(this);
        auto *line = new QHBoxLayout(buttons);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        PillButtonStyle compact;
        compact.compact = true;
        //: Settings button: pick the import folder
        auto *choose = new PillStyleButton(tr("Choose…"), compact, buttons);
        //: Settings button: stop remembering the import folder
        auto *forget = new PillStyleButton(tr("Forget"), compact, buttons);
        choose->setAccessibleName(tr("Choose the import folder of %1").arg(device.name));
        forget->setAccessibleName(tr("Forget the import folder of %1").arg(device.name));
        choose->setObjectName(QStringLiteral("settings.importFolder.choose"));
        forget->setObjectName(QStringLiteral("settings.importFolder.forget"));
        line->addWidget(choose, 0, Qt::AlignVCenter);
        line->addWidget(forget, 0, Qt::AlignVCenter);
        // The identifiers are copied into the handler because `device` is a loop reference that is
        // gone by the time of a click. The returned task is dropped on purpose: a QCoro task
        // starts at once and runs on without its handle.
        connect(choose, &QPushButton::clicked, this, [this, udid = device.udid, name = device.name] {
            chooseThenReload(this, udid, name);
        });
        connect(forget, &QPushButton::clicked, this, [this, udid = device.udid] {
            DeviceImport::forget(udid, DefaultsStore::shared());
            reloadImportFolders();
        });
        // A folder with no local path is shown by its full text instead, so the row still says
        // where photos go.
        const QString folder = tildePath(platform::localPath(device.folder).value_or(device.folder.toString()), home);
        // rows.isEmpty() is read before the append, so with three devices the first row gets true
        // and the other two false.
        rows.append(new SettingsRow(device.name, DeviceImport::settingsDetail(device.grouping, folder), rows.isEmpty(),
                                    symbolOf(device.deviceClass), buttons, this));
        // The row names the buttons' holder; each button keeps its own name.
        buttons->setAccessibleName(QString());
        // Has to follow the append, because it reads the subtitle of the row just added. It lets a
        // screen reader tell the present folder along with the Choose button.
        choose->setAccessibleDescription(rows.last()->subtitle().value_or(QString()));
    }
    auto *group = new SettingsGroup(rows, this);
    if (m_devicesGroup) {
        m_devicesSection->replaceWidget(m_devicesGroup, group);
        m_devicesGroup->deleteLater();
        // Deletion waits for the event loop, and a widget no longer in the layout would stay
        // painted at its old place until then.
        m_devicesGroup->hide();
    } else {
        m_devicesSection->addWidget(group);
    }
    m_devicesGroup = group;
    m_devicesRead = true;
}

// Shortens a path for display by comparing text only; the disk is not consulted.
QString GeneralSettings::tildePath(const QString &path, const QString &home)
{
    // With an empty home the prefix tested below would be "/", and "/etc" would turn into "~/etc".
    // With "/" as home, the root itself would be shown as "~".
    if (home.isEmpty() || home == QStringLiteral("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The added slash makes the match end at a whole component. For home "/home/me",
    // "/home/me/Photos" loses its first 8 characters and becomes "~/Photos", while "/home/menu" is
    // left as it is.
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

} // namespace wf
