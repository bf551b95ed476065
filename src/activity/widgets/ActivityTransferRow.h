#pragma once

#include "operations/FileTransferRecords.h"

#include <QtWidgets/QWidget>

class QPushButton;

namespace wf {

class FileTransferService;

/// A running transfer at the top of the Activity list: its start time, symbol and title
/// ("Copying “a.mov” to Backup"), its progress ("37% · 2 min", "Paused · 46%"), Pause or Resume
/// and Stop (through the service), and a 3 px bar under the title, grey while paused. It follows
/// every change the service publishes. "activity.transfer", labelled "verb · progress". GUI thread.
class ActivityTransferRow : public QWidget
{
    Q_OBJECT
public:
    ActivityTransferRow(const FileTransferOperation &operation, int height, FileTransferService &service, QWidget *parent = nullptr);

    const FileTransferOperation &operation() const { return m_operation; }

    /// The verb and what ("“a.mov”", "3 files"); "to" and the folder's display name for kinds that
    /// have a destination.
    static QString title(const FileTransferOperation &operation);
    /// "Paused · 46%", "37% · 2 min" (the queue's own estimate and text), or "37%".
    static QString progressText(const FileTransferOperation &operation);
    /// Done over total bytes, at most 1; without byte counts 1 once completed, else 0.
    static double fraction(const FileTransferOperation &operation);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();

    FileTransferOperation m_operation;
    FileTransferService &m_service;
    int m_height;
    bool m_hovered = false;
    QPushButton *m_pause;
    QPushButton *m_stop;
};

} // namespace wf
