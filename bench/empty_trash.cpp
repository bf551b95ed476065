// Empties a home Trash of 50,000 files (each with its ".trashinfo", written directly) through
// the Empty Trash command, the question answered yes, and a copy of the same Trash with
// `find files info -mindepth 1 -delete`, in the same run, each after a sync (one run: filling
// takes longer than emptying). The data folder is set before anything asks for the home Trash, and
// the mount table holds one volume without a Trash of its own. Target: at most 1.5 times find.
//
//   bench_empty_trash [folder for the temp trees]   (default: the current folder)

#include "BenchTiming.h"
#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "model/MountTable.h"
#include "operations/TrashFolders.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kItems = 50000;

/// A Trash at `trash` (its "files" and "info" folders) holding kItems files.
bool fill(const QString &trash)
{
    const QByteArray files = QFile::encodeName(trash) + "/files/";
    const QByteArray info = QFile::encodeName(trash) + "/info/";
    if (!QDir().mkpath(trash + QStringLiteral("/files")) || !QDir().mkpath(trash + QStringLiteral("/info")))
        return false;
    for (int i = 0; i < kItems; ++i) {
        const QByteArray name = "item " + QByteArray::number(i) + ".txt";
        const QByteArray record = "[Trash Info]\nPath=/home/someone/item%20" + QByteArray::number(i)
                                  + ".txt\nDeletionDate=2026-12-01T10:00:00\n";
        for (const auto &[path, contents] : {std::pair{files + name, QByteArray("x")},
                                             std::pair{info + name + ".trashinfo", record}}) {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            const bool written = ::write(fd, contents.constData(), std::size_t(contents.size())) == contents.size();
            ::close(fd);
            if (!written)
                return false;
        }
    }
    return true;
}

bool isEmpty(const QString &folder)
{
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir dir(base + QStringLiteral("/empty-trash-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    // Before anything asks for the home Trash, which is fixed on first use.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
    QApplication app(argc, argv);

    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    QDir().mkpath(dir.path() + QStringLiteral("/vol"));
    QFile mountInfo(dir.path() + QStringLiteral("/mountinfo"));
    if (!mountInfo.open(QIODevice::WriteOnly))
        return 1;
    mountInfo.write("40 1 8:17 / " + QFile::encodeName(dir.path()) + "/vol rw - ext4 /dev/sdz1 rw\n");
    mountInfo.close();
    wf::MountTable table(mountInfo.fileName());
    wf::MountTable::setShared(&table);
    const QString trash = wf::platform::deletingLastPathComponent(wf::platform::localPathOrEmpty(wf::homeTrashURL()));
    if (wf::allTrashFolderURLs() != QList<QUrl>{wf::homeTrashURL()} || !trash.startsWith(dir.path())) {
        std::fprintf(stderr, "the Trash is not the benchmark's own: %s\n", qPrintable(trash));
        return 1;
    }
    wf::platform::AlertService::shared().setTestAnswerer([](const wf::platform::Alert &) { return 0; });

    // A window whose pane reloads once the command is done.
    QDir().mkpath(dir.path() + QStringLiteral("/shown"));
    wf::AppState state(wf::platform::fileUrl(dir.path() + QStringLiteral("/shown")));
    wf::BrowserState *pane = state.activeBrowser();

    const QString copy = dir.path() + QStringLiteral("/copy");
    const QString findCommand = QStringLiteral("cd ") + wf::bench::shellQuoted(copy)
                                + QStringLiteral(" && find files info -mindepth 1 -delete");
    std::vector<double> ours;
    std::vector<double> find;
    for (int run = 0; run < 1; ++run) {
        if (!fill(trash) || !fill(copy)) {
            std::fprintf(stderr, "cannot fill the Trash in %s\n", qPrintable(dir.path()));
            return 1;
        }
        ::sync();
        QEventLoop loop;
        const QMetaObject::Connection done = QObject::connect(pane, &wf::BrowserState::isLoadingChanged, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        wf::CommandContext(&state).perform(wf::CommandID::emptyTrash);
        loop.exec();
        ours.push_back(wf::bench::msSince(timer));
        QObject::disconnect(done);
        ::sync();
        find.push_back(wf::bench::timeShell(findCommand));
        if (!isEmpty(trash + QStringLiteral("/files")) || !isEmpty(trash + QStringLiteral("/info"))
            || !isEmpty(copy + QStringLiteral("/files")) || !isEmpty(copy + QStringLiteral("/info"))) {
            std::fprintf(stderr, "a Trash was not emptied\n");
            return 1;
        }
        // Let the pane's reload end before the next run.
        while (pane->isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const double oursMs = wf::bench::median(ours);
    const double findMs = wf::bench::median(find);
    std::printf("Trash of %d files and their .trashinfo\n", kItems);
    std::printf("Empty Trash command  %8.1f ms\n", oursMs);
    std::printf("find -delete         %8.1f ms\n", findMs);
    std::printf("ratio to find: %.2f (target <= 1.50) %s\n", oursMs / findMs, oursMs / findMs <= 1.5 ? "ok" : "SLOW");
    wf::MountTable::setShared(nullptr);
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
