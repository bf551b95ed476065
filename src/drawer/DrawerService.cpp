#include "drawer/DrawerService.h"

#include "platform/DefaultsStore.h"
#include "platform/StandInCalls.h"
#include "settings/ShortcutSettings.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {
const QString kShowsRailKey = QStringLiteral("Wrenfold.settings.drawer.showsRail");
const QString kMentionedKey = QStringLiteral("Wrenfold.drawer.mentioned");
const QString kDragsOutKey = QStringLiteral("Wrenfold.drawer.dragsOut");
/// Drags out of the app before the Drawer introduces itself.
constexpr qint64 kDragsBeforeMention = 3;
} // namespace

DrawerService &DrawerService::shared()
{
    static DrawerService *service = new DrawerService;
    return *service;
}

bool DrawerService::showsRail() const
{
    return platform::DefaultsStore::shared().boolValue(kShowsRailKey).value_or(false);
}

void DrawerService::toggleRail()
{
    const bool shows = !showsRail();
    platform::DefaultsStore::shared().setBool(kShowsRailKey, shows);
    Q_EMIT showsRailChanged(shows);
}

void DrawerService::start()
{
    platform::StandInCalls::record(QStringLiteral("DrawerService::start()"));
}

void DrawerService::open(QScreen *screen)
{
    platform::StandInCalls::record(screen ? QStringLiteral("DrawerService::open(screen)") : QStringLiteral("DrawerService::open()"));
    if (m_isOpen)
        return;
    m_isOpen = true;
    Q_EMIT isOpenChanged(true);
}

void DrawerService::close()
{
    platform::StandInCalls::record(QStringLiteral("DrawerService::close()"));
    if (!m_isOpen)
        return;
    m_isOpen = false;
    Q_EMIT isOpenChanged(false);
}

void DrawerService::noteDragOut()
{
    platform::DefaultsStore &store = platform::DefaultsStore::shared();
    if (store.boolValue(kMentionedKey).value_or(false))
        return;
    const qint64 count = store.intValue(kDragsOutKey).value_or(0) + 1;
    store.setInt(kDragsOutKey, count);
    if (count < kDragsBeforeMention)
        return;
    store.setBool(kMentionedKey, true);

    QString shortcut;
    if (const std::optional<KeyboardShortcutBinding> binding = ShortcutSettings::shared().binding(CommandID::globalDrawer))
        shortcut = binding->displayString();
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::accent;
    notice.symbol = QStringLiteral("sidebar.right");
    notice.title = QCoreApplication::translate("DrawerService", "Grab files without leaving the app you are in",
                                               "Island notice introducing the Drawer");
    notice.subtitle = QCoreApplication::translate("DrawerService", "Press %1 in any app to slide in your recent files.",
                                                  "Island notice introducing the Drawer; the placeholder is its shortcut")
                          .arg(shortcut);
    notice.secondary = IslandNoticeService::Action{
        QCoreApplication::translate("DrawerService", "Got It", "Island notice button: dismiss"),
        [id = notice.id] { IslandNoticeService::shared().dismissNotice(id); }};
    notice.autoDismiss = 20;
    IslandNoticeService::shared().show(notice);
}

} // namespace wf
