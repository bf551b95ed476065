#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <compare>
#include <functional>
#include <optional>

namespace wf {

/// The tag rules that lists sort by, and the tagged items of the Tags page and of one tag's
/// page. The rules are pure; any thread.
class TagsService
{
public:
    /// The seven colour tags, in their rank order.
    enum class Color { red, orange, yellow, green, blue, purple, gray };

    struct Tag {
        /// A colour name in any case becomes that colour with its canonical spelling
        /// ("RED" → "Red", red); any other name is kept as given, without a colour.
        explicit Tag(const QString &name);

        QString name;
        std::optional<Color> color;
    };

    /// The All Tags page, the file URL "/__wrenfold__/Tags". Any thread.
    static QUrl rootURL();

    /// The name a person reads for one stored tag value: its first line (a colour number may
    /// follow a line break) without the spaces and tabs around it. Empty when nothing is left.
    static QString displayName(const QString &tag);

    /// 0 … 6 for the colour names Red … Gray in any letter case, 7 for every other name.
    static int colorOrder(const QString &name);
    /// Whether cleaned name `a` is shown before `b`: colours first in colour order, then the
    /// other names by localizedStandardCompare(). Two spellings of one colour are equal.
    static bool tagPrecedes(const QString &a, const QString &b);

    /// The names a person reads, in the order shown: each cleaned with displayName(), empty
    /// names dropped, a name repeated in any letter case kept in its first spelling only, then
    /// ordered by tagPrecedes() (colours in colour order, then the others by collation).
    /// Empty for none.
    static QStringList displayTagNames(const std::optional<QStringList> &names);

    /// Orders two items by their tags. Each list is made its displayTagNames() first; an
    /// absent or empty list means no tags, and an item with tags comes before one without.
    /// Lists compare tag by tag: the colour order, then, among other tags,
    /// localizedStandardCompare() of the names; a list that is a prefix of the other comes
    /// first; lists of the same tags compare the same.
    static std::weak_ordering compareTagLists(const std::optional<QStringList> &a, const std::optional<QStringList> &b);

    /// The tag a tag page shows: for a file URL whose standardized path is "/__wrenfold__/Tags/"
    /// followed by a non-empty name without "/", that name with every ":" turned back into "/"
    /// (a page path cannot hold the "/" of a tag name). Nothing for any other URL.
    static std::optional<QString> tagName(const QUrl &pageUrl);

    /// The files that carry any tag, newest content modification first, at most `limit`;
    /// hidden files never, and each file once. Never fails; the future finishes on any thread.
    /// Once `token` is cancelled the answer is an empty list.
    static QFuture<QList<FileItem>> allTaggedFiles(int limit, const platform::CancelToken &token = {});
    /// The same for the files that carry the tag `name`, matched ignoring case ("work" finds
    /// "Work", never "Workshop").
    static QFuture<QList<FileItem>> filesTaggedWith(const QString &name, int limit, const platform::CancelToken &token = {});

    /// The search behind both, installed at start by the sidebar, whose walk over the home
    /// folder and the volumes lies above this layer. Without one both answer an empty list.
    using Query = std::function<QFuture<QList<FileItem>>(const std::optional<QString> &name, int limit,
                                                         const platform::CancelToken &token)>;
    static void setQuery(Query query);

    /// Answers both instead of the query (tests): allTaggedFiles() is asked with no tag name.
    /// An empty function goes back to the query.
    using ItemsSource = std::function<QFuture<QList<FileItem>>(const std::optional<QString> &name, int limit)>;
    static void setItemsSourceForTesting(ItemsSource source);
};

} // namespace wf
