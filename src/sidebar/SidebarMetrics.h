#pragma once

#include <QtCore/QObject>

namespace wf {

/// How large the sidebar draws its rows; the raw values are the table size modes 1, 2, 3.
enum class SidebarIconSize { small = 1, medium = 2, large = 3 };

/// The sidebar's metrics, one instance for the process. GUI thread only.
class SidebarMetrics : public QObject
{
    Q_OBJECT
public:
    static SidebarMetrics &shared();

    /// The sidebar's icon size; an equal value is stored without a signal.
    // TODO(stand-in): a desktop setting to follow; medium until there is one
    SidebarIconSize size() const { return m_size; }
    void setSize(SidebarIconSize size);

Q_SIGNALS:
    void sizeChanged();

private:
    SidebarMetrics() = default;

    SidebarIconSize m_size = SidebarIconSize::medium;
};

} // namespace wf
