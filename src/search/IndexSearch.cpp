#include "search/IndexSearch.h"

#include "platform/Paths.h"
#include "search/FileIndex.h"
#include "search/NameWalk.h"

#include <QtCore/QTimeZone>

#include <algorithm>

namespace wf {

namespace {

QString nameOf(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

bool isHiddenBelow(const QString &path, const std::optional<QString> &scope)
{
    const QString below = scope && *scope != QLatin1String("/") ? path.mid(scope->size()) : path;
    return below.contains(QLatin1String("/."));
}

bool wordMatches(const QString &name, const QString &word)
{
    QString plain = word;
    plain.remove(QLatin1Char('*')).remove(QLatin1Char('?'));
    return name.contains(plain, Qt::CaseInsensitive);
}

bool matches(const IndexSearch::Hit &entry, const IndexSearch::Request &request, const NameWalk::Words &words)
{
    if (request.scope) {
        if (entry.path == *request.scope || !platform::isSameOrInside(entry.path, *request.scope))
            return false;
        if (request.directChildrenOnly && platform::deletingLastPathComponent(entry.path) != *request.scope)
            return false;
    }
    if (!request.includeHidden && isHiddenBelow(entry.path, request.scope))
        return false;
    const QString name = nameOf(entry.path);
    if (!request.extensions.isEmpty() && (entry.isDirectory || !request.extensions.contains(extensionOf(name))))
        return false;
    if ((request.minSize || request.maxSize)
        && (entry.isDirectory || (request.minSize && entry.size < *request.minSize) || (request.maxSize && entry.size > *request.maxSize)))
        return false;
    if ((request.modifiedFrom || request.modifiedTo)
        && (!entry.modified || (request.modifiedFrom && *entry.modified < *request.modifiedFrom)
            || (request.modifiedTo && *entry.modified > *request.modifiedTo)))
        return false;
    return std::all_of(words.wanted.begin(), words.wanted.end(), [&](const QString &w) { return wordMatches(name, w); })
        && std::none_of(words.unwanted.begin(), words.unwanted.end(), [&](const QString &w) { return wordMatches(name, w); });
}

} // namespace

// TODO(stand-in): the scan of the folded names, ranking, kinds, wildcards and the field terms
// come with the index queries; until then every live row's path is built and matched.
IndexSearch::Result IndexSearch::search(const Request &request, const FileIndex &index)
{
    Result result;
    if (request.scope && !index.root(*request.scope)) {
        result.scopeIsIndexed = false;
        return result;
    }
    const NameWalk::Words words = request.query ? NameWalk::Words::of(*request.query) : NameWalk::Words();
    QList<Hit> found;
    for (FileIndex::Row row = 0; row < index.count(); ++row) {
        if (!index.isLive(row) || index.parents[row] == FileIndex::none)
            continue;
        const quint32 time = index.modified[row];
        Hit hit{index.path(row), bool(quint8(index.flags[row]) & FileIndex::directory), index.size(row),
                time ? std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(time, QTimeZone::utc())) : std::nullopt};
        if (matches(hit, request, words))
            found.append(std::move(hit));
    }
    if (request.order == Order::largest) {
        std::stable_sort(found.begin(), found.end(), [](const Hit &a, const Hit &b) { return a.size > b.size; });
    } else {
        std::stable_sort(found.begin(), found.end(), [](const Hit &a, const Hit &b) {
            return nameOf(a.path).compare(nameOf(b.path), Qt::CaseInsensitive) < 0;
        });
    }
    result.total = int(found.size());
    result.hits = found.mid(0, std::max(request.limit, 0));
    return result;
}

bool IndexSearch::canAnswer(const std::optional<SearchQuery> &query, bool matchContents)
{
    if (!query)
        return true;
    using Case = SearchQuery::Case;
    switch (query->which) {
    case Case::text:
        // A wildcard is always about names, even when contents are searched too.
        return !matchContents || query->value.contains(u'*') || query->value.contains(u'?');
    case Case::name:
    case Case::ext:
    case Case::kind:
    case Case::size:
        return true;
    case Case::date:
        return query->dateField == SearchQuery::DateField::modified;
    case Case::contents:
    case Case::author:
    case Case::tag:
        return false;
    case Case::and_:
    case Case::or_:
    case Case::not_:
        return std::all_of(query->operands.begin(), query->operands.end(),
                           [&](const SearchQuery &operand) { return canAnswer(operand, matchContents); });
    }
    return false;
}

} // namespace wf
