#pragma once

#include "platform/Paths.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf::test {

/// One bookmark of a fixture "recently-used.xbel".
struct RecentBookmark {
    RecentBookmark(QString path, QDateTime visited, std::optional<QDateTime> modified = std::nullopt,
                   QList<QDateTime> applicationDates = {})
        : path(std::move(path)), visited(std::move(visited)), modified(std::move(modified)),
          applicationDates(std::move(applicationDates))
    {
    }
    QString path;
    QDateTime visited;
    std::optional<QDateTime> modified; ///< the visit when empty
    QList<QDateTime> applicationDates; ///< one application, at `modified`, when empty
};

inline QString gtkDate(const QDateTime &date)
{
    // GTK writes microseconds and "Z".
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QStringLiteral("123Z");
}

/// The bytes GTK's bookmark file writes for `bookmarks`: its namespaces, its per-application
/// records and its microsecond timestamps.
inline QByteArray recentlyUsedXbel(const QList<RecentBookmark> &bookmarks)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<xbel version=\"1.0\"\n"
                     "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                     "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
                     ">\n";
    for (const RecentBookmark &b : bookmarks) {
        const QByteArray visited = gtkDate(b.visited).toUtf8();
        const QByteArray modified = gtkDate(b.modified.value_or(b.visited)).toUtf8();
        out += "  <bookmark href=\"" + platform::fileUrl(b.path).toEncoded() + "\" added=\"" + visited + "\" modified=\""
               + modified + "\" visited=\"" + visited + "\">\n"
               "    <info>\n"
               "      <metadata owner=\"http://freedesktop.org\">\n"
               "        <mime:mime-type type=\"text/plain\"/>\n"
               "        <bookmark:applications>\n";
        const QList<QDateTime> uses = b.applicationDates.isEmpty() ? QList<QDateTime>{b.modified.value_or(b.visited)}
                                                                   : b.applicationDates;
        int app = 0;
        for (const QDateTime &use : uses)
            out += "          <bookmark:application name=\"org.gnome.TextEditor" + QByteArray::number(app++)
                   + "\" exec=\"&apos;gnome-text-editor %u&apos;\" modified=\"" + gtkDate(use).toUtf8()
                   + "\" count=\"1\"/>\n";
        out += "        </bookmark:applications>\n"
               "      </metadata>\n"
               "    </info>\n"
               "  </bookmark>\n";
    }
    out += "</xbel>";
    return out;
}

/// Writes `bytes` to `path`, making its folder first; false when it cannot.
inline bool writeRecentlyUsed(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(platform::deletingLastPathComponent(path));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace wf::test
