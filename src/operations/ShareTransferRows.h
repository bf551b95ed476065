#pragma once

#include "share/ShareTransfers.h"

namespace wf {

class FileTransferService;

/// A link's upload as one external upload operation of the transfer queue. GUI thread.
class ShareTransferRows : public ShareTransfers
{
public:
    explicit ShareTransferRows(FileTransferService &service) : m_service(service) { }

    void beginPreparing(std::function<void()> cancel) override;
    void endPreparing() override;
    QUuid startUpload(const QUrl &label, const QUrl &source, const QUrl &destination, qint64 totalBytes,
                      std::function<void()> cancel) override;
    void addBytes(const QUuid &row, qint64 bytes) override;
    void end(const QUuid &row, Ending ending, const std::optional<QString> &error = std::nullopt) override;
    void removeCancel(const QUuid &row) override;
    void dismiss(const QUuid &row) override;

private:
    FileTransferService &m_service;
};

} // namespace wf
