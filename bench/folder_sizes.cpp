// Fifty folders of 4,000 entries each, all asked for at once through the folder size cache: the
// time from the first request to the fiftieth notice, against `du -sxB1` of the fifty folders one
// after another, both warm, in the same run. Goal: at most 0.5 x du's time, since four run at once.

#include "BenchTiming.h"
#include "diskspace/FolderSizeCache.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>

using namespace wf;
using namespace wf::bench;

namespace {

constexpr int kFolders = 50;
constexpr int kEntries = 4000;

// Asks for every folder's size and waits for the fifty notices; the time in ms.
double measureAll(const QList<QUrl> &folders)
{
    FolderSizeCache &cache = FolderSizeCache::shared();
    cache.resetForTesting();
    int resolved = 0;
    QObject observer;
    platform::NotificationCenter::shared().addObserver(QStringLiteral("wrenfoldPackageSizeResolved"), &observer,
                                                       [&](const platform::Notification &) { ++resolved; });
    QElapsedTimer timer;
    timer.start();
    for (const QUrl &folder : folders)
        cache.cachedSize(folder, std::nullopt);
    while (resolved < folders.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    QTemporaryDir scratch;
    QList<QUrl> folders;
    QStringList quoted;
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = scratch.path() + QStringLiteral("/folder%1").arg(f);
        for (int sub = 0; sub < 20; ++sub)
            QDir().mkpath(folder + QStringLiteral("/sub%1").arg(sub));
        for (int i = 0; i < kEntries - 20; ++i) {
            QFile file(folder + QStringLiteral("/sub%1/f%2").arg(i % 20).arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(i % 7 * 300, 'x'));
        }
        folders << platform::fileUrl(folder);
        quoted << shellQuoted(folder);
    }
    measureAll(folders); // warm
    const double ours = measureAll(folders);
    const QString du = QStringLiteral("for f in %1; do du -sxB1 \"$f\"; done").arg(quoted.join(u' '));
    timeShell(du);
    const double peer = timeShell(du);
    std::printf("%d folders of %d entries: cache %.0f ms, du one after another %.0f ms (%.2fx)\n", kFolders, kEntries, ours, peer,
                ours / peer);
    verdict("at most 0.5 x du's time", ours <= 0.5 * peer);
    platform::DefaultsStore::setShared(nullptr);
    return 0;
}
