#pragma once

#include "settings/SettingsSection.h"

#include <QtCore/QUrl>

#include <optional>

class QWidget;

namespace wf {

class WrenfoldWindow;

/// Opens the app's three kinds of window: browser windows ("browser", with or without a
/// folder), the one window switcher ("switcher") and the one settings window. What the opener
/// bridge's actions call. GUI thread only.
class WindowOpener
{
public:
    /// Opens and shows a new browser window on `folder`, or on the start folder.
    static WrenfoldWindow *openBrowser(const std::optional<QUrl> &folder = std::nullopt);
    /// Shows the window switcher ("Switch Window"): the open one, brought forward as it is,
    /// else a new one (a closed switcher is deleted).
    static QWidget *openSwitcher();
    /// Shows the one settings window, made the first time (on General, or on the request
    /// waiting in the settings router).
    static QWidget *openSettings();
    /// Asks the settings router for `section`, then shows the settings window on it.
    static QWidget *openSettings(SettingsSection section);
    /// Shows `url` in a new tab of the first registered window whose state still lives and
    /// raises that window with `activationToken` (empty: none). False when there is none.
    static bool showInFirstWindow(const QUrl &url, const QString &activationToken);
    /// Opens a window by its scene identifier: "browser", "switcher" or "settings".
    static QWidget *open(const QString &scene, const std::optional<QUrl> &folder = std::nullopt);
};

} // namespace wf
