#include "connector/CoworkApproval.h"

namespace wf {

QCoro::Task<CoworkExpected<void>> CoworkApproval::approveChange(CoworkChange change, CoworkCall call)
{
    Q_UNUSED(change);
    Q_UNUSED(call);
    co_return std::unexpected(CoworkError{QStringLiteral("The person at the computer did not allow that, so nothing was changed.")});
}

} // namespace wf
