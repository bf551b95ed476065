#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QPixmap>
#include <QtWidgets/QSystemTrayIcon>

namespace wf {

/// The app's icon in the desktop's status area (a QSystemTrayIcon) and its menu. GUI thread.
class MenuBarController : public QObject
{
    Q_OBJECT
public:
    static MenuBarController &shared();

    /// Shows or removes the status-area item as "Wrenfold.settings.showInMenuBar" asks.
    void update();

    /// Whether the desktop shows status icons at all.
    static bool isAvailable();
    /// What the General settings show when isAvailable() is false.
    static QString unavailableText();

    /// The item's picture: "MenuBarIcon" 18 px high for the classic icon and noBackground2,
    /// else the chosen icon 20 px high with its width in proportion.
    QPixmap menuBarIcon() const;

    /// The item while it is shown; null otherwise.
    QSystemTrayIcon *statusItem() const { return m_statusItem; }

    /// A left click: the windows forward, or a new window when none is open.
    void statusItemClicked();
    void openSettings();
    void quit();

private:
    MenuBarController() = default;
    void rebuildMenu();

    QPointer<QSystemTrayIcon> m_statusItem;
};

} // namespace wf
