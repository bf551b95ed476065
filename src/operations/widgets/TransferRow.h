#pragma once

#include "operations/FileTransferRecords.h"

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

class FileTransferService;
class ProgressTrack;

/// The row the expanded island shows while dropped items are still being read: a small
/// spinner, "Preparing…" and a line of detail. GUI thread.
class PreparingRow : public QWidget
{
    Q_OBJECT
public:
    explicit PreparingRow(QWidget *parent = nullptr);
};

/// One operation of the transfer queue as the expanded island lists it: its icon, what goes
/// where, the detail line, a progress track while it runs, and the controls its status offers
/// (object names "cancel", "pause", "resume", "retry", "done"). Each control calls `service`
/// with the operation's id. Shows the operation as it was when made. GUI thread.
class TransferRow : public QWidget
{
    Q_OBJECT
public:
    TransferRow(const FileTransferOperation &operation, FileTransferService &service, QWidget *parent = nullptr);

    /// Whose icon the row shows: the destination folder without items; the first item's
    /// destination once a move completed it; else the first item's source.
    static QUrl iconUrl(const FileTransferOperation &operation);

    const FileTransferOperation &operation() const { return m_operation; }
    ProgressTrack *progressTrack() const { return m_track; }

private:
    void showIcon(const QUrl &url, bool isDirectory);

    FileTransferOperation m_operation;
    QLabel *m_icon;
    ProgressTrack *m_track = nullptr;
};

} // namespace wf
