#pragma once

#include "operations/FileTransferRecords.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace wf::TransferText {

// The words the transfer island and its rows show for one operation. Pure: each function reads
// the operation it is given and the shared byte formatter, nothing else. GUI thread (translated
// texts). Parts of one line are joined with " · "; a missing part is left out.

/// A plural-aware text of translation `context` whose English singular is given, so that
/// without a translation English still says "1 item".
QString countedText(const char *context, const char *key, const char *singular, qint64 count);

/// "Copying report.pdf" for one item, else "Copying 3 items" (or the verb alone when emptying
/// the Trash).
QString title(const FileTransferOperation &operation);
/// Not localized: the verb without items, the first name, or "a.txt + 3".
QString itemLabel(const FileTransferOperation &operation);
/// Bytes done of all ("1 MB of 4 MB"), or completed items of all when the kind deletes, there
/// are no items or no byte total.
QString progress(const FileTransferOperation &operation);
/// "Checking copy · 42%", the percentage truncated; empty for a non-finite fraction.
QString checking(double fraction);
/// "12 MB freed" for a deletion that freed space; empty otherwise.
QString freed(const FileTransferOperation &operation);
/// "59 s", "1 min", "1 h 5 min", "2 h"; the seconds rounded half away from zero first.
/// Empty for a non-finite value.
QString remaining(double seconds);
/// The island's status line; `running` counts the operations the island shows as active.
/// The server a running transfer waits on: the host of the item in progress, when nothing
/// was written for a few seconds since the start or the last bytes; none otherwise.
std::optional<QString> quietServer(const FileTransferOperation &operation, const QDateTime &now);
QString status(const FileTransferOperation &operation, int running, const QDateTime &now = QDateTime::currentDateTime());
/// A transfer row's detail line; a finished operation's date is told relative to `now`.
QString detail(const FileTransferOperation &operation, const QDateTime &now = QDateTime::currentDateTime());

} // namespace wf::TransferText
