#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// Makes three settings act at once in every open window, whoever changes them (the settings
/// page, the View menu's command, another process writing the settings file):
/// - "Wrenfold.settings.tabGroups": each window's tab-group editor closes, each tab joins or
///   leaves the group of its folder (pinned tabs stay without one), each group's tabs stand
///   together and the session is written. The stored groups are left as they are.
/// - "Wrenfold.settings.showHiddenFiles": every pane of every window loads its folder again.
/// - "Wrenfold.settings.showPreviewPanel": every tab and pane of every window shows or hides
///   its side preview.
/// Acts only when a value changes, never when it is first read; windows whose state has gone
/// are skipped. Walks WindowRegistry::shared() as it stands at each change. GUI thread.
class WindowTabsObserver : public QObject
{
    Q_OBJECT
public:
    static constexpr char kTabGroupsKey[] = "Wrenfold.settings.tabGroups";
    static constexpr char kShowHiddenFilesKey[] = "Wrenfold.settings.showHiddenFiles";
    static constexpr char kShowPreviewPanelKey[] = "Wrenfold.settings.showPreviewPanel";

    /// Observes `defaults` for as long as both live.
    explicit WindowTabsObserver(platform::DefaultsStore &defaults, QObject *parent = nullptr);

    /// The observer of the app's shared settings, made at start (AppMain::configure()).
    static void installShared();

    void applyTabGroupsSetting();
    void applyHiddenFilesSetting();
    void applyPreviewPanelSetting();

private:
    void settingChanged(const QString &key);

    QPointer<platform::DefaultsStore> m_defaults;
};

} // namespace wf
