#pragma once

#include "model/FileItem.h"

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

    /// The names a person reads: each name up to its first line break (where a colour number
    /// may follow), without surrounding blanks; empty names dropped, and a name repeated in
    /// any letter case kept only where it first appears. Empty for none.
    static QStringList displayTagNames(const std::optional<QStringList> &names);

    /// Orders two items by their tags. Each list is cleaned first; an absent or empty list
    /// means no tags, and an item with tags comes before one without. Lists compare tag by
    /// tag: colour tags rank Red … Gray (any case), every other tag after the colours, and
    /// equal ranks by localizedStandardCompare() of the names; a list that is a prefix of the
    /// other comes first; lists of the same tags compare the same.
    static std::weak_ordering compareTags(const std::optional<QStringList> &a, const std::optional<QStringList> &b);

    /// The tag a tag page shows: for a file URL whose standardized path is "/__wrenfold__/Tags/"
    /// followed by a non-empty name without "/", that name with every ":" turned back into "/"
    /// (a page path cannot hold the "/" of a tag name). Nothing for any other URL.
    static std::optional<QString> tagName(const QUrl &pageUrl);

    // TODO(stand-in): finding tagged items comes with the sidebar's tag pages; until then no
    // item carries a tag. Both never fail; their futures finish on any thread.

    /// Items that carry any tag, at most `limit` of them.
    static QFuture<QList<FileItem>> taggedItems(int limit);
    /// Items that carry the tag `name`, at most `limit` of them.
    static QFuture<QList<FileItem>> items(const QString &name, int limit);

    /// Answers both instead of the stand-in's empty lists (tests): taggedItems() is asked
    /// with no tag name. An empty function goes back to the stand-in.
    using ItemsSource = std::function<QFuture<QList<FileItem>>(const std::optional<QString> &name, int limit)>;
    static void setItemsSourceForTesting(ItemsSource source);
};

} // namespace wf
