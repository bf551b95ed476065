#pragma once

namespace wf {

struct FileTransferOperation;

/// Tells the person about transfers that ended while they may have looked elsewhere.
class TransferNotifier
{
public:
    /// Asks once per process for permission to post notifications. Linux asks nothing: this
    /// only sets the process-wide flag that every feature which asks shares. Any thread.
    static void requestAuthorizationIfNeeded();
    /// Whether the process has asked.
    static bool hasRequestedAuthorization();
    /// Forgets that it asked (tests).
    static void resetAuthorizationForTesting();

    /// Posts a notification for an operation that completed or failed after running a while.
    // TODO(stand-in): the desktop notification; nothing is posted yet.
    static void notify(const FileTransferOperation &finished);
};

} // namespace wf
