#pragma once

#include "activity/ActivityEntry.h"

#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtGui/QPageSize>

#include <QCoro/QCoroTask>

namespace wf {

/// A receipt of an offload or an import as a PDF document: the summary, the source and when it
/// finished, the counts and the verdict, the details, the copies, one table row per item (name,
/// result, folder) and "Made by Wrenfold"; 48 pt margins on the person's paper, every line cut in
/// the middle to its column.
namespace ActivityReceiptPDF {

/// The document's bytes; empty when it could not be made. Any thread.
QByteArray render(const ActivityEntry &entry, const ActivityReceipt &receipt, const QPageSize &pageSize);
/// The person's paper: PAPERSIZE, else the first word of /etc/papersize, else the locale's
/// LC_PAPER, else A4. Any thread.
QPageSize personsPaperSize();
/// Asks where to save the entry's receipt (PDF only, the name offered) and writes it there: off
/// the GUI thread, the chosen file replaced only once the whole document is
/// written. Nothing for an entry without a receipt or a cancelled question; a beep when the
/// document cannot be made or written. GUI thread.
QCoro::Task<> exportReceipt(ActivityEntry entry, QPointer<QObject> window = {});
/// Makes render() answer nothing (tests).
void setRenderFailsForTesting(bool fails);

} // namespace ActivityReceiptPDF
} // namespace wf
