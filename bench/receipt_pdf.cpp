// What a big receipt costs: an offload of 10,000 files rendered to PDF on the user-initiated
// pool while a 1 ms timer on the GUI thread measures the longest stall, and pdftotext reading the
// result as the peer in the same run. Targets: the render at most 3× pdftotext's time, no stall
// over 50 ms.

#include "activity/ActivityReceiptPDF.h"
#include "platform/ThreadPools.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <cstdio>

using namespace wf;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ActivityEntry entry;
    entry.kind = ActivityKind::offload;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.place = QStringLiteral("/media/ann/Backup/Photos");
    ActivityReceipt receipt;
    receipt.source = QStringLiteral("EOS_DIGITAL");
    receipt.files = 10000;
    receipt.verified = 9990;
    receipt.safeToFormat = false;
    receipt.destinations = {QStringLiteral("/media/ann/Backup/Photos"), QStringLiteral("/media/ann/Spare/Photos")};
    receipt.started = receipt.finished = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 10000; ++i) {
        ActivityItem item;
        item.name = QStringLiteral("IMG_%1.CR3").arg(i, 5, 10, QLatin1Char('0'));
        item.to = QStringLiteral("/media/ann/Backup/Photos/2024/05/") + item.name;
        if (i % 1000 == 0)
            item.failed = QStringLiteral("No space");
        entry.items.append(item);
    }
    entry.receipt = receipt;

    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    tick.start(1);
    QElapsedTimer timer;
    timer.start();
    QFuture<QByteArray> rendering = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [&entry, &receipt] {
        return ActivityReceiptPDF::render(entry, receipt, QPageSize(QPageSize::A4));
    });
    while (!rendering.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double renderMs = double(timer.nsecsElapsed()) / 1e6;
    tick.stop();
    const QByteArray pdf = rendering.result();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    file.close();
    timer.restart();
    QProcess peer;
    peer.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, dir.filePath(QStringLiteral("receipt.txt"))});
    peer.waitForFinished(-1);
    const double peerMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("receipt of 10000 files: %lld bytes rendered in %.0f ms; pdftotext read it in %.0f ms; ratio %.2f (target at most 3: %s)\n",
                qint64(pdf.size()), renderMs, peerMs, renderMs / peerMs, renderMs / peerMs <= 3 ? "met" : "MISSED");
    std::printf("longest GUI stall meanwhile: %lld ms (target under 50 ms: %s)\n", longestGap, longestGap < 50 ? "met" : "MISSED");
    return 0;
}
