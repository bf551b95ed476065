/*
 * Cleans and orders tag names, and passes requests for tagged files on to an installed function.
 * The ordering rests on colorOrder(): list comparison first cleans both sides with
 * displayTagNames(), then ranks colours before collated names. Both file requests go through
 * sourcedItems(), which differs for them only in whether a tag name is given. The installed
 * functions are process-wide and held without a lock, so they must be set before other threads ask
 * for files.
 */
#include "TagsService.h"

#include "model/locations/LocationNames.h"
#include "platform/Collation.h"
#include "platform/Paths.h"

#include <algorithm>
#include <array>

namespace wf {

namespace {

// The index is the rank and is cast to Color in Tag's constructor, so this order must match that
// enum. The size, 7, doubles as the rank of every other name.
constexpr std::array<QLatin1StringView, 7> kColorNames{
    QLatin1StringView("Red"),  QLatin1StringView("Orange"), QLatin1StringView("Yellow"), QLatin1StringView("Green"),
    QLatin1StringView("Blue"), QLatin1StringView("Purple"), QLatin1StringView("Gray"),
};

/// The secondary key of tagPrecedes(): none for a colour, whose spellings are all one tag.
QString secondaryName(const QString &name)
{
    // Without this, "red" and "RED" would share rank 0 but could still be told apart by collation.
    return TagsService::colorOrder(name) < int(kColorNames.size()) ? QString() : name;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

TagsService::ItemsSource &itemsSource()
{
    static TagsService::ItemsSource source;
    return source;
}

TagsService::Query &installedQuery()
{
    static TagsService::Query query;
    return query;
}

QFuture<QList<FileItem>> sourcedItems(const std::optional<QString> &name, int limit, const platform::CancelToken &token)
{
    // The test source wins over the query and is not given the token. An empty function tests
    // false and falls through.
    if (const TagsService::ItemsSource &source = itemsSource())
        return source(name, limit);
    if (const TagsService::Query &query = installedQuery())
        return query(name, limit, token);
    // A finished future lets callers wait on the result even when nothing is installed.
    return QtFuture::makeReadyFuture(QList<FileItem>());
}

} // namespace

QUrl TagsService::rootURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Tags"));
    return url;
}

int TagsService::colorOrder(const QString &name)
{
    for (std::size_t i = 0; i < kColorNames.size(); ++i) {
        if (name.compare(kColorNames[i], Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return int(kColorNames.size());
}

bool TagsService::tagPrecedes(const QString &a, const QString &b)
{
    // "Gray" (6) comes before "Apple" (7) here; collation decides only between equal ranks.
    if (const auto byOrder = colorOrder(a) <=> colorOrder(b); byOrder != 0)
        return byOrder < 0;
    return platform::localizedStandardCompare(secondaryName(a), secondaryName(b)) < 0;
}

QString TagsService::displayName(const QString &tag)
{
    // "  Red \n6" is cut to "  Red " and then trimmed to "Red".
    const qsizetype lineBreak = tag.indexOf(QLatin1Char('\n'));
    QStringView name = lineBreak < 0 ? QStringView(tag) : QStringView(tag).first(lineBreak);
    while (!name.isEmpty() && isBlank(name.front()))
        name = name.sliced(1);
    while (!name.isEmpty() && isBlank(name.back()))
        name.chop(1);
    return name.toString();
}

QFuture<QList<FileItem>> TagsService::allTaggedFiles(int limit, const platform::CancelToken &token)
{
    return sourcedItems(std::nullopt, limit, token);
}

QFuture<QList<FileItem>> TagsService::filesTaggedWith(const QString &name, int limit, const platform::CancelToken &token)
{
    return sourcedItems(name, limit, token);
}

void TagsService::setQuery(Query query)
{
    installedQuery() = std::move(query);
}

void TagsService::setItemsSourceForTesting(ItemsSource source)
{
    itemsSource() = std::move(source);
}

TagsService::Tag::Tag(const QString &name)
    : name(name)
{
    // The parameter hides the member of the same name, hence this->name below.
    const int r = colorOrder(name);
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
        const QString name = displayName(raw);
        if (name.isEmpty())
            continue;
        // Compares with the names kept so far, so the first spelling wins: "work", "Red\n6",
        // "WORK" and "" leave "work" and "Red", which the sort turns into "Red", "work".
        const bool repeated = std::any_of(cleaned.cbegin(), cleaned.cend(), [&](const QString &earlier) {
            return earlier.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!repeated)
            cleaned.append(name);
    }
    // Stable, so names that collate as equal keep the order they were given in.
    std::stable_sort(cleaned.begin(), cleaned.end(), tagPrecedes);
    return cleaned;
}

std::weak_ordering TagsService::compareTagLists(const std::optional<QStringList> &a, const std::optional<QStringList> &b)
{
    const QStringList left = displayTagNames(a);
    const QStringList right = displayTagNames(b);
    // Decided before the loop, because the size comparison at the end would put the empty list
    // first. Two empty lists go on and compare equivalent.
    if (left.isEmpty() != right.isEmpty())
        return left.isEmpty() ? std::weak_ordering::greater : std::weak_ordering::less;
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (const auto byOrder = colorOrder(left[i]) <=> colorOrder(right[i]); byOrder != 0)
            return byOrder;
        if (const auto byName = platform::localizedStandardCompare(secondaryName(left[i]), secondaryName(right[i])); byName != 0)
            return byName;
    }
    // With no difference in the shared part the shorter list comes first: "Red" against "Red",
    // "Work" compares 1 with 2.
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
    // Must follow the "/" check, or a restored slash would be refused as a deeper path.
    // "/__wrenfold__/Tags/a:b" yields "a/b".
    tag.replace(QLatin1Char(':'), QLatin1Char('/'));
    return tag;
}

} // namespace wf
