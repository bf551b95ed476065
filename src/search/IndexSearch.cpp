#include "search/IndexSearch.h"

#include "platform/Paths.h"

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

bool matches(const FileIndex::Entry &entry, const IndexSearch::Request &request)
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
    if (request.query) {
        for (const SearchQuery::Term &term : request.query->terms) {
            if (wordMatches(name, term.text) == term.negated)
                return false;
        }
    }
    return true;
}

} // namespace

IndexSearch::Result IndexSearch::search(const Request &request, const FileIndex &index)
{
    Result result;
    if (request.scope
        && std::none_of(index.roots.begin(), index.roots.end(), [&](const QString &root) { return platform::isSameOrInside(*request.scope, root); })) {
        result.scopeIsIndexed = false;
        return result;
    }
    QList<FileIndex::Entry> found;
    for (const FileIndex::Entry &entry : index.entries) {
        if (matches(entry, request))
            found.append(entry);
    }
    if (request.order == Order::largest) {
        std::stable_sort(found.begin(), found.end(), [](const FileIndex::Entry &a, const FileIndex::Entry &b) { return a.size > b.size; });
    } else {
        std::stable_sort(found.begin(), found.end(), [](const FileIndex::Entry &a, const FileIndex::Entry &b) {
            return nameOf(a.path).compare(nameOf(b.path), Qt::CaseInsensitive) < 0;
        });
    }
    result.total = int(found.size());
    result.hits = found.mid(0, std::max(request.limit, 0));
    return result;
}

bool IndexSearch::canAnswer(const std::optional<SearchQuery> &query, bool matchContents)
{
    if (!query || !matchContents)
        return true;
    return std::all_of(query->terms.begin(), query->terms.end(), [](const SearchQuery::Term &term) {
        return term.text.contains(QLatin1Char('*')) || term.text.contains(QLatin1Char('?'));
    });
}

} // namespace wf
