/*
 * Turns the text of a GTK bookmarks file and of a KDE places file into lists of named file URLs.
 * Both parsers hand their candidates to entryOf, which accepts or drops them and builds the URLs
 * in one form, so entries from the two sources can be compared. Parsing works on text alone; the
 * functions that open files filter out missing paths as their last step. No state is kept between
 * calls.
 */
#include "model/cloud/FinderFavorites.h"

#include "model/locations/LocationPredicates.h"
#include "platform/Paths.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>

namespace wf {

namespace {

// A bookmarks file holds a few dozen lines; anything much larger is not one.
constexpr qint64 kMaxBookmarksSize = 1024 * 1024;

// The entry of an encoded URL and its label: only a file URL of this host counts.
std::optional<FinderFavorites::Entry> entryOf(const QByteArray &encodedUrl, const QString &label)
{
    const QUrl url = QUrl::fromEncoded(encodedUrl, QUrl::StrictMode);
    // A file URL naming another host is no local path, whatever its path looks like.
    if (!url.isValid() || url.scheme() != u"file" || !(url.host().isEmpty() || url.host() == u"localhost"))
        return std::nullopt;
    QUrl onThisHost = url;
    onThisHost.setHost(QString());
    const std::optional<QString> path = platform::localPath(onThisHost);
    if (!path)
        return std::nullopt;
    return FinderFavorites::Entry{label.isEmpty() ? platform::displayText(platform::lastPathComponent(*path)) : label,
                                  platform::fileUrl(*path)};
}

// A file that cannot be opened reads as empty text, so desktopEntries still works when one or both
// files are absent.
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(kMaxBookmarksSize) : QByteArray();
}

void removeMissing(QList<FinderFavorites::Entry> &entries)
{
    entries.removeIf([](const FinderFavorites::Entry &entry) {
        return pathKindWithoutBlocking(platform::localPathOrEmpty(entry.url)) == PathKindWithoutBlocking::Missing;
    });
}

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
        const QString label = space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1));
        if (std::optional<Entry> entry = entryOf(space < 0 ? line : line.left(space), label))
            entries.append(std::move(*entry));
    }
    return entries;
}

QList<FinderFavorites::Entry> FinderFavorites::entries(const QString &bookmarksFile)
{
    QFile file(bookmarksFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Entry> entries = parse(file.read(kMaxBookmarksSize));
    removeMissing(entries);
    return entries;
}

QString FinderFavorites::kdePlacesFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/user-places.xbel");
}

QList<FinderFavorites::Entry> FinderFavorites::parseKdePlaces(const QByteArray &text)
{
    QList<Entry> entries;
    QXmlStreamReader xml(text);
    // One bookmark at a time: places do not nest inside a bookmark.
    std::optional<QByteArray> href;
    QString title;
    bool systemItem = false;
    // Counts the elements open below the current bookmark, so that an end tag met at 0 is the
    // bookmark's own. With an info element holding a metadata element it goes 0, 1, 2, 1, 0.
    int depthInBookmark = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (!href && xml.name() == u"bookmark") {
                href = xml.attributes().value(QLatin1StringView("href")).toUtf8();
                title.clear();
                systemItem = false;
                depthInBookmark = 0;
                continue;
            }
            if (!href)
                continue;
            ++depthInBookmark;
            // readElementText also consumes the element's end tag, so the loop never sees it and
            // the depth is lowered here. Titles nested deeper than 1 do not name the place.
            if (depthInBookmark == 1 && xml.name() == u"title")
                title = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed(), --depthInBookmark;
            else if (xml.name() == u"isSystemItem")
                systemItem = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed() == u"true", --depthInBookmark;
        } else if (token == QXmlStreamReader::EndElement && href) {
            if (depthInBookmark > 0) {
                --depthInBookmark;
                continue;
            }
            // The entry is added only at the end tag, once title and system mark are both known.
            if (!systemItem) {
                if (std::optional<Entry> entry = entryOf(*href, title))
                    entries.append(std::move(*entry));
            }
            href.reset();
        }
    }
    return entries;
}

QList<FinderFavorites::Entry> FinderFavorites::desktopEntries(const QString &gtkFile, const QString &kdeFile)
{
    QList<Entry> entries = parse(readSmallFile(gtkFile));
    for (Entry &place : parseKdePlaces(readSmallFile(kdeFile))) {
        // GTK entries come first, so their label wins for a shared URL. Accepted places join the
        // list at once, so a place repeated in the KDE file is dropped too.
        const bool known = std::any_of(entries.begin(), entries.end(), [&place](const Entry &e) { return e.url == place.url; });
        if (!known)
            entries.append(std::move(place));
    }
    removeMissing(entries);
    return entries;
}

} // namespace wf
