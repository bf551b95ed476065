#pragma once

#include <QtCore/QObject>

#include <optional>

namespace wf {

/// What the Network page last published for the status bar: how many shared folders are
/// connected over the computers it lists (NetworkModel::rebuild()); absent while it lists none
/// or has not counted. Observers hear only of a change. GUI thread.
class NetworkPageStatus : public QObject
{
    Q_OBJECT
public:
    static NetworkPageStatus &shared();

    std::optional<int> connected() const { return m_connected; }
    void setConnected(std::optional<int> count);

Q_SIGNALS:
    void connectedChanged();

private:
    NetworkPageStatus() = default;

    std::optional<int> m_connected;
};

} // namespace wf
