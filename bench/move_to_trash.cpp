// Trashes 10,000 small files of one folder through FileOperations::moveToTrash, and a copy of
// them with one `gio trash` call naming them all, in the same run, into two home Trashes of the
// benchmark's own (gio gets its own XDG_DATA_HOME); three rounds, the medians compared.
// Target: no slower than gio trash.
//
//   bench_move_to_trash [folder for the temp trees]   (default: the current folder)

#include "BenchTiming.h"
#include "activity/ActivityLog.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/TrashFolders.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kItems = 10000;

// Writes kItems one-byte files and returns their paths, or an empty list as soon as one cannot be
// made, so callers compare the size with kItems. O_EXCL makes an existing name a failure: the
// folder has to be new for each call.
QStringList fill(const QString &folder)
{
    QStringList paths;
    if (!QDir().mkpath(folder))
        return paths;
    for (int i = 0; i < kItems; ++i) {
        const QString path = folder + QStringLiteral("/item %1.txt").arg(i);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return {};
        // The outcome is kept until after the close, so a failed write does not leak the
        // descriptor.
        const bool written = ::write(fd, "x", 1) == 1;
        ::close(fd);
        if (!written)
            return {};
        paths.append(path);
    }
    return paths;
}

// Hidden and system entries count too, so a dot file or a broken link is not missed. A folder that
// does not exist counts as 0.
int count(const QString &folder)
{
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
}

// Takes the list by value, so the coroutine owns it across the suspension. Filling `result` is the
// signal that the work has ended, and even a count of 0 fills it; the optional has to outlive the
// coroutine.
QCoro::Task<> trashing(QList<QUrl> urls, std::optional<int> *result)
{
    QCoro::Task<int> moving = wf::FileOperations::moveToTrash(urls, nullptr, QStringLiteral("Move to Trash"));
    *result = co_await std::move(moving);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QApplication, which picks its platform plugin while being constructed. A
    // platform chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir dir(base + QStringLiteral("/move-to-trash-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    // Before anything asks for the home Trash, which is fixed on first use.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
    qputenv("GIO_USE_VFS", "local");
    QApplication app(argc, argv);
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    wf::platform::AlertService::shared().setTestAnswerer([](const wf::platform::Alert &) { return 0; });
    const QString trash = wf::homeTrash().root();
    // Each round deletes this folder recursively, so a root outside the temp folder would cost the
    // user their real Trash. Stop before anything is touched.
    if (!trash.startsWith(dir.path())) {
        std::fprintf(stderr, "the Trash is not the benchmark's own: %s\n", qPrintable(trash));
        return 1;
    }

    // Three rounds, the order alternating, each into fresh Trashes: the medians are compared.
    std::vector<double> oursMs;
    std::vector<double> gioMs;
    for (int round = 0; round < 3; ++round) {
        const QString folder = dir.path() + QStringLiteral("/round%1").arg(round);
        const QStringList ours = fill(folder + QStringLiteral("/ours"));
        const QStringList theirs = fill(folder + QStringLiteral("/theirs"));
        if (ours.size() != kItems || theirs.size() != kItems) {
            std::fprintf(stderr, "cannot fill %s\n", qPrintable(folder));
            return 1;
        }
        // The checks below expect exactly kItems entries. Without this, round 1 would find the
        // 10,000 of round 0 as well and count 20,000. gio needs no such step, as its data folder
        // lies inside the round's own folder.
        QDir(trash).removeRecursively();
        QList<QUrl> urls;
        for (const QString &path : ours)
            urls.append(wf::platform::fileUrl(path));
        // The sync writes out what filling the folders left dirty, so that it does not weigh on
        // the timed part. The timer starts before the coroutine is called because a QCoro task
        // begins running at the call.
        const auto runOurs = [&] {
            ::sync();
            std::optional<int> trashed;
            QElapsedTimer timer;
            timer.start();
            QCoro::Task<> running = trashing(urls, &trashed);
            while (!trashed)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            oursMs.push_back(wf::bench::msSince(timer));
            // The returned number alone is not believed: each trashed item needs its entry in
            // `files` and its record in `info`.
            return *trashed == kItems && count(trash + QStringLiteral("/files")) == kItems
                && count(trash + QStringLiteral("/info")) == kItems;
        };
        const auto runGio = [&] {
            ::sync();
            QProcess gio;
            // Carries the variables set with qputenv above; only the data folder is then replaced,
            // which gives gio a Trash apart from ours.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/gio-data"));
            gio.setProcessEnvironment(environment);
            gio.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            gio.start(QStringLiteral("gio"), QStringList{QStringLiteral("trash")} + theirs);
            // -1 lifts the default limit of 30 seconds. The measured time includes starting and
            // ending the process.
            gio.waitForFinished(-1);
            gioMs.push_back(wf::bench::msSince(timer));
            // The count also catches a gio that could not be started, since its Trash folder is
            // then missing and counts 0.
            return gio.exitCode() == 0 && count(folder + QStringLiteral("/gio-data/Trash/files")) == kItems;
        };
        // Rounds 0 and 2 run ours first, round 1 gio first. If the first of the pair fails, &&
        // skips the second.
        const bool done = round % 2 == 0 ? runOurs() && runGio() : runGio() && runOurs();
        if (!done) {
            std::fprintf(stderr, "not everything was trashed in round %d\n", round);
            return 1;
        }
        wf::FileTransferService::shared().dismissIsland();
    }
    std::printf("Trash of %d small files of one folder\n", kItems);
    const double ours = wf::bench::median(oursMs);
    const double gio = wf::bench::median(gioMs);
    std::printf("moveToTrash   %8.1f ms (median of 3)\n", ours);
    std::printf("gio trash     %8.1f ms (median of 3)\n", gio);
    std::printf("ratio to gio trash: %.2f (target <= 1.00) %s\n", ours / gio, ours <= gio ? "ok" : "SLOW");
    // The store is a local of main, so the shared pointer is cleared before it is destroyed.
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
