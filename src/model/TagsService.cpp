#include "TagsService.h"

#include "platform/Collation.h"
#include "platform/Paths.h"

#include <algorithm>
#include <array>

namespace wf {

namespace {

constexpr std::array<QLatin1StringView, 7> kColorNames{
    QLatin1StringView("Red"),  QLatin1StringView("Orange"), QLatin1StringView("Yellow"), QLatin1StringView("Green"),
    QLatin1StringView("Blue"), QLatin1StringView("Purple"), QLatin1StringView("Gray"),
};

/// 0…6 for the colours, 7 for every other tag.
int rank(const QString &name)
{
    for (std::size_t i = 0; i < kColorNames.size(); ++i) {
        if (name.compare(kColorNames[i], Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return int(kColorNames.size());
}

TagsService::ItemsSource &itemsSource()
{
    static TagsService::ItemsSource source;
    return source;
}

QFuture<QList<FileItem>> sourcedItems(const std::optional<QString> &name, int limit)
{
    if (const TagsService::ItemsSource &source = itemsSource())
        return source(name, limit);
    return QtFuture::makeReadyFuture(QList<FileItem>());
}

} // namespace

QFuture<QList<FileItem>> TagsService::taggedItems(int limit)
{
    return sourcedItems(std::nullopt, limit);
}

QFuture<QList<FileItem>> TagsService::items(const QString &name, int limit)
{
    return sourcedItems(name, limit);
}

void TagsService::setItemsSourceForTesting(ItemsSource source)
{
    itemsSource() = std::move(source);
}

TagsService::Tag::Tag(const QString &name)
    : name(name)
{
    const int r = rank(name);
    if (r < int(kColorNames.size())) {
        this->name = kColorNames[std::size_t(r)];
        color = Color(r);
    }
}

QStringList TagsService::displayTagNames(const std::optional<QStringList> &names)
{
    QStringList cleaned;
    if (!names)
        return cleaned;
    for (const QString &raw : *names) {
        // A stored name may carry its colour number after a line break ("Red\n6").
        const qsizetype lineBreak = raw.indexOf(QLatin1Char('\n'));
        const QString name = (lineBreak < 0 ? QStringView(raw) : QStringView(raw).first(lineBreak)).trimmed().toString();
        if (name.isEmpty())
            continue;
        const bool repeated = std::any_of(cleaned.cbegin(), cleaned.cend(), [&](const QString &earlier) {
            return earlier.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!repeated)
            cleaned.append(name);
    }
    return cleaned;
}

// TODO(stand-in): the tag service's tag order
std::weak_ordering TagsService::compareTags(const std::optional<QStringList> &a, const std::optional<QStringList> &b)
{
    const QStringList left = displayTagNames(a);
    const QStringList right = displayTagNames(b);
    if (left.isEmpty() != right.isEmpty())
        return left.isEmpty() ? std::weak_ordering::greater : std::weak_ordering::less;
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (const auto byRank = rank(left[i]) <=> rank(right[i]); byRank != 0)
            return byRank;
        if (const auto byName = platform::localizedStandardCompare(left[i], right[i]); byName != 0)
            return byName;
    }
    return left.size() <=> right.size();
}

std::optional<QString> TagsService::tagName(const QUrl &pageUrl)
{
    static const QString kPrefix = QStringLiteral("/__wrenfold__/Tags/");
    const std::optional<QString> path = platform::localPath(pageUrl);
    if (!path || !path->startsWith(kPrefix))
        return std::nullopt;
    QString tag = path->mid(kPrefix.size());
    if (tag.isEmpty() || tag.contains(QLatin1Char('/')))
        return std::nullopt;
    tag.replace(QLatin1Char(':'), QLatin1Char('/'));
    return tag;
}

} // namespace wf
