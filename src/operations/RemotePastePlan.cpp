#include "operations/RemotePastePlan.h"

#include "operations/TransferLedger.h"

namespace wf {

RemotePastePlan::RemotePastePlan()
    : m_state(std::make_shared<State>())
{
    m_state->ledger = std::make_shared<TransferLedger>();
    m_state->id = QUuid::createUuid();
}

} // namespace wf
