#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// Finder-style tags: the seven colour tags and the tag pages of the sidebar.
class TagsService
{
public:
    /// The seven colour tags, in the order the app ranks them.
    enum class Color { red, orange, yellow, green, blue, purple, gray };

    /// One tag: a colour tag carries its colour and the colour's canonical spelling.
    struct Tag {
        /// A tag named `name`: when it equals one of Red, Orange, Yellow, Green, Blue, Purple or
        /// Gray ignoring case, that colour under its canonical name; otherwise the name as
        /// given, without a colour. Pure.
        explicit Tag(const QString &name);

        QString name;
        std::optional<Color> color;

        friend bool operator==(const Tag &, const Tag &) = default;
    };

    /// The canonical name of a colour ("Red", …, "Gray").
    static QString colorName(Color color);

    /// The tag a tag page shows: for a file URL whose standardized path is "/__wrenfold__/Tags/"
    /// followed by a non-empty name without "/", that name with every ":" turned back into "/"
    /// (a page path cannot hold the "/" of a tag name). Nothing for any other URL. Pure.
    static std::optional<QString> tagName(const QUrl &pageUrl);
};

} // namespace wf
