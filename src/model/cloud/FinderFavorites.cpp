#include "model/cloud/FinderFavorites.h"

#include "model/locations/LocationPredicates.h"
#include "platform/Paths.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

namespace wf {

namespace {

// A bookmarks file holds a few dozen lines; anything much larger is not one.
constexpr qint64 kMaxBookmarksSize = 1024 * 1024;

} // namespace

QString FinderFavorites::bookmarksFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/gtk-3.0/bookmarks");
}

QList<FinderFavorites::Entry> FinderFavorites::parse(const QByteArray &text)
{
    QList<Entry> entries;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype space = line.indexOf(' ');
        const QUrl url = QUrl::fromEncoded(space < 0 ? line : line.left(space), QUrl::StrictMode);
        // A file URL naming another host is no local path, whatever its path looks like.
        if (!url.isValid() || url.scheme() != u"file" || !(url.host().isEmpty() || url.host() == u"localhost"))
            continue;
        QUrl onThisHost = url;
        onThisHost.setHost(QString());
        const std::optional<QString> path = platform::localPath(onThisHost);
        if (!path)
            continue;
        const QString label = space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1));
        entries.append({label.isEmpty() ? platform::displayText(platform::lastPathComponent(*path)) : label, platform::fileUrl(*path)});
    }
    return entries;
}

QList<FinderFavorites::Entry> FinderFavorites::entries(const QString &bookmarksFile)
{
    QFile file(bookmarksFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Entry> entries = parse(file.read(kMaxBookmarksSize));
    entries.removeIf([](const Entry &entry) {
        return pathKindWithoutBlocking(platform::localPathOrEmpty(entry.url)) == PathKindWithoutBlocking::Missing;
    });
    return entries;
}

} // namespace wf
