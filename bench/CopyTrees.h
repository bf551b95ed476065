#pragma once

// The trees the copy benchmarks copy: one big file of random bytes, and many small files in
// folders of a thousand.

#include "operations/ChunkedCopier.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::bench {

inline bool writeBigFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(ChunkedCopier::kChunkSize, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (qint64 written = 0; written < size; written += chunk.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

inline bool writeSmallFiles(const QString &root, int count)
{
    static const char filler[4096] = {1};
    for (int i = 0; i < count; ++i) {
        const QByteArray folder = QFile::encodeName(root) + "/d" + QByteArray::number(i / 1000);
        ::mkdir(folder.constData(), 0755);
        const QByteArray name = folder + "/f" + QByteArray::number(i);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool ok = ::write(fd, filler, sizeof filler) == ssize_t(sizeof filler);
        ::close(fd);
        if (!ok)
            return false;
    }
    return true;
}

/// `count` empty files directly in `folder`, the i-th named `name(i)`, none of them there before.
inline bool writeEmptyFiles(const QString &folder, int count, const std::function<QString(int)> &name)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        const QByteArray path = QFile::encodeName(folder + u'/' + name(i));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

/// `count` files of a few bytes directly in `folder` ("note-0.txt", "note-1.txt", …),
/// created only where nothing is.
inline bool writeFlatFiles(const QString &folder, int count)
{
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray base = QFile::encodeName(folder) + "/note-";
    for (int i = 0; i < count; ++i) {
        const QByteArray name = base + QByteArray::number(i) + ".txt";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool ok = ::write(fd, "note\n", 5) == 5;
        ::close(fd);
        if (!ok)
            return false;
    }
    return true;
}

/// The 1 GiB file and the 20,000 small files in a temp folder below `base`, flushed, with an
/// `out` folder that clear() empties (and flushes) before every run.
struct CopyTrees {
    QTemporaryDir dir;
    QString big;
    QString small;
    QString out;

    explicit CopyTrees(const QString &base)
        : dir(base + QStringLiteral("/copy-trees-XXXXXX")), big(dir.filePath(QStringLiteral("big.bin"))),
          small(dir.filePath(QStringLiteral("small"))), out(dir.filePath(QStringLiteral("out")))
    {
    }
    /// False, with a message, when the files cannot be made.
    bool make()
    {
        QDir().mkpath(small);
        if (!dir.isValid() || !writeBigFile(big, qint64(1) << 30) || !writeSmallFiles(small, 20000)) {
            std::fprintf(stderr, "cannot generate the files in %s\n", qPrintable(dir.path()));
            return false;
        }
        ::sync();
        return true;
    }
    void clear() const
    {
        // Without recursion: a deep tree's paths outgrow PATH_MAX.
        ChunkedCopier::removePartialCopy(out);
        QDir().mkpath(out);
        ::sync();
    }
};

inline void reportRatio(const char *name, double ours, double peer, double target)
{
    std::printf("%-28s wrenfold %9.1f ms   peer %9.1f ms   ratio %.2f (target ≤ %.2f) %s\n", name, ours, peer,
                ours / peer, target, ours / peer <= target ? "ok" : "OVER");
}

} // namespace wf::bench
