#include "operations/Downloads.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <sys/stat.h>

#include <tuple>

namespace wf {

std::optional<QUrl> downloadsFolderURL()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

std::optional<QUrl> latestDownload()
{
    const std::optional<QUrl> folder = downloadsFolderURL();
    if (!folder)
        return std::nullopt;
    static const QStringList unfinished = {QStringLiteral("download"), QStringLiteral("crdownload"), QStringLiteral("part"),
                                           QStringLiteral("partial"), QStringLiteral("tmp")};
    const QDir dir(folder->toLocalFile());
    std::optional<QUrl> newest;
    std::tuple<long long, long long, long long, long long> newestTimes{};
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0 && unfinished.contains(name.mid(dot + 1).toLower()))
            continue;
        const QString path = dir.filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        // Nanoseconds matter: files moved in one after another often share a second.
        const std::tuple<long long, long long, long long, long long> times{st.st_ctim.tv_sec, st.st_ctim.tv_nsec,
                                                                           st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        if (!newest || times > newestTimes) {
            newest = QUrl::fromLocalFile(path);
            newestTimes = times;
        }
    }
    return newest;
}

} // namespace wf
