#pragma once

// Files for the archive benchmarks: text that compresses about as well as source code does.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QString>

#include <algorithm>

namespace wf::bench {

/// Writes `bytes` of text that compresses about as well as source code does.
inline bool writeText(const QString &path, qint64 bytes, QRandomGenerator &random)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    static const char *const words[] = {"archive ", "folder ", "extract ", "wrenfold ", "entry ", "bytes ", "\n", "link ",
                                        "stream ", "header ", "0x4F2A ", "return ", "value; ", "if (x) ", "{}\n", "name "};
    QByteArray chunk;
    chunk.reserve(1 << 20);
    for (qint64 written = 0; written < bytes;) {
        chunk.clear();
        while (chunk.size() < (1 << 20) && written + chunk.size() < bytes)
            chunk += words[random.bounded(16)];
        chunk.truncate(qsizetype(std::min<qint64>(chunk.size(), bytes - written)));
        if (file.write(chunk) != chunk.size())
            return false;
        written += chunk.size();
    }
    return true;
}

/// Writes `count` small text files (512 B to 24.5 KiB) in 350 folders below `tree`; answers
/// their bytes, or -1 when one could not be written.
inline qint64 writeSmallTextFiles(const QString &tree, int count, QRandomGenerator &random)
{
    qint64 used = 0;
    for (int i = 0; i < count; ++i) {
        const QString folder = tree + QStringLiteral("/d%1/e%2").arg(i % 50).arg(i % 7);
        QDir().mkpath(folder);
        const qint64 size = 512 + random.bounded(24 * 1024);
        if (!writeText(folder + QStringLiteral("/file-%1.txt").arg(i), size, random))
            return -1;
        used += size;
    }
    return used;
}

} // namespace wf::bench
