/*
 * Turns tag names into colours and tag page URLs back into tag names. Building a Tag compares its
 * name with the table of colours and takes over colorName()'s spelling on a match, while tagName()
 * works on the URL alone. Nothing but constants is shared, so calls need no order.
 */
#include "sidebar/TagsService.h"

#include "platform/Paths.h"

#include <array>

namespace wf {

namespace {

constexpr std::array kColors = {TagsService::Color::red,  TagsService::Color::orange, TagsService::Color::yellow,
                                TagsService::Color::green, TagsService::Color::blue,  TagsService::Color::purple,
                                TagsService::Color::gray};

} // namespace

QString TagsService::colorName(Color color)
{
    switch (color) {
    case Color::red: return QStringLiteral("Red");
    case Color::orange: return QStringLiteral("Orange");
    case Color::yellow: return QStringLiteral("Yellow");
    case Color::green: return QStringLiteral("Green");
    case Color::blue: return QStringLiteral("Blue");
    case Color::purple: return QStringLiteral("Purple");
    case Color::gray: return QStringLiteral("Gray");
    }
    return {};
}

TagsService::Tag::Tag(const QString &name)
    : name(name)
{
    for (const Color candidate : kColors) {
        const QString canonical = colorName(candidate);
        if (name.compare(canonical, Qt::CaseInsensitive) == 0) {
            // The parameter hides the member, so this-> is needed to replace the stored name.
            this->name = canonical;
            color = candidate;
            return;
        }
    }
}

std::optional<QString> TagsService::tagName(const QUrl &pageUrl)
{
    static const QString kPrefix = QStringLiteral("/__wrenfold__/Tags/");
    if (!pageUrl.isLocalFile())
        return std::nullopt;
    const QString path = platform::canonicalPath(pageUrl.toLocalFile());
    if (!path.startsWith(kPrefix))
        return std::nullopt;
    QString tag = path.mid(kPrefix.size());
    // Tested before the colons are turned back: afterwards a tag such as "a/b", held in the page
    // path as "a:b", would be refused.
    if (tag.isEmpty() || tag.contains(QLatin1Char('/')))
        return std::nullopt;
    tag.replace(QLatin1Char(':'), QLatin1Char('/'));
    return tag;
}

} // namespace wf
