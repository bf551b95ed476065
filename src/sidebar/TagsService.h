#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <compare>
#include <optional>

namespace wf {

/// The tag rules that lists sort by. Pure; any thread.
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

private:
    static QStringList cleanedTagNames(const QStringList &names);
};

} // namespace wf
