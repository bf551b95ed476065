#include "remote/RemoteFailure.h"

namespace wf {

RemoteFailure::Support RemoteFailure::supportCode(const RemoteSessionRegistry::Failure &error)
{
    return {QStringLiteral("WF-REM-00"), error.description};
}

RemoteSessionRegistry::Failure RemoteFailure::make(const RemoteSessionRegistry::Failure &error,
                                                   const RemoteConnection &)
{
    return error;
}

} // namespace wf
