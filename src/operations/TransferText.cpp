#include "operations/TransferText.h"

#include "platform/ByteCountFormatter.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "platform/RelativeDate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <cmath>

namespace wf::TransferText {

namespace {

using platform::formattedByteCount;

QString tr(const char *key)
{
    return QCoreApplication::translate("TransferText", key);
}

QString trCount(const char *key, const char *singular, qint64 count)
{
    return countedText("TransferText", key, singular, count);
}

/// "3 of 5 items", "0 of 1 item": the total picks the noun's form.
QString itemsOf(qint64 some, qint64 total)
{
    return QCoreApplication::translate("TransferText", "%1 of %n items", nullptr, int(total)).arg(some);
}

QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            kept.append(part);
    }
    return kept.join(QStringLiteral(" \u00B7 "));
}

bool isDeletion(FileTransferKind kind)
{
    return kind == FileTransferKind::delete_ || kind == FileTransferKind::emptyTrash;
}

struct Sums {
    qint64 total = 0;
    qint64 done = 0;
};

Sums sums(const FileTransferOperation &operation)
{
    Sums made;
    for (const FileTransferItem &item : operation.items) {
        made.total += item.totalBytes;
        made.done += item.bytesTransferred;
    }
    return made;
}

QString sourceName(const FileTransferItem &item)
{
    return platform::displayText(platform::urlFileName(item.source));
}

QString itemCount(qsizetype count)
{
    //: Transfer island detail; plural-aware item count
    return trCount("%n items", "1 item", count);
}

bool almostDone(const Sums &sums)
{
    return sums.total > 0 && double(sums.done) >= 0.999 * double(sums.total);
}

QString speed(const FileTransferOperation &operation)
{
    return formattedByteCount(operation.latestBytesPerSecond()) + QStringLiteral("/s");
}

QString waiting()
{
    //: Transfer status for a queued transfer
    return tr("Waiting");
}

QString paused()
{
    //: Transfer status
    return tr("Paused");
}

QString almostDoneText()
{
    //: Transfer time-remaining value while completing final placement
    return tr("Almost done");
}

} // namespace

QString countedText(const char *context, const char *key, const char *singular, qint64 count)
{
    return platform::countedText(context, key, singular, count);
}

QString title(const FileTransferOperation &operation)
{
    const qsizetype count = operation.items.size();
    if (count == 1)
        return verb(operation.kind) + QLatin1Char(' ') + sourceName(operation.items.first());
    switch (operation.kind) {
    case FileTransferKind::copy:
        //: Transfer island title; plural-aware
        return trCount("Copying %n items", "Copying 1 item", count);
    case FileTransferKind::move:
        //: Transfer island title; plural-aware
        return trCount("Moving %n items", "Moving 1 item", count);
    case FileTransferKind::delete_:
        //: Transfer island title; plural-aware
        return trCount("Deleting %n items", "Deleting 1 item", count);
    case FileTransferKind::upload:
        //: Transfer island title; plural-aware
        return trCount("Uploading %n items", "Uploading 1 item", count);
    case FileTransferKind::compress:
        //: Transfer island title; plural-aware
        return trCount("Compressing %n items", "Compressing 1 item", count);
    case FileTransferKind::extract:
        //: Transfer island title; plural-aware
        return trCount("Extracting %n items", "Extracting 1 item", count);
    case FileTransferKind::emptyTrash:
        break;
    }
    return verb(operation.kind);
}

QString itemLabel(const FileTransferOperation &operation)
{
    const qsizetype count = operation.items.size();
    if (count == 0)
        return verb(operation.kind);
    const QString first = sourceName(operation.items.first());
    if (count == 1)
        return first;
    return first + QStringLiteral(" + ") + QString::number(count - 1);
}

QString progress(const FileTransferOperation &operation)
{
    const Sums bytes = sums(operation);
    if (!isDeletion(operation.kind) && !operation.items.isEmpty() && bytes.total > 0)
        //: Transfer progress; bytes done of total
        return tr("%1 of %2")
            .arg(formattedByteCount(bytes.done), formattedByteCount(bytes.total));
    //: Transfer progress by item count when the byte total is unknown; plural-aware
    return itemsOf(operation.completedCount(), operation.items.size());
}

QString checking(double fraction)
{
    if (!std::isfinite(fraction))
        return {};
    //: Transfer status while a finished copy is read back and compared with the original; the
    //: number is the percentage done
    return tr("Checking copy \u00B7 %1%")
        .arg(qint64(std::trunc(fraction * 100.0)));
}

QString freed(const FileTransferOperation &operation)
{
    if (!isDeletion(operation.kind) || operation.bytesFreed <= 0)
        return {};
    //: Transfer island detail while deleting; the space reclaimed so far
    return tr("%1 freed")
        .arg(formattedByteCount(operation.bytesFreed));
}

QString remaining(double seconds)
{
    if (!std::isfinite(seconds))
        return {};
    const qint64 s = qint64(std::round(seconds)); // std::round takes halves away from zero
    if (s <= 59)
        //: Remaining time in seconds, abbreviated
        return tr("%1 s").arg(s);
    if (s <= 3599)
        //: Remaining time in minutes, abbreviated
        return tr("%1 min").arg(s / 60);
    const qint64 minutes = (s / 60) % 60;
    if (minutes != 0)
        //: Remaining time in hours and minutes, abbreviated
        return tr("%1 h %2 min").arg(s / 3600).arg(minutes);
    //: Remaining time in hours, abbreviated
    return tr("%1 h").arg(s / 3600);
}

