#pragma once

// Big folders that several benchmarks list, made once under the build tree.

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::bench {

/// Makes `entries` entries in a folder of the build tree once. `mixed`: a mix of kinds, so
/// that the kind chips have work to do, every 40th entry a folder; otherwise plain text files.
inline QString makeFolder(const QString &name, int entries, bool mixed)
{
    const QString dir = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    const QString done = dir + QStringLiteral("/.made");
    if (QFile::exists(done))
        return dir;
    std::printf("making %d entries in %s …\n", entries, qPrintable(dir));
    std::fflush(stdout);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    static const char *const suffixes[] = {".jpg", ".txt", ".mov", ".h", ".flac", "", ".7z", ".pdf", ".md"};
    for (int i = 0; i < entries; ++i) {
        const QString suffix = QLatin1String(mixed ? suffixes[i % 9] : ".txt");
        const QByteArray path = (dir + QStringLiteral("/item %1").arg(i) + suffix).toUtf8();
        if (mixed && i % 40 == 0)
            ::mkdir(path.constData(), 0755);
        else if (const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); fd >= 0)
            ::close(fd);
    }
    QFile(done).open(QIODevice::WriteOnly);
    return dir;
}

/// Makes the folder `folder` with `count` small files in it ("document-00000.txt" on, of 0 to
/// 96 bytes), as the remote listing benchmarks serve it; false when a step failed.
inline bool fillWithDocuments(const QString &folder, int count)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/document-%1.txt").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray(i % 97, 'x'));
    }
    return true;
}

} // namespace wf::bench
