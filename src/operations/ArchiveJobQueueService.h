#pragma once

#include "archives/ArchiveJob.h"

namespace wf {

/// The transfer queue (FileTransferService::shared() at each call) as the archive jobs'
/// queue: each job is an external operation of kind compress or extract, already in the
/// activity history (the job writes its own entry), with the island's pause, cancel and
/// retry. GUI thread.
class ArchiveJobQueueService final : public ArchiveJobQueue
{
public:
    /// Installs the queue for the archive jobs, and the file operations they call as the
    /// archive service's hooks: free names (FileOperations::uniqueDestination()) and the
    /// undo's move to the Trash on UndoSentinel, as one activity group. Once at start
    /// (AppMain), and in tests that run archive jobs.
    static void install();

    QUuid list(const Listing &listing) override;
    std::function<void(qint64 bytes)> progress(const QUuid &id) override;
    std::function<void()> pausePoint(const QUuid &id, const platform::CancelToken &token) override;
    void setCancel(const QUuid &id, std::function<void()> cancel) override;
    void setRetry(const QUuid &id, std::function<void()> retry) override;
    void finish(const QUuid &id, const Outcome &outcome) override;
};

} // namespace wf
