#include "model/RecentlyUsedList.h"

#include "model/ISO8601.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QXmlStreamReader>

#include <atomic>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcRecentlyUsed, "recentlyused")

namespace {

const QString kBookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");

/// What a file looked like when it was parsed.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const Stamp &) const = default;
};

struct Remembered {
    Stamp stamp;
    bool settled = false; ///< changed long enough before the parse that an equal stamp means an equal file
    RecentlyUsedList::Bookmarks bookmarks;
};

std::mutex &cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

QHash<QString, Remembered> &cache()
{
    static QHash<QString, Remembered> remembered;
    return remembered;
}

std::atomic<quint64> parses{0};

const RecentlyUsedList::Bookmarks &noBookmarks()
{
    static const RecentlyUsedList::Bookmarks none = std::make_shared<const QList<RecentlyUsedList::Bookmark>>();
    return none;
}

QDateTime attributeDate(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    return parseISO8601(attributes.value(name)).value_or(QDateTime());
}

/// Reads the rest of a <bookmark> whose start the reader stands on; false when the text
/// stopped or broke before its end.
bool readBookmarkBody(QXmlStreamReader &xml, RecentlyUsedList::Bookmark &bookmark)
{
    for (int depth = 1; depth > 0;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid || xml.hasError())
            return false;
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == u"application" && xml.namespaceUri() == kBookmarkNamespace) {
                const QDateTime used = attributeDate(xml.attributes(), QLatin1StringView("modified"));
                if (used.isValid())
                    bookmark.useDates.append(used);
            }
        }
    }
    return true;
}

qint64 nowNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

QString RecentlyUsedList::defaultPath()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!data.startsWith(QLatin1Char('/')))
        data = platform::homeFolderPath() + QStringLiteral("/.local/share");
    return platform::canonicalPath(data + QStringLiteral("/recently-used.xbel"));
}

QList<RecentlyUsedList::Bookmark> RecentlyUsedList::parse(QIODevice &device)
{
    QList<Bookmark> bookmarks;
    QXmlStreamReader xml(&device);
    while (xml.readNextStartElement()) {
        if (xml.name() != u"xbel") {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() != u"bookmark") {
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attributes = xml.attributes();
            Bookmark bookmark;
            bookmark.url = QUrl::fromEncoded(attributes.value(QLatin1StringView("href")).toUtf8());
            const QDateTime visited = attributeDate(attributes, QLatin1StringView("visited"));
            const QDateTime modified = attributeDate(attributes, QLatin1StringView("modified"));
            bookmark.lastUsed = visited;
            if (modified.isValid() && (!visited.isValid() || modified > visited))
                bookmark.lastUsed = modified;
            // A bookmark cut short is not trusted; the ones before it stand.
            if (!readBookmarkBody(xml, bookmark))
                break;
            if (bookmark.url.isValid() && bookmark.url.scheme() == u"file" && platform::localPath(bookmark.url))
                bookmarks.append(std::move(bookmark));
        }
    }
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        qCInfo(lcRecentlyUsed) << "recently used files read up to a fault:" << xml.errorString();
    return bookmarks;
}

RecentlyUsedList::Bookmarks RecentlyUsedList::read(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return noBookmarks();
    // Opened by its bytes: QFile would re-encode a name that is not UTF-8.
    const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return noBookmarks();
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return noBookmarks();
    }
    const Stamp stamp{status.st_dev, status.st_ino, status.st_size,
                      qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
    {
        const std::lock_guard lock(cacheMutex());
        const auto found = cache().constFind(path);
        if (found != cache().cend() && found->settled && found->stamp == stamp) {
            ::close(fd);
            return found->bookmarks;
        }
    }
    const bool settled = nowNs() - stamp.modifiedNs >= 1'000'000'000;
    Bookmarks bookmarks = noBookmarks();
    if (stamp.size > kMaxBytes) {
        ::close(fd);
        qCWarning(lcRecentlyUsed) << "recently used files not read: the file holds" << stamp.size << "bytes";
    } else {
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            bookmarks = std::make_shared<const QList<Bookmark>>(parse(file));
            ++parses;
        } else {
            ::close(fd);
        }
    }
    const std::lock_guard lock(cacheMutex());
    cache().insert(path, Remembered{stamp, settled, bookmarks});
    return bookmarks;
}

quint64 RecentlyUsedList::parseCount() { return parses.load(); }

void RecentlyUsedList::forgetAll()
{
    const std::lock_guard lock(cacheMutex());
    cache().clear();
}

} // namespace wf
