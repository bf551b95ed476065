#include "settings/widgets/FolderHandlerSection.h"

#include "app/GlobalHotkeyService.h"
#include "app/OpenInFileManagers.h"
#include "platform/AlertService.h"
#include "settings/FolderHandlerState.h"
#include "settings/ShortcutSettings.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/widgets/SettingsToggle.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// The keycap-like chip that shows a shortcut: rounded, on the control hover fill.
class ShortcutChip : public QLabel
{
public:
    explicit ShortcutChip(QWidget *parent)
        : QLabel(parent)
    {
        setFont(controlFont(12, QFont::DemiBold));
        setContentsMargins(8, 3, 8, 3);
        SettingsStyle::makeSecondary(this);
        setAccessibleDescription(tr("Keyboard shortcut"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::controlHoverStyle());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.end();
        QLabel::paintEvent(event);
    }
};

QString downloadSubtitle()
{
    const QString lead = QObject::tr("From any app, open Downloads here with the newest file selected. The answer to a browser\u2019s "
                                     "\u201CShow in folder\u201D.");
    if (!GlobalHotkeyService::shared().isAvailable())
        return lead + u' ' + GlobalHotkeyService::unavailableText();
    return lead + u' ' + QObject::tr("Change the shortcut under Keyboard.");
}

} // namespace

QString FolderHandlerSection::openWithSubtitle()
{
    return tr("In another file manager, right-click a folder and choose Open With \u203A Wrenfold.");
}

QString FolderHandlerSection::normalSubtitle()
{
    return tr("Folders that other programs open, and their \u201CShow in folder\u201D requests, come to Wrenfold instead of your "
              "desktop\u2019s file manager. (The desktop\u2019s own icons stay with the desktop.)");
}

QString FolderHandlerSection::blockedSubtitle()
{
    return tr("Your desktop\u2019s own settings keep another app for folders. What works: \u201CShow in folder\u201D from other programs "
              "comes here, and folders offer Open With \u203A Wrenfold.");
}

QString FolderHandlerSection::soleOpenerSubtitle()
{
    return tr("No other app that opens folders is installed, so folders stay with Wrenfold.");
}

QString FolderHandlerSection::notInstalledSubtitle()
{
    return tr("Wrenfold isn\u2019t installed for the desktop yet: install it (see README) to make it the folder opener");
}

FolderHandlerSection::FolderHandlerSection(QWidget *parent)
    : QWidget(parent), m_state(new FolderHandlerState(this)), m_toggle(new SettingsToggle(this)), m_chip(new ShortcutChip(this)),
      m_addToFileManagers(new PillStyleButton(tr("Add to File Managers"), PillButtonStyle{false, std::nullopt, true, false}, this))
{
    m_addToFileManagers->setObjectName(QStringLiteral("addToFileManagers"));
    m_toggle->setObjectName(QStringLiteral("folderHandler"));
    m_toggle->setCheckable(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsGroupLabel(tr("Your File Manager"), std::nullopt, this));
    m_rows = {
        new SettingsRow(tr("Open folders in Wrenfold"), normalSubtitle(), true, std::nullopt, m_toggle, this),
        new SettingsRow(tr("Open in Wrenfold from other file managers"), openWithSubtitle(), false, std::nullopt,
                        m_addToFileManagers, this),
        new SettingsRow(tr("Show latest download"), downloadSubtitle(), false, std::nullopt, m_chip, this),
    };
    layout->addWidget(new SettingsGroup(m_rows, this));

    // A flip by the person (not the state showing itself) asks the platform.
    connect(m_toggle, &QAbstractButton::clicked, this, [this](bool on) { m_state->setOpensFoldersByDefault(on); });
    connect(m_state, &FolderHandlerState::changed, this, &FolderHandlerSection::updateFromState);
    connect(m_addToFileManagers, &QPushButton::clicked, this, &FolderHandlerSection::addToFileManagers);
    connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, this, &FolderHandlerSection::updateShortcut);
    updateFromState();
    updateShortcut();
    updateOpenIn();
}

SettingsRow *FolderHandlerSection::row(const QString &title) const
{
    for (SettingsRow *row : m_rows) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

void FolderHandlerSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_state->refresh();
    m_rows[2]->setSubtitle(downloadSubtitle());
    updateOpenIn();
}

void FolderHandlerSection::updateOpenIn()
{
    // "Open With › Wrenfold" works in any case; the actions add a plainer way once they are there.
    const bool available = OpenInFileManagers::isAvailable();
    m_addToFileManagers->setVisible(!available);
    m_rows[1]->setSubtitle(available ? tr("Right-click a file or folder in Dolphin, Nemo, GNOME Files and others and choose Open in "
                                          "Wrenfold.")
                                     : openWithSubtitle());
}

void FolderHandlerSection::addToFileManagers()
{
    if (const std::optional<QString> failure = OpenInFileManagers::installForUser()) {
        platform::Alert alert;
        alert.style = platform::Alert::Style::Warning;
        alert.title = tr("Wrenfold couldn\u2019t add Open in Wrenfold to your file managers");
        alert.message = *failure;
        alert.window = window();
        platform::AlertService::shared().show(alert, this, [](int) {});
    }
    updateOpenIn();
}

void FolderHandlerSection::updateFromState()
{
    const QSignalBlocker quiet(m_toggle);
    m_toggle->setChecked(m_state->opensFoldersByDefault());
    // With no other application for folders, switching off would hand them to nobody.
    m_toggle->setEnabled(m_state->installed() && !m_state->soleOpener());
    if (!m_state->installed())
        m_rows[0]->setSubtitle(notInstalledSubtitle());
    else if (m_state->soleOpener())
        m_rows[0]->setSubtitle(soleOpenerSubtitle());
    else
        m_rows[0]->setSubtitle(m_state->blocked() ? blockedSubtitle() : normalSubtitle());
}

void FolderHandlerSection::updateShortcut()
{
    const std::optional<KeyboardShortcutBinding> binding = ShortcutSettings::shared().binding(CommandID::globalRevealDownload);
    const QString text = binding ? binding->displayString() : QString();
    m_chip->setText(text);
    m_chip->setVisible(!text.isEmpty());
}

} // namespace wf
