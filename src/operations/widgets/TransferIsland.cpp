#include "operations/widgets/TransferIsland.h"

#include "operations/FileTransferService.h"
#include "operations/widgets/BottomIslandRow.h"
#include "operations/widgets/TransferActivityCard.h"
#include "operations/widgets/TransferCapsule.h"
#include "operations/widgets/TransferConflictCard.h"

namespace wf {

TransferIsland::TransferIsland(FileTransferService &service, QWidget *parent)
    : IslandFaces(parent)
    , m_service(&service)
{
    setObjectName(QStringLiteral("island.transfer"));
    connect(&service, &FileTransferService::isIslandExpandedChanged, this, &TransferIsland::chooseFace);
    connect(&service, &FileTransferService::pendingConflictChanged, this, &TransferIsland::chooseFace);
    chooseFace();
}

void TransferIsland::chooseFace()
{
    if (!m_service)
        return;
    const std::optional<TransferConflict> &conflict = m_service->pendingConflict();
    const Face wanted = conflict ? Face::conflict : m_service->isIslandExpanded() ? Face::card : Face::capsule;
    const std::optional<QUuid> conflictID = conflict ? std::optional(conflict->id) : std::nullopt;
    if (faceWidget() && wanted == m_faceKind && conflictID == m_conflictID)
        return;

    // An answered conflict card goes with the focus its buttons took.
    BottomIslandRow::returnFocus(faceWidget());
    m_faceKind = wanted;
    m_conflictID = conflictID;
    switch (wanted) {
    case Face::conflict:
        showFace(new TransferConflictCard(*conflict, *m_service, this));
        break;
    case Face::card:
        showFace(new TransferActivityCard(*m_service, this));
        break;
    case Face::capsule:
        showFace(new TransferCapsule(*m_service, this));
        break;
    }
}

} // namespace wf
