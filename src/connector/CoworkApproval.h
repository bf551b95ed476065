#pragma once

#include "connector/CoworkTools.h"

#include <QCoro/QCoroTask>

#include <expected>

namespace wf {

/// Whether the person allows what the assistant asks.
class CoworkApproval
{
public:
    /// Whether the change may be made: nothing, or the failure that tells the assistant why
    /// not. GUI thread.
    // TODO(stand-in): asking the person about a change; until then every change is refused.
    static QCoro::Task<CoworkExpected<void>> approveChange(CoworkChange change, CoworkCall call);
};

} // namespace wf
