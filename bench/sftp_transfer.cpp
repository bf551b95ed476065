// One big file each way on a loopback sshd: through SFTPProvider, through `sftp -b` (get and
// put) and through `scp`, as the same user with the same Ed25519 key, in the same run. Each
// round ends with `sync`; median of 3. Targets: the provider takes at most 1.2 x sftp's time each
// way, and its peak memory grows by no more than 64 MiB over the run. Prints the ratios against
// both peers.
//
//   bench_sftp_transfer [MiB]     (1024 unless given)

#include "BenchHome.h"
#include "BenchSshd.h"
#include "BenchTiming.h"

#include "remote/SFTPProvider.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <QCoro/QCoroFuture>

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

using wf::bench::median;
using wf::bench::msSince;
using wf::bench::shellQuoted;

// The peak resident size so far, in KiB.
qint64 peakKiB()
{
    // VmHWM is the kernel's high-water mark for this process and does not fall when memory is
    // freed. Cutting the six characters of the label, trimming and splitting at the space leaves
    // the number before "kB". Without the file or the line the result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Writes the file in blocks of 1 MiB. False means that it could not be opened or that a write came
// up short.
bool makeSource(const QString &path, qint64 mebibytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, and random data leaves compression nothing to
    // gain.
    QRandomGenerator generator(42);
    for (qint64 i = 0; i < mebibytes; ++i) {
        // fillRange counts 32-bit numbers, not bytes: 1,048,576 / 4 = 262,144 of them overwrite
        // the whole uninitialized block.
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// Keeps this thread's events running until the future is finished. Calling result() at once would
// block the thread, and with it any continuation that needs its event loop.
template <typename T>
T waited(QFuture<T> future)
{
    QEventLoop loop;
    while (!future.isFinished())
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    return future.result();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir homeDir;
    const std::optional<QString> home = wf::bench::useTemporaryHome(homeDir);
    if (!home)
        return 1;
    QCoreApplication app(argc, argv);
    qunsetenv("SSH_AUTH_SOCK");
    const qint64 mebibytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;

    wf::bench::BenchSshd sshd;
    if (!sshd.start(*home))
        return 1;
    const QString source = *home + QStringLiteral("/source");
    // The server runs on this machine, so the remote path is also a local one: the file can be put
    // in place and removed with QFile.
    const QString remoteFile = *home + QStringLiteral("/served");
    const QString local = *home + QStringLiteral("/local");
    if (!makeSource(source, mebibytes) || !QFile::copy(source, remoteFile)) {
        std::fprintf(stderr, "cannot write %lld MiB under %s\n", qlonglong(mebibytes), qPrintable(*home));
        return 1;
    }
    ::sync();

    const wf::RemoteConnection connection = sshd.connection();
    wf::SFTPProvider provider(connection);
    std::optional<bool> signedIn;
    // The coroutine takes its references as parameters, not captures: the closure is gone at the
    // end of this statement while the coroutine may still be suspended, but both locals live on in
    // main.
    [](wf::SFTPProvider &provider, std::optional<bool> &signedIn) -> QCoro::Task<> {
        signedIn = (co_await provider.connect(QString())).has_value();
    }(provider, signedIn);
    QEventLoop loop;
    // Empty means that connect has not answered yet; a false value is an answer, the failed
    // sign-in handled below.
    while (!signedIn)
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!*signedIn) {
        std::fprintf(stderr, "the provider did not sign in\n");
        return 1;
    }
    // Taken after the source was made and the session opened, so the growth is what the transfers
    // add. The sftp and scp programs are processes of their own and do not count.
    const qint64 startPeak = peakKiB();

    // Both sftp and scp take the port as -P, so they can share this string. Its closing space
    // separates it from what follows.
    const QString options = QStringLiteral("-P %1 -i %2 -o IdentitiesOnly=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null "
                                           "-o BatchMode=yes -F /dev/null ")
                                .arg(sshd.port())
                                .arg(shellQuoted(sshd.clientKey()));
    const QString account = connection.user.value_or(QString()) + QStringLiteral("@127.0.0.1");
    // The command reaches sftp on standard input through "-b -". The sync is inside the timed
    // shell line, to match the one inside the provider's timing.
    const auto sftpBatch = [&](const QString &command) {
        return QStringLiteral("echo %1 | sftp -q -b - %2%3 && sync").arg(shellQuoted(command), options, account);
    };
    const auto scpOf = [&](const QString &from, const QString &to) {
        return QStringLiteral("scp -q %1%2 %3 && sync").arg(options, from, to);
    };

    bool allMet = true;
    // Downloads must come first: they need the remote copy made above, which the upload rounds
    // delete before each transfer.
    for (const bool downloading : {true, false}) {
        std::vector<double> ours;
        std::vector<double> sftp;
        std::vector<double> scp;
        for (int round = 0; round < 3; ++round) {
            // Each transfer creates its target anew instead of overwriting the last one. The sync
            // before the timer writes out earlier leftovers, so that they are not charged to the
            // next contender.
            QFile::remove(downloading ? local : remoteFile);
            ::sync();
            QElapsedTimer timer;
            timer.start();
            const std::expected<void, wf::RemoteError> done =
                downloading ? waited(provider.download(remoteFile, QUrl::fromLocalFile(local), 0, {}))
                            : waited(provider.upload(QUrl::fromLocalFile(source), remoteFile, 0, {}));
            ::sync();
            // Read after the sync, so the time includes getting the data to disk and not just into
            // the page cache.
            ours.push_back(msSince(timer));
            if (!done) {
                std::fprintf(stderr, "the provider failed: %s\n", qPrintable(done.error().debugDescription()));
                return 1;
            }
            QFile::remove(downloading ? local : remoteFile);
            ::sync();
            sftp.push_back(wf::bench::timeShell(downloading ? sftpBatch(QStringLiteral("get %1 %2").arg(remoteFile, local))
                                                            : sftpBatch(QStringLiteral("put %1 %2").arg(source, remoteFile))));
            QFile::remove(downloading ? local : remoteFile);
            ::sync();
            scp.push_back(wf::bench::timeShell(downloading ? scpOf(account + u':' + remoteFile, local)
                                                           : scpOf(source, account + u':' + remoteFile)));
        }
        const double mine = median(ours);
        const double bySftp = median(sftp);
        const double byScp = median(scp);
        const char *way = downloading ? "download" : "upload";
        // The rate is MiB times 1000 over milliseconds: 1024 MiB in 2000 ms is 512 MiB/s.
        std::printf("%s of %lld MiB: provider %.0f ms (%.0f MiB/s), sftp %.0f ms, scp %.0f ms; ratio to sftp %.2f, to scp %.2f "
                    "(target: at most 1.2 x sftp)\n",
                    way, qlonglong(mebibytes), mine, double(mebibytes) * 1000.0 / mine, bySftp, byScp, mine / bySftp, mine / byScp);
        wf::bench::verdict(way, mine <= 1.2 * bySftp);
        // Only sftp sets the target; the ratio to scp is printed for comparison.
        allMet = allMet && mine <= 1.2 * bySftp;
    }
    const qint64 grown = peakKiB() - startPeak;
    std::printf("peak memory grew by %.1f MiB (target: at most 64)\n", double(grown) / 1024.0);
    // The figures are in KiB, so the limit is 64 x 1024 = 65,536.
    wf::bench::verdict("memory", grown <= 64 * 1024);
    allMet = allMet && grown <= 64 * 1024;
    // The close is waited for with events running, before the provider on the stack is destroyed.
    QFuture<void> closed = provider.close();
    while (!closed.isFinished())
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    return allMet ? 0 : 2;
}
