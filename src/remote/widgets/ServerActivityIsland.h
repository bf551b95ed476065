#pragma once

#include "operations/widgets/IslandFaces.h"

#include <QtCore/QUuid>

#include <optional>

namespace wf {

class ServerActivityLog;

/// The server activity element of the bottom island row: the card while the log is expanded,
/// else the capsule, cross-fading when that changes. The face that had the keyboard hands it to
/// the one that comes. An error line that arrives while the island shows is raised to
/// assistive tools as an alert carrying the line. GUI thread.
class ServerActivityIsland : public IslandFaces
{
    Q_OBJECT
public:
    explicit ServerActivityIsland(QWidget *parent = nullptr);
    explicit ServerActivityIsland(ServerActivityLog &log, QWidget *parent = nullptr);

    /// The face shown now: a ServerActivityCard or a ServerActivityCapsule.
    QWidget *face() const { return faceWidget(); }
    bool showsCard() const { return m_card; }

private:
    void chooseFace();
    void alertOfError();

    ServerActivityLog &m_log;
    bool m_card = false;
    std::optional<QUuid> m_lastLineID;
};

} // namespace wf
