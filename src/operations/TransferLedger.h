#pragma once

namespace wf {

/// What one server copy has done so far, made new for each copy to or from a server.
// TODO(stand-in): its lock, partial transfers and running uploads come with server transfers
struct TransferLedger {
};

} // namespace wf
