#pragma once

// Files for the archive benchmarks: text that compresses about as well as source code does.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QString>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <functional>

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

/// Writes a zip of `entries` one-byte files named by `nameOf`, then, when `lastName` is given,
/// one more file of that name holding `lastBytes`; nothing when it exists.
inline bool writeZip(const QString &path, int entries, const std::function<QByteArray(int)> &nameOf, const QByteArray &lastName = {},
                     const QByteArray &lastBytes = {})
{
    if (QFileInfo::exists(path))
        return true;
    const QString partial = path + QStringLiteral(".partial");
    struct archive *writer = archive_write_new();
    archive_write_set_format_zip(writer);
    if (archive_write_open_filename(writer, QFile::encodeName(partial).constData()) != ARCHIVE_OK)
        return false;
    struct archive_entry *entry = archive_entry_new();
    const auto add = [&](const QByteArray &name, const QByteArray &bytes, int i) {
        archive_entry_clear(entry);
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, bytes.size());
        archive_entry_set_mtime(entry, 1559390400 + i, 0);
        archive_write_header(writer, entry);
        archive_write_data(writer, bytes.constData(), size_t(bytes.size()));
    };
    for (int i = 0; i < entries; ++i)
        add(nameOf(i), QByteArrayLiteral("x"), i);
    if (!lastName.isEmpty())
        add(lastName, lastBytes, entries);
    archive_entry_free(entry);
    const bool written = archive_write_close(writer) == ARCHIVE_OK;
    archive_write_free(writer);
    return written && QFile::rename(partial, path);
}

} // namespace wf::bench
