#pragma once

// Shared by the benchmarks of the file-name index: the bytes an index holds in memory, and a
// generated tree of a million entries made once in the build tree.

#include "GeneratedNames.h"

#include "platform/Paths.h"
#include "search/FileIndex.h"

#include <QCoro/QCoroTask>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::bench {

template<typename List>
qint64 capacityBytes(const List &list)
{
    return qint64(list.capacity()) * qint64(sizeof(typename List::value_type));
}

template<typename Hash>
qint64 hashBytes(const Hash &hash)
{
    // Buckets of one offset byte each, and a node of key and value for each slot.
    return qint64(hash.capacity()) * (1 + qint64(sizeof(typename Hash::key_type) + sizeof(typename Hash::mapped_type)));
}

/// What an index holds in memory: the capacities of every column, the sibling chains and the
/// child map.
inline qint64 indexBytes(const FileIndex &index)
{
    return capacityBytes(index.parents) + index.flags.capacity() + capacityBytes(index.sizes) + capacityBytes(index.modified)
        + capacityBytes(index.foldedStart) + index.folded.capacity() + index.capitals.capacity()
        + capacityBytes(index.exoticRows) + capacityBytes(index.exoticStart) + index.exoticNames.capacity()
        + capacityBytes(index.nextSibling) + capacityBytes(index.roots) + hashBytes(index.firstChild)
        + hashBytes(index.hugeSizes);
}

/// "<build>/bench/index_tree": 50,000 folders five levels deep holding 950,000 empty files,
/// named from generatedNames(). Made on the first run (a minute or two), then kept.
inline QString generatedTree()
{
    const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/index_tree");
    const QString done = root + QStringLiteral(".complete");
    if (QFile::exists(done))
        return root;
    std::printf("making the generated tree in %s …\n", qPrintable(root));
    std::fflush(stdout);
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    const QStringList names = generatedNames(1'000'000);
    constexpr int levels[] = {10, 100, 1000, 10'000, 38'890}; // 50,000 folders
    QList<QByteArray> folders;
    int made = 0;
    qsizetype parentStart = -1;
    qsizetype parentCount = 1;
    for (const int count : levels) {
        const qsizetype start = folders.size();
        for (int i = 0; i < count; ++i) {
            const QByteArray parent = parentStart < 0 ? platform::nativePath(root).value()
                                                      : folders[parentStart + i % parentCount];
            QByteArray path = parent + '/' + names[made++].toUtf8();
            if (::mkdir(path.constData(), 0755) != 0)
                path += "-" + QByteArray::number(made); // a name the folder holds already
            ::mkdir(path.constData(), 0755);
            folders.append(path);
        }
        parentStart = start;
        parentCount = count;
    }
    for (int i = made; i < names.size(); ++i) {
        const QByteArray path = folders[i % folders.size()] + '/' + names[i].toUtf8();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    QFile marker(done);
    marker.open(QIODevice::WriteOnly);
    return root;
}

/// Runs `task` with the event loop turning until it ends.
inline void runTask(QCoro::Task<> task)
{
    bool done = false;
    auto driving = [&done](QCoro::Task<> running) -> QCoro::Task<> {
        co_await std::move(running);
        done = true;
    }(std::move(task));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace wf::bench