std::optional<QString> quietServer(const FileTransferOperation &operation, const QDateTime &now)
{
    constexpr qint64 kQuietSeconds = 5;
    if (operation.status != FileTransferStatus::running)
        return std::nullopt;
    const std::optional<QDateTime> since = operation.lastWrittenAt ? operation.lastWrittenAt : operation.startedAt;
    if (!since || since->secsTo(now) < kQuietSeconds)
        return std::nullopt;
    for (const FileTransferItem &item : operation.items) {
        if (item.status != FileTransferItemStatus::copying)
            continue;
        const QUrl &server = !item.source.isLocalFile() ? item.source : item.destination;
        if (!server.isLocalFile() && !server.host().isEmpty())
            return server.host();
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {
/// "Waiting for 127.0.0.1…", the server's name isolated from the text around it.
QString waitingFor(const QString &host)
{
    //: Transfer status while a server sends or takes nothing; the server's name
    return tr("Waiting for %1\u2026").arg(QChar(0x2068) + platform::displayText(host) + QChar(0x2069));
}

/// "Try 2 of 4" while an item is tried again; empty on its first try.
QString tryText(const FileTransferOperation &operation)
{
    if (operation.status != FileTransferStatus::running || operation.attempt <= 0 || operation.attempts <= 1)
        return {};
    //: Transfer status while an item is tried again; this try and how many it may have
    return tr("Try %1 of %2").arg(operation.attempt + 1).arg(operation.attempts);
}
} // namespace

QString status(const FileTransferOperation &operation, int running, const QDateTime &now)
{
    QStringList parts;
    if (running >= 2)
        parts.append(itemCount(operation.items.size()));
    const Sums bytes = sums(operation);
    if (operation.status == FileTransferStatus::queued) {
        parts.append(waiting());
    } else if (operation.status == FileTransferStatus::paused) {
        parts << paused() << progress(operation);
    } else if (const auto fraction = operation.verificationFraction()) {
        parts.append(checking(*fraction));
    } else if (operation.status == FileTransferStatus::running && almostDone(bytes)) {
        parts.append(almostDoneText());
    } else if (const std::optional<QString> server = quietServer(operation, now)) {
        parts.append(waitingFor(*server));
    } else if (isDeletion(operation.kind)) {
        parts << progress(operation) << freed(operation);
    } else if (const auto seconds = operation.estimatedSecondsRemaining()) {
        parts << remaining(*seconds) << speed(operation);
    } else {
        //: Transfer status before the first bytes move
        parts.append(tr("Starting\u2026"));
    }
    parts.append(tryText(operation));
    return joined(parts);
}

QString detail(const FileTransferOperation &operation, const QDateTime &now)
{
    const Sums bytes = sums(operation);
    QStringList parts;
    switch (operation.status) {
    case FileTransferStatus::queued:
        parts.append(waiting());
        if (!operation.items.isEmpty() && bytes.total >= 1)
            parts.append(formattedByteCount(bytes.total));
        break;
    case FileTransferStatus::running:
        if (const auto fraction = operation.verificationFraction()) {
            parts.append(checking(*fraction));
        } else if (almostDone(bytes)) {
            parts.append(almostDoneText());
        } else if (const std::optional<QString> server = quietServer(operation, now)) {
            parts << progress(operation) << waitingFor(*server);
        } else {
            parts << progress(operation) << freed(operation);
            const auto seconds = operation.estimatedSecondsRemaining();
            if (!isDeletion(operation.kind) && seconds)
                parts << speed(operation) << remaining(*seconds);
        }
        parts.append(tryText(operation));
        break;
    case FileTransferStatus::paused:
        parts << paused() << progress(operation);
        break;
    case FileTransferStatus::completed:
        if (!isDeletion(operation.kind))
            parts.append(formattedByteCount(bytes.total));
        else if (operation.bytesFreed < 1)
            parts.append(itemCount(operation.items.size()));
        else
            //: Transfer island detail after a delete; the space reclaimed
            parts.append(tr("%1 freed")
                             .arg(formattedByteCount(operation.bytesFreed)));
        if (operation.finishedAt)
            parts.append(platform::relativeDateText(*operation.finishedAt, now));
        break;
    case FileTransferStatus::failed: {
        //: Transfer status
        parts.append(tr("Failed"));
        if (operation.items.size() == 1 && operation.items.first().status == FileTransferItemStatus::failed) {
            parts.append(operation.items.first().error.value_or(QString()));
        } else {
            qsizetype failedCount = 0;
            for (const FileTransferItem &item : operation.items)
                failedCount += item.status == FileTransferItemStatus::failed ? 1 : 0;
            //: Transfer island detail for a partly failed transfer
            parts.append(itemsOf(failedCount, operation.items.size()));
        }
        break;
    }
    case FileTransferStatus::cancelled:
        //: Transfer island title after a cancelled transfer
        parts << tr("Cancelled") << progress(operation);
        break;
    }
    return joined(parts);
}

} // namespace wf::TransferText
