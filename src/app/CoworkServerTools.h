#pragma once

#include "connector/CoworkTools.h"

#include <chrono>
#include <memory>

namespace wf {

namespace platform {
class TimeSource;
}

/// The assistant's tools for the person's saved servers: list_servers, connect_server,
/// list_server_folder, upload, download, create_server_folder, rename_on_server and
/// delete_on_server. Passwords never pass through them: a connection signs in with what the
/// keyring holds. None registers an undo step. upload, download, create_server_folder and
/// rename_on_server ask first in two steps; delete_on_server asks its own question every time,
/// after every check. GUI thread.
class CoworkServerTools
{
public:
    static void install();

    /// How long connect_server waits for the window it opened when none was open.
    static constexpr std::chrono::milliseconds kWindowWait{2000};

    /// The clock of connect_server's wait; null goes back to the system clock (tests).
    static void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);
};

} // namespace wf
