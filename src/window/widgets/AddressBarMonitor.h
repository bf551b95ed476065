#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace wf {

class Breadcrumb;

/// The dynamic property of a widget that hangs outside the bar's capsule but belongs to it
/// (the notice under the field): set true, a press on it or inside it never ends editing.
inline constexpr char kBelongsToAddressBarProperty[] = "wf.belongsToAddressBar";

/// One of an address bar's two application event filters, installed while the bar is editing
/// or its history panel is open (Breadcrumb::updateEventMonitors()).
///
/// The key monitor routes key presses whose target lies in the bar's window through
/// BreadcrumbModel::handleKeyDown(), and accepts the ShortcutOverride of every key it would
/// consume, so that a window action bound to the same key (Escape, Ctrl+1) does not act
/// first. Keys in other windows pass untouched. The mouse monitor looks at left and right
/// presses and ends editing and the panel when one falls outside the bar
/// (AddressBarRouting::clickEndsEditing()) and on nothing holding kBelongsToAddressBarProperty;
/// it never consumes a press. Installed on the
/// application object when made, removed by uninstall() or when destroyed; a monitor that
/// removes itself from within its own filter call is deleted later. GUI thread.
class AddressBarMonitor : public QObject
{
    Q_OBJECT
public:
    enum class Kind { keys, clicks };

    AddressBarMonitor(Kind kind, Breadcrumb *bar);
    ~AddressBarMonitor() override;

    Kind kind() const { return m_kind; }
    /// Removes the filter from the application; it sees no further event.
    void uninstall();
    /// How many monitors of all bars are installed now (for tests).
    static int installedCount();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool filterKey(QObject *watched, QEvent *event);
    void watchClick(QObject *watched, QEvent *event);
    /// Whether an event's receiver (a widget or a window) lies in the bar's window.
    bool inBarWindow(QObject *receiver) const;

    Kind m_kind;
    QPointer<Breadcrumb> m_bar;
    bool m_installed = false;
};

} // namespace wf
