#pragma once

#include "operations/CardOffloadEngine.h"
#include "support/TestSupport.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <fcntl.h>
#include <unistd.h>

namespace wf::test {

/// Bytes that differ for every seed and repeat for the same one (xorshift).
inline QByteArray pattern(qint64 size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(seed);
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

/// The files a pulled card is made from, below "fixture" in `tree`: two photos, a movie of
/// `movieSize` (the card's third file, the one being read when it goes) and a photo after it.
inline void writePulledCardFixture(TempTree &tree, int seed, qint64 movieSize)
{
    tree.file(QStringLiteral("fixture/DCIM/100CANON/IMG_0001.JPG"), pattern(300'000, seed));
    tree.file(QStringLiteral("fixture/DCIM/100CANON/IMG_0002.JPG"), pattern(200'000, seed + 1));
    tree.file(QStringLiteral("fixture/DCIM/100CANON/IMG_0003.MP4"), pattern(movieSize, seed + 2));
    tree.file(QStringLiteral("fixture/DCIM/100CANON/IMG_0004.JPG"), pattern(1000, seed + 3));
}

/// Writes the files out and drops their pages: files just written through a card's mount
/// would otherwise answer from memory for a card that is gone. False when one cannot be opened.
inline bool dropCardPages(const QList<CardOffloadEngine::File> &files)
{
    for (const CardOffloadEngine::File &file : files) {
        const int fd = ::open(QFile::encodeName(file.source).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    return true;
}

} // namespace wf::test
