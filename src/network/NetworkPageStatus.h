#pragma once

#include <QtCore/QObject>

#include <optional>

namespace wf {

/// What the Network page last published for the status bar: how many shared folders are
/// connected; absent until it has counted. Observers hear only of a change. GUI thread.
// TODO(stand-in): the Network page, which publishes the count; nothing sets it but tests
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
