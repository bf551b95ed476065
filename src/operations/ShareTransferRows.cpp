#include "operations/ShareTransferRows.h"

#include "operations/FileTransferService.h"

namespace wf {

void ShareTransferRows::beginPreparing(std::function<void()> cancel)
{
    m_service.beginPreparing(true, std::move(cancel));
}

void ShareTransferRows::endPreparing()
{
    m_service.endPreparing(true);
}

QUuid ShareTransferRows::startUpload(const QUrl &label, const QUrl &source, const QUrl &destination, qint64 totalBytes,
                                     std::function<void()> cancel)
{
    FileTransferItem item;
    item.id = QUuid::createUuid();
    item.source = source;
    item.destination = destination;
    item.totalBytes = totalBytes;
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = FileTransferKind::upload;
    operation.sourceLabelURL = label;
    operation.destinationFolder = destination;
    operation.items = {item};
    operation.isExternal = true;
    // A link's making leaves no activity entry of its own; the links keep their own history.
    operation.inActivity = true;
    const QUuid id = m_service.startExternal(std::move(operation));
    m_service.setExternalCancel(std::move(cancel), id);
    m_service.updateItem(id, 0, FileTransferItemStatus::copying);
    return id;
}

void ShareTransferRows::addBytes(const QUuid &row, qint64 bytes)
{
    m_service.addPendingBytes(bytes, row);
}

void ShareTransferRows::end(const QUuid &row, Ending ending, const std::optional<QString> &error)
{
    FileTransferItemStatus status = FileTransferItemStatus::completed;
    if (ending == Ending::failed)
        status = FileTransferItemStatus::failed;
    else if (ending == Ending::cancelled)
        status = FileTransferItemStatus::cancelled;
    m_service.updateItem(row, 0, status, std::nullopt, error);
    m_service.setReceipt(std::nullopt, row);
}

void ShareTransferRows::removeCancel(const QUuid &row)
{
    m_service.removeExternalCancel(row);
}

void ShareTransferRows::dismiss(const QUuid &row)
{
    m_service.dismiss(row);
}

} // namespace wf
