#pragma once

#include "operations/widgets/IslandFaces.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

class FileTransferService;

/// The transfer element of the bottom island row, with one of three faces: the conflict card
/// while a collision question waits, else the activity card while the island is expanded,
/// else the capsule. When the expansion or the question changes, the faces cross-fade and
/// the island resizes over 0.18 s. It keeps room around the face for the face's shadow
/// (BottomIslandRow::kShadowMargins). GUI thread.
class TransferIsland : public IslandFaces
{
    Q_OBJECT
public:
    enum class Face { conflict, card, capsule };

    explicit TransferIsland(FileTransferService &service, QWidget *parent = nullptr);

    /// The face shown now (its widget is faceWidget()).
    Face face() const { return m_faceKind; }

private:
    void chooseFace();

    QPointer<FileTransferService> m_service;
    Face m_faceKind = Face::capsule;
    std::optional<QUuid> m_conflictID;
};

} // namespace wf
