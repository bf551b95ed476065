#pragma once

#include "model/locations/RemoteConnection.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QString>

namespace wf {

/// What a person and support staff read about a failure of a server or device location.
// TODO(stand-in): the typed failures of the sessions, each with its own area and number;
// until then every failure has the general code and keeps its own text.
class RemoteFailure
{
public:
    struct Support {
        QString code;    ///< "WF-" + area + "-" + two digits
        QString message; ///< one line for the person
        friend bool operator==(const Support &, const Support &) = default;
    };

    /// The support code and message of a failure. Pure; never fails.
    static Support supportCode(const RemoteSessionRegistry::Failure &error);

    /// The failure a connect-to-server request shows for an error met while connecting to
    /// `connection`. Pure.
    // TODO(stand-in): the typed failure of the error and the connection; the error as it came
    static RemoteSessionRegistry::Failure make(const RemoteSessionRegistry::Failure &error,
                                               const RemoteConnection &connection);
};

} // namespace wf
