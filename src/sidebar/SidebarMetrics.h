#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}
class PinnedItemsService;
class SidebarOrderStore;
class ToolbarLayoutStore;

/// How large the sidebar draws its rows; the raw values are the table size modes 1, 2, 3.
enum class SidebarIconSize { small = 1, medium = 2, large = 3 };

/// The size of exactly the raw values 1, 2 and 3; nothing for any other.
std::optional<SidebarIconSize> sidebarIconSizeFromRawValue(qint64 raw);

/// The sidebar's metrics, one instance for the process. GUI thread only.
///
/// The icon size is the app's own setting, "Wrenfold.settings.sidebarIconSize" (no desktop
/// has a system-wide one): 1 small, 3 large, anything else (absent, 2, 7) medium. An observing
/// instance follows the store's change signal for that key, which also fires when the
/// background agent or another window's process wrote it; the refresh runs on the next turn
/// of the GUI thread and announces only a real change.
class SidebarMetrics : public QObject
{
    Q_OBJECT
public:
    static constexpr char kIconSizeKey[] = "Wrenfold.settings.sidebarIconSize";

    /// The shared instance, reading DefaultsStore::shared() and observing it.
    static SidebarMetrics &shared();
    /// Reads the size from `defaults` (DefaultsStore::shared() when none) and, with `observe`,
    /// follows its changes.
    explicit SidebarMetrics(platform::DefaultsStore *defaults = nullptr, bool observe = true, QObject *parent = nullptr);

    SidebarIconSize size() const { return m_size; }
    /// An equal value is stored without a signal.
    void setSize(SidebarIconSize size);

    /// The size a stored setting gives.
    static SidebarIconSize sizeFromSetting(const platform::DefaultsStore &defaults);

Q_SIGNALS:
    void sizeChanged();

private:
    QPointer<platform::DefaultsStore> m_defaults;
    SidebarIconSize m_size = SidebarIconSize::medium;
};

/// The sidebar layout a workspace records of the window: the pins' URL strings in order, the
/// section order, and the raw names of the visible toolbar items.
struct WorkspaceLayoutSnapshot {
    QStringList favorites;
    QStringList sectionOrder;
    QStringList toolbarItems;
    friend bool operator==(const WorkspaceLayoutSnapshot &, const WorkspaceLayoutSnapshot &) = default;
};
/// Reads the three stores. GUI thread.
WorkspaceLayoutSnapshot workspaceLayoutSnapshot(const PinnedItemsService &pins, const SidebarOrderStore &order,
                                                const ToolbarLayoutStore &toolbar);

} // namespace wf
