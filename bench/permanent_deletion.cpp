// Deletes a tree of 100,000 small files (100 folders of 1,000) for good with deletePermanently(),
// its 100 folders as the items (one operation in the transfer island, reporting every 16
// items), and a copy of the same tree with `rm -rf`, in the same run, each after a sync (one
// run: filling takes longer than deleting). Target: at most 1.5 times rm -rf.
//
//   bench_permanent_deletion [folder for the temp trees]   (default: the current folder)

#include "BenchTiming.h"
#include "operations/FileTransferService.h"
#include "operations/TrashEmptying.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <QCoro/QCoroTask>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

/// The tree at `root`: kFolders folders of kFilesPerFolder files of a few bytes.
bool fill(const QString &root)
{
    for (int folder = 0; folder < kFolders; ++folder) {
        const QByteArray dir = QFile::encodeName(root) + "/folder " + QByteArray::number(folder);
        if (!QDir().mkpath(QFile::decodeName(dir)))
            return false;
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const QByteArray path = dir + "/file " + QByteArray::number(i) + ".txt";
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            const bool written = ::write(fd, "small\n", 6) == 6;
            ::close(fd);
            if (!written)
                return false;
        }
    }
    return true;
}

QCoro::Task<> deleteAll(QList<QUrl> urls, QList<wf::DeletionFailure> *failures, bool *done)
{
    QCoro::Task<QList<wf::DeletionFailure>> deleting = wf::deletePermanently(urls, false);
    *failures = co_await std::move(deleting);
    *done = true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir dir(base + QStringLiteral("/permanent-deletion-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);

    const QString ours = dir.path() + QStringLiteral("/ours");
    const QString copy = dir.path() + QStringLiteral("/copy");
    if (!fill(ours) || !fill(copy)) {
        std::fprintf(stderr, "cannot fill the trees in %s\n", qPrintable(dir.path()));
        return 1;
    }
    QList<QUrl> urls;
    for (int folder = 0; folder < kFolders; ++folder)
        urls.append(wf::platform::fileUrl(ours + QStringLiteral("/folder %1").arg(folder)));

    ::sync();
    QList<wf::DeletionFailure> failures;
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    QCoro::Task<> deleting = deleteAll(urls, &failures, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double oursMs = wf::bench::msSince(timer);
    ::sync();
    const double rmMs = wf::bench::timeShell(QStringLiteral("rm -rf ") + wf::bench::shellQuoted(copy));

    const bool emptied = QDir(ours).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!failures.isEmpty() || !emptied || QFile::exists(copy)) {
        std::fprintf(stderr, "a tree was not deleted (%lld failures)\n", static_cast<long long>(failures.size()));
        return 1;
    }
    const wf::FileTransferOperation *operation =
        wf::FileTransferService::shared().operations().isEmpty() ? nullptr : &wf::FileTransferService::shared().operations().first();
    std::printf("a tree of %d small files in %d folders\n", kFolders * kFilesPerFolder, kFolders);
    std::printf("deletePermanently   %8.1f ms (%s, %lld bytes freed)\n", oursMs,
                operation && operation->isExternal ? "one island operation" : "no island operation",
                static_cast<long long>(operation ? operation->bytesFreed : 0));
    std::printf("rm -rf              %8.1f ms\n", rmMs);
    std::printf("ratio to rm -rf: %.2f (target <= 1.50) %s\n", oursMs / rmMs, oursMs / rmMs <= 1.5 ? "ok" : "SLOW");
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
